/*
 * Shows a record's sentences grouped by paragraph, either in one read-along text control or as a
 * list of editable rows. initWidget builds one of the two views, and showSentences must then be
 * called with the same mode. Both modes fill the same paragraph and time maps through
 * groupSentences; the text control takes them whole, while the list turns them into rows in
 * batches as the user scrolls. Playback positions come in through onPosChanged and go out as
 * sentence ids, and a chosen sentence goes back out as its start time. Edits stay in the row
 * editors until getEditedSentences merges them with the stored sentences.
 */
#include "ui/material/MaterialDisplayControl.h"

#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "ui/ListWidgetUtil.h"
#include "ui/material/ParagraphOneControl.h"
#include "ui/material/ParagraphTextControl.h"
#include "ui/TranscriptFont.h"

#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// Log lines of the list carry the base name the log readers know it by.
#define DISPLAY_LOG(message) ::logLine("materialdisplaycontrol", __LINE__, __func__, (message))

namespace {

// Rows added per call of loopListWidget. With 120 paragraphs the calls add 0-49, 50-99 and
// 100-119.
constexpr int kMaterialDisplayBatch = 50;
// Matches the 12px margin-bottom of the items in createListWidget's style sheet. The margin is
// taken out of the item's height, so a changed margin needs the same change here or the row
// content is cut.
constexpr int kMaterialDisplayItemGap = 12;

// Times that are empty or not numeric become 0, and an end of 0 is what onPosChanged treats as
// open-ended. The colon added to the speaker's name is the character that onEditSpeakName takes
// off again.
SentenceDisplayEntity materialDisplayEntity(const SentenceEntity &s)
{
    SentenceDisplayEntity e;
    e.paragraphId = s.PARAGRAPHID.toInt();
    e.sentenceId = s.SENTENCEID;
    e.content = s.CONTENT;
    e.translation = s.TRANSLATION;
    e.sourceLanguage = s.SRCLANGUAGE;
    e.targetLanguage = s.TARLANGUAGE;
    e.startTime = s.STARTTIME.toLongLong();
    e.endTime = s.ENDTIME.toLongLong();
    for (const MarkIndex &m : s.marks)
        e.marks.insert(m.begin, m.end);
    e.speakerLabel = s.ROLENAME.isEmpty() ? QString() : s.ROLENAME + MaterialDisplayControl::tr(":");
    e.fromMicrophone = s.SOURCE == QLatin1String("mic");
    return e;
}

// The height a translation block needs at its current width.
int materialDisplayBlockHeight(QTextEdit *block)
{
    QTextDocument *doc = block->document();
    // The text has to be wrapped at the block's width before its height means anything, so callers
    // set the width first. The document height includes the margin at top and bottom and one of
    // them is taken off: with Qt's default margin of 4, a text 36 high gives 44 and the result is
    // 40.
    doc->setTextWidth(block->width());
    return qRound(doc->size().height() - doc->documentMargin());
}

} // namespace

MaterialDisplayControl::MaterialDisplayControl(QWidget *parent) : QWidget(parent)
{
}

// Only the first call has an effect, so the mode is fixed for the widget's life. The view that is
// not built is the reason for the null checks on m_textControl and m_listWidget in the other
// methods.
void MaterialDisplayControl::initWidget(bool textMode)
{
    if (m_widgetReady)
        return;
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 12, 0, 12);
    m_mainLayout->setSpacing(0);
    if (textMode) {
        m_textControl = new ParagraphTextControl(this);
        // These signals are connected in text mode only; in list mode, position, stop and search
        // updates reach no row.
        connect(this, &MaterialDisplayControl::sg_updataParagraphText, m_textControl, &ParagraphTextControl::onUpdate);
        connect(this, &MaterialDisplayControl::sg_updateMarkComplete, m_textControl,
                &ParagraphTextControl::onUpdateMarkComplete);
        connect(this, &MaterialDisplayControl::sg_stop, m_textControl, &ParagraphTextControl::onStop);
        connect(this, &MaterialDisplayControl::sg_refreshSearch, m_textControl, &ParagraphTextControl::refreshSearch);
        connect(m_textControl, &ParagraphTextControl::sg_playId, this, &MaterialDisplayControl::onPlayId);
        connect(m_textControl, &ParagraphTextControl::sg_mark, this, &MaterialDisplayControl::sg_mark);
        connect(m_textControl, &ParagraphTextControl::sg_cancelMark, this, &MaterialDisplayControl::sg_cancelMark);
        connect(m_textControl, &ParagraphTextControl::sg_editSpeakName, this, &MaterialDisplayControl::onEditSpeakName);
        m_textControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_textControl->setNormalFontSize(15);
        m_textControl->setTransFontSize(13);
        m_mainLayout->addWidget(m_textControl, 1);
    } else {
        createListWidget();
    }
    m_widgetReady = true;
}

