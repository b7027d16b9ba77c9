#pragma once

#include "store/db/RecordDAO.h"
#include "store/entity/RecordCategoryEntity.h"
#include "store/entity/RecordEntity.h"
#include "ui/IScreenViews.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

class ClickLabel;
class ClickWidget;
class FocusQLineEdit;
class HClickLabel;
class HLabel;
class QLabel;
class QListWidget;
class QMovie;
class RecordListWidgetItem;
class WheelListWidget;

// The record list (MATERIALLIST), left in the library page: the signed-in user's records
// from the store, newest first, all of them or one group's, or the recycle bin; narrowed
// by a keyword, added in pages of 25 as the list is scrolled to its end, and announced
// by recordDetail when selected. Only the rows shown are read from the store, a page at a
// time; the recycle bin lists every record, its first page at once and the rest in steps
// over the next turns of the event loop. The group drop-down and the group dialogs open from
// the all-records tab. The refresh button, F5 and a changed user ask the presenter for the
// cloud's lists while the spinner turns: it waits for the answers of the list last asked for
// with it, the records' or the recycle bin's. Widgets are built by the first load; GUI thread
// only, except the record repair (fixRecord), which reads the records itself on the global
// pool and touches no widget; the destructor waits for it.
class MaterialListView : public QWidget, public IMaterialListView
{
    Q_OBJECT
public:
    explicit MaterialListView(QWidget *parent = nullptr);
    ~MaterialListView() override;

    void load() override;
    void onRecordList(bool succ, QString desc) override;
    void onRecycleList(bool succ, QString desc) override;
    void onListPage(bool recycle) override;
    void onCheckSync(bool changed, QString desc) override;

    // Builds the widgets; only the first call does anything.
    void initWidget();
    // The look of the current mode: tabs, placeholder and which list shows.
    void updateTabs();
    // Refills the shown list from the store with the search field's keyword.
    void reloadList();
    // Adds up to count rows, read from the store as needed. In the recycle bin: count rows,
    // then the rest of the bin in steps.
    void appendPage(int count);
    // True while recycle-bin rows are still to come.
    bool recycleFilling() const { return m_recycleFill.isActive(); }
    // The library page's edit cover and buttons (not owned); the cover's visibility blocks
    // the shortcuts while a transcript is edited.
    void setExternalWidgets(QWidget *cover, QWidget *edit, QWidget *save);
    void saveVerscrollHeight();
    void restoreVerscrollHeight();

    // full: the whole cloud list of the shown mode (K0017); else the change check. Shows the
    // spinner, which turns until every request out for that list has its answer, or until the
    // list has been silent (no answer, page or request) for the patience: then the refresh
    // button shows again while the requests stay out, and the spinner turns again when a page
    // of that list comes.
    void startRefresh(bool full);
    // Hides the spinner, after the hold when it was started less than the hold ago.
    void stopRefresh();
    // Groups (all-records mode), a full refresh and a reload.
    void refreshAll();
    // Empties both lists and shows "No records"; the kept records stay.
    void clearLists();
    // Starts the repair of the kept records saved without duration, sizes or preview text,
    // unless one runs.
    void fixRecord();
    bool repairRunning() const;
    // How long a quick answer keeps the spinner (ms).
    void setSpinnerHoldMs(int ms);
    // How long the spinner's list may be silent before the spinner gives the refresh back
    // (ms); read when the spinner is shown or its list heard from.
    void setSpinnerPatienceMs(int ms);
    // How long the spinner's list must have been silent for F5 to fetch again while the
    // spinner turns (ms); below it F5 is ignored.
    void setRefetchSilenceMs(int ms);

    static constexpr int PageSize = 25;
    // The recycle bin's rows made at once; the rest follow FillStepRows a turn of the event
    // loop, read from the store FillReadRows at a time.
    static constexpr int FirstRecycleRows = 100;
    static constexpr int FillStepRows = 12;
    static constexpr int FillReadRows = 100;
    // The next page's rows are made SpareRowsPerTurn a turn, from SpareDelayMs after a page.
    static constexpr int SpareRowsPerTurn = 5;
    static constexpr int SpareDelayMs = 30;
    static constexpr int SpinnerHoldMs = 1000;
    static constexpr int SpinnerPatienceMs = 4000;
    static constexpr int RefetchSilenceMs = 3000;
    static constexpr int RowWidthMargin = 7;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void recordDetail(QStringList id, QString key);
    void httpRecordList(QString timestamp) override;
    void httpCheckSync() override;
    void httpRecycleList() override;
    void sg_inSearch();

private slots:
    void onItemSelectionChanged();
    void onItemSelectionChangedRecycle();
    void onCategorySelected(RecordCategoryEntity *item);
    void onCategoryClose();
    void onCategoryAdd();
    void onCategoryManage();

public slots:
    void onShortcutF(bool checked);
    void onLogin() override;
    // A record changed in the detail screen: its row shows the new entity.
    void onRecordRefresh(RecordEntity entity);
    // Records deleted, recycled or restored in the detail screen leave the shown list.
    void onRecordDelete(QStringList ids);
    // Records moved to another group in the detail screen.
    void onCategoryChange();
    // Automatic backup is to run: the account's backup switch goes on, the cloud is told,
    // and the user's records not yet in the cloud are queued for upload.
    void onAutoBackup();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTabs(QWidget *root);
    // The search row, holding the search box.
    QWidget *buildSearch(QWidget *root);
    WheelListWidget *buildList(QWidget *root, const QString &objectName);
    void openCategoryMenu();
    void onRecycleTabClicked();
    void onAllTabClicked();
    void onSearchCleared();
    // The group placeholder with the current group's name, or the all-records one.
    QString groupPlaceholder() const;
    void selectionChanged(QListWidget *list, const QList<RecordEntity> &records);
    // Which cloud list a request asks for.
    enum class CloudList { Records, Recycle };
    // The spinner: Idle (hidden, or turning its hold out); Turning while its list has answers
    // to come; GaveUp once the patience ran out with answers still to come.
    enum class Spinner { Idle, Turning, GaveUp };
    // A list's requests not answered yet, and the time since its last request, answer or page.
    struct Awaited
    {
        int answers = 0;
        QElapsedTimer heard;
    };

