/*
 * Shows the stored records in two lists, the records and the recycle bin, with search, groups,
 * refresh and emptying of the bin. reloadList fixes the query, empties the shown list and has
 * appendPage, readMore and addRows bring in its first rows; scrolling to the end or the fill timer
 * brings in the rest. Kept records and rows share their indexes, which selection and deletion rely
 * on. Cloud requests leave as signals and are counted per list by asked and answered, and those
 * counts drive the spinner. The widgets exist once load has run initWidget, hence the m_built
 * tests.
 */
#include "ui/material/MaterialListView.h"

#include "cloud/entity/record/CloudRecordDeleteBean.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/signals/CommonSignals.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "sync/upload/UploadService.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQLineEdit.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/ListWidgetUtil.h"
#include "ui/Toast.h"
#include "ui/WheelListWidget.h"
#include "ui/material/MaterialRecycleBinClearDialog.h"
#include "ui/material/RecordAudioFiles.h"
#include "ui/material/RecordCategoryAddDialog.h"
#include "ui/material/RecordCategoryListMenu.h"
#include "ui/material/RecordCategoryManageDialog.h"
#include "ui/material/RecordListRepair.h"
#include "ui/material/RecordRowDelegate.h"
#include "ui/material/RecordRowList.h"
#include "ui/material/RecordListWidgetItem.h"
#include "usage/OpcodeManager.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace {

const QString kMaterialListBlueTab = QStringLiteral(
    "ClickWidget{background: #086DE6;border: 0.5px solid #0764D4;border-radius: 6px;}ClickWidget:hover{background: "
    "#4F9AF6;border: 0.5px solid #0764D4;border-radius: 6px;}");
const QString kMaterialListGreyTab = QStringLiteral(
    "ClickWidget{background: #F9F9F9;border: 0.5px solid #E5E5E5;border-radius: 6px;}ClickWidget:hover{background: "
    "#DDDDDD;border: 0.5px solid #E5E5E5;border-radius: 6px;}");
const QString kMaterialListPressedTab =
    QStringLiteral("ClickWidget{background: #4F9AF6;border: 0.5px solid #0764D4;border-radius: 6px;}");
const QString kMaterialListClosedTab =
    QStringLiteral("ClickWidget{background: #086DE6;border: 0.5px solid #0764D4;border-radius: 6px;}");
const QString kMaterialListSearchBox =
    QStringLiteral("QWidget#top-search-w{background: #EEEEEE; border: 0.5px solid #BBBBBB; border-radius: 6px;}");
const QString kMaterialListSearchBoxFocused =
    QStringLiteral("QWidget#top-search-w{background: #F9F9F9;border: 2px solid #BBBBBB;border-radius: 6px;}");
const QString kMaterialListClearPath = QStringLiteral("clientbizservice/recycle/clear");
const QString kMaterialListRefreshStyle = QStringLiteral(":hover{background: rgba(0, 0, 0, 0.08); border-radius: 8px;}");

constexpr int kMaterialListEmptyTop = 400;
constexpr int kMaterialListEmptyHeight = 30;
// The widest a group name may be drawn in the tab, in pixels; onCategorySelected elides what goes
// beyond it.
constexpr int kMaterialListTitleWidth = 90;

// Hands back the layout it was given, so that a layout can be made, given its spacing and margins
// and assigned in one expression, whether it is horizontal or vertical.
QBoxLayout *materialListRow(QBoxLayout *row, int spacing, int left, int top, int right, int bottom)
{
    row->setSpacing(spacing);
    row->setContentsMargins(left, top, right, bottom);
    return row;
}

// An empty pixmap path leaves the icon blank: the two tab icons depend on the mode, and updateTabs
// gives them their pictures.
HLabel *materialListIcon(QWidget *parent, int size, const QString &pixmap)
{
    auto *icon = new HLabel(parent);
    icon->setFixedSize(size, size);
    icon->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    if (!pixmap.isEmpty())
        icon->setPixmap(QPixmap(pixmap));
    return icon;
}

// The list bars' style sheet: the resource's text up to its first zero byte; empty when absent.
QString materialListScrollBarStyle()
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


} // namespace

MaterialListView::MaterialListView(QWidget *parent) : QWidget(parent)
{
    // The registration lets a RecordEntity travel as an argument of queued signals.
    qRegisterMetaType<RecordEntity>("RecordEntity");
    setObjectName(QStringLiteral("MaterialListView"));
    resize(264, 500);
    setWindowTitle(tr("Form"));
    m_spinnerHold = new QTimer(this);
    m_spinnerHold->setSingleShot(true);
    connect(m_spinnerHold, &QTimer::timeout, this, &MaterialListView::hideSpinner);
    m_spinnerPatience = new QTimer(this);
    m_spinnerPatience->setSingleShot(true);
    connect(m_spinnerPatience, &QTimer::timeout, this, &MaterialListView::stopWaiting);
    // The fill and spare-row timers are single-shot and started again by their own slots while
    // work remains. Each step is thus one turn of the event loop, and input and painting get their
    // chance in between.
    m_recycleFill.setSingleShot(true);
    connect(&m_recycleFill, &QTimer::timeout, this, &MaterialListView::fillRecycleStep);
    m_spareBuild.setSingleShot(true);
    connect(&m_spareBuild, &QTimer::timeout, this, &MaterialListView::prepareNextPage);
    connect(CommonSignals::instance(), &CommonSignals::sg_autoBackup, this, &MaterialListView::onAutoBackup);
}

MaterialListView::~MaterialListView()
{
    // The repair task works on copies and touches no member of the view, yet the view's end blocks
    // here until it has finished, which may take as long as the repair does.
    m_repair.waitForFinished();
}

// May be called again and again: the widgets are built once, and the change check goes out only
// when the user id differs from that of the last load. The upload tasks are picked up from the
// database on each call.
void MaterialListView::load()
{
    initWidget();
    const QString userId = UserManager::instance()->userId();
    if (userId != m_userId) {
        asked(CloudList::Records, true);
        emit httpCheckSync();
        m_userId = userId;
    }
    UploadService::instance()->addTaskFromDB();
}

void MaterialListView::onAutoBackup()
{
    LOG_LINE(QStringLiteral("autoBackup"));
    // The setting is stored before the two calls below, so that whatever they read of it is
    // already the new value.
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin),
                                      QLatin1String(SettingKeys::UserAutoBackup), QStringLiteral("1"));
    UserManager::instance()->httpSetConfig();
    UploadService::instance()->addTaskFromDB();
}

void MaterialListView::onRecordList(bool succ, QString desc)
{
    // The answer is counted before its result is looked at, so that a failed request releases the
    // spinner too.
    answered(CloudList::Records);
    listAnswered(succ, desc);
}