// Builds the list and the two triggers that load further rows: scrolling to the end, and a changed
// scroll range for lists too short to scroll. The fixed width of 556 holds until the first
// resizeEvent replaces it.
void MaterialDisplayControl::createListWidget()
{
    m_listWidget = new QListWidget(this);
    m_listWidget->setContentsMargins(0, 0, 0, 0);
    m_listWidget->setSpacing(0);
    m_listWidget->setFixedWidth(556);
    m_listWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listWidget->verticalScrollBar()->setSingleStep(10);
    m_listWidget->setUniformItemSizes(false);
    m_listWidget->setStyleSheet(QStringLiteral(
        "QListWidget{background: rgba(0, 0, 0, 0);outline:0px;}QListWidget::item{background:#F9F9F9;margin-top:0px;"
        "margin-left:0px;margin-right:0px;margin-bottom:12px;}QListWidget::item:hover{background:#F9F9F9;}"
        "QListWidget::item:selected{background:#F9F9F9;}"));
    QFile qss(QStringLiteral(":/qss/Resources/qss/scrollbar.qss"));
    if (qss.exists() && qss.open(QIODevice::ReadOnly))
        m_listWidget->verticalScrollBar()->setStyleSheet(QString::fromUtf8(qss.readAll()));
    m_mainLayout->addWidget(m_listWidget, 1);
    QScrollBar *bar = m_listWidget->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        DISPLAY_LOG(QStringLiteral("valueChanged: %1 %2").arg(value).arg(bar->maximum()));
        // Reaching the end adds the next batch, which raises the maximum, so the user can scroll
        // on until no paragraphs are left.
        if (value == bar->maximum())
            loopListWidget();
    });
    // A list whose rows fit without a scroll bar never scrolls to its end; load on instead.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int) {
        // Queued because the range changes in the middle of the list's own layout, where adding
        // rows would start another layout inside it.
        QMetaObject::invokeMethod(this, [this] { fillWithoutScrollBar(); }, Qt::QueuedConnection);
    });
}

// The global function of the same name does the work. Its leading :: is required, since the plain
// name would find this method, which takes no argument.
void MaterialDisplayControl::clearListWidget()
{
    if (!m_listWidget)
        return;
    ::clearListWidget(m_listWidget);
}

// textMode has to match the mode given to initWidget. Otherwise the sentences are grouped but no
// view exists to show them.
void MaterialDisplayControl::showSentences(QList<SentenceEntity> sentences, QString keyword, int recordType, bool textMode)
{
    if (textMode)
        dis(sentences, keyword, recordType);
    else
        disone(sentences, keyword, recordType);
}

void MaterialDisplayControl::setMarkMenuDisabled(bool disabled)
{
    if (m_textControl)
        m_textControl->setRecycleMode(disabled);
}

