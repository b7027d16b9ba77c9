/*
 * Keeps a list of transcript paragraphs in step with a recording and lets the user mark, unmark or
 * copy a selected stretch. Each result fetches the manager's paragraphs, re-renders the rows that
 * can still change, appends rows for new ones and refits heights. While the page is off screen,
 * new texts for existing rows are held and replayed by showHeldTranscript before newer ones are
 * written. A selection is turned into positions in the paragraph's joined sentence contents, which
 * the menu's handlers then use. An end of the recording that falls while the menu is up waits in
 * m_pendingEnd until the menu is gone.
 */
#include "ui/recording/RecordingView.h"

#include "core/session/UserManager.h"
#include "core/types/MarkIndex.h"
#include "recording/RecordManager.h"
#include "store/entity/ValueRange.h"
#include "ui/MarkMenu.h"
#include "ui/Toast.h"
#include "ui/TranscriptFont.h"
#include "ui/WheelListWidget.h"
#include "ui/recording/RecordingLabel.h"
#include "ui/recording/ShownTextPositions.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QListWidgetItem>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Process-wide, from one page to the next.
bool s_recordingViewVisibleKnown = false;
// Compared with the present visibility at each result, to notice the page being hidden or shown in
// between.
bool s_recordingViewVisibleAtLastUpdate = false;
// Last paragraph at the first result after the page was hidden; refitting starts no later than
// here once it is visible again.
int s_recordingViewResumeIndex = 0;
qint64 s_recordingViewLastResizeMs = 0;

constexpr int kRecordingViewLastRows = 5;
constexpr int kRecordingViewResizeGapMs = 100;
constexpr int kRecordingViewLabelMinWidth = 692;

const char *const kRecordingViewTopStyle = "background: rgba(0, 0, 0, 0);color: #111111;selection-color: "
                                           "#111111;selection-background-color: #DDDDDD;";
const char *const kRecordingViewBottomStyle = "background: rgba(0, 0, 0, 0);color: #555555;";

// Mark ends are inclusive, as getParagraphText draws them: begin 2 and end 4 cover three
// characters.
QList<ValueRange> recordingViewRanges(const QList<MarkIndex> &marks)
{
    QList<ValueRange> ranges;
    for (const MarkIndex &m : marks)
        ranges << ValueRange(m.begin, m.end);
    return ranges;
}

// Drops invalid ranges, so a cut that leaves nothing of a mark does not come back as an empty
// mark.
QList<MarkIndex> recordingViewMarks(const QList<ValueRange> &ranges)
{
    QList<MarkIndex> marks;
    for (const ValueRange &r : ranges)
        if (r.isValid())
            marks << MarkIndex(int(r.start()), int(r.end()));
    return marks;
}

// Fits a label to the width; its height.
int recordingViewFit(QLabel *label, int width)
{
    label->setWordWrap(false);
    label->setFixedWidth(width);
    label->setWordWrap(true);
    const int h = label->heightForWidth(width);
    if (label->height() != h)
        label->setMaximumHeight(h);
    label->adjustSize();
    return label->height();
}

// The label's font as setLanguageFont leaves it after a run of languages whose last
// family-giving one gave family (empty: none did).
void recordingViewSetFamily(QLabel *label, const QString &family)
{
    QFont font = label->font();
    if (!family.isEmpty())
        font.setFamily(family);
    label->setFont(font);
}

} // namespace

int RecordingView::resumeIndex()
{
    return s_recordingViewResumeIndex;
}

// A code without a family of its own leaves the label's present family in place. HeldRow follows
// the same rule, so held and direct updates end in the same font.
void RecordingView::setLanguageFont(QLabel *label, const QString &code)
{
    if (!label)
        return;
    QFont font = label->font();
    const QString family = TranscriptFont::familyFor(code);
    if (!family.isEmpty())
        font.setFamily(family);
    label->setFont(font);
}