void MaterialListView::onRecycleList(bool succ, QString desc)
{
    answered(CloudList::Recycle);
    listAnswered(succ, desc);
}

void MaterialListView::onListPage(bool recycle)
{
    heardFrom(recycle ? CloudList::Recycle : CloudList::Records);
}

// Decides whether an answer is worth a reload. A failed one is not. In the records mode a desc of
// "0" reloads only if a login is still waiting for its first reload; other successful answers
// reload the shown list when the view is visible.
void MaterialListView::listAnswered(bool succ, const QString &desc)
{
    if (!succ)
        return;
    if (m_allMode && desc == QLatin1String("0")) {
        if (m_postLoginReload) {
            m_postLoginReload = false;
            reloadList();
        }
        return;
    }
    if (isVisible())
        reloadList();
}

// A changed list means that a fetch follows, whose own answer ends the wait, so the request stays
// counted and only its silence is cut short. An unchanged list is the final answer, and the reload
// owed since a login happens here, as no list answer will come for it.
void MaterialListView::onCheckSync(bool changed, QString)
{
    if (changed) {
        heardFrom(CloudList::Records);
        return;
    }
    answered(CloudList::Records);
    if (m_postLoginReload) {
        m_postLoginReload = false;
        reloadList();
    }
}

void MaterialListView::onLogin()
{
    // Remembered until the next answer of the records list, which then reloads even when it
    // reports no change.
    m_postLoginReload = true;
}

void MaterialListView::setSpinnerHoldMs(int ms)
{
    m_spinnerHoldMs = ms;
}

void MaterialListView::setSpinnerPatienceMs(int ms)
{
    m_spinnerPatienceMs = ms;
}

void MaterialListView::setRefetchSilenceMs(int ms)
{
    m_refetchSilenceMs = ms;
}

// Puts the spinner in the refresh button's place and starts the patience timer, which calls
// stopWaiting if nothing is heard for that long.
void MaterialListView::showSpinner()
{
    if (!m_built)
        return;
    // A hold left from an earlier refresh would otherwise run out and hide the spinner of this
    // one.
    m_spinnerHold->stop();
    m_spinnerPatience->start(m_spinnerPatienceMs);
    m_refresh->hide();
    m_spinner->show();
    m_spinnerMovie->start();
    m_spinnerStart = QDateTime::currentMSecsSinceEpoch();
}

void MaterialListView::hideSpinner()
{
    m_spinnerPatience->stop();
    if (!m_built)
        return;
    m_refresh->show();
    m_spinner->hide();
    m_spinnerMovie->stop();
}

// Asks the cloud for the shown list in full, or only for a change check of the records when full
// is false. The check concerns the records alone, so it is counted for them in the recycle mode as
// well.
void MaterialListView::startRefresh(bool full)
{
    const bool recycle = full && !m_allMode;
    // Counted before the request goes: the presenter answers what it supersedes at once.
    asked(recycle ? CloudList::Recycle : CloudList::Records, true);
    if (full) {
        if (recycle)
            emit httpRecycleList();
        else
            emit httpRecordList(QString());
        OpcodeManager::instance()->addEvent(QStringLiteral("K0017"));
    } else {
        emit httpCheckSync();
    }
}

// Counts one more answer to wait for and restarts the list's silence clock. With spin the spinner
// moves to this list, even if it was turning for the other one; without it the request is counted
// quietly.
void MaterialListView::asked(CloudList list, bool spin)
{
    Awaited &awaited = awaitedOf(list);
    ++awaited.answers;
    awaited.heard.start();
    if (!spin)
        return;
    m_spinnerList = list;
    m_spinnerState = Spinner::Turning;
    showSpinner();
}

// Takes one answer off the list's count and stops the spinner when none is left. If a second
// refresh supersedes a first, the count goes to 2, the first one's failed answer brings it to 1
// and restarts the patience, and the second one's answer brings it to 0.
void MaterialListView::answered(CloudList list)
{
    Awaited &awaited = awaitedOf(list);
    // An earlier request answering late leaves the spinner to the ones still out.
    if (awaited.answers > 0)
        --awaited.answers;
    awaited.heard.start();
    if (list != m_spinnerList || m_spinnerState == Spinner::Idle)
        return;
    if (awaited.answers == 0)
        stopRefresh();
    else if (m_spinnerState == Spinner::Turning)
        m_spinnerPatience->start(m_spinnerPatienceMs);
}

// A sign of life that is not an answer: it restarts the silence clock and the patience but leaves
// the count alone. With no answer outstanding a late page must not bring the spinner back, since
// nothing would stop it again but the patience.
void MaterialListView::heardFrom(CloudList list)
{
    Awaited &awaited = awaitedOf(list);
    awaited.heard.start();
    if (list != m_spinnerList || awaited.answers == 0)
        return;
    if (m_spinnerState == Spinner::Turning) {
        m_spinnerPatience->start(m_spinnerPatienceMs);
    } else if (m_spinnerState == Spinner::GaveUp) {
        // The fetch still answers: the refresh it offered would only start it again.
        LOG_LINE(QStringLiteral("record list: a page came after the patience, the spinner turns again"));
        m_spinnerState = Spinner::Turning;
        showSpinner();
    }
}

// The time since the spinner's list was last asked or heard from; 0 while its clock has not been
// started, so that such a list does not look silent.
qint64 MaterialListView::spinnerListSilentMs() const
{
    const QElapsedTimer &heard = m_spinnerList == CloudList::Records ? m_awaitedRecords.heard : m_awaitedRecycle.heard;
    return heard.isValid() ? heard.elapsed() : 0;
}

void MaterialListView::stopWaiting()
{
    // The patience may run out after the refresh has ended or been given up; then there is nothing
    // to offer again.
    if (m_spinnerState != Spinner::Turning || awaitedOf(m_spinnerList).answers == 0)
        return;
    // The requests stay out and their answers still count; the user may refresh again, and
    // that refresh supersedes them.
    LOG_LINE(QStringLiteral("record list: %1 request(s) unanswered, none heard from for %2 ms, refresh offered again")
                 .arg(awaitedOf(m_spinnerList).answers)
                 .arg(spinnerListSilentMs()));
    m_spinnerState = Spinner::GaveUp;
    // With the start time cleared, the last answer, should it still come, goes straight to
    // hideSpinner and starts no hold.
    m_spinnerStart = 0;
    m_spinnerHold->stop();
    hideSpinner();
}

// Ends the refresh, keeping a spinner that has just appeared on screen for a moment so that it
// does not flicker.
void MaterialListView::stopRefresh()
{
    m_spinnerState = Spinner::Idle;
    m_spinnerPatience->stop();
    const qint64 started = m_spinnerStart;
    m_spinnerStart = 0;
    // The hold runs in full from the answer, not from the start: with a hold of 500 ms, an answer
    // after 100 ms hides the spinner at 600 ms, while one after 700 ms hides it at once.
    if (started > 0 && QDateTime::currentMSecsSinceEpoch() - started < m_spinnerHoldMs) {
        m_spinnerHold->start(m_spinnerHoldMs);
        return;
    }
    hideSpinner();
}

