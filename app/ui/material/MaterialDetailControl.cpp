/*
 * Builds and runs the detail pane. An outer stack shows one record (0), nothing selected (1) or
 * several records (2); inside page 0 a second stack holds the transcript, the states without one
 * and the editor. load takes a selection, reads the record from the database, fills the header and
 * player and lets updateContent choose the inner page. Edit mode holds both back: a new selection
 * is parked in m_heldSelection, new content is noted in m_refreshAfterEdit, and exitEdit replays
 * them. m_transcriptPresent records whether the edit label, which comes from outside through
 * setExternalLabels, may be seen.
 */
#include "ui/material/MaterialDetailControl.h"

#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "sync/offline/AsrOfflineService.h"
#include "sync/upload/UploadService.h"
#include "ui/ClickWidget.h"
#include "ui/Toast.h"
#include "ui/material/DetailEditExitDialog.h"
#include "ui/material/MaterialDisplayControl.h"
#include "usage/OpcodeManager.h"
#include "store/db/Dbmanager.h"
#include "ui/FormatDateTime.h"
#include "ui/HClickLabel.h"
#include "ui/PixmapPainting.h"
#include "ui/material/TitleLineEdit.h"
#include "ui/material/VoicePlayControl2.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>

#include <algorithm>

namespace {

QWidget *detailPage(const QString &name, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    page->setAttribute(Qt::WA_StyledBackground);
    // A rule without a selector reaches the page's descendants as well, so a child that wants
    // another ground has to state its own.
    page->setStyleSheet(QStringLiteral("background: #F9F9F9"));
    return page;
}

QPushButton *detailImageButton(const QString &tip, const QString &image, QWidget *parent,
                               const QString &name = QString())
{
    auto *button = new QPushButton(parent);
    // No pointer to the button is returned to a member here, so the object name is how it can be
    // found later; without the argument the name stays empty.
    button->setObjectName(name);
    button->setFixedSize(32, 32);
    button->setToolTip(tip);
    // arg replaces both %1 with the same stem, so each image needs a _nor and a _hover file.
    button->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/img/Resources/image/%1_nor.png)}"
                       "QPushButton:hover{border-image:url(:/img/Resources/image/%1_hover.png)}")
            .arg(image));
    return button;
}

QLabel *detailInfoLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("class", QStringLiteral("t_12"));
    label->setStyleSheet(QStringLiteral("background: transparent; color: #999999;"));
    return label;
}

} // namespace

MaterialDetailControl::MaterialDetailControl(QWidget *parent) : QWidget(parent)
{
    // The pane filters its own events. eventFilter can therefore run before initWidget has made
    // the title, which is why it tests m_title first.
    installEventFilter(this);
}

namespace {

// A wrapping label that asks for the width of its text on one line: a layout with the room
// shows it so, one that is short of room gives it less and it wraps.
class OneLineFirstLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        // A text 180 px wide with no margins asks for 180 px and the height of one line. QLabel's
        // own hint for a wrapping text prefers a narrower, taller shape, which would wrap even
        // where there is room.
        const QMargins margins = contentsMargins();
        const int line = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin();
        return QSize(line, heightForWidth(line));
    }
};

} // namespace