// The first sentence speaks for the whole paragraph. The result is part of the shown text, so its
// length has to be taken off selection positions; an empty result means no prefix.
QString RecordingView::speakerLabel(const TranscriptParagraph &paragraph) const
{
    if (paragraph.isEmpty())
        return QString();
    const SentenceEntity *first = paragraph.first();
    RecordManager *manager = RecordManager::instance();
    const bool roleAuto = manager->roleAuto();
    const QString named = first->ROLENAME.isEmpty() ? tr("Speaker 1:") : first->ROLENAME + tr(":");
    switch (manager->recordType()) {
    case 0:
        if (first->SOURCE == QLatin1String("mic"))
            return UserManager::instance()->selfSpeakerName();
        return roleAuto ? named : tr("Counterpart:");
    case 1:
    case 3:
        return roleAuto ? named : QString();
    default:
        return QString();
    }
}

// Builds the rich text of one row and also records its prefix length and whether a sentence in it
// is still in progress, so calling it changes the page's state. Translations are appended to what
// the caller passes, which should therefore start empty; null skips them.
QString RecordingView::getParagraphText(int index, const TranscriptParagraph &paragraph, QString *translation)
{
    RecordManager *manager = RecordManager::instance();
    const QString micId = manager->micSentenceInProgress();
    const QString speakerId = manager->speakerSentenceInProgress();
    // Every outside text is escaped: the label shows it literally, one character for one.
    const QString label = speakerLabel(paragraph);
    QString text = QStringLiteral("<span style='color:#555555;'>") + label.toHtmlEscaped() + QStringLiteral("</span>");
    // Counted before escaping, because selection positions count shown characters: "&" is one, not
    // the five of its entity.
    m_prefixLengths.insert(index, label.size());
    bool inProgress = false;
    for (const SentenceEntity *sentence : paragraph) {
        const QString &content = sentence->CONTENT;
        const bool mic = !micId.isEmpty() && sentence->SENTENCEID == micId;
        const bool speaker = !speakerId.isEmpty() && sentence->SENTENCEID == speakerId;
        // Text still being recognised is drawn in one colour, without its marks.
        if (mic || speaker) {
            text += QStringLiteral("<span style='color:#086DE6;font-weight: 500;font-size: 15px;line-height: 24px;'>") +
                    content.toHtmlEscaped() + QStringLiteral("</span>");
            inProgress = true;
            if (mic)
                m_micInProgressParagraph = index;
            else
                m_speakerInProgressParagraph = index;
        } else if (sentence->marks.isEmpty()) {
            text += content.toHtmlEscaped();
        } else {
            // q is the first character not yet written. With ten characters and a mark 2..4, this
            // writes 0..1 plain, 2..4 coloured, sets q to 5 and leaves 5..9 to the tail below.
            // Marks are expected in ascending order without overlap, since each is written whole.
            int q = 0;
            for (const MarkIndex &m : sentence->marks) {
                const int begin = qBound(0, m.begin, content.size());
                // The lower bound is -1 so that empty content gives end < begin, and no coloured
                // span is written.
                const int end = qBound(-1, m.end, content.size() - 1);
                if (begin > q)
                    text += content.mid(q, begin - q).toHtmlEscaped();
                if (end >= begin)
                    text += QStringLiteral("<span style='color:#FF5924;'>") +
                            content.mid(begin, end - begin + 1).toHtmlEscaped() + QStringLiteral("</span>");
                q = qMax(q, end + 1);
            }
            if (q < content.size())
                text += content.mid(q).toHtmlEscaped();
        }
        if (translation)
            *translation += sentence->TRANSLATION;
    }
    // onRecordResult reads this set to find older rows to render again. A finished paragraph
    // leaves it only here, after being rendered in its final form.
    if (inProgress)
        m_inProgressParagraphs.insert(index);
    else
        m_inProgressParagraphs.remove(index);
    return text;
}