    void showSpinner();
    void hideSpinner();
    Awaited &awaitedOf(CloudList list) { return list == CloudList::Records ? m_awaitedRecords : m_awaitedRecycle; }
    // A request of list is about to be asked; with spin the spinner turns for that list.
    void asked(CloudList list, bool spin);
    // One request of list answered (a check that found nothing new, or a list); the spinner
    // of that list stops with the last one out.
    void answered(CloudList list);
    // A page or a reported change of list came: its fetch goes on.
    void heardFrom(CloudList list);
    // How long the spinner's list has been silent (ms).
    qint64 spinnerListSilentMs() const;
    // After a list's answer: reloads when rows changed or in the recycle bin, and once after a
    // sign-in on "nothing changed".
    void listAnswered(bool succ, const QString &desc);
    // The patience ran out with answers still awaited: the spinner stops, the count stays.
    void stopWaiting();
    void onRefreshClicked();
    void onShortcutF5();
    void openRecycleBinClear();
    void clearRecycleBin();
    // Takes the row at index out of list, its widget deleted.
    static void removeRow(QListWidget *list, int index);
    // Empties list as clearListWidget does, but deletes only a page of row widgets at once.
    static void emptyList(QListWidget *list);
    // Reads up to count more records of the shown mode's query into its kept list; false
    // once the store has no more.
    bool readMore(int count);
    // Rows for the kept records from the list's row count up to end, added in one batch.
    void addRows(QListWidget *list, const QList<RecordEntity> &records, int end);
    // One step of the recycle bin's filling; schedules the next while records remain.
    void fillRecycleStep();
    void stopRecycleFill();
    // Makes the rows of the next page in an idle turn, hidden, so that the page itself only
    // puts them in; dropSpareRows deletes them when the list or its records change.
    void prepareNextPage();
    void dropSpareRows();

    // The records read for the shown rows, in query order: row i shows entry i.
    QList<RecordEntity> m_records;
    QList<RecordEntity> m_recycledRecords;
    // The query of the last reload, which its later pages go on with, where each list's
    // reading stands and whether the store had no more rows for it.
    QString m_queryCategory;
    QString m_queryKeyword;
    RecordListPosition m_recordsPosition;
    RecordListPosition m_recycledPosition;
    bool m_recordsRead = true;
    bool m_recycledRead = true;
    QTimer m_recycleFill;
    // The rows prepareNextPage made, with their record ids, for the records from the records
    // list's row count on, and the keyword they were made with.
    QList<QPair<QString, QPointer<RecordListWidgetItem>>> m_spareRows;
    QString m_spareKeyword;
    QTimer m_spareBuild;
    // A copy of the group chosen in the drop-down; the menus are deleted when they close.
    std::optional<RecordCategoryEntity> m_currentCategory;
    QString m_keyword;
    bool m_searchApplied = false;
    bool m_allMode = true;
    int m_savedScroll = 0;
    bool m_built = false;
    QPointer<QWidget> m_editCover; // not owned
    QPointer<QWidget> m_editButton; // not owned
    QPointer<QWidget> m_saveButton; // not owned
    qint64 m_spinnerStart = 0;
    Awaited m_awaitedRecords; // checks and record lists
    Awaited m_awaitedRecycle;
    CloudList m_spinnerList = CloudList::Records;
    Spinner m_spinnerState = Spinner::Idle;
    QTimer *m_spinnerHold = nullptr;
    int m_spinnerHoldMs = SpinnerHoldMs;
    QTimer *m_spinnerPatience = nullptr;
    int m_spinnerPatienceMs = SpinnerPatienceMs;
    int m_refetchSilenceMs = RefetchSilenceMs;
    QString m_userId;
    bool m_postLoginReload = false;
    QFuture<void> m_repair;

    ClickWidget *m_allTab = nullptr;
    HLabel *m_allTabIcon = nullptr;
    QLabel *m_allTabTitle = nullptr;
    HLabel *m_allTabArrow = nullptr;
    ClickWidget *m_recycleTab = nullptr;
    HLabel *m_recycleTabIcon = nullptr;
    QLabel *m_recycleTabText = nullptr;
    HClickLabel *m_refresh = nullptr;
    HLabel *m_spinner = nullptr;
    QMovie *m_spinnerMovie = nullptr;
    QWidget *m_searchBox = nullptr;
    FocusQLineEdit *m_search = nullptr;
    ClickLabel *m_searchClear = nullptr;
    WheelListWidget *m_recordList = nullptr;
    WheelListWidget *m_recycleList = nullptr;
    QWidget *m_emptyTrashRow = nullptr; // holds m_emptyTrash; shown in a recycle bin with records
    ClickWidget *m_emptyTrash = nullptr;
    QLabel *m_emptyLabel = nullptr;
};