// The stored rows are reloaded right away, without waiting for the cloud; its answer reloads them
// once more if it brings something. The groups are asked for in the records mode only.
void MaterialListView::refreshAll()
{
    if (m_allMode)
        UserManager::instance()->httpRecordCategory();
    startRefresh(true);
    reloadList();
}

void MaterialListView::onRefreshClicked()
{
    refreshAll();
}

// Unlike the button, the key does not reload the stored rows itself and is ignored while a record
// is being edited. The spinner is also visible during its hold, when the state is Idle already;
// the key is ignored then too.
void MaterialListView::onShortcutF5()
{
    if (m_spinner->isVisible()) {
        // A list that answers keeps its fetch; one silent for a while is asked again.
        const qint64 silent = spinnerListSilentMs();
        if (m_spinnerState != Spinner::Turning || silent < m_refetchSilenceMs) {
            LOG_LINE(QStringLiteral("Key_F5: refreshing, return"));
            return;
        }
        LOG_LINE(QStringLiteral("Key_F5: nothing heard for %1 ms, fetching again").arg(silent));
    }
    if (m_editCover && m_editCover->isVisible()) {
        LOG_LINE(QStringLiteral("Key_F5: editing, return"));
        return;
    }
    UserManager::instance()->httpRecordCategory();
    startRefresh(true);
}

// Empties both lists with their signals blocked, so that no selection change is announced for rows
// on their way out. The timers are stopped first, as a fill step or a spare row due later would
// put rows back.
void MaterialListView::clearLists()
{
    if (!m_built)
        return;
    stopRecycleFill();
    dropSpareRows();
    {
        const QSignalBlocker quietRecycle(m_recycleList);
        const QSignalBlocker quietRecords(m_recordList);
        emptyList(m_recycleList);
        emptyList(m_recordList);
    }
    m_emptyLabel->show();
    m_emptyLabel->raise();
}

void MaterialListView::onRecordRefresh(RecordEntity entity)
{
    if (!m_recordList)
        return;
    // Spare rows were made from the records as read earlier and may show the old state of this
    // one; addRows makes new rows where no spares are left.
    dropSpareRows();
    for (RecordListWidgetItem *row : m_recordList->findChildren<RecordListWidgetItem *>()) {
        // Rows carry their record's id as object name. Rows waiting to be deleted have had theirs
        // cleared, so the search cannot end at one of them.
        if (row->objectName() == entity.ID) {
            row->setRecord(entity, m_search->text());
            return;
        }
    }
}

void MaterialListView::emptyList(QListWidget *list)
{
    // A page of rows goes at once; the rest leave the list now and are deleted by the
    // list's delegate over the next turns: deleting a row widget costs as much as making it.
    const int now = std::min(list->count(), int(PageSize));
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        QWidget *widget = list->itemWidget(item);
        if (!widget)
            continue;
        // From here on the row must not call back into the view, as its item is about to go.
        widget->disconnect();
        if (i < now) {
            list->removeItemWidget(item);
            delete widget;
        } else {
            // Out of reach of the look-ups by record id until it is gone.
            widget->setObjectName(QString());
        }
    }
    list->clear();
}

// Removes one row together with its widget. An index beyond the list is ignored, which
// onRecordDelete relies on: more records may be kept than there are rows.
void MaterialListView::removeRow(QListWidget *list, int index)
{
    QListWidgetItem *item = list->item(index);
    if (!item)
        return;
    if (QWidget *widget = list->itemWidget(item)) {
        list->removeItemWidget(item);
        widget->disconnect();
        widget->setParent(nullptr);
        delete widget;
    }
    delete list->takeItem(index);
}

// Takes the deleted records out of the shown list without reading it again, tops up the last page
// and selects a neighbour of what went.
void MaterialListView::onRecordDelete(QStringList ids)
{
    LOG_LINE(ids.join(QLatin1Char(',')));
    if (!m_built)
        return;
    dropSpareRows();
    QListWidget *list = m_allMode ? static_cast<QListWidget *>(m_recordList) : m_recycleList;
    QList<RecordEntity> &kept = m_allMode ? m_records : m_recycledRecords;
    // As many ids as rows means that nothing shown would be left, so the list starts over from the
    // store.
    if (list->count() == ids.size()) {
        reloadList();
        return;
    }
    // The first selected row, looked up before the rows go. With rows 3 and 4 selected and deleted
    // the anchor stays 3, which is then the row that was number 5. Without a selection it falls to
    // row 0.
    int anchor = list->count();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) {
            anchor = i;
            break;
        }
    }
    if (anchor == list->count())
        anchor = 0;
    const QSet<QString> gone(ids.begin(), ids.end());
    QList<int> indexes;
    for (int i = 0; i < kept.size(); ++i) {
        if (gone.contains(kept.at(i).ID))
            indexes << i;
    }
    {
        // The rows go quietly; the anchor's selection below announces the result.
        const QSignalBlocker quiet(list);
        // Backwards, so that a removal does not shift the indexes still to come. Record and row go
        // in the same step to keep the two index for index alike.
        for (int n = indexes.size() - 1; n >= 0; --n) {
            const int index = indexes.at(n);
            kept.removeAt(index);
            removeRow(list, index);
        }
    }
    // Fills the last page up, or the list could become too short to scroll and no further page
    // would be asked for. With a PageSize of 50 and 47 rows left, 3 are added; with exactly 50
    // left, a whole page is.
    if (m_allMode && (kept.size() > list->count() || !m_recordsRead))
        appendPage(PageSize - list->count() % PageSize);
    // The deleted rows may have been the last ones. For an emptied list this gives -1, which sets
    // no current row.
    if (anchor >= list->count())
        anchor = list->count() - 1;
    list->setCurrentRow(anchor);
}

// A change of the groups matters to the rows only while a group with an id of its own is shown.
void MaterialListView::onCategoryChange()
{
    if (m_currentCategory && !m_currentCategory->CATEGORY_ID.isEmpty())
        reloadList();
}

void MaterialListView::openRecycleBinClear()
{
    auto *dialog = new MaterialRecycleBinClearDialog(this);
    connect(dialog, &MaterialRecycleBinClearDialog::sg_clear, this, &MaterialListView::clearRecycleBin);
    dialog->showPop();
}

