/*
 * Shows a whole transcript as read-only text and colours it for playback, marks and search hits.
 * load plans the full text and its position maps up front, then writes a short transcript at once
 * and a long one in parts driven by a zero-delay timer. Colouring goes through paint, which logs
 * the paint and applies it to written parts; catchUp replays the log in order on parts that lag
 * behind. paint and catchUp need an open batch from beginBatch. A mark change is painted first,
 * then sent out by signal, and onUpdateMarkComplete takes the answer and sends the next waiting
 * change.
 */
#include "ui/material/ParagraphTextControl.h"

#include "ui/MarkMenu.h"
#include "ui/TranscriptFont.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The vertical bar's style sheet: the resource's text up to its first zero byte; empty when absent.
QString paragraphTextScrollBarStyle()
{
    QFile file(QStringLiteral(":/qss/Resources/qss/scrollbar.qss"));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray text = file.readAll();
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return QString::fromUtf8(text);
}

QTextCharFormat paragraphTextFormat(const QColor &text, const QColor &background, int pixelSize)
{
    QTextCharFormat format;
    format.setForeground(QBrush(text));
    format.setBackground(QBrush(background));
    QFont font(TranscriptFont::defaultFamily());
    font.setPixelSize(pixelSize);
    format.setFont(font);
    return format;
}

// Swaps the family inside the format's own font, so the pixel size set before survives.
void paragraphTextSetFamily(QTextCharFormat &format, const QString &family)
{
    QFont font = format.font();
    font.setFamily(family);
    format.setFont(font);
}

// A sentence's stored marks as the view keeps them: in begin order, clamped to the text of
// length characters, overlapping ones merged, inverted or outside ones dropped. Cloud
// records may carry any of these.
QList<ValueRange> paragraphTextCleanMarks(const QMap<int, int> &marks, int length)
{
    // The map's key order gives the begin order, and clamping keeps it. With length 10 and marks
    // -2 to 3, 2 to 5, 8 to 20 and 12 to 14, the first becomes 0 to 3, the second stretches it to
    // 0 to 5, the third becomes 8 to 9 and the last is dropped, as its end is clamped to 9. Ends
    // are inclusive, so marks that merely touch, such as 0 to 3 and 4 to 5, stay apart. An empty
    // sentence gives end -1 and keeps none.
    QList<ValueRange> clean;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const int begin = std::max(0, it.key());
        const int end = std::min(length - 1, it.value());
        if (end < begin)
            continue;
        if (!clean.isEmpty() && begin <= clean.last().end()) {
            if (end > clean.last().end())
                clean.last() = ValueRange(clean.last().start(), end);
            continue;
        }
        clean.append(ValueRange(begin, end));
    }
    return clean;
}