// Appends to the maps, so the callers clear them first or a second load would double the
// paragraphs. Sentences with paragraph number -1 enter no map: they are neither shown, highlighted
// nor returned by getEditedSentences.
void MaterialDisplayControl::groupSentences(const QList<SentenceEntity> &sentences, int recordType, bool editing)
{
    for (const SentenceEntity &s : sentences) {
        const int number = s.PARAGRAPHID.toInt();
        if (number == -1)
            continue;
        const quint16 key = static_cast<quint16>(number);
        m_paragraphs[key].append(materialDisplayEntity(s));
        m_paragraphSentences[key].append(s);
        m_sentenceTimes.insert(s.SENTENCEID, qMakePair(s.STARTTIME.toLongLong(), s.ENDTIME.toLongLong()));
        if (editing) {
            // Translations are joined without a separator into the one text that loopListWidget
            // shows below the paragraph.
            m_paragraphTranslations[key].append(s.TRANSLATION);
            m_currentParagraph = static_cast<qint16>(number);
        }
    }
    // For this record type the first sentence of a paragraph is relabelled, since its label is the
    // one loopListWidget compares and onEditSpeakName reads. Microphone speech gets the user's own
    // name even if a ROLENAME is stored; other speech gets the general label only when it has no
    // name.
    if (recordType == 0) {
        for (auto it = m_paragraphs.begin(); it != m_paragraphs.end(); ++it) {
            if (it.value().isEmpty())
                continue;
            SentenceDisplayEntity &first = it.value().first();
            if (first.fromMicrophone)
                first.speakerLabel = UserManager::instance()->selfSpeakerName();
            else if (first.speakerLabel.isEmpty())
                first.speakerLabel = tr("Counterpart:");
        }
    }
    if (m_paragraphs.isEmpty())
        DISPLAY_LOG(QStringLiteral("count: 0"));
    else
        DISPLAY_LOG(QStringLiteral("count: %1 first: %2 last: %3")
                     .arg(m_paragraphs.size())
                     .arg(m_paragraphs.firstKey())
                     .arg(m_paragraphs.lastKey()));
}

void MaterialDisplayControl::dis(QList<SentenceEntity> sentences, QString keyword, int recordType)
{
    DISPLAY_LOG(QStringLiteral("dis %1 time start").arg(sentences.size()));
    m_paragraphs.clear();
    m_sentenceTimes.clear();
    m_paragraphSentences.clear();
    groupSentences(sentences, recordType, false);
    // m_paragraphs is a sorted map, so the control receives the paragraphs in order of their
    // number, whatever the order of the sentences.
    QList<QList<SentenceDisplayEntity> > list;
    for (auto it = m_paragraphs.cbegin(); it != m_paragraphs.cend(); ++it)
        list.append(it.value());
    if (m_textControl)
        m_textControl->load(list, keyword);
    DISPLAY_LOG(QStringLiteral("time end"));
}

void MaterialDisplayControl::disone(QList<SentenceEntity> sentences, QString keyword, int recordType)
{
    Q_UNUSED(keyword)
    DISPLAY_LOG(QStringLiteral("disone %1").arg(sentences.size()));
    // The editor pointers are dropped along with the rows they belong to, so that isEdited and
    // getEditedSentences do not reach editors of an earlier load.
    m_paragraphWidgets.clear();
    m_paragraphSentences.clear();
    clearListWidget();
    m_paragraphs.clear();
    m_sentenceTimes.clear();
    m_currentParagraph = -1;
    m_paragraphTranslations.clear();
    groupSentences(sentences, recordType, true);
    // Comes last because loopListWidget takes the number of rows as the index of the next
    // paragraph: the list must be empty and m_paragraphs complete.
    loopListWidget();
}

// The first sentence whose target language has a font of its own decides for the whole paragraph.
// Greek is set to Arial without asking TranscriptFont, and the default family is used when no
// sentence yields one.
QString MaterialDisplayControl::translationFamily(const QList<SentenceDisplayEntity> &entities)
{
    for (const SentenceDisplayEntity &e : entities) {
        if (e.targetLanguage == QLatin1String("el"))
            return QStringLiteral("Arial");
        const QString family = TranscriptFont::familyFor(e.targetLanguage);
        if (!family.isEmpty())
            return family;
    }
    return TranscriptFont::defaultFamily();
}

