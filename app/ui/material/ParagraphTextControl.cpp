#include "ui/material/ParagraphTextControl.h"

#include "ui/MarkMenu.h"
#include "ui/material/TranscriptFont.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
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

} // namespace

ParagraphTextControl::ParagraphTextControl(QWidget *parent) : QTextEdit(parent)
{
    initWidget();
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setCursor(Qt::ArrowCursor);
}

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

qint64 ParagraphTextControl::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

void ParagraphTextControl::load(QList<QList<SentenceDisplayEntity> > sdes, QString keyword)
{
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

    QString lastLabel;
    int position = 0;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    bool firstBlock = true;
    for (const QList<SentenceDisplayEntity> &paragraph : qAsConst(sdes)) {
        if (paragraph.isEmpty())
            continue;
        QString label;
        for (const SentenceDisplayEntity &sentence : paragraph) {
            if (!sentence.speakerLabel.isEmpty() && sentence.speakerLabel != lastLabel) {
                label = sentence.speakerLabel;
                break;
            }
        }
        if (!label.isEmpty()) {
            lastLabel = label;
            m_roleRangeMap.insert(static_cast<short>(paragraph.first().paragraphId),
                                  ValueRange(position, position + label.length() - 1));
            position += label.length();
        }

        QString text;
        QString translation;
        QStringList sources;
        QStringList targets;
        for (const SentenceDisplayEntity &sentence : paragraph) {
            text += sentence.content;
            translation += sentence.translation;
            m_rangeMap.insert(sentence.sentenceId, qMakePair(position, position + sentence.content.length() - 1));
            position += sentence.content.length();
            if (!sentence.marks.isEmpty())
                m_markMap.insert(sentence.sentenceId, paragraphTextCleanMarks(sentence.marks, sentence.content.length()));
            sources << sentence.sourceLanguage;
            targets << sentence.targetLanguage;
        }

        const QString textFamily = TranscriptFont::paragraphFamily(sources, TranscriptFont::defaultFamily());
        for (QTextCharFormat *format : {&m_normalFormat, &m_markFormat, &m_playFormat})
            paragraphTextSetFamily(*format, textFamily);
        paragraphTextSetFamily(m_transFormat, TranscriptFont::paragraphFamily(targets, TranscriptFont::defaultFamily()));

        QTextBlockFormat block;
        block.setTopMargin(0);
        block.setBottomMargin(translation.isEmpty() ? 16 : 0);
        if (firstBlock)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        firstBlock = false;
        if (!label.isEmpty())
            cursor.insertText(label, m_roleFormat);
        cursor.insertText(text, m_normalFormat);
        position += 1;

        if (!translation.isEmpty()) {
            QTextBlockFormat transBlock;
            transBlock.setTopMargin(4);
            transBlock.setBottomMargin(16);
            cursor.insertBlock(transBlock);
            cursor.insertText(translation, m_transFormat);
            position += translation.length() + 1;
        }
    }
    cursor.endEditBlock();
    // The view's cursor moved along with the insertions; a new transcript opens at its start.
    setTextCursor(QTextCursor(document()));

    refreshMarks();
    refreshSearch(keyword);
}

void ParagraphTextControl::paint(QTextCursor &cursor, int first, int last, const QTextCharFormat &format)
{
    cursor.setPosition(first);
    if (last < first)
        return;
    cursor.setPosition(last + 1, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
}

void ParagraphTextControl::paintMarks(QTextCursor &cursor, const QString &id)
{
    const auto range = m_rangeMap.constFind(id);
    if (range == m_rangeMap.cend())
        return;
    const int start = range->first;
    const int end = range->second;
    for (const ValueRange &mark : m_markMap.value(id)) {
        // A mark never paints past its own sentence.
        const int first = static_cast<int>(std::max<qint64>(start + mark.start(), start));
        const int last = static_cast<int>(std::min<qint64>(start + mark.end(), end));
        if (first <= last)
            paint(cursor, first, last, m_markFormat);
    }
}

void ParagraphTextControl::paintHits(QTextCursor &cursor)
{
    for (auto it = m_searchMap.cbegin(); it != m_searchMap.cend(); ++it)
        paint(cursor, it.key(), it.value() - 1, m_searchFormat);
}

void ParagraphTextControl::onUpdate(QStringList ids)
{
    if (ids.isEmpty() || ids == m_playIds || m_rangeMap.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    const bool selected = cursor.hasSelection();
    cursor.beginEditBlock();
    for (const QString &id : qAsConst(m_playIds)) {
        const auto range = m_rangeMap.constFind(id);
        if (range == m_rangeMap.cend())
            continue;
        paint(cursor, range->first, range->second, m_normalFormat);
        paintMarks(cursor, id);
    }
    bool painted = false;
    for (const QString &id : qAsConst(ids)) {
        const auto range = m_rangeMap.constFind(id);
        if (range == m_rangeMap.cend())
            continue;
        paint(cursor, range->first, range->second, m_playFormat);
        painted = true;
    }
    cursor.endEditBlock();

    if (painted && !selected && !m_pressed && now() - m_lastTouch >= m_followDelay) {
        cursor.clearSelection();
        setTextCursor(cursor);
        if (cursor.block().blockNumber() >= document()->blockCount() - 2)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }

    if (!m_searchMap.isEmpty()) {
        QTextCursor hits(document());
        hits.beginEditBlock();
        paintHits(hits);
        hits.endEditBlock();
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
        QTextCursor cursor = textCursor();
        const bool selected = cursor.hasSelection();
        cursor.beginEditBlock();
        paint(cursor, range->first, range->second, m_normalFormat);
        paintMarks(cursor, id);
        cursor.endEditBlock();
        if (!selected) {
            cursor.clearSelection();
            setTextCursor(cursor);
            verticalScrollBar()->setValue(0);
        }
    }
    m_playIds.clear();
}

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
        if (it->start() + 1 <= position && position <= it->end() - 1) {
            emit sg_editSpeakName(it.key());
            break;
        }
    }
}

