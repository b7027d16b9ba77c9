#pragma once

#include <QString>
#include <QVector>

// Maps the characters of a rich text as a text document shows it back to the plain text
// it was made from: the plain text's characters escaped, in order, between tags. Shown
// white space may be fewer characters than the plain text's (runs collapse, a block's
// leading white space goes, a line break shows as a space). A value type; the document is
// made once, on the GUI thread.
class ShownTextPositions
{
public:
    ShownTextPositions() = default;
    ShownTextPositions(const QString &html, const QString &plain);

    // The plain position of shown character shown; shown itself when outside the shown text.
    int plainPosition(int shown) const;
    // The number of shown characters.
    int shownSize() const { return m_plain.size(); }

private:
    QVector<int> m_plain; // plain position of each shown character
};
