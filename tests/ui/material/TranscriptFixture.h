#pragma once

#include "store/entity/SentenceDisplayEntity.h"
#include "store/entity/ValueRange.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

// Transcript paragraphs for the detail screen's text widgets, and readers of what a
// document shows at a position.
namespace TranscriptFixture {

inline SentenceDisplayEntity sentence(int pid, const QString &id, const QString &label, const QString &content,
                                      const QString &source = QStringLiteral("en"), const QString &translation = QString(),
                                      const QString &target = QString(), const QMap<int, int> &marks = {})
{
    SentenceDisplayEntity s;
    s.paragraphId = pid;
    s.sentenceId = id;
    s.speakerLabel = label;
    s.content = content;
    s.sourceLanguage = source;
    s.translation = translation;
    s.targetLanguage = target;
    s.marks = marks;
    return s;
}

// The character format of the character at position.
inline QTextCharFormat formatAt(QTextDocument *document, int position)
{
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

inline QColor textColourAt(QTextDocument *document, int position)
{
    return formatAt(document, position).foreground().color();
}

inline QColor backgroundAt(QTextDocument *document, int position)
{
    return formatAt(document, position).background().color();
}

// The text colour of each character from first to last, as "#rrggbb" names joined by spaces,
// runs of one colour given once with their length: "#111111x3 #ff5924x2".
inline QString colourRuns(QTextDocument *document, int first, int last)
{
    QStringList runs;
    QString current;
    int count = 0;
    for (int p = first; p <= last; ++p) {
        const QString name = textColourAt(document, p).name();
        if (name == current) {
            ++count;
            continue;
        }
        if (count > 0)
            runs << QStringLiteral("%1x%2").arg(current).arg(count);
        current = name;
        count = 1;
    }
    if (count > 0)
        runs << QStringLiteral("%1x%2").arg(current).arg(count);
    return runs.join(QLatin1Char(' '));
}

inline QString marksText(const QMap<QString, QList<ValueRange> > &map)
{
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QStringList ranges;
        for (const ValueRange &r : it.value())
            ranges << r.toString();
        entries << it.key() + QLatin1Char(':') + ranges.join(QLatin1Char(','));
    }
    return entries.join(QLatin1Char(';'));
}

} // namespace TranscriptFixture