// Empties the store first, then removes the audio files, then tells the cloud. The user's message
// comes with the cloud's answer, or at once if the store refuses.
void MaterialListView::clearRecycleBin()
{
    OpcodeManager::instance()->addEvent(QStringLiteral("K0020"));
    const RecordDAO dao = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
    // Read before the rows are cleared, since they are what leads to the files; afterwards the
    // files could no longer be found.
    const QStringList files = recordAudioFiles(dao.queryList(QString(), QString(), true));
    if (!dao.clearRecycleBin()) {
        // Nothing was removed here, so the cloud's copies stay as well.
        LOG_LINE(QStringLiteral("clear: the store kept the recycle bin"));
        Toast::instance()->show(2, tr("Failed to empty. Try again later"));
        return;
    }
    for (const QString &file : files) {
        if (!QFile::remove(file))
            LOG_LINE(QStringLiteral("clear: file not removed ") + file);
    }
    // The rows are gone from the store whatever the cloud answers.
    reloadList();
    // The answer may come after the view has been destroyed; the pointer is then null and only the
    // message is shown.
    const QPointer<MaterialListView> self(this);
    HttpService::instance()
        ->post(kMaterialListClearPath, QString(), false)
        .body(QJsonObject())
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse([self](QByteArray data) {
            CloudRecordDeleteBean bean;
            ResponseResult result;
            result.bean = &bean;
            if (!parseResponse(data, result)) {
                Toast::instance()->show(2, tr("Failed to empty. Try again later"));
                return;
            }
            Toast::instance()->show(1, tr("Recycle bin emptied"));
            if (self)
                self->reloadList();
        })
        .onError([](QString error) {
            LOG_LINE(QStringLiteral("clear err: ") + error);
            Toast::instance()->show(2, tr("Failed to empty. Try again later"));
        })
        .exec();
}

// Starts a background repair of the records with a DURATION of 0 that match the current search.
// While one runs, further calls do nothing, so frequent reloads do not pile up tasks.
void MaterialListView::fixRecord()
{
    if (m_repair.isRunning())
        return;
    // The list reads only the rows it shows; the repair reads the whole list on its own.
    const QString keyword = m_queryKeyword;
    m_repair = QtConcurrent::run([keyword] {
        // The connection's name carries the thread's id, as an SQL connection may be used only by
        // the thread that made it, and a pool thread cannot share the one called "main".
        const QString name = QStringLiteral("materiallistview")
                             + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
        // Only the records it repairs are kept, not the whole list.
        const QList<RecordEntity> records = Dbmanager::instance()->recordDAO(name, false).queryList(
            QString(), keyword, false, [](const RecordEntity &record) { return record.DURATION == 0; });
        RecordListRepair::run(records, name);
    });
}

bool MaterialListView::repairRunning() const
{
    return m_repair.isRunning();
}

