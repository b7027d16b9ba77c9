/*
 * Adds font substitutions to Qt's process-wide table, with a static flag against repeats. Qt turns
 * to a substitute only when the requested family itself cannot be found.
 */
#include "ui/TranscriptFontSubstitutes.h"

#include <QFont>
#include <QString>

void registerTranscriptFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitution(QStringLiteral("MiSans Thai Normal"), QStringLiteral("Noto Sans Thai"));
    QFont::insertSubstitution(QStringLiteral("MiSans Arabic Normal"), QStringLiteral("Noto Sans Arabic"));
    QFont::insertSubstitution(QStringLiteral("MiSans Latin Normal"), QStringLiteral("Noto Sans"));
    QFont::insertSubstitution(QStringLiteral("MiSans Normal"), QStringLiteral("VL PGothic"));
}