// Appends to both label lists, whose positions must equal the paragraph indexes, so rows have to
// be created in ascending order without gaps.
QWidget *RecordingView::createParagraphWidget(int index, const TranscriptParagraph &paragraph, QListWidgetItem *item)
{
    auto *row = new QWidget;
    row->setObjectName(QString::number(index));
    row->setStyleSheet(QStringLiteral("QWidget{background: rgba(0, 0, 0, 0);}"));
    auto *layout = new QVBoxLayout(row);
    layout->setSpacing(0);
    // The margins add up to 16 across and 16 down. The same amounts are taken off the list's width
    // and added to the row's height when rows are fitted, so they must change together.
    layout->setContentsMargins(8, 4, 8, 12);

    QString translation;
    const QString text = getParagraphText(index, paragraph, &translation);

    auto *top = new RecordingLabel(row);
    top->setObjectName(QStringLiteral("top_%1").arg(index));
    top->setParagraphIndex(index);
    top->setMinimumWidth(kRecordingViewLabelMinWidth);
    top->setMargin(0);
    top->setTextFormat(Qt::RichText);
    top->setText(text);
    top->setWordWrap(true);
    top->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Neither the label nor its parent gets to open a context menu, which leaves MarkMenu as the
    // one for selections.
    top->setContextMenuPolicy(Qt::PreventContextMenu);
    top->setProperty("class", QStringLiteral("t_15"));
    top->setStyleSheet(QLatin1String(kRecordingViewTopStyle));
    top->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    connect(top, &RecordingLabel::sg_selection, this, &RecordingView::onSelection);
    connect(top, &RecordingLabel::sg_press, this, &RecordingView::onLabelPress);
    connect(top, &RecordingLabel::sg_release, this, &RecordingView::onLabelRelease);
    connect(top, &RecordingLabel::sg_fontChanged, this, &RecordingView::onParagraphFontChanged);
    layout->addWidget(top);

    // Translations are shown as plain text.
    auto *bottom = new RecordingLabel(row);
    bottom->setObjectName(QStringLiteral("bottom_%1").arg(index));
    bottom->setMinimumWidth(kRecordingViewLabelMinWidth);
    bottom->setContentsMargins(0, 4, 0, 0);
    bottom->setTextFormat(Qt::PlainText);
    bottom->setText(translation);
    bottom->setProperty("class", QStringLiteral("t_13"));
    bottom->setWordWrap(true);
    bottom->setStyleSheet(QLatin1String(kRecordingViewBottomStyle));
    bottom->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Hidden explicitly, which is what resizeParagraphs tests when it decides whether the
    // translation counts towards the height.
    bottom->setVisible(!translation.isEmpty());
    bottom->setParagraphIndex(index);
    connect(bottom, &RecordingLabel::sg_fontChanged, this, &RecordingView::onParagraphFontChanged);
    layout->addWidget(bottom);

    m_topLabels.append(top);
    m_bottomLabels.append(bottom);
    item->setSizeHint(row->sizeHint());
    return row;
}