void MaterialListView::initWidget()
{
    if (m_built)
        return;
    // Set before the widgets are made, so a second call returns at the top instead of building
    // another set.
    m_built = true;

    auto *outer = materialListRow(new QHBoxLayout(this), 0, 0, 0, 0, 0);
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("root"));
    root->setStyleSheet(QStringLiteral("QWidget#root{background: #F9F9F9;}"));
    outer->addWidget(root, 1);
    auto *line = new QFrame(this);
    line->setLineWidth(1);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette linePalette = line->palette();
    linePalette.setBrush(QPalette::All, QPalette::WindowText, QBrush(QColor(249, 249, 249), Qt::SolidPattern));
    line->setPalette(linePalette);
    outer->addWidget(line);

    auto *find = new QAction(root);
    find->setObjectName(QStringLiteral("searchShortcut"));
    find->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_F));
    // With the application context the shortcuts work wherever the focus is. Adding the actions to
    // root is what makes them active, as an action on no widget gets no shortcut.
    find->setShortcutContext(Qt::ApplicationShortcut);
    root->addAction(find);
    connect(find, &QAction::triggered, this, &MaterialListView::onShortcutF);
    auto *refresh = new QAction(root);
    refresh->setObjectName(QStringLiteral("refreshShortcut"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::ApplicationShortcut);
    root->addAction(refresh);
    connect(refresh, &QAction::triggered, this, &MaterialListView::onShortcutF5);

    auto *column = materialListRow(new QVBoxLayout(root), 0, 0, 0, 0, 0);
    buildTabs(root);
    auto *tabRow = materialListRow(new QHBoxLayout, 0, 24, 32, 24, 16);
    auto *tabs = new QWidget(root);
    tabs->setObjectName(QStringLiteral("tab"));
    tabs->setStyleSheet(QStringLiteral("QWidget#tab{background: #EEEEEE;border-radius: 8px;}"));
    tabs->setFixedHeight(34);
    auto *tabLine = materialListRow(new QHBoxLayout(tabs), 4, 2, 2, 2, 2);
    tabLine->addWidget(m_allTab);
    tabLine->addWidget(m_recycleTab);
    tabRow->addWidget(tabs);
    tabRow->addWidget(new QLabel(root), 1);
    tabRow->addWidget(m_refresh);
    // The refresh button and the spinner sit side by side, and one of them is shown at a time, so
    // they seem to share one place.
    tabRow->addWidget(m_spinner);
    column->addLayout(tabRow);

    auto *dividerRow = materialListRow(new QHBoxLayout, 0, 24, 0, 24, 12);
    auto *divider = new QLabel(root);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.08);"));
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);

    column->addWidget(buildSearch(root));

    auto *lists = materialListRow(new QVBoxLayout, 0, 10, 0, 2, 0);
    m_recordList = buildList(root, QStringLiteral("recordList"));
    m_recycleList = buildList(root, QStringLiteral("recycleList"));
    m_recycleList->hide();
    lists->addWidget(m_recordList);
    lists->addWidget(m_recycleList);
    column->addLayout(lists, 1);
    connect(m_recordList, &QListWidget::itemSelectionChanged, this, &MaterialListView::onItemSelectionChanged);
    connect(m_recycleList, &QListWidget::itemSelectionChanged, this, &MaterialListView::onItemSelectionChangedRecycle);
    // Reaching the end of the record list brings the next page. The recycle list has no such
    // connection, because it fills itself in steps down to its last record.
    connect(m_recordList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A list emptied for a reload also lands on its maximum, then 0.
        const int end = m_recordList->verticalScrollBar()->maximum();
        if (end > 0 && value == end)
            appendPage(PageSize);
    });

    m_emptyTrashRow = new QWidget(root);
    m_emptyTrash = new ClickWidget(m_emptyTrashRow);
    m_emptyTrash->setObjectName(QStringLiteral("emptyTrash"));
    m_emptyTrash->setFixedSize(240, 32);
    m_emptyTrash->setStyleSheet(QStringLiteral("background: #DF3B3B; border-radius: 8px;"));
    auto *trashLine = materialListRow(new QHBoxLayout(m_emptyTrash), 8, 12, 8, 12, 8);
    trashLine->addStretch();
    auto *trashIcon = new HLabel(m_emptyTrash);
    trashIcon->setFixedSize(16, 16);
    trashIcon->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    trashIcon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_clear_recycle_bin.png")));
    trashLine->addWidget(trashIcon);
    auto *trashText = new QLabel(tr("Empty Trash"), m_emptyTrash);
    trashText->setProperty("class", QStringLiteral("t_13"));
    trashText->setStyleSheet(QStringLiteral("color: #F4F4F4;"));
    trashLine->addWidget(trashText);
    trashLine->addStretch();
    // The button 16 px above the panel's bottom edge; its row is what shows and hides, so that
    // a hidden button leaves no room.
    auto *trashRow = new QVBoxLayout(m_emptyTrashRow);
    trashRow->setContentsMargins(0, 0, 0, 16);
    trashRow->addWidget(m_emptyTrash, 0, Qt::AlignHCenter);
    column->addWidget(m_emptyTrashRow);
    connect(m_emptyTrash, &ClickWidget::clicked, this, &MaterialListView::openRecycleBinClear);
    connect(m_refresh, &HClickLabel::clicked, this, &MaterialListView::onRefreshClicked);

    m_emptyLabel = new QLabel(tr("No records"), this);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setProperty("class", QStringLiteral("t_12"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setStyleSheet(QStringLiteral("color: #333333;"));
    m_emptyLabel->adjustSize();
    const int emptyWidth = m_emptyLabel->width();
    // The label belongs to no layout, so it is centred by hand on the width the view has now: in a
    // view 264 px wide, a label of 60 px starts at 102. It lies over the lists and has to be
    // raised when shown.
    m_emptyLabel->setGeometry(width() / 2 - emptyWidth / 2, kMaterialListEmptyTop, emptyWidth, kMaterialListEmptyHeight);
    m_emptyLabel->hide();

    // Comes last, since it touches the tabs, the search field, both lists and the trash row, all
    // of which must exist by then.
    updateTabs();
}

void MaterialListView::buildTabs(QWidget *root)
{
    m_allTab = new ClickWidget(root);
    m_allTab->setObjectName(QStringLiteral("allTab"));
    m_allTab->setFixedHeight(30);
    auto *allLine = materialListRow(new QHBoxLayout(m_allTab), 4, 8, 0, 8, 0);
    m_allTabIcon = materialListIcon(m_allTab, 16, QString());
    m_allTabTitle = new QLabel(tr("All records"), m_allTab);
    m_allTabTitle->setObjectName(QStringLiteral("allTabTitle"));
    // Group names are put here too, and plain text keeps a name that looks like markup from being
    // rendered as such.
    m_allTabTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = m_allTabTitle->font();
    titleFont.setPixelSize(13);
    m_allTabTitle->setFont(titleFont);
    m_allTabTitle->setProperty("class", QStringLiteral("t_13"));
    m_allTabTitle->setStyleSheet(QStringLiteral("color: #F4F4F4;"));
    m_allTabArrow = materialListIcon(m_allTab, 8, QStringLiteral(":/img/Resources/image/ic_arrow_down_solid_sel_8.png"));
    allLine->addWidget(m_allTabIcon);
    allLine->addWidget(m_allTabTitle);
    allLine->addWidget(m_allTabArrow);
    connect(m_allTab, &ClickWidget::clicked, this, &MaterialListView::onAllTabClicked);

    m_recycleTab = new ClickWidget(root);
    m_recycleTab->setObjectName(QStringLiteral("recycleTab"));
    m_recycleTab->setFixedHeight(30);
    auto *recycleLine = materialListRow(new QHBoxLayout(m_recycleTab), 4, 8, 0, 8, 0);
    m_recycleTabIcon = materialListIcon(m_recycleTab, 16, QString());
    m_recycleTabText = new QLabel(tr("Recycle bin"), m_recycleTab);
    m_recycleTabText->setProperty("class", QStringLiteral("t_13"));
    m_recycleTabText->setStyleSheet(QStringLiteral("color: #F4F4F4;"));
    recycleLine->addWidget(m_recycleTabIcon);
    recycleLine->addWidget(m_recycleTabText);
    connect(m_recycleTab, &ClickWidget::clicked, this, &MaterialListView::onRecycleTabClicked);

    m_refresh = new HClickLabel(root);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setFixedSize(32, 32);
    m_refresh->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_refresh_n.png")));
    m_refresh->setStyleSheet(kMaterialListRefreshStyle);
    m_refresh->setToolTip(tr("Refresh F5"));

    m_spinner = new HLabel(root);
    m_spinner->setObjectName(QStringLiteral("refreshSpinner"));
    m_spinner->setFixedSize(32, 32);
    m_spinner->setStyleSheet(kMaterialListRefreshStyle);
    m_spinner->hide();
    m_spinnerMovie = new QMovie(QStringLiteral(":/img/Resources/image/a_refreshing.gif"), QByteArray(), this);
    m_spinnerMovie->setObjectName(QStringLiteral("refreshMovie"));
    m_spinnerMovie->setCacheMode(QMovie::CacheAll);
    // The label gets each frame by hand as the movie advances; a stopped movie sends no frames and
    // costs nothing while the spinner is hidden.
    connect(m_spinnerMovie, &QMovie::frameChanged, this,
            [this](int) { m_spinner->setPixmap(m_spinnerMovie->currentPixmap()); });
}

QWidget *MaterialListView::buildSearch(QWidget *root)
{
    auto *row = new QWidget(root);
    row->setObjectName(QStringLiteral("top-search"));
    row->setStyleSheet(QStringLiteral("QWidget#top-search{background: #F9F9F9;}"));
    auto *rowLine = materialListRow(new QHBoxLayout(row), 0, 24, 0, 24, 12);
    m_searchBox = new QWidget(row);
    m_searchBox->setObjectName(QStringLiteral("top-search-w"));
    m_searchBox->setFixedHeight(32);
    m_searchBox->setStyleSheet(kMaterialListSearchBox);
    rowLine->addWidget(m_searchBox);
    auto *boxLine = materialListRow(new QHBoxLayout(m_searchBox), 0, 8, 2, 4, 2);
    auto *glass = new QLabel(m_searchBox);
    glass->setFixedSize(16, 16);
    glass->setScaledContents(true);
    glass->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_search.png")));
    glass->setStyleSheet(QStringLiteral("background:transparent"));
    boxLine->addWidget(glass);
    boxLine->addSpacing(8);
    m_search = new FocusQLineEdit(m_searchBox);
    m_search->setObjectName(QStringLiteral("searchEdit"));
    m_search->setFixedHeight(28);
    m_search->setProperty("class", QStringLiteral("t_13"));
    m_search->setStyleSheet(QStringLiteral("border:0px;color: #111111;background: rgba(0, 0, 0, 0);"));
    m_search->setPlaceholderText(tr("Search in All Records"));
    boxLine->addWidget(m_search, 1);
    m_searchClear = new ClickLabel(m_searchBox);
    m_searchClear->setObjectName(QStringLiteral("search-clear"));
    m_searchClear->setFixedSize(24, 24);
    m_searchClear->setStyleSheet(QStringLiteral("ClickLabel#search-clear{background:rgba(0, 0, 0, "
                                                "0);}ClickLabel#search-clear::hover{background: rgba(0, 0, 0, 0.08); "
                                                "border-radius: 8px;}"));
    m_searchClear->setScaledContents(true);
    m_searchClear->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_close.png")));
    m_searchClear->hide();
    boxLine->addWidget(m_searchClear);

    // Typing only shows or hides the clear button; the search itself waits for Enter, which
    // keyPressEvent handles.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_searchClear->setVisible(!text.isEmpty()); });
    connect(m_searchClear, &ClickLabel::clicked, this, &MaterialListView::onSearchCleared);
    connect(m_search, &FocusQLineEdit::onFocusChanged, this,
            [this](bool focus) { m_searchBox->setStyleSheet(focus ? kMaterialListSearchBoxFocused : kMaterialListSearchBox); });
    return row;
}

// Both lists must be RecordRowLists with a RecordRowDelegate: addRows and dropSpareRows cast to
// these types without a check.
WheelListWidget *MaterialListView::buildList(QWidget *root, const QString &objectName)
{
    auto *list = new RecordRowList(root);
    list->setObjectName(objectName);
    list->setMinimumWidth(250);
    list->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSpacing(2);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setItemDelegate(new RecordRowDelegate(list));
    list->setStyleSheet(QStringLiteral(
        "QListWidget{background:#F9F9F9;outline:0px;}QListWidget::item{background:#F9F9F9;}QListWidget::item:hover{"
        "background:#DDDDDD;border-radius: 8px;}QListWidget::item:selected{background:#CCCCCC;border-radius: 8px;}"));
    const QString barStyle = materialListScrollBarStyle();
    if (!barStyle.isEmpty())
        list->verticalScrollBar()->setStyleSheet(barStyle);
    return list;
}

// Gives the tabs, placeholder and lists the look of the current mode: the active tab is blue and
// shows its text, the other is grey and shows just its icon.
void MaterialListView::updateTabs()
{
    if (!m_built)
        return;
    m_allTab->setStyleSheet(m_allMode ? kMaterialListBlueTab : kMaterialListGreyTab);
    m_allTabIcon->setPixmap(QPixmap(m_allMode ? QStringLiteral(":/img/Resources/image/ic_material_tip_white.png")
                                              : QStringLiteral(":/img/Resources/image/ic_material_tip_black.png")));
    m_allTabTitle->setVisible(m_allMode);
    m_allTabArrow->setVisible(m_allMode);
    m_recycleTab->setStyleSheet(m_allMode ? kMaterialListGreyTab : kMaterialListBlueTab);
    m_recycleTabIcon->setPixmap(QPixmap(m_allMode ? QStringLiteral(":/img/Resources/image/ic_recycle_bin_black.png")
                                                  : QStringLiteral(":/img/Resources/image/ic_recycle_bin_white.png")));
    m_recycleTabText->setVisible(!m_allMode);
    m_search->setPlaceholderText(m_allMode ? groupPlaceholder() : tr("Search recycle bin"));
    m_recordList->setVisible(m_allMode);
    m_recycleList->setVisible(!m_allMode);
    // Hidden in both modes at first; reloadList shows the row again once it has found records in
    // the recycle bin.
    m_emptyTrashRow->hide();
}

QString MaterialListView::groupPlaceholder() const
{
    if (!m_currentCategory)
        return tr("Search in All Records");
    return tr("Search \"%1\"").arg(m_currentCategory->CATEGORY_NAME);
}

// Rebuilds the shown list from the store's first record. The timers of the old rows stop first,
// then the rows go, then the query and its position are reset, and only then is the first page
// read; a late step in between would add rows of the old query.
void MaterialListView::reloadList()
{
    if (!m_built)
        return;
    const QString keyword = m_search->text();
    // What the list was last loaded for; Enter with the same text in the field reloads nothing.
    m_keyword = keyword;
    QListWidget *shown = m_allMode ? static_cast<QListWidget *>(m_recordList) : m_recycleList;
    stopRecycleFill();
    dropSpareRows();
    {
        // The emptied list announces nothing; the reload's own selection follows.
        const QSignalBlocker quiet(shown);
        emptyList(shown);
    }
    // The query is kept apart from the search field, so that later pages continue the same query
    // although the user may be typing the next one.
    m_queryKeyword = keyword;
    if (m_allMode) {
        m_queryCategory = m_currentCategory ? m_currentCategory->CATEGORY_ID : QString();
        m_records.clear();
        // Records, position and read flag describe one pass through the store and are reset
        // together; one left over would skip or repeat records.
        m_recordsPosition = RecordListPosition();
        m_recordsRead = false;
        appendPage(PageSize);
        // A tab click handled among the page's events switched the mode and reloaded that list.
        if (!m_allMode)
            return;
        if (m_records.isEmpty()) {
            m_emptyLabel->show();
            // An empty list has no row to select and would send no selection change, so the detail
            // side is told here that nothing is selected.
            emit recordDetail(QStringList(), QString());
        } else {
            m_emptyLabel->hide();
        }
    } else {
        m_queryCategory.clear();
        m_recycledRecords.clear();
        m_recycledPosition = RecordListPosition();
        m_recycledRead = false;
        appendPage(FirstRecycleRows);
        if (m_allMode)
            return;
        if (m_recycledRecords.isEmpty()) {
            m_emptyLabel->show();
            m_emptyTrashRow->hide();
            emit recordDetail(QStringList(), QString());
        } else {
            m_emptyLabel->hide();
            m_emptyTrashRow->show();
        }
    }
    m_emptyLabel->raise();
    // Selecting the first row runs selectionChanged, which is what announces the new content to
    // the detail side.
    shown->setCurrentRow(0);
    // Tells onSearchCleared whether clearing the field has to undo a search.
    m_searchApplied = !keyword.isEmpty();
    if (m_allMode && !m_currentCategory)
        fixRecord();
}

// Reads up to count further records of the current query behind the kept ones and returns whether
// more may follow. Only the kept list grows; the rows are up to addRows.
bool MaterialListView::readMore(int count)
{
    bool &read = m_allMode ? m_recordsRead : m_recycledRead;
    if (read || count <= 0)
        return !read;
    QList<RecordEntity> &kept = m_allMode ? m_records : m_recycledRecords;
    RecordListPosition &position = m_allMode ? m_recordsPosition : m_recycledPosition;
    const RecordDAO dao = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
    const QList<RecordEntity> page = dao.queryPage(m_queryCategory, m_queryKeyword, !m_allMode, position, count);
    kept << page;
    // A short page marks the end. If 50 are asked for and the last 50 come, the end is not known
    // yet; the next read brings none and sets the flag.
    read = page.size() < count;
    return !read;
}

// Adds up to count rows to the shown list, reading from the store only what is not kept already.
// Pending events are handled first, for up to 50 ms, so callers must expect other slots of the
// view to have run when it returns.
void MaterialListView::appendPage(int count)
{
    const bool allMode = m_allMode;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A tab click among the events switched the mode and reloaded that list itself.
    if (!m_built || m_allMode != allMode)
        return;
    QListWidget *list = m_allMode ? static_cast<QListWidget *>(m_recordList) : m_recycleList;
    const QList<RecordEntity> &records = m_allMode ? m_records : m_recycledRecords;
    // Counted after the events, as they may have changed the rows. With 50 rows shown, 100 records
    // kept and a count of 50, end is 100 and nothing is read; with 60 kept, 40 more are.
    const int end = list->count() + count;
    if (end > records.size())
        readMore(end - records.size());
    addRows(list, records, std::min(end, int(records.size())));
    // The recycle bin lists every record: the rest follows in steps.
    if (!m_allMode && !m_recycledRead)
        m_recycleFill.start(0);
    if (m_allMode && (!m_recordsRead || m_records.size() > m_recordList->count()))
        m_spareBuild.start(SpareDelayMs);
}

// Reads the next page ahead and makes its rows in small portions, so that scrolling to the end
// finds them ready.
void MaterialListView::prepareNextPage()
{
    if (!m_built || !m_allMode)
        return;
    // The spares stand for the records right behind the last shown row, in order. With a PageSize
    // of 50, 100 rows shown and 8 spares made, the next one is for record 108 and the work ends at
    // 150.
    const int first = m_recordList->count() + m_spareRows.size();
    const int end = m_recordList->count() + PageSize;
    if (end > m_records.size())
        readMore(end - m_records.size());
    // All spares are made for one search text. If the field has changed since the first of them,
    // they are dropped, and no more are made until a later page starts the timer again.
    if (m_spareRows.isEmpty())
        m_spareKeyword = m_search->text();
    else if (m_spareKeyword != m_search->text())
        return dropSpareRows();
    // A few a turn: the turns stay short, and the page's own paint goes first.
    const int last = std::min({end, int(m_records.size()), first + SpareRowsPerTurn});
    for (int i = first; i < last; ++i) {
        // Made where the view puts it and polished there, hidden and without its id until
        // it is a row.
        auto *row = new RecordListWidgetItem(m_recordList->viewport());
        row->setRecord(m_records.at(i), m_spareKeyword);
        row->ensurePolished();
        m_spareRows.append(qMakePair(m_records.at(i).ID, QPointer<RecordListWidgetItem>(row)));
    }
    if (last < std::min(end, int(m_records.size())))
        m_spareBuild.start(0);
}

void MaterialListView::dropSpareRows()
{
    // Stopped first, or the next turn would go on making spares for a list that has just changed.
    m_spareBuild.stop();
    // Hidden already; deleted in the background with the rows the list let go.
    auto *delegate = m_recordList ? static_cast<RecordRowDelegate *>(m_recordList->itemDelegate()) : nullptr;
    for (const auto &spare : qAsConst(m_spareRows)) {
        if (delegate)
            delegate->release(spare.second);
        else
            delete spare.second.data();
    }
    m_spareRows.clear();
}

void MaterialListView::fillRecycleStep()
{
    if (!m_built || m_allMode)
        return;
    // Each step adds one batch: every insertion makes the view place and paint its whole
    // list again, whose cost grows with the rows already there.
    const int rows = m_recycleList->count();
    const int end = rows + FillStepRows;
    // Reads in larger portions than it adds. With 50 rows and records, a step of 5 and a
    // FillReadRows of 50, this step reads 50 records, and the next nine steps find theirs already
    // kept.
    if (end > m_recycledRecords.size())
        readMore(std::max(end - int(m_recycledRecords.size()), FillReadRows));
    addRows(m_recycleList, m_recycledRecords, std::min(end, int(m_recycledRecords.size())));
    if (!m_recycledRead || m_recycleList->count() < m_recycledRecords.size())
        m_recycleFill.start(0);
}

void MaterialListView::stopRecycleFill()
{
    m_recycleFill.stop();
}

// Brings the list up to end rows; end is a total, not a number to add, and must not exceed the
// records. Row i is made from record i, which keeps the two in step.
void MaterialListView::addRows(QListWidget *list, const QList<RecordEntity> &records, int end)
{
    const int first = list->count();
    if (end <= first)
        return;
    // One insertion for the batch: each item added alone makes the view lay out all its rows
    // and place every row widget again. The lists are RecordRowLists.
    static_cast<RecordRowList *>(list)->appendItems(end - first);
    const QString keyword = m_search->text();
    // Spares are children of the record list's viewport and made for one search text, so neither
    // the recycle list nor a changed text can use them.
    if (list != m_recordList || m_spareKeyword != keyword)
        dropSpareRows();
    for (int i = first; i < end; ++i) {
        const RecordEntity &entity = records.at(i);
        RecordListWidgetItem *row = nullptr;
        // A row made ahead for this record, or a new one.
        if (!m_spareRows.isEmpty()) {
            // The spares are taken in order. If the first one is for another record, or its widget
            // is gone, the rest cannot fit either; it is put back so that dropSpareRows releases
            // it with the others.
            const auto spare = m_spareRows.takeFirst();
            if (spare.first == entity.ID && spare.second) {
                row = spare.second;
            } else {
                m_spareRows.prepend(spare);
                dropSpareRows();
            }
        }
        if (!row) {
            // Made where the view puts it: a move there would style the row a second time.
            row = new RecordListWidgetItem(list->viewport());
            row->setRecord(entity, keyword);
        }
        // The id is set only now that the row is part of the list, which lets onRecordRefresh find
        // it.
        row->setObjectName(entity.ID);
        QListWidgetItem *item = list->item(i);
        item->setSizeHint(row->sizeHint());
        item->setData(Qt::UserRole, QVariant::fromValue(entity));
        list->setItemWidget(item, row);
    }
}

void MaterialListView::onItemSelectionChanged()
{
    selectionChanged(m_recordList, m_records);
}

void MaterialListView::onItemSelectionChangedRecycle()
{
    selectionChanged(m_recycleList, m_recycledRecords);
}

// Restyles every row by its selection and announces the selected ids in list order, along with the
// search text.
void MaterialListView::selectionChanged(QListWidget *list, const QList<RecordEntity> &records)
{
    QStringList ids;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        auto *row = qobject_cast<RecordListWidgetItem *>(list->itemWidget(item));
        // Items exist before their widgets while addRows works; a selection change in that moment
        // is not announced, since the list is incomplete.
        if (!row)
            return;
        if (item->isSelected()) {
            row->setSelectedLook();
            if (i < records.size())
                ids << records.at(i).ID;
        } else {
            row->setNormalLook();
        }
    }
    emit recordDetail(ids, m_search->text());
}

