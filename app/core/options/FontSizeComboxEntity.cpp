/*
 * Turns a font size into a choice's two texts: 12 gives "12" and, untranslated, "Font-12".
 */
#include "FontSizeComboxEntity.h"

#include <QCoreApplication>

FontSizeComboxEntity::FontSizeComboxEntity(int size) : ComboxBaseEntity(QString::number(size)), size(size)
{
}

QString FontSizeComboxEntity::labelText() const
{
    return QCoreApplication::translate("FontSizeComboxEntity", "Font-%1").arg(size);
}