// Works from the manager's current paragraphs, not from the argument, so it can also be called
// with an empty list to catch up, as runPendingEnd does.
void RecordingView::onRecordResult(QList<SentenceEntity *> sentences)
{
    Q_UNUSED(sentences)
    // Rows of an ended recording wait for the page's menu to return (runPendingEnd).
    if (!m_list || m_pendingEnd != PendingEnd::None)
        return;
    std::shared_ptr<const TranscriptParagraphs> paragraphs = RecordManager::instance()->paragraphs();
    if (!paragraphs)
        return;
    // Kept for selections and marks, which look up paragraphs by row index later.
    m_transcript = paragraphs;
    const int count = m_list->count();
    const int end = paragraphs->size();

    // Only the rows that can still change: those in progress at their last rendering and the last five.
    QList<int> touched;
    // Collected before rendering, as getParagraphText alters the set. With 12 paragraphs and 3 and
    // 9 in progress, this adds 3; the last five, 7 to 11, already include 9.
    for (int j : qAsConst(m_inProgressParagraphs))
        if (j < end - kRecordingViewLastRows)
            touched << j;
    std::sort(touched.begin(), touched.end());
    for (int j = qMax(0, end - kRecordingViewLastRows); j < end; ++j)
        touched << j;
    // Off screen the rows keep what they show until they can be seen: laying out their rich
    // text for nobody is most of what a result costs.
    const bool onScreen = transcriptOnScreen();
    // Held texts are older than this result, so they must go in first; replayed afterwards they
    // would overwrite the new ones.
    if (onScreen)
        showHeldTranscript();
    for (int j : qAsConst(touched)) {
        if (j >= end)
            continue;
        const TranscriptParagraph &paragraph = paragraphs->at(j);
        QString translation;
        const QString text = getParagraphText(j, paragraph, &translation);
        // No widget exists for this row yet; the loop below builds it from the same paragraph.
        if (j >= count)
            continue;
        if (!onScreen) {
            // Results merge into one entry per row. A family is replaced only by a non-empty one,
            // so an earlier language's font survives as it would on the label.
            HeldRow &held = m_heldRows[j];
            held.top = text;
            if (!paragraph.isEmpty()) {
                held.topFontSet = true;
                const QString family = TranscriptFont::familyFor(paragraph.last()->SRCLANGUAGE);
                if (!family.isEmpty())
                    held.topFamily = family;
            }
            held.bottomShown = !translation.isEmpty();
            // Without a translation only the visibility changes. Text held from an earlier result
            // stays, just as the on-screen branch hides the label without clearing it.
            if (held.bottomShown) {
                held.bottomTextSet = true;
                held.bottom = translation;
                if (!paragraph.isEmpty()) {
                    held.bottomFontSet = true;
                    const QString family = TranscriptFont::familyFor(paragraph.last()->TARLANGUAGE);
                    if (!family.isEmpty())
                        held.bottomFamily = family;
                }
            }
            continue;
        }
        if (RecordingLabel *top = m_topLabels.value(j)) {
            if (!paragraph.isEmpty())
                setLanguageFont(top, paragraph.last()->SRCLANGUAGE);
            top->setText(text);
        }
        if (RecordingLabel *bottom = m_bottomLabels.value(j)) {
            if (!translation.isEmpty()) {
                if (!paragraph.isEmpty())
                    setLanguageFont(bottom, paragraph.last()->TARLANGUAGE);
                bottom->setText(translation);
                bottom->show();
            } else {
                bottom->hide();
            }
        }
    }

    for (int i = count; i < end; ++i) {
        // Constructed with the list as parent, the item is appended at once, so row i lands at
        // position i.
        auto *item = new QListWidgetItem(m_list);
        QWidget *row = createParagraphWidget(i, paragraphs->at(i), item);
        m_list->addItem(item);
        m_list->setItemWidget(item, row);
    }

    if (!s_recordingViewVisibleKnown) {
        s_recordingViewVisibleKnown = true;
        s_recordingViewVisibleAtLastUpdate = isVisible();
    }
    // Normally only the last five rows are refitted. If the page was hidden at 20 paragraphs, the
    // resume index is 19; on return at 40 the start is min(19, 35) = 19, so rows that arrived
    // meanwhile are fitted too.
    int first = end <= kRecordingViewLastRows ? 0 : end - kRecordingViewLastRows;
    if (isVisible()) {
        if (!s_recordingViewVisibleAtLastUpdate) {
            first = qMin(s_recordingViewResumeIndex, first);
            s_recordingViewVisibleAtLastUpdate = true;
        }
    } else {
        if (s_recordingViewVisibleAtLastUpdate)
            s_recordingViewResumeIndex = qMax(0, end - 1);
        s_recordingViewVisibleAtLastUpdate = false;
    }
    first = qMax(0, first);
    if (onScreen)
        resizeParagraphs(m_list->width() - 16, first, end);
    else
        m_heldRefitFrom = m_heldRefitFrom < 0 ? first : qMin(m_heldRefitFrom, first);
}