void MaterialListView::keyPressEvent(QKeyEvent *event)
{
    if (m_built && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Nothing new to search for: the key is swallowed here and the rows and their selection
        // stay.
        if (m_search->text() == m_keyword) {
            event->accept();
            return;
        }
        reloadList();
    }
    QWidget::keyPressEvent(event);
}

void MaterialListView::resizeEvent(QResizeEvent *event)
{
    if (m_built) {
        QListWidget *list = m_allMode ? static_cast<QListWidget *>(m_recordList) : m_recycleList;
        for (int i = 0; i < list->count(); ++i) {
            QWidget *row = list->itemWidget(list->item(i));
            // Only rows wider than the list are cut down after the view has shrunk; narrower ones
            // keep their width.
            if (row && row->width() > list->width())
                row->resize(list->width() - RowWidthMargin, row->height());
        }
    }
    QWidget::resizeEvent(event);
}

void MaterialListView::onSearchCleared()
{
    m_search->clear();
    m_search->clearFocus();
    // Text that was typed but not searched for has not changed the rows, so clearing it needs no
    // reload.
    if (m_searchApplied) {
        reloadList();
        m_searchApplied = false;
    }
}

// Moves the focus to the search field and announces it, unless a record is being edited: the key
// would take the focus out of the edit.
void MaterialListView::onShortcutF(bool)
{
    if (m_editCover && m_editCover->isVisible()) {
        LOG_LINE(QStringLiteral("CTRL F: editing, return"));
        return;
    }
    m_search->setFocus(Qt::OtherFocusReason);
    emit sg_inSearch();
}

