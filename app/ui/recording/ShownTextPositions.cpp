/*
 * Walks the shown characters and the plain text side by side, storing for each shown character the
 * plain index it lines up with.
 */
#include "ui/recording/ShownTextPositions.h"

#include <QTextCursor>
#include <QTextDocument>

ShownTextPositions::ShownTextPositions(const QString &html, const QString &plain)
{
    QTextDocument document;
    document.setHtml(html);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    const QString shown = cursor.selectedText();
    m_plain.reserve(shown.size());
    int p = 0;
    for (const QChar c : shown) {
        // Plain white space the document dropped; a shown space stands for the last of its run.
        while (p < plain.size() && plain.at(p) != c && plain.at(p).isSpace()) {
            // With plain "a\n\nb" shown as "a b", the space passes index 1 and stops at 2, giving
            // 0, 2, 3.
            if (c.isSpace() && (p + 1 == plain.size() || !plain.at(p + 1).isSpace()))
                break;
            ++p;
        }
        m_plain.append(qMin(p, plain.size() - 1));
        if (p < plain.size())
            ++p;
    }
}

int ShownTextPositions::plainPosition(int shown) const
{
    if (shown < 0 || shown >= m_plain.size())
        return shown;
    return m_plain.at(shown);
}