// Adds the next batch of rows, continuing at the current row count. Each row is a container with
// the paragraph's editor and, if there is a translation, a read-only block below it. Once the row
// count reaches the number of paragraphs, it returns without doing anything.
void MaterialDisplayControl::loopListWidget()
{
    if (!m_listWidget || m_filling)
        return;
    const int count = m_listWidget->count();
    const QList<quint16> keys = m_paragraphs.keys();
    const int end = std::min(count + kMaterialDisplayBatch, static_cast<int>(keys.size()));
    DISPLAY_LOG(QStringLiteral("loopListWidget %1~%2").arg(count).arg(end));
    if (count >= end)
        return;
    // Adding rows can move the scroll bar, whose signal calls this method directly. The flag stops
    // such a nested call from adding the same paragraphs again.
    m_filling = true;
    const int listWidth = m_listWidget->width();
    QString previousLabel;
    for (int i = count; i < end; ++i) {
        const quint16 key = keys.at(i);
        const QList<SentenceDisplayEntity> entities = m_paragraphs.value(key);
        if (entities.isEmpty())
            continue;
        auto *container = new QWidget;
        auto *column = new QVBoxLayout(container);
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
        auto *editor = new ParagraphOneControl(static_cast<short>(key), container);
        column->addWidget(editor);
        // The list does not own the editor: it is a child of the container, which setItemWidget
        // hands to the list widget. The pointers are valid as long as the rows exist.
        m_paragraphWidgets.append(editor);

        QTextEdit *block = nullptr;
        const QString translation = m_paragraphTranslations.value(key);
        if (!translation.isEmpty()) {
            // Context menu and both scroll bars are off because the block is sized to its full
            // text, and scrolling belongs to the list alone.
            block = new QTextEdit(container);
            block->setReadOnly(true);
            block->setContextMenuPolicy(Qt::NoContextMenu);
            block->setStyleSheet(QStringLiteral("QTextEdit{background: #f9f9f9}"));
            block->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            block->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            block->verticalScrollBar()->setEnabled(false);
            block->setFrameShape(QFrame::NoFrame);
            block->setLineWrapMode(QTextEdit::WidgetWidth);
            block->setFixedWidth(listWidth);
            QTextCharFormat format;
            QFont font(translationFamily(entities));
            font.setPixelSize(13);
            format.setFont(font);
            format.setForeground(QColor(85, 85, 85));
            format.setBackground(QColor(249, 249, 249));
            QTextBlockFormat blockFormat;
            blockFormat.setTopMargin(0);
            blockFormat.setBottomMargin(0);
            blockFormat.setLeftMargin(0);
            blockFormat.setRightMargin(0);
            QTextCursor cursor(block->document());
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(format);
            cursor.insertText(translation, format);
            // Measured after the width is fixed and the text inserted, since both determine the
            // number of lines.
            block->setFixedHeight(materialDisplayBlockHeight(block));
            column->addWidget(block);
        }

        const QString label = entities.first().speakerLabel;
        // The empty string means no search keyword in edit mode. The last argument is false when
        // the previous row of this batch has the same speaker label.
        editor->load(entities, QString(), label != previousLabel);
        previousLabel = label;

        auto *item = new QListWidgetItem;
        m_listWidget->addItem(item);
        // The item must be in the list before it can be given a widget.
        m_listWidget->setItemWidget(item, container);
        const int editorHeight = editor->rejustSize(listWidth);
        // The item takes its height from this hint, not from the widget inside. An editor of 60
        // and a translation of 40 give 60 + 40 + 12 = 112.
        item->setSizeHint(QSize(listWidth, editorHeight + (block ? block->height() : 0) + kMaterialDisplayItemGap));

        const QPointer<QTextEdit> blockGuard(block);
        // Repeats the height calculation for one row after an edit or a change of width. The block
        // gets its new width before its height is measured, and a row without a translation counts
        // 0 for it.
        auto recompute = [this, item, editor, blockGuard] {
            const int width = m_listWidget->width();
            int blockHeight = 0;
            if (blockGuard && blockGuard->document()) {
                blockGuard->setLineWrapMode(QTextEdit::NoWrap);
                blockGuard->document()->adjustSize();
                blockGuard->setFixedWidth(width);
                blockGuard->setLineWrapMode(QTextEdit::WidgetWidth);
                blockGuard->setFixedHeight(materialDisplayBlockHeight(blockGuard));
                blockHeight = blockGuard->height();
            }
            const int editorHeight = editor->rejustSize(width);
            item->setSizeHint(QSize(width, editorHeight + blockHeight + kMaterialDisplayItemGap));
        };
        connect(editor, &ParagraphOneControl::sg_contentChange, this, &MaterialDisplayControl::sg_contentChange);
        // The container is the receiver, so these connections end with the row. This matters most
        // for sg_resize, whose sender is this widget and outlives the rows of each load.
        connect(editor, &ParagraphOneControl::sg_resizeHeight, container, recompute);
        connect(editor, &ParagraphOneControl::sg_playId, this, &MaterialDisplayControl::onPlayId);
        connect(this, &MaterialDisplayControl::sg_resize, container, recompute);
    }
    m_filling = false;
    DISPLAY_LOG(QStringLiteral("loopListWidget done: %1").arg(m_listWidget->count()));
    // Asks again after the batch, so loading goes on until a scroll bar appears or the paragraphs
    // run out. Being queued, it lets the event loop run between batches.
    QMetaObject::invokeMethod(this, [this] { fillWithoutScrollBar(); }, Qt::QueuedConnection);
}