// The text format stays automatic, so the p tags in the strings passed below are read as markup.
// Use it for the program's own texts, not for text from a record.
static QLabel *detailCentredText(const QString &text, const QString &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("class", QStringLiteral("t_12"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void MaterialDetailControl::initWidget()
{
    if (m_initialised)
        return;
    // Set before anything is built: showEmptyPage, called at the end of this method, calls
    // initWidget again and would otherwise recurse without end.
    m_initialised = true;
    m_outer = new QStackedLayout(this);
    m_outer->setSpacing(0);
    m_outer->setContentsMargins(0, 0, 0, 0);

    // Page 0: one record.
    QWidget *root = detailPage(QStringLiteral("MaterialDetailControl_root"), this);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(72, 24, 72, 1);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    m_title = new TitleLineEdit(root);
    m_title->setObjectName(QStringLiteral("line_title"));
    m_title->setMaximumWidth(300);
    m_title->setProperty("class", QStringLiteral("t_20_m"));
    m_title->setStyleSheet(QStringLiteral("QLineEdit{background: transparent; color: #111111; border: none;}"
                                          "QLineEdit:hover{background: #EEEEEE;}"
                                          "QLineEdit:focus{background: #DDDDDD;}"));
    left->addWidget(m_title);
    auto *info = new QHBoxLayout;
    info->setSpacing(0);
    // The current time only fills the label until updateSelf sets the record's creation time.
    m_time = detailInfoLabel(formatDateTime(QDateTime::currentDateTime()), root);
    m_time->setObjectName(QStringLiteral("timeLabel"));
    info->addWidget(m_time);
    info->addSpacing(16);
    auto *location = new QLabel(root);
    location->setFixedSize(16, 16);
    location->setPixmap(scaledPicture(QStringLiteral(":/img/Resources/image/ic_material_location.png"), QSize(16, 16)));
    info->addWidget(location);
    info->addSpacing(2);
    // The address is stored or cloud text: never read as rich text.
    m_place = detailInfoLabel(tr("Unknown"), root);
    m_place->setObjectName(QStringLiteral("placeLabel"));
    m_place->setTextFormat(Qt::PlainText);
    info->addWidget(m_place);
    info->addSpacing(16);
    info->addWidget(buildCloudState(root));
    info->addStretch();
    left->addLayout(info);
    header->addLayout(left, 1);
    header->addStretch();
    // Two button rows share this place in the header. load shows one of them by the record's
    // RECYCLE_FLAG, so a recycled record offers only permanent deletion and restoring.
    m_recordActions = new QWidget(root);
    m_recordActions->setObjectName(QStringLiteral("recordActions"));
    auto *recordRow = new QHBoxLayout(m_recordActions);
    recordRow->setContentsMargins(0, 8, 0, 8);
    recordRow->setSpacing(12);
    header->addWidget(m_recordActions);
    m_recycleActions = new QWidget(root);
    m_recycleActions->setObjectName(QStringLiteral("recycleActions"));
    auto *recycleRow = new QHBoxLayout(m_recycleActions);
    recycleRow->setContentsMargins(0, 8, 0, 8);
    recycleRow->setSpacing(12);
    m_remain = new OneLineFirstLabel(m_recycleActions);
    m_remain->setObjectName(QStringLiteral("remainLabel"));
    m_remain->setProperty("class", QStringLiteral("t_13"));
    m_remain->setStyleSheet(QStringLiteral("color: #555555;"));
    // One line where the header has the room, two where the detail is narrow (the AI panel
    // open) rather than cut.
    m_remain->setWordWrap(true);
    recycleRow->addWidget(m_remain);
    recycleRow->addWidget(detailImageButton(tr("Permanently delete"), QStringLiteral("ic_material_delete_white"),
                                            m_recycleActions, QStringLiteral("btn_recycle_delete")));
    recycleRow->addWidget(detailImageButton(tr("Restore"), QStringLiteral("ic_material_restore_white"),
                                            m_recycleActions, QStringLiteral("btn_recycle_restore")));
    header->addWidget(m_recycleActions);
    m_recycleActions->hide();
    column->addLayout(header);
    m_wiPlay = new VoicePlayControl2(root);
    m_wiPlay->setObjectName(QStringLiteral("m_wiPlay"));
    // The record page's ground rule reaches every widget under it: the bar's own faces are
    // kept clear of it, or they would cover the bar's grey.
    m_wiPlay->setStyleSheet(QStringLiteral("QWidget#m_wiPlay{background: rgb(221, 221, 221); border: 0.5px solid rgba(0, 0, 0, 0.08); border-radius: 8px;}"
                                           "QWidget#m_wiPlay QWidget{background: transparent;}"));
    m_wiPlay->setMinimumSize(456, 48);
    m_wiPlay->setMaximumHeight(60);
    // Only the horizontal policy changes; the vertical one is read back and passed on as the
    // control set it.
    m_wiPlay->setSizePolicy(QSizePolicy::MinimumExpanding, m_wiPlay->sizePolicy().verticalPolicy());
    column->addWidget(m_wiPlay);

    auto *contentBox = new QWidget(root);
    // The inner page numbers follow the order of the addWidget calls below: 0 transcript, 1
    // recording only, 2 no text, 3 transcribing, 4 editor. updateContent and the edit methods use
    // these numbers and contentIndex reports them, so a page inserted in between shifts the
    // meaning of those after it.
    m_content = new QStackedLayout(contentBox);
    contentBox->setContentsMargins(0, 12, 0, 0);
    m_transcriptView = new MaterialDisplayControl(contentBox);
    m_transcriptView->setMinimumWidth(456);
    m_transcriptView->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_transcriptView->initWidget(true);
    m_content->addWidget(m_transcriptView);
    auto *onlyRecord = new QWidget(contentBox);
    auto *onlyColumn = new QVBoxLayout(onlyRecord);
    onlyColumn->addStretch();
    auto *noAsr = new QLabel(onlyRecord);
    noAsr->setFixedSize(80, 80);
    noAsr->setPixmap(scaledPicture(QStringLiteral(":/img/Resources/image/ic_record_no_asr.png"), QSize(80, 80)));
    onlyColumn->addWidget(noAsr, 0, Qt::AlignCenter);
    onlyColumn->addSpacing(8);
    onlyColumn->addWidget(detailCentredText(tr("<p style='line-height=18px'>Sound recorded</p>"), QStringLiteral("#555555"), onlyRecord));
    onlyColumn->addSpacing(40);
    auto *transcribe = new ClickWidget(onlyRecord);
    transcribe->setObjectName(QStringLiteral("transcribeButton"));
    // 83 px cannot hold the icon and "Transcribe" inside the margins: the button grows with them.
    transcribe->setMinimumWidth(83);
    transcribe->setFixedHeight(32);
    transcribe->setStyleSheet(QStringLiteral("ClickWidget{background: #086DE6; border: 0.5px solid rgba(0, 0, 0, 0.08); border-radius: 6px;}"));
    auto *transcribeRow = new QHBoxLayout(transcribe);
    transcribeRow->setContentsMargins(12, 7, 12, 7);
    transcribeRow->setSpacing(4);
    auto *asrIcon = new QLabel(transcribe);
    asrIcon->setFixedSize(16, 16);
    asrIcon->setPixmap(scaledPicture(QStringLiteral(":/img/Resources/image/ic_asr.png"), QSize(16, 16)));
    transcribeRow->addWidget(asrIcon);
    auto *transcribeText = new QLabel(tr("Transcribe"), transcribe);
    transcribeText->setProperty("class", QStringLiteral("t_13"));
    transcribeText->setStyleSheet(QStringLiteral("color: #EEEEEE; background: transparent;"));
    transcribeRow->addWidget(transcribeText);
    m_transcribe = transcribe;
    onlyColumn->addWidget(transcribe, 0, Qt::AlignCenter);
    onlyColumn->addStretch();
    m_content->addWidget(onlyRecord);
    m_content->addWidget(detailCentredText(tr("<p style='line-height=18px'>No text transcribed</p>"), QStringLiteral("#333333"), contentBox));
    auto *transcribing = new QWidget(contentBox);
    auto *transcribingColumn = new QVBoxLayout(transcribing);
    transcribingColumn->setSpacing(0);
    transcribingColumn->addStretch();
    auto *busy = new QLabel(transcribing);
    busy->setObjectName(QStringLiteral("transcribingPicture"));
    busy->setFixedSize(72, 72);
    busy->setScaledContents(true); // the frames are drawn for high-density screens
    auto *busyMovie = new QMovie(QStringLiteral(":/img/Resources/image/a_device_loading.apng"), "apng", busy);
    busyMovie->setObjectName(QStringLiteral("transcribingMovie"));
    // Keeps the decoded frames, so the endless loop does not decode them on each round.
    busyMovie->setCacheMode(QMovie::CacheAll);
    // The label owns the movie and is also the context of the connection, so neither captured
    // pointer is used after its object is gone.
    connect(busyMovie, &QMovie::frameChanged, busy, [busy, busyMovie](int) { busy->setPixmap(busyMovie->currentPixmap()); });
    busyMovie->start();
    transcribingColumn->addWidget(busy, 0, Qt::AlignCenter);
    transcribingColumn->addSpacing(20);
    auto *wait = new QLabel(tr("It takes some time. Please wait"), transcribing);
    wait->setObjectName(QStringLiteral("transcribingText"));
    wait->setFixedHeight(20);
    wait->setProperty("class", QStringLiteral("t_14"));
    wait->setStyleSheet(QStringLiteral("color: #333333;"));
    wait->setAlignment(Qt::AlignCenter);
    transcribingColumn->addWidget(wait);
    transcribingColumn->addStretch();
    m_content->addWidget(transcribing);
    // A second control of the transcript's class: the transcript page keeps the stored text while
    // the user types here, so dropping the edits needs no more than a change of page.
    m_editView = new MaterialDisplayControl(contentBox);
    m_editView->setMinimumWidth(456);
    m_editView->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_editView->initWidget(false);
    m_content->addWidget(m_editView);
    // The save label stays hidden until the first change in the editor; exitEdit hides it again.
    // It is null until setExternalLabels has run.
    connect(m_editView, &MaterialDisplayControl::sg_contentChange, this, [this] {
        if (m_save)
            m_save->show();
    });
    // load emits this when the record on screen is selected again, so a new keyword reaches the
    // transcript without reading the sentences anew.
    connect(this, &MaterialDetailControl::sg_refreshSearch, m_transcriptView, &MaterialDisplayControl::onRefreshSearch);
    column->addWidget(contentBox, 1);
    m_outer->addWidget(root);

    // Page 1: nothing selected.
    m_wiNoRecord = detailPage(QStringLiteral("m_wiNoRecord"), this);
    auto *emptyRow = new QVBoxLayout(m_wiNoRecord);
    auto *emptyPicture = new QLabel(m_wiNoRecord);
    emptyPicture->setObjectName(QStringLiteral("noRecordPicture"));
    emptyPicture->setFixedSize(112, 112);
    emptyPicture->setPixmap(scaledPicture(QStringLiteral("://img/Resources/image/ic_material_no_record_nor.png"), QSize(112, 112)));
    emptyRow->addWidget(emptyPicture, 0, Qt::AlignCenter);
    m_outer->addWidget(m_wiNoRecord);

    // Page 2: several records.
    m_wiMultiRecord = detailPage(QStringLiteral("m_wiMultiRecord"), this);
    auto *multi = new QVBoxLayout(m_wiMultiRecord);
    multi->setSpacing(16);
    multi->setAlignment(Qt::AlignCenter);
    auto *multiPicture = new QLabel(m_wiMultiRecord);
    multiPicture->setFixedSize(136, 136);
    multiPicture->setPixmap(scaledPicture(QStringLiteral(":/img/Resources/image/ic_reocrd_multi.png"), QSize(136, 136)));
    multi->addWidget(multiPicture, 0, Qt::AlignCenter);
    auto *countRow = new QHBoxLayout;
    // The lambda reads m_wiMultiRecord for the parent, so that page has to exist before the first
    // call.
    const auto countText = [this](const QString &text) {
        auto *label = new QLabel(text, m_wiMultiRecord);
        label->setProperty("class", QStringLiteral("t_14"));
        label->setStyleSheet(QStringLiteral("color: #333333;"));
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    countRow->addStretch();
    countRow->addWidget(countText(tr("Selected ")));
    // Starts empty; load writes the number of selected records into this label and leaves the
    // words around it alone.
    m_count = countText(QString());
    m_count->setObjectName(QStringLiteral("countLabel"));
    countRow->addWidget(m_count);
    countRow->addWidget(countText(tr(" audio records")));
    countRow->addStretch();
    multi->addLayout(countRow);
    // Of this row and the recycle row below, load shows one, by the first selected record.
    m_multiActions = new QWidget(m_wiMultiRecord);
    m_multiActions->setObjectName(QStringLiteral("multiActions"));
    auto *actions = new QHBoxLayout(m_multiActions);
    actions->setSpacing(12);
    actions->addWidget(detailImageButton(tr("Move group"), QStringLiteral("ic_material_category_white"), m_multiActions));
    actions->addWidget(detailImageButton(tr("Export"), QStringLiteral("ic_material_export_white"), m_multiActions,
                                         QStringLiteral("btn_multi_export")));
    actions->addWidget(detailImageButton(tr("Delete"), QStringLiteral("ic_material_delete_white"), m_multiActions,
                                         QStringLiteral("btn_multi_delete")));
    multi->addWidget(m_multiActions, 0, Qt::AlignCenter);
    m_multiRecycleActions = new QWidget(m_wiMultiRecord);
    m_multiRecycleActions->setObjectName(QStringLiteral("multiRecycleActions"));
    auto *recycle = new QHBoxLayout(m_multiRecycleActions);
    recycle->setSpacing(12);
    recycle->addWidget(detailImageButton(tr("Permanently delete"), QStringLiteral("ic_material_delete_white"),
                                         m_multiRecycleActions, QStringLiteral("btn_multi_recycle_delete")));
    recycle->addWidget(detailImageButton(tr("Restore"), QStringLiteral("ic_material_restore_white"),
                                         m_multiRecycleActions, QStringLiteral("btn_multi_recycle_restore")));
    multi->addWidget(m_multiRecycleActions, 0, Qt::AlignCenter);
    m_outer->addWidget(m_wiMultiRecord);

    initActions();
    // The pane starts with nothing selected and stays so until the first load.
    showEmptyPage();
    initCloudSide();
    initPlayback();
}

void MaterialDetailControl::showEmptyPage()
{
    initWidget();
    // Cleared along with hiding the label, or a later setHeaderHidden(false) would bring the edit
    // button back over a page without a transcript. m_recordID is not touched, so load checks the
    // outer page as well as the id before it takes a record as shown.
    m_transcriptPresent = false;
    if (m_edit)
        m_edit->hide();
    m_outer->setCurrentIndex(1);
}

void MaterialDetailControl::load(QStringList id, QString key)
{
    initWidget();
    LOG_LINE(QStringLiteral("MaterialDetailControl load %1").arg(id.size()));
    // Selecting the edited record again is no change of selection: it passes this test, and
    // updateContent holds its content back instead.
    if (m_editMode && !(id.size() == 1 && id.first() == m_recordID)) {
        // Unsaved edits are dropped only by the user (the edit button's question) or saved:
        // another selection waits for the end of edit mode. Without edits nothing is lost.
        if (m_editView->isEdited()) {
            LOG_LINE(QStringLiteral("selection of %1 records waits for the end of edit mode").arg(id.size()));
            // One selection is held, the latest: if the list moves on to B and then C during an
            // edit, only C is loaded afterwards.
            m_heldSelection = HeldSelection{id, key};
            return;
        }
        showContentAfterEdit();
    }
    // A selection that gets this far overrides a held one. While A is edited, choosing B parks B;
    // choosing A again drops it, and the edit of A simply goes on.
    m_heldSelection.reset();
    // The selection, also when its record cannot be read.
    m_recordIds = id;
    if (id.isEmpty()) {
        // With no current record, a late updateContent for the record shown before fails its id
        // test and changes nothing.
        m_recordID.clear();
        showEmptyPage();
        emit sg_externalLabelHide(true);
        return;
    }
    if (id.size() > 1) {
        m_count->setText(QString::number(id.size()));
        // The rows follow the selected records, which all come from one list.
        const RecordEntity first = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(id.first());
        const bool recycled = first.RECYCLE_FLAG != 0;
        m_multiActions->setVisible(!recycled);
        m_multiRecycleActions->setVisible(recycled);
        m_transcriptPresent = false;
        // The several-records page has nothing to edit, and m_transcriptPresent, cleared above,
        // keeps setHeaderHidden from showing the label again.
        if (m_edit)
            m_edit->hide();
        m_outer->setCurrentIndex(2);
        emit sg_externalLabelHide(true);
        return;
    }
    const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(id.first());
    // An id the database does not know leaves the shown page and m_recordID as they were.
    if (record.ID.isEmpty())
        return;
    const bool sameRecord = record.ID == m_recordID;
    // The record is already on screen, so a new keyword is normally all there is to apply. It is
    // loaded in full only if the cloud holds another state, as with UPDATETIME 200 against
    // UPDATETIMELOCAL 100. A record without a remote id stops here too, so selecting it again does
    // not queue its upload again.
    if (sameRecord && m_outer->currentIndex() == 0) {
        m_key = key;
        emit sg_refreshSearch(key);
        if (record.REMOTEID.isEmpty() || record.UPDATETIME == record.UPDATETIMELOCAL)
            return;
    }
    // Set before updateContent, which ignores a record that is not the current one.
    m_recordID = record.ID;
    m_remoteId = record.REMOTEID;
    m_key = key;
    updateSelf(record);
    loadPlayer(record);
    // Three cases follow: without a remote id the record is queued for upload and shown from local
    // data; with differing times it is fetched and the waiting page shows; with equal times the
    // local data is shown as it is.
    bool isNet = false;
    if (record.REMOTEID.isEmpty())
        UploadService::instance()->addTask(record.ID);
    else if (record.UPDATETIME != record.UPDATETIMELOCAL) {
        isNet = true; // the cloud refresh of the record fills the transcript once it answers
        updateWebContent(record.ID, record.REMOTEID, true);
    }
    m_outer->setCurrentIndex(0);
    // An edit of this record stays until the user ends it (its new content follows then).
    updateContent(record.ONLYRECORD, record, isNet);
    // From here on a recycled record is made read-only: no title editing, no transcribe button, no
    // mark menu and no edit label.
    const bool recycled = record.RECYCLE_FLAG != 0;
    m_recordActions->setVisible(!recycled);
    m_recycleActions->setVisible(recycled);
    if (recycled)
        m_remain->setText(formatRemainTime(record.REMAIN_TIME, QDateTime::currentDateTime()));
    m_title->setEnabled(!recycled);
    m_transcribe->setVisible(!recycled);
    m_transcriptView->setMarkMenuDisabled(recycled);
    // updateContent has already done this for a recycled record, unless edit mode made it return
    // early; the label and flag are brought in line for that case too.
    if (recycled) {
        m_transcriptPresent = false;
        if (m_edit)
            m_edit->hide();
    }
    emit sg_externalLabelHide(recycled);
}

void MaterialDetailControl::setSearchKeyword(QString keyword)
{
    // Only stored: it is passed on the next time sentences are shown. load is the way to refresh
    // the search in a transcript already on screen.
    m_key = keyword;
}

void MaterialDetailControl::updateSelf(const RecordEntity &record)
{
    m_title->setTitle(record.TITLE, record.ID);
    // CREATETIME is text holding milliseconds since the epoch. Text that is not a number gives 0
    // and is shown as the start of 1970.
    const qint64 created = record.CREATETIME.toLongLong();
    m_time->setText(formatDateTime(QDateTime::fromMSecsSinceEpoch(created)));
    m_place->setText(record.ADDRESS.isEmpty() ? tr("Unknown") : record.ADDRESS);
    showCloudState(record.REMOTEID.isEmpty());
}

void MaterialDetailControl::setHeaderHidden(bool hidden)
{
    if (!m_edit)
        return;
    // Two conditions have to agree: the caller wants the header, and a transcript that may be
    // edited is on screen. Asking for the header over the waiting page leaves the label hidden.
    m_edit->setVisible(!hidden && m_transcriptPresent);
}

void MaterialDetailControl::setExternalLabels(QWidget *cover, HClickLabel *edit, HClickLabel *save)
{
    m_cover = cover;
    m_edit = edit;
    m_save = save;
    // edit and save must not be null; cover may be. Call this once: with a second connection one
    // click would run onEditClicked twice, entering edit mode and leaving it at once.
    m_save->hide();
    connect(m_edit, &HClickLabel::clicked, this, &MaterialDetailControl::onEditClicked);
    connect(m_save, &HClickLabel::clicked, this, &MaterialDetailControl::onSaveClicked);
    // The action is a child of the edit label and goes with it.
    auto *escape = new QAction(m_edit);
    escape->setShortcut(Qt::Key_Escape);
    escape->setShortcutContext(Qt::ApplicationShortcut);
    m_edit->addAction(escape);
    // The shortcut takes every Esc of the program, so it also ends a title being typed.
    connect(escape, &QAction::triggered, this, [this] {
        if (m_editMode)
            onEditClicked();
        else if (m_title && m_title->hasFocus())
            m_title->cancelEdit();
    });
}

int MaterialDetailControl::contentIndex() const
{
    // -1 means the pages have not been built yet.
    return m_content ? m_content->currentIndex() : -1;
}

void MaterialDetailControl::updateContent(int onlyrecord, RecordEntity record, bool isNet)
{
    // Answers can arrive after the user has moved on; only the current record may change the page.
    if (record.ID != m_recordID)
        return;
    if (m_editMode) {
        // Unsaved edits are not replaced: the content is read again when edit mode ends.
        LOG_LINE(QStringLiteral("content of %1 waits for the end of edit mode").arg(record.ID));
        // Only the need is noted, not the record passed in: exitEdit reads it from the database
        // again and so gets the state of that moment.
        m_refreshAfterEdit = true;
        return;
    }
    // Emptied before the early returns, so the pages without a transcript do not keep the voice
    // ranges of an earlier one.
    m_voiceRanges.clear();
    // Page, label and flag change together here, so setHeaderHidden cannot contradict the page
    // that is shown.
    const auto noTranscript = [this](int page) {
        m_content->setCurrentIndex(page);
        if (m_edit)
            m_edit->hide();
        m_transcriptPresent = false;
    };
    // The waiting page comes first: while a transcription or a cloud refresh runs, the stored
    // ONLYRECORD and sentences may be about to change, so they are not consulted.
    if (AsrOfflineService::instance()->hasTask(record.ID) || isNet) {
        noTranscript(3);
        return;
    }
    // Tested before the sentences are read: a record marked so offers the transcribe button
    // whatever the sentence table holds.
    if (onlyrecord != 0) {
        noTranscript(1);
        return;
    }
    const QList<SentenceEntity> sentences =
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord(record.ID);
    if (sentences.isEmpty()) {
        noTranscript(2);
    } else {
        m_content->setCurrentIndex(0);
        // A recycled record still shows its transcript, but the flag stays false and the edit
        // label hidden.
        m_transcriptPresent = record.RECYCLE_FLAG == 0;
        if (m_edit)
            m_edit->setVisible(m_transcriptPresent);
        m_transcriptView->showSentences(sentences, m_key, record.RECORDTYPE, true);
    }
    for (const SentenceEntity &sentence : sentences)
        m_voiceRanges.append(ValueRange(sentence.STARTTIME.toLongLong(), sentence.ENDTIME.toLongLong()));
    // By start, then end: a strict order also for sentences stored without an end time, for
    // which ValueRange's own order (end not after the other's start) is no order at all.
    std::sort(m_voiceRanges.begin(), m_voiceRanges.end(), [](const ValueRange &a, const ValueRange &b) {
        // Starts 500, 0, 500 with ends 900, 500, 0 come out as 0 to 500, 500 to 0, 500 to 900: the
        // end decides only between equal starts.
        return a.start() != b.start() ? a.start() < b.start() : a.end() < b.end();
    });
}

void MaterialDetailControl::setEditButtonImages(bool out)
{
    // out is true while edit mode is on, when the button offers the way out. That state has no
    // disabled picture of its own and uses its hover picture.
    const QString stem = out ? QStringLiteral("ic_detail_edit_out") : QStringLiteral("ic_detail_edit_in");
    const QString disabled = out ? QStringLiteral("ic_detail_edit_out_hover") : QStringLiteral("ic_detail_edit_in_disabled");
    const QString rule = QStringLiteral("background:rgba(0, 0, 0, 0);image:url(:/img/Resources/image/%1.png)");
    // The selectors match only a label whose object name is detail-edit. m_edit is used without a
    // test, so setExternalLabels must have run before edit mode starts.
    m_edit->setStyleSheet(QStringLiteral("HClickLabel#detail-edit{%1}HClickLabel#detail-edit:hover{%2}HClickLabel#detail-edit:disabled{%3}")
                              .arg(rule.arg(stem), rule.arg(stem + QStringLiteral("_hover")), rule.arg(disabled)));
    m_edit->setToolTip(out ? tr("Exit edit") : tr("Edit"));
}

void MaterialDetailControl::onEditClicked()
{
    // The same button enters and leaves edit mode, and Esc comes here as well while editing.
    if (m_editMode) {
        if (m_editView->isEdited()) {
            auto *dialog = new DetailEditExitDialog(window());
            // Nothing ends until the user confirms; if the dialog closes without that, edit mode
            // and the edits stay.
            connect(dialog, &DetailEditExitDialog::sg_confirm, this, &MaterialDetailControl::leaveEdit);
            dialog->showPop();
        } else {
            leaveEdit();
        }
        return;
    }
    setEditButtonImages(true);
    if (m_cover)
        m_cover->show();
    // Set before sg_edit goes out, so a slot that calls load or updateContent in return already
    // finds edit mode on and is held back.
    m_editMode = true;
    emit sg_edit(true);
    const QList<SentenceEntity> sentences =
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord(m_recordID);
    const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(m_recordID);
    if (!sentences.isEmpty())
        m_editView->showSentences(sentences, m_key, record.RECORDTYPE, false);
    // Carries the reading position over. It comes after the sentences, because a scroll bar clamps
    // its value to the range its content gives it.
    m_editView->setVerScrollbarValue(m_transcriptView->getVerScrollbarValue());
    m_content->setCurrentIndex(4);
    // Over the pages, which the stack raises as it switches.
    if (m_cover)
        m_cover->raise();
    Toast::instance()->show(0, tr("Enter edit mode"));
}

void MaterialDetailControl::leaveEdit()
{
    // The user's own way out, with a toast. load and onSaveClicked call showContentAfterEdit
    // directly and so end edit mode silently. Edits still in the editor are not stored on this
    // path.
    showContentAfterEdit();
    Toast::instance()->show(0, tr("Exit edit mode"));
}

void MaterialDetailControl::showContentAfterEdit()
{
    // The transcript first: ending edit mode may fill the pages anew.
    m_content->setCurrentIndex(0);
    exitEdit();
}

void MaterialDetailControl::onSaveClicked()
{
    if (!m_editMode)
        return;
    // With no changes there is nothing to store, so saving is the same as leaving.
    if (!m_editView->isEdited()) {
        showContentAfterEdit();
        return;
    }
    const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(m_recordID);
    // Handing over the sentences does not end edit mode here. It lasts until exitEdit runs, and
    // until then the edits and a held selection stay in place.
    AsrOfflineService::instance()->updateContent(record, m_editView->getEditedSentences());
    OpcodeManager::instance()->addEvent(UsageEvent::K0027);
}

void MaterialDetailControl::exitEdit()
{
    // Makes a second call harmless: the signal, the held selection and the refresh are handled
    // once per edit.
    if (!m_editMode)
        return;
    setEditButtonImages(false);
    if (m_cover)
        m_cover->hide();
    if (m_save)
        m_save->hide();
    // Cleared before the held work below: load and updateContent test this flag and would
    // otherwise postpone themselves again.
    m_editMode = false;
    emit sg_edit(false);
    if (m_heldSelection) {
        // What the list selected meanwhile, in place of the edited record and its refresh.
        const HeldSelection held = *m_heldSelection;
        // The copy above is taken first because reset destroys the stored value. The noted refresh
        // is dropped with it, since it concerned the record that is now being left.
        m_heldSelection.reset();
        m_refreshAfterEdit = false;
        load(held.ids, held.key);
        return;
    }
    if (m_refreshAfterEdit) {
        // With isNet false the waiting page appears only if a transcription task for the record is
        // still running.
        m_refreshAfterEdit = false;
        const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(m_recordID);
        updateContent(record.ONLYRECORD, record, false);
    }
}

bool MaterialDetailControl::eventFilter(QObject *watched, QEvent *event)
{
    if (m_title && event->type() == QEvent::MouseButtonPress) {
        // The type test above makes the cast valid. geometry() is in the parent's coordinates, so
        // the global position is mapped to the parent and the test holds whichever widget was
        // pressed.
        const auto *press = static_cast<QMouseEvent *>(event);
        const QPoint at = m_title->parentWidget()->mapFromGlobal(press->globalPos());
        // A press outside the title takes the focus from it; a press inside leaves the cursor
        // where the user is typing.
        if (!m_title->geometry().contains(at))
            m_title->clearFocus();
    } else if (m_title && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_title->cancelEdit();
    }
    // The event is passed on, not swallowed, so a press or Esc still has its usual effect.
    return QWidget::eventFilter(watched, event);
}

void MaterialDetailControl::pauseMedia()
{
    // The player exists only after initWidget; before that there is nothing to pause.
    if (m_wiPlay)
        m_wiPlay->pause(m_recordID);
}

QString MaterialDetailControl::formatRemainTime(const QString &deleteTime, const QDateTime &now)
{
    // The time is text in milliseconds since the epoch. Empty or unreadable text gives 0 and, like
    // a negative value, an empty result.
    const qint64 at = deleteTime.toLongLong();
    if (at <= 0)
        return QString();
    // A moment already past counts as now.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qMax(at, nowMs));
    // Counts calendar dates, not spans of 24 hours: from 22:00 to 06:05 the next morning is 1,
    // hence tomorrow, though only eight hours are left. now should be in local time, because when
    // is.
    const qint64 days = now.date().daysTo(when.date());
    // Padded to two digits, so six o'clock reads 06.
    const QString hour = QStringLiteral("%1").arg(when.time().hour(), 2, 10, QLatin1Char('0'));
    const QString minute = QStringLiteral("%1").arg(when.time().minute(), 2, 10, QLatin1Char('0'));
    if (days == 0)
        return tr("Permanently deleted after %1:%2 today").arg(hour, minute);
    if (days == 1)
        return tr("Permanently deleted after %1:%2 tomorrow").arg(hour, minute);
    // From the third date on, the real span counts, in whole hours. From the 1st at 22:00 to the
    // 3rd at 01:00 is 27 hours, 97200000 ms: 97200000 / 86400000 gives 1 day and the rest of
    // 10800000 ms gives 3 hours. Minutes left over are dropped.
    const qint64 left = when.toMSecsSinceEpoch() - nowMs;
    return tr("Permanently deleted after %1 days and %2 hours").arg(left / 86400000).arg((left % 86400000) / 3600000);
}

HClickLabel *MaterialDetailControl::newRecordAction(const QString &name, const QString &toolTip, const QString &normal,
                                                    const QString &hover)
{
    // The parent is the record row, so the button disappears with it for a recycled record. It is
    // not placed in the layout here: the caller adds it through recordActionRow. initWidget must
    // have made the row first.
    auto *button = new HClickLabel(m_recordActions);
    button->setObjectName(name);
    button->setFixedSize(32, 32);
    button->setToolTip(toolTip);
    button->setPixmaps(normal, hover);
    button->setStyleSheet(QStringLiteral("HClickLabel{background: transparent; border-radius: 6px;}"
                                         "HClickLabel:hover{background: rgba(204, 204, 204, 1);}"));
    return button;
}

QBoxLayout *MaterialDetailControl::recordActionRow() const
{
    // The cast holds because initWidget gives this widget a QHBoxLayout, which is a QBoxLayout;
    // another kind of layout there would break it.
    return static_cast<QBoxLayout *>(m_recordActions->layout());
}
