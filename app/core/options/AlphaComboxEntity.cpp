/*
 * Turns a percentage into a choice's two texts: 30 gives "30%" and, untranslated,
 * "Transparency-30%".
 */
#include "AlphaComboxEntity.h"

#include <QCoreApplication>

AlphaComboxEntity::AlphaComboxEntity(int alpha)
    : ComboxBaseEntity(QString::number(alpha) + QLatin1Char('%')), alpha(alpha)
{
}

QString AlphaComboxEntity::labelText() const
{
    return QCoreApplication::translate("AlphaComboxEntity", "Transparency-%1%").arg(alpha);
}