void MaterialDisplayControl::fillWithoutScrollBar()
{
    if (!m_listWidget || m_filling || m_listWidget->count() >= m_paragraphs.size())
        return;
    // Item layout is normally delayed, so it is forced here; otherwise the maximum read next could
    // still describe the list before the last rows were added. A maximum of 0 means that all rows
    // fit.
    m_listWidget->doItemsLayout();
    if (m_listWidget->verticalScrollBar()->maximum() == 0)
        loopListWidget();
}

void MaterialDisplayControl::resizeEvent(QResizeEvent *event)
{
    DISPLAY_LOG(QStringLiteral("resize %1x%2 -> %3x%4")
                 .arg(event->oldSize().width())
                 .arg(event->oldSize().height())
                 .arg(event->size().width())
                 .arg(event->size().height()));
    QWidget::resizeEvent(event);
    if (m_listWidget) {
        // The width has to be set before sg_resize, because each row's recalculation reads it from
        // the list. The fill is queued afterwards, as a new size may leave empty space below the
        // last row.
        m_listWidget->setFixedWidth(event->size().width());
        emit sg_resize();
        QMetaObject::invokeMethod(this, [this] { fillWithoutScrollBar(); }, Qt::QueuedConnection);
    }
}

// Finds the sentences at the position by scanning them all, so overlapping ones are reported
// together. The start is included and the end is not: 1000-2000 matches 1000 but not 2000. At
// position 0 nothing matches and an empty list is sent.
void MaterialDisplayControl::onPosChanged(qlonglong pos)
{
    if (m_sentenceTimes.isEmpty())
        return;
    QStringList ids;
    for (auto it = m_sentenceTimes.cbegin(); it != m_sentenceTimes.cend(); ++it) {
        const qint64 start = it.value().first;
        const qint64 end = it.value().second;
        if (pos != 0 && pos >= start && (pos < end || end == 0))
            ids << it.key();
    }
    emit sg_updataParagraphText(ids);
}

// Turns a sentence id into its start time for the player. An id that is not in the loaded
// sentences is ignored.
void MaterialDisplayControl::onPlayId(QString id)
{
    const auto it = m_sentenceTimes.constFind(id);
    if (it != m_sentenceTimes.cend())
        emit sg_playID(it.value().first);
}

void MaterialDisplayControl::stop()
{
    emit sg_stop();
}

void MaterialDisplayControl::onRefreshSearch(QString newkey)
{
    emit sg_refreshSearch(newkey);
}

// Reads the text view only and returns 0 in list mode, while setVerScrollbarValue writes to the
// list only.
int MaterialDisplayControl::getVerScrollbarValue()
{
    if (!m_textControl || !m_textControl->verticalScrollBar())
        return 0;
    return m_textControl->verticalScrollBar()->value();
}

void MaterialDisplayControl::setVerScrollbarValue(int value)
{
    // The bar limits the value to its current range, so with few rows loaded a large value lands
    // at the end, which in turn loads the next batch.
    if (m_listWidget)
        m_listWidget->verticalScrollBar()->setValue(value);
}

