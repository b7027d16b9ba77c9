/*
 * Maps language codes to font family names. paragraphFamily applies that mapping to a paragraph
 * and falls back to the family it already has.
 */
#include "ui/TranscriptFont.h"

#include <QFontDatabase>

QString TranscriptFont::defaultFamily()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(0);
    return families.isEmpty() ? QStringLiteral("OPPOSans") : families.first();
}

QString TranscriptFont::familyFor(const QString &code)
{
    if (code == QLatin1String("th"))
        return QStringLiteral("MiSans Thai Normal");
    if (code == QLatin1String("ar"))
        return QStringLiteral("MiSans Arabic Normal");
    if (code == QLatin1String("en"))
        return QStringLiteral("MiSans Latin Normal");
    if (code == QLatin1String("ja"))
        return QStringLiteral("MiSans Normal");
    return QString();
}

// "th", "el" gives Arial although "th" comes first; "fr", "th" keeps current, since apart from
// "el" only the first code counts.
QString TranscriptFont::paragraphFamily(const QStringList &codes, const QString &current)
{
    if (codes.contains(QStringLiteral("el")))
        return QStringLiteral("Arial");
    const QString family = codes.isEmpty() ? QString() : familyFor(codes.first());
    return family.isEmpty() ? current : family;
}