// Switches to the recycle bin; a click on the tab already active does nothing. The record rows are
// emptied with signals blocked, so that their going is not taken for a change of selection.
void MaterialListView::onRecycleTabClicked()
{
    if (!m_allMode)
        return;
    // The list being hidden keeps no rows: the next showing reloads it anyway.
    dropSpareRows();
    {
        const QSignalBlocker quiet(m_recordList);
        emptyList(m_recordList);
    }
    m_allMode = false;
    updateTabs();
    // The stored recycle bin at once, the cloud's when it answers.
    reloadList();
    // Counted without a spinner, as the stored rows are on screen already.
    asked(CloudList::Recycle, false);
    emit httpRecycleList();
}

// The active tab doubles as the button of the group menu. Coming from the recycle bin, the records
// are reloaded from the store and no cloud request is made.
void MaterialListView::onAllTabClicked()
{
    if (m_allMode) {
        openCategoryMenu();
        return;
    }
    stopRecycleFill();
    {
        const QSignalBlocker quiet(m_recycleList);
        emptyList(m_recycleList);
    }
    m_allMode = true;
    updateTabs();
    reloadList();
}

void MaterialListView::openCategoryMenu()
{
    // The pressed look stays while the menu is open; onCategoryClose takes it back.
    m_allTab->setStyleSheet(kMaterialListPressedTab);
    auto *menu = new RecordCategoryListMenu(this);
    // The list keeps a copy of the chosen group, so a closed menu may go.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RecordCategoryEntity current = m_currentCategory.value_or(RecordCategoryEntity());
    menu->setCurrentCategory(m_currentCategory ? &current : nullptr);
    menu->setObjectName(QStringLiteral("category"));
    // Without it the menu window's corners would be filled behind the rounded border.
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setStyleSheet(QStringLiteral(
        "QMenu#category{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}"));
    connect(menu, &RecordCategoryListMenu::categorySelected, this, &MaterialListView::onCategorySelected);
    connect(menu, &RecordCategoryListMenu::categoryClose, this, &MaterialListView::onCategoryClose);
    connect(menu, &RecordCategoryListMenu::categoryAdd, this, &MaterialListView::onCategoryAdd);
    connect(menu, &RecordCategoryListMenu::categoryManage, this, &MaterialListView::onCategoryManage);
    menu->adjustSize();
    menu->move(m_allTab->mapToGlobal(QPoint(0, 0)) + QPoint(0, m_allTab->height() + 4));
    menu->show();
}