// Builds the result in two parts: paragraphs with an editor row get the editor's texts, and the
// others are added as stored. With 120 paragraphs and 50 rows loaded, 50 come from editors and 70
// unchanged from m_paragraphSentences.
QList<QList<SentenceEntity> > MaterialDisplayControl::getEditedSentences()
{
    DISPLAY_LOG(QStringLiteral("paragraphs: %1 editors: %2").arg(m_paragraphSentences.size()).arg(m_paragraphWidgets.size()));
    QList<QList<SentenceEntity> > result;
    if (!m_paragraphSentences.isEmpty() && !m_paragraphWidgets.isEmpty()) {
        for (ParagraphOneControl *editor : m_paragraphWidgets) {
            const short id = editor->getId();
            if (id == -1)
                continue;
            // Undoes the cast to short made when the editor was built: paragraph 40000 travels as
            // -25536 and becomes 40000 again.
            const quint16 key = static_cast<quint16>(id);
            const auto stored = m_paragraphSentences.constFind(key);
            if (stored == m_paragraphSentences.cend())
                continue;
            QList<SentenceEntity> working = stored.value();
            QList<SentenceEntity> produced;
            const QMap<QString, QString> texts = editor->getSentences();
            for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
                DISPLAY_LOG(QStringLiteral("sentence %1: %2").arg(it.key(), it.value()));
                // A sentence whose text was emptied is left out of the paragraph's result, which
                // may therefore be an empty list.
                if (it.value().isEmpty())
                    continue;
                const auto found = std::find_if(working.begin(), working.end(), [&it](const SentenceEntity &s) {
                    return s.SENTENCEID == it.key();
                });
                if (found == working.end()) {
                    DISPLAY_LOG(QStringLiteral("sentence %1 not in paragraph %2").arg(it.key()).arg(id));
                    continue;
                }
                // The copy keeps the stored times, speaker and other fields; only CONTENT comes
                // from the editor. Taking the original out of working lets each stored sentence be
                // matched once.
                SentenceEntity sentence = *found;
                working.erase(found);
                sentence.CONTENT = it.value();
                produced.append(sentence);
            }
            result.append(produced);
            // Removed so that the loop at the end does not add the paragraph a second time in its
            // stored form.
            m_paragraphSentences.remove(key);
        }
    }
    for (auto it = m_paragraphSentences.cbegin(); it != m_paragraphSentences.cend(); ++it)
        result.append(it.value());
    return result;
}

// Asking the editors is enough, because a paragraph without a row cannot have been edited.
bool MaterialDisplayControl::isEdited()
{
    for (ParagraphOneControl *editor : m_paragraphWidgets)
        if (editor->isEdited())
            return true;
    return false;
}

// Sends the first sentence of the paragraph with the speaker name as displayed, which for record
// type 0 may differ from the stored ROLENAME. If the paragraph is unknown, the signal still goes
// out with a default-constructed sentence, so receivers have to expect an empty SENTENCEID.
void MaterialDisplayControl::onEditSpeakName(short pid)
{
    DISPLAY_LOG(QStringLiteral("onEditSpeakName %1").arg(pid));
    SentenceEntity first;
    const quint16 key = static_cast<quint16>(pid);
    if (!m_paragraphs.isEmpty()) {
        const QList<SentenceEntity> stored = m_paragraphSentences.value(key);
        if (!stored.isEmpty()) {
            first = stored.first();
            DISPLAY_LOG(QStringLiteral("before: %1 %2 %3").arg(first.PARAGRAPHID, first.ROLENAME, first.SENTENCEID));
            if (!first.SENTENCEID.isEmpty()) {
                const QList<SentenceDisplayEntity> entities = m_paragraphs.value(key);
                QString label = entities.isEmpty() ? QString() : entities.first().speakerLabel;
                // Takes off the colon that materialDisplayEntity appended, so "Speaker 1:" becomes
                // "Speaker 1". An empty label stays empty.
                label.chop(1);
                first.ROLENAME = label;
            }
            DISPLAY_LOG(QStringLiteral("after: %1 %2 %3").arg(first.PARAGRAPHID, first.ROLENAME, first.SENTENCEID));
        }
    }
    emit sg_editSpeakName(first);
}
