/*
 * Reads a style sheet from the resources as UTF-8; bytes after a NUL never reach the style parser.
 */
#include "ui/ThinScrollBar.h"

#include <QFile>

QString thinScrollBarStyleSheet()
{
    QFile file(QStringLiteral(":/qss/Resources/qss/scrollbar.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray text = file.readAll();
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return QString::fromUtf8(text);
}