void RecordingView::onParagraphFontChanged(int index)
{
    // The row was fitted to the height of the font it had.
    if (m_list && index < m_list->count() && m_list->width() > 16)
        resizeParagraphs(m_list->width() - 16, index, index + 1);
}

// Fits the rows from first up to, but not including, end. The width is that of the labels, with
// the row's margins already taken off.
void RecordingView::resizeParagraphs(int width, int first, int end)
{
    end = qMin(end, m_list->count());
    if (m_fittedRows.size() < end)
        m_fittedRows.resize(end);
    for (int b = first; b < end; ++b) {
        RecordingLabel *top = m_topLabels.value(b);
        if (!top)
            continue;
        RecordingLabel *bottom = m_bottomLabels.value(b);
        // isVisible() would be false for every label while the page itself is hidden; isHidden()
        // tells only whether this label was hidden.
        const bool bottomShown = bottom && !bottom->isHidden();
        // A row left as it was fitted to the same width, texts and fonts would be fitted to the
        // same heights again: laying its text out, several times over, is most of what a
        // result costs.
        auto fittedNow = [&] {
            return FittedRow{width, top->text(), top->font(), QSize(top->width(), top->height()), top->maximumHeight(),
                             bottomShown, bottomShown ? bottom->text() : QString(), bottomShown ? bottom->font() : QFont(),
                             bottomShown ? QSize(bottom->width(), bottom->height()) : QSize(),
                             bottomShown ? bottom->maximumHeight() : 0,
                             top->parentWidget() ? top->parentWidget()->size() : QSize(), m_list->item(b)->sizeHint()};
        };
        if (m_fittedRows.at(b) == fittedNow())
            continue;
        int height = recordingViewFit(top, width);
        if (bottomShown)
            height += recordingViewFit(bottom, width);
        if (QWidget *row = top->parentWidget())
            row->adjustSize();
        // Labels of 48 and 20 pixels give a row of 84: their sum plus the vertical margins.
        m_list->item(b)->setSizeHint(QSize(width, height + 16));
        // Taken again after fitting, since the fit itself changes sizes and the hint; the state
        // from before would not match at the next call.
        m_fittedRows[b] = fittedNow();
    }
}

// A minimized window can still count as visible in Qt, hence the second test.
bool RecordingView::transcriptOnScreen() const
{
    return isVisible() && !window()->isMinimized();
}

void RecordingView::showHeldTranscript()
{
    if (!m_list || !transcriptOnScreen())
        return;
    // Emptied before the labels are touched, so no entry is replayed twice.
    const QMap<int, HeldRow> held = std::exchange(m_heldRows, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const HeldRow &row = it.value();
        if (RecordingLabel *top = m_topLabels.value(it.key())) {
            if (row.topFontSet)
                recordingViewSetFamily(top, row.topFamily);
            top->setText(row.top);
        }
        if (RecordingLabel *bottom = m_bottomLabels.value(it.key())) {
            if (row.bottomFontSet)
                recordingViewSetFamily(bottom, row.bottomFamily);
            if (row.bottomTextSet)
                bottom->setText(row.bottom);
            bottom->setVisible(row.bottomShown);
        }
    }
    const int from = std::exchange(m_heldRefitFrom, -1);
    // Runs to the end of the list, to include rows created while off screen.
    if (from >= 0)
        resizeParagraphs(m_list->width() - 16, from, m_list->count());
}

