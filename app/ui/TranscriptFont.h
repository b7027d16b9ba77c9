#pragma once

#include <QString>
#include <QStringList>

// The font families of the transcripts (detail screen, live page): the default family and
// the family a paragraph's languages call for. Stateless; GUI thread only (reads the font database).
class TranscriptFont
{
public:
    // The first family of application font 0, or "OPPOSans" when it has none.
    static QString defaultFamily();
    // The family the language code calls for; empty for a code without its own family.
    static QString familyFor(const QString &code);
    // The family of a paragraph whose sentences have these languages, in order: "Arial" when
    // any is "el", else the first one's family, else current (the family the format has).
    static QString paragraphFamily(const QStringList &codes, const QString &current);
};