void ParagraphTextControl::handleSelection(int start, int end)
{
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

void ParagraphTextControl::paintChange(const MarkChange &change)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    for (auto it = change.parts.cbegin(); it != change.parts.cend(); ++it) {
        paint(cursor, static_cast<int>(it->start()), static_cast<int>(it->end()),
              change.mark ? m_markFormat : m_normalFormat);
        m_pendingIds.insert(it.key());
    }
    cursor.clearSelection();
    cursor.endEditBlock();
    setTextCursor(cursor);
}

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
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        for (const QString &painted : qAsConst(m_pendingIds)) {
            const auto range = m_rangeMap.constFind(painted);
            if (range == m_rangeMap.cend())
                continue;
            paint(cursor, range->first, range->second, m_normalFormat);
            paintMarks(cursor, painted);
            if (m_playIds.contains(painted))
                paint(cursor, range->first, range->second, m_playFormat);
        }
        for (const MarkChange &held : qAsConst(m_heldChanges)) {
            for (auto it = held.parts.cbegin(); it != held.parts.cend(); ++it)
                paint(cursor, static_cast<int>(it->start()), static_cast<int>(it->end()),
                      held.mark ? m_markFormat : m_normalFormat);
        }
        paintHits(cursor);
        cursor.endEditBlock();
    }
    if (m_heldChanges.isEmpty()) {
        m_pendingIds.clear();
        return;
    }
    sendChange(m_heldChanges.takeFirst());
}

void ParagraphTextControl::refreshMarks()
{
    if (m_markMap.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (auto it = m_markMap.cbegin(); it != m_markMap.cend(); ++it)
        paintMarks(cursor, it.key());
    cursor.clearSelection();
    cursor.endEditBlock();
}

void ParagraphTextControl::refreshSearch(QString newkey)
{
    if (newkey == m_searchKey)
        return;
    if (!m_searchMap.isEmpty()) {
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        for (auto it = m_searchMap.cbegin(); it != m_searchMap.cend(); ++it)
            paint(cursor, it.key(), it.value() - 1, m_normalFormat);
        cursor.clearSelection();
        cursor.endEditBlock();
        m_searchMap.clear();
    }
    m_searchKey = newkey;
    if (m_searchKey.isEmpty())
        return;

    const QString text = document()->toPlainText();
    const int length = m_searchKey.length();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (int found = text.indexOf(m_searchKey, 0, Qt::CaseInsensitive); found >= 0;
         found = text.indexOf(m_searchKey, found + length, Qt::CaseInsensitive)) {
        m_searchMap.insert(found, found + length);
        paint(cursor, found, found + length - 1, m_searchFormat);
    }
    cursor.clearSelection();
    cursor.endEditBlock();

    if (m_searchMap.isEmpty())
        return;
    const int lastEnd = m_searchMap.last();
    const QTextBlock next = document()->findBlock(lastEnd - 1).next();
    QTextCursor view = textCursor();
    view.setPosition(next.isValid() ? next.position() : lastEnd);
    setTextCursor(view);
}

void ParagraphTextControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QTextEdit::mousePressEvent(event);
}

void ParagraphTextControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastTouch = now();
        m_pressed = false;
        onCursorMove();
    }
    QTextEdit::mouseReleaseEvent(event);
}

void ParagraphTextControl::wheelEvent(QWheelEvent *event)
{
    m_lastTouch = now();
    QScrollBar *bar = verticalScrollBar();
    bar->setSliderPosition(bar->sliderPosition() + (event->angleDelta().y() < 0 ? 10 : -10));
    event->accept();
}
