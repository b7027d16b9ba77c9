/*
 * Edits one paragraph as a single text made of an optional speaker label followed by its
 * sentences, while keeping track of which characters belong to which sentence. load writes the
 * text and records an inclusive start and end position per sentence. After that, a change in the
 * document passes through onContentsChange, which undoes edits that damage the label and otherwise
 * lets removal or insertion adjust the ranges and reread the sentence texts. onContentsChanged
 * then tells the outside about the new height and content. The range list must stay in document
 * order, since both adjusting methods walk it from front to back.
 */
#include "ui/material/ParagraphOneControl.h"

#include "ui/TranscriptFont.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QTextCharFormat paragraphOneFormat(const QColor &text)
{
    QTextCharFormat format;
    format.setForeground(QBrush(text));
    format.setBackground(QBrush(QColor(0xF9, 0xF9, 0xF9)));
    QFont font(TranscriptFont::defaultFamily());
    font.setPixelSize(15);
    format.setFont(font);
    return format;
}

ValueRange paragraphOneShifted(const ValueRange &range, int by)
{
    return ValueRange(range.start() + by, range.end() + by);
}

} // namespace

// A role range of -1 to -1 stands for "no label".
ParagraphOneControl::ParagraphOneControl(short pid, QWidget *parent)
    : QTextEdit(parent), m_pid(pid), m_roleRange(-1, -1)
{
    initWidget();
    setAcceptRichText(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void ParagraphOneControl::initWidget()
{
    if (m_inited)
        return;
    setCursorWidth(1);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setDisabled(true);
    setStyleSheet(QStringLiteral("background: #F9F9F9;selection-color: #111111;selection-background-color: #DDDDDD;"));
    setFrameShape(QFrame::NoFrame);
    setReadOnly(false);
    m_normalFormat = paragraphOneFormat(QColor(0x11, 0x11, 0x11));
    m_roleFormat = paragraphOneFormat(QColor(0x55, 0x55, 0x55));
    m_inited = true;
}

// The start is tested first because ranges are inclusive: -1 to -1 would otherwise count as one
// character.
int ParagraphOneControl::labelLength() const
{
    return m_roleRange.start() < 0 ? 0 : m_roleRange.length();
}

// load calls this before it touches the document, so its own clearing and inserting are not
// treated as typing.
void ParagraphOneControl::disconnectEdits()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
}

// With a label of 4 characters and sentences of 5 and 3, the label is 0 to 3 and the sentences are
// 4 to 8 and 9 to 11. An empty sentence ends one before its start, such as 9 to 8. An empty list
// leaves an empty document with no handlers connected.
void ParagraphOneControl::load(QList<SentenceDisplayEntity> ses, QString keyword, bool hasrole)
{
    Q_UNUSED(keyword)
    disconnectEdits();
    m_rangeList.clear();
    m_sentenceMap.clear();
    m_roleRange = ValueRange(-1, -1);
    document()->clear();
    if (ses.isEmpty())
        return;

    const QString label = hasrole ? ses.first().speakerLabel : QString();
    if (!label.isEmpty())
        m_roleRange = ValueRange(0, label.length() - 1);
    int position = labelLength();
    QString text;
    QStringList sources;
    for (const SentenceDisplayEntity &sentence : qAsConst(ses)) {
        m_sentenceMap.insert(sentence.sentenceId, sentence.content);
        m_rangeList.append(qMakePair(sentence.sentenceId, ValueRange(position, position + sentence.content.length() - 1)));
        position += sentence.content.length();
        text += sentence.content;
        sources << sentence.sourceLanguage;
    }

    QTextCursor cursor(document());
    QTextBlockFormat block;
    block.setTopMargin(0);
    block.setBottomMargin(0);
    block.setLeftMargin(0);
    block.setRightMargin(0);
    cursor.setBlockFormat(block);
    if (!label.isEmpty())
        cursor.insertText(label, m_roleFormat);
    // The family chosen for the source languages is kept in m_normalFormat, so a later reformat
    // uses the same font as the loaded text.
    QFont font = m_normalFormat.font();
    font.setFamily(TranscriptFont::paragraphFamily(sources, font.family()));
    m_normalFormat.setFont(font);
    cursor.insertText(text, m_normalFormat);
    // Without this, an undo could take back the loading itself.
    document()->clearUndoRedoStacks();

    m_connections << connect(this, &QTextEdit::cursorPositionChanged, this, &ParagraphOneControl::onCursorPositionChanged);
    m_connections << connect(document(), &QTextDocument::contentsChange, this, &ParagraphOneControl::onContentsChange);
    m_connections << connect(document(), &QTextDocument::contentsChanged, this, &ParagraphOneControl::onContentsChanged);
}

// A paragraph whose single sentence is empty reports -1 in place of its id.
short ParagraphOneControl::getId() const
{
    if (m_sentenceMap.size() == 1 && m_sentenceMap.first().isEmpty())
        return -1;
    return m_pid;
}

QMap<QString, QString> ParagraphOneControl::getSentences() const
{
    return m_sentenceMap;
}

int ParagraphOneControl::rejustSize(int w)
{
    if (!document())
        return height();
    setLineWrapMode(QTextEdit::NoWrap);
    document()->adjustSize();
    setFixedWidth(w);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // A hidden editor has not laid out its viewport yet: wrap at the width it will have.
    document()->setTextWidth(w - 2 * frameWidth());
    // The document height includes a margin above and one below; one of them is taken off.
    setFixedHeight(static_cast<int>(document()->size().height() - document()->documentMargin()));
    return height();
}

// While m_undoing is set, onContentsChange returns at once. The ranges still describe the text
// before the rejected edit, which is what the undo brings back.
void ParagraphOneControl::undoEdit()
{
    m_undoing = true;
    document()->undo();
    m_undoing = false;
}

QString ParagraphOneControl::documentText(const ValueRange &range) const
{
    if (range.end() < range.start())
        return QString();
    return document()->toPlainText().mid(static_cast<int>(range.start()), range.length());
}

void ParagraphOneControl::reformat(const ValueRange &range)
{
    if (range.end() < range.start())
        return;
    QTextCursor cursor(document());
    // Cursor positions lie between characters and the range is inclusive, so the selection runs to
    // end + 1.
    cursor.setPosition(static_cast<int>(range.start()));
    cursor.setPosition(static_cast<int>(range.end()) + 1, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(m_normalFormat);
}

// p is the cursor after the edit and p0 the same place before it. Typing 3 characters at 10 gives
// p 13, d 3, p0 10. Backspace at 4, right behind a label of 0 to 3, gives p 3, d -1, p0 4;
// position 3 is in the label, so the edit is undone. A replacement of equal length has d 0 and
// goes to insertion, which moves nothing but rereads the texts.
void ParagraphOneControl::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    if (m_undoing)
        return;
    const int d = charsAdded - charsRemoved;
    const int p = textCursor().position();
    const int p0 = p - d;
    const int label = labelLength();
    // The label never loses a character: not by backspace, nor by an edit over a selection
    // that reaches into it (select all, then type or delete). The edit is undone whole.
    const bool backIntoLabel = d < 0 && label > 0 && m_roleRange.contains(p0 - 1);
    const bool overLabel = charsRemoved > 0 && from < label;
    if (backIntoLabel || overLabel) {
        undoEdit();
        return;
    }
    if (d < 0)
        removal(p, p0, d, charsAdded);
    else
        insertion(p, p0, d, charsAdded);
}

// Deleting 7 to 9 from sentences 4 to 8 and 9 to 11 gives p 7, d -3, p0 10. The first sentence
// keeps its start and becomes 4 to 6; what is left of the second, 10 to 11, shifts by -3 to 7 to
// 8. When shorter text replaces a selection, the new characters take the place of the first ones
// lost, and removed covers the net loss behind them.
void ParagraphOneControl::removal(int p, int p0, int d, int charsAdded)
{
    const int label = labelLength();
    const ValueRange removed(p, p0 - 1);
    bool touched = false;
    bool first = true;
    QList<ValueRange> reformats;
    for (int i = 0; i < m_rangeList.size();) {
        const QString id = m_rangeList.at(i).first;
        ValueRange range = m_rangeList.at(i).second;
        if (range.end() < range.start()) {
            // An empty sentence loses nothing; inside the removed span it moves to its start.
            if (range.start() > removed.start())
                range = range.start() <= removed.end() + 1 ? ValueRange(removed.start(), removed.start() - 1)
                                                           : paragraphOneShifted(range, d);
        } else if (range.intersects(removed)) {
            const ValueRange cut = range.intersected(removed);
            const QList<ValueRange> left = cut.cutFrom(range);
            if (left.size() == 2) {
                range = ValueRange(range.start(), range.end() - cut.length());
            } else if (left.first().isValid()) {
                range = first ? ValueRange(range.start(), range.end() - cut.length()) : paragraphOneShifted(left.first(), d);
                first = false;
            } else {
                first = false;
                touched = true;
                // The last remaining sentence is kept as an empty range behind the label, so later
                // typing still has a sentence to go to; others that lose all their text are
                // dropped.
                if (m_rangeList.size() < 2) {
                    range = ValueRange(label, label - 1);
                } else {
                    m_rangeList.removeAt(i);
                    m_sentenceMap.remove(id);
                    // The next entry has moved to index i, so i must not advance.
                    continue;
                }
            }
            touched = true;
        } else if (touched) {
            range = paragraphOneShifted(range, d);
        }
        m_rangeList[i].second = range;
        // The document already holds the edited text, so the adjusted range reads the new content.
        m_sentenceMap.insert(id, documentText(range));
        if (label > 0 && i == 0 && p - charsAdded == label)
            reformats << range;
        ++i;
    }
    for (const ValueRange &range : qAsConst(reformats))
        reformat(range);
}

// The sentence containing p0 grows and those after it shift. With 4 to 8 and 9 to 11, two
// characters typed at 8 give 4 to 10 and 11 to 13; typed at 9 they go to the second sentence, 9 to
// 13. Text typed behind the end goes to the last one.
void ParagraphOneControl::insertion(int p, int p0, int d, int charsAdded)
{
    int taker = -1;
    for (int i = 0; i < m_rangeList.size(); ++i) {
        ValueRange &range = m_rangeList[i].second;
        if (taker >= 0) {
            range = paragraphOneShifted(range, d);
            continue;
        }
        const bool last = i == m_rangeList.size() - 1;
        if ((range.start() <= p0 && p0 <= range.end()) || (last && range.end() < p0)) {
            range = ValueRange(range.start(), range.end() + d);
            taker = i;
        }
    }
    for (const auto &entry : qAsConst(m_rangeList))
        m_sentenceMap.insert(entry.first, documentText(entry.second));
    // Typed right after the label, text takes the label's grey; give it the text's colour.
    const int label = labelLength();
    // For plain typing both tests agree; the first also catches a replaced selection that began
    // right behind the label.
    if (label > 0 && taker == 0 && (p - charsAdded == label || p0 == label))
        reformat(m_rangeList.first().second);
}

// Qt sends contentsChange before contentsChanged, so the ranges and texts are up to date when
// these signals go out.
void ParagraphOneControl::onContentsChanged()
{
    emit sg_resizeHeight();
    m_edited = true;
    emit sg_contentChange();
}

// Moving the cursor out of the label triggers this slot again, now at the label's end, and that
// second pass lifts the read-only state which onCursorMove may have set.
void ParagraphOneControl::onCursorPositionChanged()
{
    const int label = labelLength();
    QTextCursor cursor = textCursor();
    if (label > 0 && cursor.position() < label) {
        cursor.setPosition(label);
        setTextCursor(cursor);
        return;
    }
    setReadOnly(false);
}

// A selection that touches the label makes the editor read-only until the cursor moves again.
// Otherwise the sentence under the cursor is announced; behind the last character, such as at 12
// after 9 to 11, nothing is.
void ParagraphOneControl::onCursorMove()
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && ValueRange(cursor.selectionStart(), cursor.selectionEnd()).intersects(m_roleRange)) {
        setReadOnly(true);
        return;
    }
    const int p = cursor.position();
    for (const auto &entry : qAsConst(m_rangeList)) {
        if (entry.second.start() <= p && p <= entry.second.end()) {
            emit sg_playId(entry.first);
            return;
        }
    }
}

void ParagraphOneControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        onCursorMove();
    QTextEdit::mouseReleaseEvent(event);
}

void ParagraphOneControl::focusOutEvent(QFocusEvent *event)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        // Drops the highlight but leaves the cursor where it was.
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    QTextEdit::focusOutEvent(event);
}