// The page may be moved into another window. The filter is taken off the old one first, so that
// only the present window's events are watched.
void RecordingView::watchWindow()
{
    QWidget *shown = window();
    if (shown == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = shown;
    shown->installEventFilter(this);
}

void RecordingView::onTranscriptResize(QResizeEvent *event)
{
    if (!event || event->size() == event->oldSize() || !m_root)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Resizes within 100 ms of the last handled one are skipped: of events at 0, 60 and 130 ms,
    // the first and third refit the rows.
    if (now - s_recordingViewLastResizeMs < kRecordingViewResizeGapMs)
        return;
    s_recordingViewLastResizeMs = now;
    RecordManager *manager = RecordManager::instance();
    // New results do not reach onRecordResult through this signal while all rows are being
    // refitted; the connection is restored right after.
    disconnect(manager, &RecordManager::recordResult, this, &RecordingView::onRecordResult);
    resizeParagraphs(m_root->width() - 48, 0, m_list->count());
    connect(manager, &RecordManager::recordResult, this, &RecordingView::onRecordResult);
}

void RecordingView::autoScroll()
{
    if (!m_list)
        return;
    // Held for a while after a wheel scroll and while a selection is made; otherwise back
    // at the bottom whenever the list is elsewhere, new rows or not.
    if (m_seconds() - m_lastWheelTime < m_autoScrollDelay || m_labelPressed)
        return;
    // The last known scroll value equals the maximum, so the list is already at the bottom.
    if (m_list->verticalScrollBar()->maximum() == m_lastScrollValue)
        return;
    m_list->scrollToBottom();
}

bool RecordingView::isInProgressParagraph(int index) const
{
    return index == m_micInProgressParagraph || index == m_speakerInProgressParagraph;
}

void RecordingView::onLabelPress()
{
    m_labelPressed = true;
}

// After a selection the hold on autoScroll stays, until onMenuHide or onSelection lifts it.
void RecordingView::onLabelRelease(bool selection)
{
    if (!selection)
        m_labelPressed = false;
}

void RecordingView::onSelection(int index, int start, int end, QString selection)
{
    if (isInProgressParagraph(index)) {
        m_labelPressed = false;
        return;
    }
    // exec() below runs its own event loop, so another selection can arrive while the menu is
    // open; it is ignored.
    if (m_menu || !m_transcript || index < 0 || index >= m_transcript->size())
        return;
    // The label reports positions as it shows them; white space may show collapsed.
    const TranscriptParagraph &paragraph = m_transcript->at(index);
    QString plain = speakerLabel(paragraph);
    for (const SentenceEntity *sentence : paragraph)
        plain += sentence->CONTENT;
    const RecordingLabel *label = m_topLabels.value(index);
    const ShownTextPositions shown(label ? label->text() : plain.toHtmlEscaped(), plain);
    const int prefix = m_prefixLengths.value(index, 0);
    m_selectedParagraph = index;
    // Positions become relative to the joined contents. With a ten-character prefix and no
    // collapsed white space, 12..15 becomes 2..5. A selection that starts inside the prefix gives
    // a negative start, which the qMax calls below bring up to 0.
    m_selectionStart = shown.plainPosition(start) - prefix;
    m_selectionEnd = shown.plainPosition(end) - prefix;
    m_selectedText = selection;

    int touched = 0;
    int covered = 0;
    int v = 0;
    // v is where the sentence starts in the joined contents. For lengths 6 and 4 and a selection
    // 4..7, the parts are 4..5 and 6..7. An empty sentence gives hi < lo and is not counted.
    for (const SentenceEntity *sentence : paragraph) {
        const int length = sentence->CONTENT.size();
        const int lo = qMax(v, m_selectionStart);
        const int hi = qMin(v + length - 1, m_selectionEnd);
        if (lo <= hi) {
            ++touched;
            const ValueRange part(lo, hi);
            for (const MarkIndex &m : sentence->marks)
                if (ValueRange(v + m.begin, v + m.end).isWithin(part))
                    ++covered;
        }
        v += length;
    }

    auto *menu = new MarkMenu(touched != covered, true, this);
    menu->setObjectName(QStringLiteral("mark"));
    menu->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    menu->setAttribute(Qt::WA_TranslucentBackground);
    connect(menu, &MarkMenu::sg_markClick, this, &RecordingView::onMarkClick);
    connect(menu, &MarkMenu::sg_noMarkClick, this, &RecordingView::onNoMarkClick);
    connect(menu, &MarkMenu::sg_copyClick, this, &RecordingView::onCopyClick);
    connect(menu, &QMenu::aboutToHide, this, &RecordingView::onMenuHide);
    // The bar closes nothing itself: a chosen entry is done with it.
    for (auto signal : {&MarkMenu::sg_markClick, &MarkMenu::sg_noMarkClick, &MarkMenu::sg_copyClick})
        connect(menu, signal, menu, &QWidget::close);
    m_menu = menu;
    menu->move(QCursor::pos());
    // Blocks here while events go on being handled, including results and the end of the
    // recording.
    menu->exec();
    delete m_menu.data(); // closed menus delete themselves later; a hidden one is freed here
    runPendingEnd();
}

void RecordingView::runPendingEnd()
{
    const PendingEnd pending = m_pendingEnd;
    // Reset before acting: onRecordResult returns at once while an end is pending, so the catch-up
    // call below would otherwise do nothing.
    m_pendingEnd = PendingEnd::None;
    if (pending == PendingEnd::ClosePage) {
        endPage(m_pendingId, m_pendingRecord);
    } else if (pending == PendingEnd::ClearTranscript) {
        clearTranscript();
        // Results that came while the menu closed: the continuing recording's rows.
        onRecordResult(QList<SentenceEntity *>());
    }
}

void RecordingView::onMarkClick()
{
    mark(true);
}

void RecordingView::onNoMarkClick()
{
    mark(false);
}

// Splits the selection over the sentences it reaches and changes their marks in place. Marks count
// from the start of their own sentence: with lengths 6 and 4, selecting 4..7 marks 4..5 in the
// first and 0..1 in the second.
void RecordingView::mark(bool set)
{
    if (isInProgressParagraph(m_selectedParagraph) || !m_transcript || m_selectedParagraph < 0 ||
        m_selectedParagraph >= m_transcript->size())
        return;
    RecordManager *manager = RecordManager::instance();
    const TranscriptParagraph &paragraph = m_transcript->at(m_selectedParagraph);
    int v = 0;
    for (SentenceEntity *sentence : paragraph) {
        const int length = sentence->CONTENT.size();
        const int lo = qMax(v, m_selectionStart);
        const int hi = qMin(v + length - 1, m_selectionEnd);
        const int offset = v;
        // Advanced before the skips below, so later sentences still get the right offset.
        v += length;
        if (lo > hi)
            continue;
        const ValueRange part(lo - offset, hi - offset);
        const QList<ValueRange> marks = recordingViewRanges(sentence->marks);
        if (set) {
            sentence->marks = recordingViewMarks(part.united(marks));
        } else {
            // Nothing to remove, so the sentence is not written.
            if (marks.isEmpty())
                continue;
            sentence->marks = recordingViewMarks(part.cutFromEach(marks));
        }
        // Through the recording's writer, after any earlier state of the row still waiting there.
        manager->updateMarks(*sentence);
    }
    if (RecordingLabel *top = m_topLabels.value(m_selectedParagraph)) {
        top->setText(getParagraphText(m_selectedParagraph, paragraph, nullptr));
        // A held text from before the change would undo it on the label when replayed. The
        // contains() test keeps [] from creating an entry that was not there.
        if (m_heldRows.contains(m_selectedParagraph))
            m_heldRows[m_selectedParagraph].top = top->text();
    }
}

void RecordingView::onCopyClick()
{
    // The text as the label reported it, not cut out of the contents by the mapped positions.
    QApplication::clipboard()->setText(m_selectedText, QClipboard::Clipboard);
    Toast::instance()->show(1, tr("Copied"));
}

void RecordingView::onMenuHide()
{
    if (RecordingLabel *top = m_topLabels.value(m_selectedParagraph))
        top->setSelection(0, 0);
    // Lets autoScroll take the list to the bottom again.
    m_labelPressed = false;
}