void MaterialListView::onCategorySelected(RecordCategoryEntity *item)
{
    if (!item)
        return;
    // A copy, as the item belongs to the menu, which deletes itself on closing.
    m_currentCategory = *item;
    m_allTabTitle->setText(m_allTabTitle->fontMetrics().elidedText(item->CATEGORY_NAME, Qt::ElideRight,
                                                                   kMaterialListTitleWidth, Qt::TextShowMnemonic));
    m_search->setPlaceholderText(groupPlaceholder());
    reloadList();
}

void MaterialListView::onCategoryClose()
{
    m_allTab->setStyleSheet(kMaterialListClosedTab);
}

void MaterialListView::onCategoryAdd()
{
    auto *dialog = new RecordCategoryAddDialog(this);
    dialog->fromRecordList = true;
    connect(dialog, &RecordCategoryAddDialog::sg_createSucc, this,
            [] { Toast::instance()->show(1, tr("Created")); });
    dialog->showPop();
}

void MaterialListView::onCategoryManage()
{
    auto *dialog = new RecordCategoryManageDialog(this);
    connect(dialog, &RecordCategoryManageDialog::sg_delete, this, [this](const QString &id) {
        // Deleting a group other than the one shown leaves the list as it is; deleting the shown
        // one falls back to all records.
        if (!m_currentCategory || m_currentCategory->CATEGORY_ID != id)
            return;
        m_currentCategory.reset();
        m_allTabTitle->setText(tr("All records"));
        m_search->setPlaceholderText(tr("Search all records"));
        reloadList();
    });
    dialog->showPop();
}

// The widgets come from outside. While cover is visible a record counts as being edited, and F5
// and Ctrl+F are ignored.
void MaterialListView::setExternalWidgets(QWidget *cover, QWidget *edit, QWidget *save)
{
    m_editCover = cover;
    m_editButton = edit;
    m_saveButton = save;
}

void MaterialListView::saveVerscrollHeight()
{
    // Without a visible bar there is no position worth keeping, and the value saved earlier
    // remains.
    if (m_recordList && m_recordList->verticalScrollBar()->isVisible())
        m_savedScroll = m_recordList->verticalScrollBar()->value();
}

void MaterialListView::restoreVerscrollHeight()
{
    // The bar limits the value to its present range, so a list that has become shorter ends up at
    // its end; landing there also brings the next page, as scrolling does.
    if (m_recordList)
        m_recordList->verticalScrollBar()->setValue(m_savedScroll);
}