// text as the document's plain text shows it once written: line and paragraph breaks in it
// become block breaks ("\r\n" one), and a no-break space a space.
QString paragraphTextPlain(QString text)
{
    // The pair has to go first: the loop below would turn its two characters into two breaks.
    if (text.contains(QLatin1Char('\r')))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : text) {
        switch (c.unicode()) {
        case '\r':
        case 0x2028:
        case 0x2029:
        case 0xfdd0:
        case 0xfdd1:
            c = QLatin1Char('\n');
            break;
        case 0xa0:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

// The timer is single-shot, so a step runs again only when scheduleStep starts it anew. The
// default context menu is off because a selection opens the mark menu on mouse release.
ParagraphTextControl::ParagraphTextControl(QWidget *parent) : QTextEdit(parent)
{
    m_steps = new QTimer(this);
    m_steps->setSingleShot(true);
    connect(m_steps, &QTimer::timeout, this, &ParagraphTextControl::step);
    initWidget();
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setCursor(Qt::ArrowCursor);
}

// Works once: m_inited makes a later call return early, so font sizes set in between are not put
// back to 15.
void ParagraphTextControl::initWidget()
{
    if (m_inited)
        return;
    setCursorWidth(1);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("background: #F9F9F9;selection-color: #111111;selection-background-color: #DDDDDD;"));
    const QString barStyle = paragraphTextScrollBarStyle();
    if (!barStyle.isEmpty())
        verticalScrollBar()->setStyleSheet(barStyle);
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    // Read-only text shows its cursor only when the keyboard may move it.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Painting is not editing: no undo history, so a long playback costs no memory.
    document()->setUndoRedoEnabled(false);

    const QColor page(0xF9, 0xF9, 0xF9);
    m_normalFormat = paragraphTextFormat(QColor(0x11, 0x11, 0x11), page, 15);
    m_roleFormat = paragraphTextFormat(QColor(0x55, 0x55, 0x55), page, 15);
    m_transFormat = paragraphTextFormat(QColor(0x55, 0x55, 0x55), page, 15);
    m_playFormat = paragraphTextFormat(QColor(0x1B, 0x7A, 0xEC), page, 15);
    m_markFormat = paragraphTextFormat(QColor(0xFF, 0x59, 0x24), page, 15);
    m_searchFormat = paragraphTextFormat(QColor(0xF4, 0xF4, 0xF4), QColor(0x1B, 0x7A, 0xEC), 15);
    m_playIds.clear();
    m_inited = true;
}

// Changes the formats used for later paints and loads. Text in the document and paragraphs already
// planned hold copies of the old formats and keep their size until painted again or loaded anew.
// The translation has a size of its own in setTransFontSize.
void ParagraphTextControl::setNormalFontSize(int fontsize)
{
    QFont font(TranscriptFont::defaultFamily());
    font.setPixelSize(fontsize);
    for (QTextCharFormat *format : {&m_normalFormat, &m_playFormat, &m_markFormat, &m_roleFormat, &m_searchFormat})
        format->setFont(font);
}

void ParagraphTextControl::setTransFontSize(int fontsize)
{
    QFont font(TranscriptFont::defaultFamily());
    font.setPixelSize(fontsize);
    m_transFormat.setFont(font);
}

void ParagraphTextControl::setRecycleMode(bool recycle)
{
    m_recycleMode = recycle;
}

void ParagraphTextControl::setClock(std::function<qint64()> nowSeconds)
{
    m_clock = std::move(nowSeconds);
}

// Whole seconds, the unit in which m_lastTouch and m_followDelay are compared. Without a clock
// from setClock the system time is used.
qint64 ParagraphTextControl::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

// Takes effect at the next load: a transcript with more planned characters than this is written in
// steps.
void ParagraphTextControl::setStepsFrom(int characters)
{
    m_stepsFrom = characters;
}

// True while some part is still to be written or has paints it has not received; step and
// scheduleStep go on as long as this holds.
bool ParagraphTextControl::isSettling() const
{
    if (!written())
        return true;
    return std::any_of(m_segments.cbegin(), m_segments.cend(), [](const Segment &s) { return s.dirty; });
}

// Replaces the transcript and drops the state tied to the old one, including mark changes still
// waiting to be sent. The order matters: the text is planned, then its first parts are written,
// then marks are painted and search hits after them, so that a hit shows over a mark.
void ParagraphTextControl::load(QList<QList<SentenceDisplayEntity> > sdes, QString keyword)
{
    // Stopped before the plan is cleared, so a step scheduled for the old transcript does not run
    // on the new one.
    m_steps->stop();
    document()->clear();
    document()->setUndoRedoEnabled(false);
    m_rangeMap.clear();
    m_markMap.clear();
    m_searchMap.clear();
    m_roleRangeMap.clear();
    m_playIds.clear();
    m_selectMap.clear();
    m_pendingIds.clear();
    m_heldChanges.clear();
    m_storing = false;
    m_storingMarks.clear();
    m_searchKey.clear();
    m_touchedHits.clear();
    m_plan.clear();
    m_segments.clear();
    m_paints.clear();
    m_writtenParagraphs = 0;
    m_plannedText.clear();
    m_plannedBlockStarts.clear();
    m_pendingCursor = -1;
    // Kept for parts written in later steps: a font size set in the meantime would otherwise give
    // their labels another look than those already shown.
    m_planRoleFormat = m_roleFormat;

    // The whole document is planned here, positions and maps included; it is written at
    // once when short, else its first part now and the rest in steps.
    QString lastLabel;
    // Counts the document positions ahead of the writing, one for each character and one for each
    // block break. A label "A:" followed by the sentences "Hello" and "World" gives the label 0 to
    // 1, the sentences 2 to 6 and 7 to 11, the break 12, and the next block starts at 13.
    int position = 0;
    for (const QList<SentenceDisplayEntity> &paragraph : qAsConst(sdes)) {
        if (paragraph.isEmpty())
            continue;
        QString label;
        for (const SentenceDisplayEntity &sentence : paragraph) {
            // A label is shown when the speaker changes, so a paragraph that goes on with the last
            // shown speaker gets none. The first sentence with a differing label decides for the
            // whole paragraph.
            if (!sentence.speakerLabel.isEmpty() && sentence.speakerLabel != lastLabel) {
                label = sentence.speakerLabel;
                break;
            }
        }
        m_plannedBlockStarts << position;
        if (!label.isEmpty()) {
            lastLabel = label;
            m_roleRangeMap.insert(static_cast<short>(paragraph.first().paragraphId),
                                  ValueRange(position, position + label.length() - 1));
            position += label.length();
        }

        Paragraph planned;
        planned.label = label;
        QStringList sources;
        QStringList targets;
        for (const SentenceDisplayEntity &sentence : paragraph) {
            planned.text += sentence.content;
            planned.translation += sentence.translation;
            // Both ends are inclusive. An empty sentence therefore gets an end one below its
            // start, which paint takes as nothing to colour and handleClick does not match.
            m_rangeMap.insert(sentence.sentenceId, qMakePair(position, position + sentence.content.length() - 1));
            position += sentence.content.length();
            if (!sentence.marks.isEmpty())
                m_markMap.insert(sentence.sentenceId, paragraphTextCleanMarks(sentence.marks, sentence.content.length()));
            sources << sentence.sourceLanguage;
            targets << sentence.targetLanguage;
        }

        const QString textFamily = TranscriptFont::paragraphFamily(sources, TranscriptFont::defaultFamily());
        // The shared formats take this paragraph's family before they are copied into the plan
        // below; later paragraphs may change them again without touching that copy.
        for (QTextCharFormat *format : {&m_normalFormat, &m_markFormat, &m_playFormat})
            paragraphTextSetFamily(*format, textFamily);
        paragraphTextSetFamily(m_transFormat, TranscriptFont::paragraphFamily(targets, TranscriptFont::defaultFamily()));
        planned.textFormat = m_normalFormat;
        planned.transFormat = m_transFormat;
        planned.block.setTopMargin(0);
        // The gap of 16 below a paragraph belongs to its last block. With a translation that is
        // the translation's block, which writeSegment gives the same margin.
        planned.block.setBottomMargin(planned.translation.isEmpty() ? 16 : 0);
        position += 1;
        m_plannedText += paragraphTextPlain(label + planned.text) + QLatin1Char('\n');
        if (!planned.translation.isEmpty()) {
            // The translation is a block of its own. It counts in the positions but has no entry
            // in m_rangeMap, so a click in it plays nothing and it cannot be marked.
            m_plannedBlockStarts << position;
            position += planned.translation.length() + 1;
            m_plannedText += paragraphTextPlain(planned.translation) + QLatin1Char('\n');
        }
        m_plan << planned;
    }
    // The last block has no break after it in the document's plain text; on an empty plan this
    // does nothing.
    m_plannedText.chop(1);

    // Segments of about SegmentChars, or one for a short transcript.
    const bool inSteps = m_plannedText.size() > m_stepsFrom;
    int start = 0;
    int chars = 0;
    int planned = 0;
    for (int i = 0; i < m_plan.size(); ++i) {
        const Paragraph &paragraph = m_plan.at(i);
        // The same count as for position above: each block's text plus one for its break. Parts
        // end between paragraphs, so a paragraph longer than SegmentChars makes one large part.
        chars += paragraph.label.size() + paragraph.text.size() + 1
                 + (paragraph.translation.isEmpty() ? 0 : paragraph.translation.size() + 1);
        if ((inSteps && chars >= SegmentChars) || i == m_plan.size() - 1) {
            Segment segment;
            segment.firstParagraph = start;
            segment.endParagraph = i + 1;
            segment.start = planned;
            segment.end = planned + chars;
            m_segments << segment;
            planned += chars;
            start = i + 1;
            chars = 0;
        }
    }
    beginBatch();
    // The first screens at once; with them the first paint shows text.
    for (int i = 0; i < m_segments.size() && (!inSteps || i < 2); ++i)
        writeSegment(i);
    endBatch();
    // The view's cursor moved along with the insertions; a new transcript opens at its start.
    setTextCursor(QTextCursor(document()));

    refreshMarks();
    refreshSearch(keyword);
    scheduleStep();
}

// Opens one edit block for a run of paints, so the document is laid out once at its end. Calls may
// nest, and only the outermost opens and closes the block. It also forgets the visible range,
// which inView works out again when first asked.
void ParagraphTextControl::beginBatch()
{
    if (m_batchDepth++ > 0)
        return;
    m_batch = QTextCursor(document());
    m_batch.beginEditBlock();
    m_viewFirst = -1;
}

void ParagraphTextControl::endBatch()
{
    if (--m_batchDepth > 0)
        return;
    m_batch.clearSelection();
    m_batch.endEditBlock();
    m_batch = QTextCursor();
    // Every part written and painted: the paints are done with.
    if (written() && std::none_of(m_segments.cbegin(), m_segments.cend(), [](const Segment &s) { return s.dirty; })) {
        m_paints.clear();
        for (Segment &segment : m_segments)
            segment.applied = 0;
    }
}

// Appends one part at the document's end. Parts must be written in index order, as the text before
// a part fixes its positions. Needs an open batch for the catchUp at its end.
void ParagraphTextControl::writeSegment(int index)
{
    Segment &segment = m_segments[index];
    if (segment.written)
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // The document's count includes its final block separator, so less one it is the end position.
    // A part after the first thus starts at the break its own insertBlock writes.
    segment.start = index == 0 ? 0 : document()->characterCount() - 1;
    for (int i = segment.firstParagraph; i < segment.endParagraph; ++i) {
        const Paragraph &paragraph = m_plan.at(i);
        // An empty document has one block already, which the first paragraph takes over. An
        // inserted block would leave an empty one on top and move every position by one.
        if (i == 0)
            cursor.setBlockFormat(paragraph.block);
        else
            cursor.insertBlock(paragraph.block);
        if (!paragraph.label.isEmpty())
            cursor.insertText(paragraph.label, m_planRoleFormat);
        cursor.insertText(paragraph.text, paragraph.textFormat);
        if (!paragraph.translation.isEmpty()) {
            QTextBlockFormat transBlock;
            transBlock.setTopMargin(4);
            transBlock.setBottomMargin(16);
            cursor.insertBlock(transBlock);
            cursor.insertText(paragraph.translation, paragraph.transFormat);
        }
    }
    cursor.endEditBlock();
    const int planned = segment.end;
    segment.end = document()->characterCount() - 1;
    segment.written = true;
    // Text with breaks of its own writes other positions than planned: the parts after
    // this one move along.
    const int shift = segment.end - planned;
    // The first of several parts also shifts the rest: its plan counts the closing break, which is
    // written with the next part. One paragraph "Hello" plans the end 6, the written document
    // counts 6 characters, so the end is 5 and the shift -1. The next part then starts at 5, on
    // its leading break.
    for (int i = index + 1; shift != 0 && i < m_segments.size(); ++i) {
        m_segments[i].start += shift;
        m_segments[i].end += shift;
    }
    m_writtenParagraphs = segment.endParagraph;
    // What was painted before this part was written lands on it now, in its order.
    catchUp(index);
    // A cursor place waiting for this part can be taken now; one further on keeps waiting.
    applyPendingCursor();
}

// Replays the log from the part's applied index to its end, cutting each paint to the part. Log
// order matters because a later colour covers an earlier one. It works through m_batch, so a batch
// must be open.
void ParagraphTextControl::catchUp(int index)
{
    Segment &segment = m_segments[index];
    if (!segment.written)
        return;
    for (int i = segment.applied; i < m_paints.size(); ++i) {
        const Paint &paint = m_paints.at(i);
        const int first = std::max(paint.first, segment.start);
        const int last = std::min(paint.last, segment.end - 1);
        if (first > last)
            continue;
        // A cursor selection ends after its last character, while paints name their last
        // character, hence the + 1. Merging the format replaces the properties it sets and leaves
        // others alone.
        m_batch.setPosition(first);
        m_batch.setPosition(last + 1, QTextCursor::KeepAnchor);
        m_batch.mergeCharFormat(paint.format);
    }
    segment.applied = m_paints.size();
    segment.dirty = false;
}

// Binary search for the last part that starts at or before position; 0 when there is none.
int ParagraphTextControl::segmentAt(int position) const
{
    int found = 0;
    for (int low = 0, high = m_segments.size() - 1; low <= high;) {
        const int middle = (low + high) / 2;
        if (m_segments.at(middle).start <= position) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

// Says whether a part lies within SegmentChars characters of the visible text, a margin that has
// colours ready before a small scroll reaches them. The visible range is asked of the layout once
// a batch and kept, as paints call this for many parts.
bool ParagraphTextControl::inView(const Segment &segment) const
{
    if (m_segments.size() <= 1)
        return true;
    if (m_viewFirst < 0) {
        m_viewFirst = cursorForPosition(QPoint(0, 0)).position();
        m_viewLast = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).position();
    }
    return segment.end + SegmentChars >= m_viewFirst && segment.start - SegmentChars <= m_viewLast;
}

// Colours first to last, both inclusive, and returns the position after last, where a cursor can
// be put. With last below first it colours nothing and returns first. Reach::Now applies the paint
// to written parts wherever they are; otherwise parts away from the view are left dirty for step.
// The caller must have a batch open.
int ParagraphTextControl::paint(int first, int last, const QTextCharFormat &format, Reach reach)
{
    const int end = last < first ? first : last + 1;
    if (last < first || m_segments.isEmpty())
        return end;
    markHitsTouched(first, last, format);
    m_paints.append(Paint{first, last, format});
    bool deferred = false;
    // The last part that starts at or before first is where the paint begins; the loop goes on
    // while parts start within it.
    for (int i = segmentAt(first); i < m_segments.size() && m_segments.at(i).start <= last; ++i) {
        Segment &segment = m_segments[i];
        if (!segment.written) {
            deferred = true; // painted when written
            // Parts are written in order, so those after an unwritten one are unwritten too and
            // get the paint from the log.
            break;
        }
        if (reach == Reach::Now || inView(segment)) {
            catchUp(i);
        } else {
            segment.dirty = true;
            deferred = true;
        }
    }
    if (deferred)
        scheduleStep();
    return end;
}

void ParagraphTextControl::scheduleStep()
{
    if (isSettling() && !m_steps->isActive())
        m_steps->start(0);
}

// Works for about StepMs, then returns to the event loop, so input and painting get their turn
// between steps. Writing comes before overdue colouring. The time is checked between parts, so one
// part can overrun it.
void ParagraphTextControl::step()
{
    QElapsedTimer worked;
    worked.start();
    while (isSettling() && worked.elapsed() < StepMs) {
        // One part a time, each in an edit block of its own: the layout after each is
        // part of the step's work.
        beginBatch();
        if (!written()) {
            for (int i = 0; i < m_segments.size(); ++i) {
                if (!m_segments.at(i).written) {
                    writeSegment(i);
                    break;
                }
            }
        } else {
            // The painting nearest the view first.
            int best = -1;
            int bestDistance = 0;
            const int middle = cursorForPosition(viewport()->rect().center()).position();
            for (int i = 0; i < m_segments.size(); ++i) {
                const Segment &segment = m_segments.at(i);
                if (!segment.dirty)
                    continue;
                // The distance in characters from the part to the middle of the view, 0 when the
                // part contains it. With the middle at 5000, a part from 1000 to 3000 is 2000 away
                // and one from 6000 to 8000 is 1000 away, so the second goes first.
                const int distance = segment.end < middle ? middle - segment.end : std::max(0, segment.start - middle);
                if (best < 0 || distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            if (best >= 0)
                catchUp(best);
        }
        endBatch();
    }
    scheduleStep();
}

// Moves the cursor to position, which scrolls it into view. A position past the written text is
// kept in m_pendingCursor until writeSegment reaches it, and a newer call replaces it. With
// toEndInLastBlocks, a cursor in the last two blocks scrolls to the very bottom.
void ParagraphTextControl::placeCursor(int position, bool toEndInLastBlocks)
{
    // Parts are written in order: a position written already lies in the last two blocks of
    // the whole transcript only once all of it is written.
    if (position > document()->characterCount() - 1) {
        m_pendingCursor = position;
        m_pendingToEnd = toEndInLastBlocks;
        return;
    }
    m_pendingCursor = -1;
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    if (toEndInLastBlocks && written() && cursor.block().blockNumber() >= document()->blockCount() - 2)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ParagraphTextControl::applyPendingCursor()
{
    if (m_pendingCursor < 0 || m_pendingCursor > document()->characterCount() - 1)
        return;
    placeCursor(m_pendingCursor, m_pendingToEnd);
}

// The whole transcript's text even while parts are unwritten, so that a search finds hits in them
// and can log their paints.
QString ParagraphTextControl::plainText() const
{
    return written() ? document()->toPlainText() : m_plannedText;
}

// The start of the block after the one holding position, or position + 1 when that is the last
// block. While parts are unwritten the planned starts answer: with starts 0, 13 and 30, position
// 13 gives 30 and position 35 gives 36.
int ParagraphTextControl::nextBlockStart(int position) const
{
    if (written()) {
        const QTextBlock next = document()->findBlock(position).next();
        return next.isValid() ? next.position() : position + 1;
    }
    const auto after = std::upper_bound(m_plannedBlockStarts.cbegin(), m_plannedBlockStarts.cend(), position);
    return after != m_plannedBlockStarts.cend() ? *after : position + 1;
}

// Paints a sentence's stored marks and returns the position after the last one painted, or -1 when
// none was. Marks count from the sentence's start: in a sentence at 20 to 29 the mark 2 to 4
// colours 22 to 24 and returns 25.
int ParagraphTextControl::paintMarks(const QString &id, Reach reach)
{
    const auto range = m_rangeMap.constFind(id);
    if (range == m_rangeMap.cend())
        return -1;
    const int start = range->first;
    const int end = range->second;
    int painted = -1;
    for (const ValueRange &mark : m_markMap.value(id)) {
        // A mark never paints past its own sentence.
        const int first = static_cast<int>(std::max<qint64>(start + mark.start(), start));
        const int last = static_cast<int>(std::min<qint64>(start + mark.end(), end));
        if (first <= last)
            painted = paint(first, last, m_markFormat, reach);
    }
    return painted;
}

// Notes the hits a paint in another colour covers, so that paintHits can restore just those. Hits
// map their start to the position after their end. For hits 10 to 14 and 20 to 24, a paint from 12
// to 21 steps back from 20 to 10 and notes both.
void ParagraphTextControl::markHitsTouched(int first, int last, const QTextCharFormat &format)
{
    if (m_searchMap.isEmpty() || format == m_searchFormat)
        return;
    // Hits are in position order and never overlap: the first that may reach first is the
    // one before the first starting after it.
    auto it = m_searchMap.upperBound(first);
    if (it != m_searchMap.cbegin())
        --it;
    for (; it != m_searchMap.cend() && it.key() <= last; ++it) {
        if (it.value() > first)
            m_touchedHits.insert(it.key());
    }
}

void ParagraphTextControl::paintHits()
{
    // A hit no paint has touched since it was painted shows its colour still.
    for (auto it = m_searchMap.cbegin(); it != m_searchMap.cend(); ++it) {
        // Painting in the search format leaves m_touchedHits as it is, because markHitsTouched
        // returns early for that format; the set may therefore be read here and cleared after the
        // loop.
        if (m_touchedHits.contains(it.key()))
            paint(it.key(), it.value() - 1, m_searchFormat, Reach::InView);
    }
    m_touchedHits.clear();
}

// Moves the playing highlight to ids. The sentences played before go back to the normal colour
// with their marks on top, then the new ones are coloured, then the hits that were covered. An
// empty or unchanged list does nothing, so the highlight stays until onStop or other ids.
void ParagraphTextControl::onUpdate(QStringList ids)
{
    if (ids.isEmpty() || ids == m_playIds || m_rangeMap.isEmpty())
        return;
    const bool selected = textCursor().hasSelection();
    beginBatch();
    for (const QString &id : qAsConst(m_playIds)) {
        const auto range = m_rangeMap.constFind(id);
        if (range == m_rangeMap.cend())
            continue;
        paint(range->first, range->second, m_normalFormat);
        paintMarks(id);
    }
    int paintedEnd = -1;
    for (const QString &id : qAsConst(ids)) {
        const auto range = m_rangeMap.constFind(id);
        if (range == m_rangeMap.cend())
            continue;
        paintedEnd = paint(range->first, range->second, m_playFormat);
    }
    endBatch();

    // The view follows playback unless the user is busy with it: nothing selected, no left button
    // held, and at least m_followDelay seconds since the last release or wheel turn.
    if (paintedEnd >= 0 && !selected && !m_pressed && now() - m_lastTouch >= m_followDelay)
        placeCursor(paintedEnd, true);

    if (!m_searchMap.isEmpty()) {
        beginBatch();
        paintHits();
        endBatch();
    }
    m_playIds = ids;
}

void ParagraphTextControl::onStop()
{
    if (m_rangeMap.isEmpty() || m_playIds.isEmpty())
        return;
    for (const QString &id : qAsConst(m_playIds)) {
        const auto range = m_rangeMap.constFind(id);
        if (range == m_rangeMap.cend())
            continue;
        const bool selected = textCursor().hasSelection();
        beginBatch();
        int end = paint(range->first, range->second, m_normalFormat);
        const int marked = paintMarks(id);
        if (marked >= 0)
            end = marked;
        endBatch();
        if (!selected) {
            // The view goes to its top at once; a cursor in a part still unwritten stays where
            // it was rather than pull the view there later.
            if (end <= document()->characterCount() - 1)
                placeCursor(end, false);
            verticalScrollBar()->setValue(0);
        }
    }
    m_playIds.clear();
}

// A selection opens the mark menu, a plain click plays or edits the speaker. In recycle mode a
// selection counts as a click at the cursor's position, so marks cannot be changed there.
void ParagraphTextControl::onCursorMove()
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() || m_recycleMode)
        handleClick(cursor.position());
    else
        handleSelection(cursor.selectionStart(), cursor.selectionEnd());
}

void ParagraphTextControl::handleClick(int position)
{
    for (auto it = m_rangeMap.cbegin(); it != m_rangeMap.cend(); ++it) {
        if (it->first <= position && position <= it->second) {
            emit sg_playId(it.key());
            break;
        }
    }
    for (auto it = m_roleRangeMap.cbegin(); it != m_roleRangeMap.cend(); ++it) {
        // The first and last positions of a label do not count: a label at 0 to 5 answers to the
        // cursor positions 1 to 4.
        if (it->start() + 1 <= position && position <= it->end() - 1) {
            emit sg_editSpeakName(it.key());
            break;
        }
    }
}

void ParagraphTextControl::handleSelection(int start, int end)
{
    // The cursor's selection end lies after the last selected character, ranges here include
    // theirs.
    const ValueRange selection(start, end - 1);
    if (m_rangeMap.isEmpty())
        return;
    m_selectMap.clear();
    bool touched = false;
    bool offerMark = false;
    for (auto it = m_rangeMap.cbegin(); it != m_rangeMap.cend(); ++it) {
        const ValueRange sentence(it->first, it->second);
        if (!selection.intersects(sentence))
            continue;
        touched = true;
        const ValueRange part = selection.intersected(sentence);
        // Kept in document positions; changedMarks turns them into positions within the sentence.
        m_selectMap.insert(it.key(), part);
        if (offerMark)
            continue;
        // A touched sentence without marks gets an empty entry, so the next map handed out
        // to be stored names it. The offer follows the marks as asked, pending ones included.
        m_markMap[it.key()];
        const QList<ValueRange> marks = askedMarks().value(it.key());
        const bool inMark = std::any_of(marks.cbegin(), marks.cend(), [&](const ValueRange &mark) {
            return part.isWithin(ValueRange(sentence.start() + mark.start(), sentence.start() + mark.end()));
        });
        // Marking is offered as soon as one touched sentence has a selected part that no single
        // mark of it contains. In a sentence at 20 to 29 with the mark 2 to 4, selecting 22 to 23
        // leaves the offer off, 22 to 26 turns it on.
        offerMark = !inMark;
    }

    auto *menu = new MarkMenu(offerMark, touched, this);
    menu->setObjectName(QStringLiteral("mark"));
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setStyleSheet(QStringLiteral("QMenu#mark{background: rgba(0, 0, 0, 0);}"));
    connect(menu, &MarkMenu::sg_markClick, this, &ParagraphTextControl::onMarkClick);
    connect(menu, &MarkMenu::sg_noMarkClick, this, &ParagraphTextControl::onNoMarkClick);
    connect(menu, &MarkMenu::sg_copyClick, this, &ParagraphTextControl::onCopyClick);
    connect(menu, &QMenu::aboutToHide, this, &ParagraphTextControl::onMenuHide);
    // The menu closes nothing itself: a chosen entry is done with it.
    for (auto signal : {&MarkMenu::sg_markClick, &MarkMenu::sg_noMarkClick, &MarkMenu::sg_copyClick})
        connect(menu, signal, menu, &QWidget::close);
    menu->move(QCursor::pos());
    menu->exec();
}

// Shows a change before it is stored and drops the selection. The sentences go into m_pendingIds,
// so that a refusal can paint them back.
void ParagraphTextControl::paintChange(const MarkChange &change)
{
    int paintedEnd = -1;
    beginBatch();
    for (auto it = change.parts.cbegin(); it != change.parts.cend(); ++it) {
        paintedEnd = paint(static_cast<int>(it->start()), static_cast<int>(it->end()),
                           change.mark ? m_markFormat : m_normalFormat);
        m_pendingIds.insert(it.key());
    }
    endBatch();
    QTextCursor cursor = textCursor();
    if (paintedEnd >= 0)
        cursor.setPosition(paintedEnd);
    cursor.clearSelection();
    setTextCursor(cursor);
}

// Works out the marks after a change, leaving base as it is. A sentence outside the change keeps
// its entry, and ids without a range in the view are left out. Positions become relative: in a
// sentence at 20 to 29 the part 22 to 26 is 2 to 6, and the full sentence 0 to 9.
QMap<QString, QList<ValueRange> > ParagraphTextControl::changedMarks(const QMap<QString, QList<ValueRange> > &base,
                                                                   const MarkChange &change) const
{
    QMap<QString, QList<ValueRange> > result;
    for (auto it = m_rangeMap.cbegin(); it != m_rangeMap.cend(); ++it) {
        const QString &id = it.key();
        const auto marks = base.constFind(id);
        const auto selected = change.parts.constFind(id);
        if (selected == change.parts.cend()) {
            if (marks != base.cend())
                result.insert(id, *marks);
            continue;
        }
        const ValueRange part = *selected;
        // This creates the entry, empty at first. It stays empty when a whole sentence is
        // unmarked, so the result still names the sentence.
        QList<ValueRange> &entry = result[id];
        const bool whole = part.start() == it->first && part.end() == it->second;
        const ValueRange relative(part.start() - it->first, part.end() - it->first);
        if (change.mark) {
            if (whole)
                entry = {ValueRange(0, it->second - it->first)};
            else
                entry = marks != base.cend() ? relative.united(*marks) : QList<ValueRange>{relative};
        } else if (!whole && marks != base.cend() && !marks->isEmpty()) {
            entry = relative.cutFromEach(*marks);
        }
    }
    return result;
}

// The marks as they will be if the change being stored and those held behind it succeed, applied
// in the order they were chosen.
QMap<QString, QList<ValueRange> > ParagraphTextControl::askedMarks() const
{
    if (!m_storing)
        return m_markMap;
    QMap<QString, QList<ValueRange> > asked = m_storingMarks;
    for (const MarkChange &held : m_heldChanges)
        asked = changedMarks(asked, held);
    return asked;
}

void ParagraphTextControl::chooseChange(bool mark)
{
    const MarkChange change{m_selectMap, mark};
    paintChange(change);
    // One change is stored at a time, each built on the answer to the one before: two
    // quick changes must not both start from the marks stored before either.
    if (m_storing)
        m_heldChanges.append(change);
    else
        sendChange(change);
}

void ParagraphTextControl::sendChange(const MarkChange &change)
{
    // Set before the signal goes out: an answer that arrives during the emission resets it, and
    // setting it afterwards would leave later changes held for an answer that has already come.
    m_storing = true;
    m_storingMarks = changedMarks(m_markMap, change);
    // A store without a cloud copy may answer before the emission returns.
    if (change.mark)
        emit sg_mark(m_storingMarks);
    else
        emit sg_cancelMark(m_storingMarks);
}

void ParagraphTextControl::onMarkClick()
{
    chooseChange(true);
}

void ParagraphTextControl::onNoMarkClick()
{
    chooseChange(false);
}

void ParagraphTextControl::onCopyClick()
{
    QApplication::clipboard()->setText(textCursor().selection().toPlainText());
}

void ParagraphTextControl::onMenuHide()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        setTextCursor(cursor);
    }
}

// The answer to the one change being stored. On success the given map replaces the marks as a
// whole, and nothing is repainted since paintChange has done it. On failure m_markMap stays as it
// was, and the next held change is built on it.
void ParagraphTextControl::onUpdateMarkComplete(QString id, bool ismark, bool issuccess, QMap<QString, QList<ValueRange> > map)
{
    Q_UNUSED(id)
    Q_UNUSED(ismark)
    m_storing = false;
    m_storingMarks.clear();
    if (issuccess)
        m_markMap = map;
    if (!issuccess) {
        // Refused: the painted sentences show the stored marks again, under the playing
        // highlight and the search hits, as if never painted; changes still to be stored
        // keep their colours.
        beginBatch();
        for (const QString &painted : qAsConst(m_pendingIds)) {
            const auto range = m_rangeMap.constFind(painted);
            if (range == m_rangeMap.cend())
                continue;
            paint(range->first, range->second, m_normalFormat);
            paintMarks(painted);
            if (m_playIds.contains(painted))
                paint(range->first, range->second, m_playFormat);
        }
        for (const MarkChange &held : qAsConst(m_heldChanges)) {
            for (auto it = held.parts.cbegin(); it != held.parts.cend(); ++it)
                paint(static_cast<int>(it->start()), static_cast<int>(it->end()),
                      held.mark ? m_markFormat : m_normalFormat);
        }
        // Every hit again, as after any repaint of marks.
        for (auto it = m_searchMap.cbegin(); it != m_searchMap.cend(); ++it)
            m_touchedHits.insert(it.key());
        paintHits();
        endBatch();
    }
    // m_pendingIds is kept while changes are held, as a later one may be refused too and need its
    // sentences painted back.
    if (m_heldChanges.isEmpty()) {
        m_pendingIds.clear();
        return;
    }
    // Taken off the list before it is sent, so an answer during the emission finds the next change
    // at the front.
    sendChange(m_heldChanges.takeFirst());
}

void ParagraphTextControl::refreshMarks()
{
    if (m_markMap.isEmpty())
        return;
    beginBatch();
    for (auto it = m_markMap.cbegin(); it != m_markMap.cend(); ++it)
        paintMarks(it.key(), Reach::InView);
    endBatch();
}

// Replaces the search: the old hits go back to the normal colour, then the new key is looked up
// without regard to case in the whole text. An unchanged key does nothing, and an empty one just
// clears the hits. The cursor ends at the block after the last hit.
void ParagraphTextControl::refreshSearch(QString newkey)
{
    if (newkey == m_searchKey)
        return;
    if (!m_searchMap.isEmpty()) {
        const QMap<int, int> old = m_searchMap;
        // Emptied before the old hits are painted over, hence the copy, so that these paints are
        // not noted as touching hits.
        m_searchMap.clear();
        m_touchedHits.clear();
        beginBatch();
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            paint(it.key(), it.value() - 1, m_normalFormat, Reach::InView);
        endBatch();
    }
    m_searchKey = newkey;
    if (m_searchKey.isEmpty())
        return;

    const QString text = plainText();
    const int length = m_searchKey.length();
    beginBatch();
    // The search goes on after each hit, so hits do not overlap, which markHitsTouched relies on:
    // "aa" in "aaaa" gives 0 to 2 and 2 to 4, the ends not included.
    for (int found = text.indexOf(m_searchKey, 0, Qt::CaseInsensitive); found >= 0;
         found = text.indexOf(m_searchKey, found + length, Qt::CaseInsensitive)) {
        m_searchMap.insert(found, found + length);
        paint(found, found + length - 1, m_searchFormat, Reach::InView);
    }
    endBatch();

    if (m_searchMap.isEmpty())
        return;
    placeCursor(nextBlockStart(m_searchMap.last() - 1), false);
}

void ParagraphTextControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    // The user's own place wins over one still waiting for its part to be written.
    m_pendingCursor = -1;
    QTextEdit::mousePressEvent(event);
}

void ParagraphTextControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastTouch = now();
        // Reset before onCursorMove, which may stay in the menu's event loop until the menu
        // closes; the button would count as held all that time.
        m_pressed = false;
        onCursorMove();
    }
    QTextEdit::mouseReleaseEvent(event);
}

// Moves the bar by a fixed 10 for an event, whatever the size of the turn. The base class is not
// called, so its zoom with Ctrl and the wheel does not happen. As with a click, this delays
// following the playback and drops a waiting cursor place.
void ParagraphTextControl::wheelEvent(QWheelEvent *event)
{
    m_lastTouch = now();
    m_pendingCursor = -1;
    QScrollBar *bar = verticalScrollBar();
    bar->setSliderPosition(bar->sliderPosition() + (event->angleDelta().y() < 0 ? 10 : -10));
    event->accept();
}
