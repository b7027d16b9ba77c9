/*
 * Drives the material list view and its presenter against a scripted cloud and a real local store,
 * and checks refreshing, change checks, uploads, deletion, the recycle bin and the background
 * repair of records. A case scripts replies by request path, builds the view with makeView, acts
 * through clicks, keys or direct slot calls, then compares rows, spinner, log lines and request
 * counts. Replies can be kept waiting, by the cloud itself or by a semaphore a handler blocks on,
 * so a case decides the order in which answers arrive. Cases that drop the presenter call the
 * view's slots themselves and so play its part. The cleanup must let the waiting replies go before
 * it takes the widgets down.
 */
#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "cloud/signals/CommonSignals.h"
#include "support/LogCapture.h"
#include "support/ui/WidgetGrab.h"
#include "sync/upload/UploadService.h"
#include "ui/ClickWidget.h"
#include "ui/material/MaterialListPresenter.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialRecycleBinClearDialog.h"
#include "ui/material/RecordListWidgetItem.h"

#include <QBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <memory>

using namespace LibraryFixture;

namespace {

// Request paths, used both to script the cloud's replies and to count the requests it received. A
// case that counts 0 requests proves something only while its path matches the one the client
// really asks for.
const QString kCheck = QStringLiteral("clientbizservice/transfer/record/sync/info");
const QString kList = QStringLiteral("clientbizservice/transfer/list");
const QString kRecycle = QStringLiteral("clientbizservice/transfer/recycle/list");
const QString kCategory = QStringLiteral("clientbizservice/transfer/record/category");
const QString kClear = QStringLiteral("clientbizservice/recycle/clear");
const QString kSetConfig = QStringLiteral("clientbizservice/user/other/config");

CloudReply emptyPage()
{
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("data_list"), QJsonArray()}});
}

// The answer of a change check. Cases build it from the stored stamp: the same value means nothing
// changed, while stamp + 99 makes the client go on to fetch the list.
CloudReply syncTime(qint64 time)
{
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("sync_time"), time}});
}

// A page of the cloud's record list with records of these ids, the last one newest.
CloudReply page(const QStringList &ids)
{
    QJsonArray list;
    // create_time grows with the index, so the last id is the newest and heads the shown list:
    // {"c0", "c1", "c2"} get 1000, 1001 and 1002 and appear as c2, c1, c0.
    for (int i = 0; i < ids.size(); ++i)
        list.append(QJsonObject{{QStringLiteral("app_record_id"), ids.at(i)},
                                {QStringLiteral("record_id"), QStringLiteral("r-") + ids.at(i)},
                                {QStringLiteral("title"), QStringLiteral("cloud ") + ids.at(i)},
                                {QStringLiteral("url"), QStringLiteral("u")},
                                {QStringLiteral("create_time"), 1000 + i},
                                {QStringLiteral("update_time"), 7}});
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("data_list"), list}});
}

// The cloud's records "p0" (newest) on, a page of count of them from index from.
constexpr qint64 kNewest = 1700000000000;
CloudReply listPage(int from, int count)
{
    // Unlike page(), this runs from new to old: record i is created i milliseconds before kNewest.
    // Neighbours differ by exactly 1, which is what lets pageStart turn a time back into an index.
    QJsonArray list;
    for (int i = from; i < from + count; ++i)
        list.append(QJsonObject{{QStringLiteral("app_record_id"), QStringLiteral("p%1").arg(i)},
                                {QStringLiteral("record_id"), QStringLiteral("r-p%1").arg(i)},
                                {QStringLiteral("title"), QStringLiteral("cloud p%1").arg(i)},
                                {QStringLiteral("url"), QStringLiteral("u")},
                                {QStringLiteral("create_time"), kNewest - i},
                                {QStringLiteral("update_time"), 7}});
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("data_list"), list}});
}

// The index of the first record a page request of listPage's records asks for: the one after
// its cursor.
int pageStart(const CloudRequest &request)
{
    // The first page's request carries its timestamp as a string and so starts at index 0. Later
    // requests carry the create_time of the last record received as a number: after p0 to p49 the
    // cursor is kNewest - 49, which gives 49 + 1 = 50. Times of this size fit a double exactly, so
    // the subtraction loses nothing.
    const QJsonValue cursor = request.param().value(QLatin1String("timestamp"));
    return cursor.isString() ? 0 : int(kNewest - qint64(cursor.toDouble())) + 1;
}

// The time stamp the client keeps of the cloud's record list. Cases read it before they act, both
// to script a "changed" or "unchanged" check and to prove later that a dropped or failed answer
// left it alone.
QString storedStamp()
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupCommon),
                                             QLatin1String(SettingKeys::CloudRecordListUpdateTime));
}

// Records "r0" to "r<count - 1>", the last one newest.
void storeRecords(int count, int recycle = 0)
{
    QList<RecordEntity> list;
    // Creation times rise with the index, so storeRecords(3) is shown as r2, r1, r0. A recycle
    // value of 1 puts the records in the recycle bin instead of the list.
    for (int i = 0; i < count; ++i) {
        RecordEntity r = record(QStringLiteral("r%1").arg(i), 1000 + i);
        r.RECYCLE_FLAG = recycle;
        list << r;
    }
    records().insertList(list);
}

// Reads the record ids in shown order from the row widgets, whose object name is the record's id.
// It needs a widget on every item, since the pointer is used without a check.
QStringList rowIds(QListWidget *list)
{
    QStringList ids;
    for (int i = 0; i < list->count(); ++i)
        ids << list->itemWidget(list->item(i))->objectName();
    return ids;
}

bool writeFile(const QString &path, qint64 size)
{
    // Gives true only if the whole size was written. The folder must exist already, because
    // opening the file does not create it; the file is closed when the function returns.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QByteArray(int(size), '\x01')) == size;
}

SentenceEntity sentence(const QString &recordId, int number, const QString &content)
{
    // The id joins record and number, as in "scene_2", and the start time is the number times
    // 1000. The sentences' order in time therefore follows their numbers, whatever order they are
    // inserted in.
    SentenceEntity s;
    s.RECORDID = recordId;
    s.SENTENCEID = QString::number(number);
    s.ID = recordId + QLatin1Char('_') + s.SENTENCEID;
    s.STARTTIME = QString::number(number * 1000);
    s.CONTENT = content;
    return s;
}

// Counts the log lines that contain the text, not its occurrences: a line that has it twice counts
// once. The repair case uses it to prove that something ran a single time.
int countOf(const LogCapture &log, const QString &text)
{
    int n = 0;
    for (const QString &line : log.messages())
        n += line.contains(text) ? 1 : 0;
    return n;
}

} // namespace

// One test object serves all cases, while the view, presenter and host are built anew by makeView
// and torn down in cleanup. The cloud's handlers may block on a semaphore while the case goes on,
// so they run off the test's thread and must share state through atomics, semaphores or captured
// copies.
class TestMaterialListUpkeep : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // The host owns the view as its Qt parent, so m_view is a plain pointer that is valid only as
    // long as m_host is. The presenter works on the view and has to go before the host does.
    std::unique_ptr<QWidget> m_host;
    MaterialListView *m_view = nullptr;
    std::unique_ptr<MaterialListPresenter> m_presenter;
    // A reply the cloud gives only when a case lets it go (or at the case's cleanup).
    std::shared_ptr<QSemaphore> m_lateCheck;

    // Looks a widget up by object name anywhere below the view, and gives null when none has that
    // name and type. Renaming a widget in the view breaks these cases at run time, not when they
    // are built.
    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return m_view->findChild<T *>(QLatin1String(name));
    }
    QListWidget *recordList() const { return child<QListWidget>("recordList"); }
    QListWidget *recycleList() const { return child<QListWidget>("recycleList"); }
    // True only when the spinner and its ancestors are shown, so it tells nothing before makeView
    // has shown the host.
    bool spinning() const { return child("refreshSpinner")->isVisible(); }

    // A list view with its presenter; the first load is answered "unchanged" unless told.
    void makeView(bool answerFirstLoad = true)
    {
        // Builds host, view and presenter first, then sets the timings, then loads, so the first
        // load already runs with the long limits. A case that wants shorter limits has to set them
        // after this call, or they are overwritten here.
        m_host = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(m_host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new MaterialListView(m_host.get());
        layout->addWidget(m_view);
        m_presenter = std::make_unique<MaterialListPresenter>(m_view);
        m_host->resize(300, 720);
        // No minimum turning time: the spinner may stop as soon as its answer comes, which keeps
        // the cases fast. The case about the hold sets its own value.
        m_view->setSpinnerHoldMs(0);
        // Only answers end the spinner, and F5 never fetches while it turns, however slow the
        // machine, unless a case says otherwise; no request times out.
        m_view->setSpinnerPatienceMs(600000);
        m_view->setRefetchSilenceMs(600000);
        m_presenter->setRequestTimeoutMs(600000);
        if (answerFirstLoad) {
            // The check is answered with the very stamp that is stored, which the client takes as
            // "unchanged", so this load fetches no list and leaves the request count for lists at
            // 0.
            m_cloud.reply(kCheck, syncTime(storedStamp().toLongLong()));
            m_view->load();
            // The host is not shown yet: the spinner's own flag tells that the answer came.
            QTRY_VERIFY(child("refreshSpinner")->isHidden() && m_cloud.requests(kCheck).size() == 1);
        } else {
            // The view is set up but not loaded. The case has scripted its own check and calls
            // load() itself once its log capture and timings are in place.
            m_view->initWidget();
        }
        m_host->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }

    // The list's widgets are new after a reload.
    QPointer<QWidget> firstRow(QListWidget *list) const
    {
        // The QPointer turns null by itself when the row widget is deleted. Cases keep one across
        // a call to tell a reload, which makes new widgets, from an update in place.
        return list->count() > 0 ? list->itemWidget(list->item(0)) : nullptr;
    }

    void clickRow(QListWidget *list, int row)
    {
        // A row outside the visible part has its rectangle outside the viewport, so it must be
        // scrolled in first or the click would miss it.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
    }

private slots:
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        // The replies set here are defaults that a case may replace. The change check has none:
        // makeView scripts it, or the case does when it calls makeView(false). Clearing the
        // recycle bin and changing the user's settings are scripted by the cases that use them.
        clear(m_cloud);
        m_cloud.reply(kCategory, CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("data_list"), QJsonArray()}}));
        m_cloud.reply(kList, emptyPage());
        // The cloud's recycle bin waits, so its answer reloads nothing behind a test's back.
        m_cloud.reply(kRecycle, CloudReply::heldBackUntilReleased(emptyPage()));
    }
    void cleanup()
    {
        // Handlers still blocked on the semaphore are let go first, with far more permits than a
        // case has waiting requests; otherwise settle() below would wait on a handler that cannot
        // return. The handlers hold their own shared pointer, so the semaphore outlives the reset
        // here.
        if (m_lateCheck)
            m_lateCheck->release(100);
        m_lateCheck.reset();
        m_cloud.releaseHeld();
        // Presenter before host, because deleting the host deletes the view the presenter was
        // given. The cloud is settled last, so that no request of this case runs on into the next.
        m_presenter.reset();
        m_host.reset();
        m_view = nullptr;
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase() { ToastSink::install(nullptr); }

    void firstLoadChecksWhileTheSpinnerTurns()
    {
        // The delay makes the check last at least 300 ms, so that the spinner can be seen turning
        // before the answer and the total time can be checked below.
        m_cloud.on(kCheck, [](const CloudRequest &) {
            QThread::msleep(300);
            return syncTime(storedStamp().toLongLong());
        });
        makeView(false);
        // Set after makeView, which puts the hold to 0. The answer at about 300 ms falls inside
        // the first 2000 ms, so the end is expected no sooner than about 300 + 2000 ms.
        m_view->setSpinnerHoldMs(2000);
        LogCapture log;
        QElapsedTimer sinceLoad;
        sinceLoad.start();
        m_view->load();
        QVERIFY(spinning());
        QVERIFY(!child("refreshButton")->isVisible());
        QVERIFY(m_cloud.waitForRequests(1));
        QCOMPARE(m_cloud.requests(kCheck).size(), 1);
        // The unchanged answer comes within the hold: the spinner turns one more hold.
        QTRY_VERIFY(log.contains(QStringLiteral("time check new")));
        QVERIFY(spinning());
        QTRY_VERIFY_WITH_TIMEOUT(!spinning(), 10000);
        // The 50 ms are slack for timers that fire slightly early: anything from 2250 ms on
        // passes. There is no upper bound here, only the 10 second limit of the wait above.
        QVERIFY(sinceLoad.elapsed() >= 300 + 2000 - 50);
        QVERIFY(child("refreshButton")->isVisible());

        // The same user again asks nothing.
        m_view->load();
        QVERIFY(!spinning());
        // An unwanted request would need a moment to reach the cloud; without the pause the count
        // would be read before it could have arrived.
        QTest::qWait(100);
        QCOMPARE(m_cloud.requests(kCheck).size(), 1);
    }

    void refreshButtonAsksForGroupsAndTheWholeList()
    {
        makeView();
        // Stored after the first load, so the list is still empty and the rows seen after the
        // press can only come from the reload the press itself causes.
        storeRecords(2);
        // Held until the spinner is seen: the reload after the press runs the event loop.
        m_cloud.reply(kList, CloudReply::heldBackUntilReleased(emptyPage()));
        // The spy has to be connected before the press, since the signal is emitted during the
        // click and the count is read right after it.
        QSignalSpy list(m_view, &MaterialListView::httpRecordList);
        QTest::mouseClick(child("refreshButton"), Qt::LeftButton);
        QVERIFY(spinning());
        // The stored rows at once, before any answer.
        QCOMPARE(rowIds(recordList()), (QStringList{"r1", "r0"}));
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.at(0).at(0).toString(), QString());
        QTRY_VERIFY(m_cloud.requests(kCategory).size() == 1 && m_cloud.requests(kList).size() == 1);
        QCOMPARE(m_cloud.requests(kCategory).size(), 1);
        // The list's reply is now held, while the groups' request has gone out. The spinner still
        // turning shows that it waits for the list and not for the groups.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QVERIFY(spinning());
        m_cloud.releaseHeld();
        QTRY_VERIFY(!spinning());
        QCOMPARE(events().size(), 1);
        QVERIFY(events().at(0).startsWith(QLatin1String("K0017")));
    }

    void refreshInTheRecycleBinAsksNoGroups()
    {
        makeView();
        QTest::mouseClick(child("recycleTab"), Qt::LeftButton);
        // Opening the tab makes a request of its own. Waiting for it first means that the second
        // one counted below is due to the refresh button.
        QTRY_COMPARE(m_cloud.requests(kRecycle).size(), 1);
        QTest::mouseClick(child("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(m_cloud.requests(kRecycle).size(), 2);
        QTest::qWait(100);
        QCOMPARE(m_cloud.requests(kCategory).size(), 0);
        QCOMPARE(m_cloud.requests(kList).size(), 0);
        QVERIFY(events().at(0).startsWith(QLatin1String("K0017")));
    }

    void f5_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("categoryRequests");
        // categoryRequests is 0 or 1 and doubles as "F5 fetches at all": the case also uses it as
        // the number of list or recycle bin requests to expect. An empty logged text means that no
        // log line is checked.
        QTest::addColumn<bool>("recycleBin");
        QTest::newRow("spinner turning") << "spinning"
                                         << "Key_F5: refreshing, return" << 0 << false;
        QTest::newRow("transcript edited") << "editing"
                                           << "Key_F5: editing, return" << 0 << false;
        QTest::newRow("idle") << "idle"
                              << "" << 1 << false;
        // The groups too, and the cloud's recycle bin instead of its list.
        QTest::newRow("idle in the recycle bin") << "idle" << "" << 1 << true;
    }
    void f5()
    {
        QFETCH(QString, state);
        QFETCH(QString, logged);
        QFETCH(int, categoryRequests);
        QFETCH(bool, recycleBin);
        makeView();
        if (recycleBin) {
            QTest::mouseClick(child("recycleTab"), Qt::LeftButton);
            QTRY_COMPARE(m_cloud.requests(kRecycle).size(), 1);
        }
        const int recycleRequests = m_cloud.requests(kRecycle).size();
        // Stands in for the widget whose visibility tells the view that a transcript is being
        // edited. It lives on the stack, so it leaves its parent at the end of the case, before
        // cleanup deletes the view.
        QWidget cover(m_view);
        m_view->setExternalWidgets(&cover, nullptr, nullptr);
        if (state == QLatin1String("editing"))
            cover.show();
        // The list's answer waits, so only F5's own doing is seen.
        m_cloud.reply(kList, CloudReply::heldBackUntilReleased(emptyPage()));
        if (state == QLatin1String("spinning")) {
            m_view->startRefresh(true);
            QVERIFY(m_cloud.waitForRequests(2)); // the first check and this list
        }
        // Counts are taken before the key press, as earlier steps have made requests: "spinning"
        // starts from 1 list request, the recycle bin row from 1 recycle request. Idle then
        // expects 0 + 1 lists; idle in the recycle bin expects 0 lists and 1 + 1 recycle requests.
        const int listRequests = m_cloud.requests(kList).size();
        // Gives the store a row that the list does not show yet. If F5 reloaded from the store,
        // that row would appear and the last check of this case would fail.
        storeRecords(1);
        LogCapture log;
        QTest::keyClick(m_host.get(), Qt::Key_F5);
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
        QTest::qWait(300);
        QCOMPARE(m_cloud.requests(kCategory).size(), categoryRequests);
        QCOMPARE(m_cloud.requests(kList).size(), listRequests + (recycleBin ? 0 : categoryRequests));
        QCOMPARE(m_cloud.requests(kRecycle).size(), recycleRequests + (recycleBin ? categoryRequests : 0));
        // F5 never reloads from the store by itself.
        QCOMPARE(recordList()->count(), 0);
    }

    // Every load queues the user's records still waiting for their upload.
    void loadQueuesTheWaitingUploads()
    {
        makeView();
        // A record with a REMOTEID counts as uploaded. Of the three stored here two have none,
        // hence the length of 2. The log is read without waiting, so the queueing must be done by
        // the time load() returns.
        RecordEntity uploaded = record(QStringLiteral("uploaded"), 3000);
        uploaded.REMOTEID = QStringLiteral("c-1");
        records().insertList({record(QStringLiteral("local-a"), 1000), record(QStringLiteral("local-b"), 2000), uploaded});
        LogCapture log;
        m_view->load();
        QVERIFY(log.contains(QStringLiteral("length: 2")));
    }

    // The process-wide automatic-backup announcement: the backup switch goes on, the cloud
    // hears it, and the records still waiting for their upload are queued.
    void theAutoBackupSignalSwitchesBackupOnAndQueuesTheWaitingUploads()
    {
        VorxSetting *settings = VorxSetting::instance();
        const QString group = QLatin1String(SettingKeys::GroupLogin);
        const QString key = QLatin1String(SettingKeys::UserAutoBackup);
        // Switched off first, so that the "1" read after the signal can only come from the
        // signal's handling. The end of the case puts it back to "0", since the settings outlive
        // the case.
        settings->setValue(group, key, QStringLiteral("0"));
        makeView();
        RecordEntity uploaded = record(QStringLiteral("uploaded"), 4000);
        uploaded.REMOTEID = QStringLiteral("c-1");
        records().insertList({record(QStringLiteral("local-a"), 1000), record(QStringLiteral("local-b"), 2000),
                              record(QStringLiteral("local-c"), 3000), uploaded});
        m_cloud.reply(kSetConfig, CloudReply::envelope(kOk));
        LogCapture log;

        emit CommonSignals::instance()->sg_autoBackup();

        // The setting and the queueing are checked right after the emit and so must happen within
        // it, while the cloud's request is waited for. Three of the four records have no REMOTEID,
        // which gives the length of 3.
        QCOMPARE(settings->getValue(group, key, QStringLiteral("0")), QStringLiteral("1"));
        QVERIFY(log.contains(QStringLiteral("length: 3")));
        QTRY_COMPARE(m_cloud.requests(kSetConfig).size(), 1);
        QCOMPARE(m_cloud.requests(kSetConfig).first().param().value(QLatin1String("auto_backup")).toString(),
                 QStringLiteral("1"));
        settings->setValue(group, key, QStringLiteral("0"));
    }

    void answersOfThePresenter_data()
    {
        QTest::addColumn<bool>("recycleMode");
        QTest::addColumn<bool>("afterLogin");
        QTest::addColumn<bool>("succ");
        QTest::addColumn<QString>("desc");
        // Whether the rows are rebuilt. In the list, a successful "0" rebuilds only after a
        // sign-in and "3" rebuilds without one; a failure does not, even after a sign-in. In the
        // recycle bin a "0" rebuilds too.
        QTest::addColumn<bool>("reloads");
        QTest::newRow("failure") << false << true << false << "3" << false;
        QTest::newRow("nothing changed") << false << false << true << "0" << false;
        QTest::newRow("nothing changed after a sign-in") << false << true << true << "0" << true;
        QTest::newRow("rows changed") << false << false << true << "3" << true;
        QTest::newRow("recycle bin, nothing changed") << true << false << true << "0" << true;
    }
    void answersOfThePresenter()
    {
        QFETCH(bool, recycleMode);
        QFETCH(bool, afterLogin);
        QFETCH(bool, succ);
        QFETCH(QString, desc);
        QFETCH(bool, reloads);
        makeView();
        m_presenter.reset(); // the view on its own
        // Records go into whichever list the row is about, so that there is a first row to watch.
        // Without a presenter the view's requests are not answered by anyone, and the answer given
        // below is the sole one it gets.
        storeRecords(2, recycleMode ? 1 : 0);
        if (recycleMode) {
            QTest::mouseClick(child("recycleTab"), Qt::LeftButton);
            // Opening the tab starts a request, which is answered by hand here; otherwise the
            // spinner started below would share the view with a request that is still open.
            m_view->onRecycleList(true, QStringLiteral("0")); // the tab's own request
        } else {
            m_view->reloadList();
        }
        QListWidget *list = recycleMode ? recycleList() : recordList();
        QPointer<QWidget> before = firstRow(list);
        QVERIFY(before);
        if (afterLogin)
            m_view->onLogin();
        m_view->startRefresh(false);
        QVERIFY(spinning());
        m_view->onRecordList(succ, desc);
        QVERIFY(!spinning());
        // A null pointer means the old row widget was deleted, thus the list was rebuilt. It can
        // be compared at once because the slot does its reload before it returns.
        QCOMPARE(before.isNull(), reloads);
    }

    void aSignInReloadsOnceOnNothingChanged_data()
    {
        QTest::addColumn<bool>("throughCheck");
        QTest::newRow("list answer \"0\"") << false;
        QTest::newRow("check answer unchanged") << true;
    }
    void aSignInReloadsOnceOnNothingChanged()
    {
        QFETCH(bool, throughCheck);
        makeView();
        m_presenter.reset(); // the view on its own
        storeRecords(3);
        m_view->reloadList();
        m_view->onLogin();
        // Both ways the cloud can say "unchanged", given straight to the view. The first such
        // answer after onLogin rebuilds the list and uses the sign-in up; the second finds nothing
        // pending and keeps the widgets, so rows do not flicker on every check.
        const auto answer = [&] {
            if (throughCheck)
                m_view->onCheckSync(false, QString());
            else
                m_view->onRecordList(true, QStringLiteral("0"));
        };
        QPointer<QWidget> row = firstRow(recordList());
        answer();
        QVERIFY(row.isNull());
        row = firstRow(recordList());
        answer();
        QVERIFY(!row.isNull());
    }

    void aReportedChangeKeepsTheSpinnerUntilTheList()
    {
        makeView();
        // Any stamp other than the stored one reports a change, and the client then asks for the
        // list. That list is held, so the state between the two answers can be looked at.
        m_cloud.reply(kCheck, syncTime(storedStamp().toLongLong() + 99));
        m_cloud.reply(kList, CloudReply::heldBackUntilReleased(emptyPage()));
        LogCapture log;
        m_view->startRefresh(false);
        QTRY_COMPARE(m_cloud.requests(kList).size(), 1);
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        // Gives the check's answer time to do harm: a spinner tied to the check alone would have
        // stopped by now.
        QTest::qWait(100);
        QVERIFY(spinning());
        m_cloud.releaseHeld();
        QTRY_VERIFY(!spinning());
    }

    void anEarlierCheckAnsweringLateKeepsTheSpinner_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("then a check that finds a change") << false;
        QTest::newRow("then the whole list") << true;
    }
    // The first load's check answers "unchanged" only after a refresh has asked again: the
    // spinner turns on until the refresh's list has come.
    void anEarlierCheckAnsweringLateKeepsTheSpinner()
    {
        QFETCH(bool, full);
        const qint64 stamp = storedStamp().toLongLong();
        auto checks = std::make_shared<QAtomicInt>(0);
        auto late = std::make_shared<QSemaphore>();
        m_lateCheck = late;
        // fetchAndAddOrdered gives the value before the addition: the first check gets 0 and
        // blocks on the semaphore, later ones get 1 or more and report a change at once. The stamp
        // is captured by value, so the handler does not read the settings from its own thread.
        m_cloud.on(kCheck, [checks, late, stamp](const CloudRequest &) {
            if (checks->fetchAndAddOrdered(1) > 0)
                return syncTime(stamp + 99);
            late->acquire();
            return syncTime(stamp);
        });
        m_cloud.reply(kList, CloudReply::heldBackUntilReleased(emptyPage()));
        makeView(false);
        LogCapture log;
        m_view->load();
        QVERIFY(spinning());
        QTRY_COMPARE(m_cloud.requests(kCheck).size(), 1);
        m_view->startRefresh(full);
        // The refresh's list has to be out before the late check is let go, or the order under
        // test would not arise. A whole refresh goes straight to the list, so 1 check is counted;
        // the other kind asks a second check first, so 2 are.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QCOMPARE(m_cloud.requests(kList).size(), 1);
        QCOMPARE(m_cloud.requests(kCheck).size(), full ? 1 : 2);
        late->release();
        // The log line proves that the late answer has been handled. Checking the spinner before
        // that would pass without testing anything.
        QTRY_VERIFY(log.contains(QStringLiteral("time check new")));
        QVERIFY(spinning());
        m_cloud.releaseHeld();
        QTRY_VERIFY(!spinning());
        QVERIFY(child("refreshButton")->isVisible());
    }

    void aRequestNeverAnsweredLeavesTheRefreshToTheUser_data()
    {
        QTest::addColumn<QString>("held"); // what of the first load's check never comes
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("turning"); // pressed while the spinner still turns
        // Three ways of failing for two ways of refreshing give six rows, and the two rows after
        // the loop press F5 while the spinner still turns. The refresh button has no such row, as
        // it is hidden during that time.
        for (const char *press : {"refresh button", "F5"}) {
            QTest::newRow(qPrintable(QStringLiteral("check held, %1").arg(QLatin1String(press))))
                << "check" << press << false;
            QTest::newRow(qPrintable(QStringLiteral("list held, %1").arg(QLatin1String(press))))
                << "list" << press << false;
            QTest::newRow(qPrintable(QStringLiteral("check not sent, %1").arg(QLatin1String(press))))
                << "unsent" << press << false;
        }
        QTest::newRow("check held, F5 while the spinner turns") << "check" << "F5" << true;
        QTest::newRow("list held, F5 while the spinner turns") << "list" << "F5" << true;
    }
    // The first load's check, or the list it goes on to, is never answered, or the check
    // cannot be sent: the spinner gives the refresh back, or F5 finds the spinner waiting on
    // a request silent for a while; the user's refresh fetches again, and the spinner ends
    // with the new list. The held reply let go at last is dropped: it neither ends the new
    // spinner nor changes the store.
    void aRequestNeverAnsweredLeavesTheRefreshToTheUser()
    {
        QFETCH(QString, held);
        QFETCH(QString, press);
        QFETCH(bool, turning);
        const qint64 stamp = storedStamp().toLongLong();
        auto late = std::make_shared<QSemaphore>();
        m_lateCheck = late;
        auto lists = std::make_shared<QAtomicInt>(0);
        const bool listHeld = held == QLatin1String("list");
        // The check reports a change; the held check or list gives the old cloud's "stale"
        // record once let go; every other list has the cloud's three records, held back
        // until released.
        m_cloud.on(kCheck, [late, held, stamp](const CloudRequest &) {
            if (held == QLatin1String("check"))
                late->acquire();
            return syncTime(stamp + 99);
        });
        m_cloud.on(kList, [late, lists, listHeld](const CloudRequest &) {
            // The count of lists matters only when the list is the silent request: its first
            // request then blocks and later gives "stale", and the user's refresh gets 1 and so
            // the real records. In the other rows each list request gets the real records.
            if (listHeld && lists->fetchAndAddOrdered(1) == 0) {
                late->acquire();
                return page({QStringLiteral("stale")});
            }
            return CloudReply::heldBackUntilReleased(page({"c0", "c1", "c2"}));
        });
        const SystemConfig::BuiltInUrls urls = SystemConfig::builtInUrls();
        // Restores the addresses however the case ends, since a failing check returns early and
        // the broken address would otherwise stay for the cases that follow.
        const auto restoreUrls = qScopeGuard([urls] { SystemConfig::setBuiltInUrlsForTests(urls); });
        if (held == QLatin1String("unsent")) {
            // The query follows a "#": the URL carries no time stamp, and nothing is sent.
            SystemConfig::BuiltInUrls broken = urls;
            broken.api += QLatin1Char('#');
            SystemConfig::setBuiltInUrlsForTests(broken);
        }
        makeView(false);
        LogCapture log;
        // Unsent, only the answer can end the spinner; held, the patience does, or F5 asks
        // again while it turns.
        if (turning)
            m_view->setRefetchSilenceMs(300);
        else if (held != QLatin1String("unsent"))
            m_view->setSpinnerPatienceMs(300);
        m_view->load();
        QVERIFY(spinning());
        if (held == QLatin1String("unsent")) {
            QVERIFY(log.contains(QStringLiteral("request not sent")));
            // Repaired as soon as the first load has failed to send, because the user's refresh
            // further down has to reach the cloud.
            SystemConfig::setBuiltInUrlsForTests(urls);
        } else {
            QTRY_COMPARE(m_cloud.requests(listHeld ? kList : kCheck).size(), 1);
        }
        if (turning) {
            // Nothing heard of the list for longer than F5 waits on it.
            QTest::qWait(400);
            QVERIFY(spinning());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!spinning() && child("refreshButton")->isVisible(), 10000);
        }
        // Fixes what has reached the cloud before the user acts: no check if it could not be sent,
        // otherwise one, and one list only where the list is the silent request. The counts after
        // the press build on listsBefore.
        QCOMPARE(m_cloud.requests(kCheck).size(), held == QLatin1String("unsent") ? 0 : 1);
        const int listsBefore = m_cloud.requests(kList).size();
        QCOMPARE(listsBefore, listHeld ? 1 : 0);

        // Long again before the press, so that the new spinner can only end with the new list.
        // Left at 300 ms it could stop by itself and the checks below would mistake that for an
        // answer.
        m_view->setSpinnerPatienceMs(600000);
        if (press == QLatin1String("F5"))
            QTest::keyClick(m_host.get(), Qt::Key_F5);
        else
            QTest::mouseClick(child("refreshButton"), Qt::LeftButton);
        QVERIFY(spinning());
        QTRY_COMPARE(m_cloud.requests(kList).size(), listsBefore + 1);
        // Counts just the new list's reply, as the old one waits on the semaphore inside its
        // handler. The two mechanisms are kept apart so that the old answer can be let go while
        // the new one still waits.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        if (held != QLatin1String("unsent")) {
            late->release();
            // Dropped, or taken for the list's answer: a fetch of its own or the spinner's end.
            QTRY_VERIFY(log.contains(QStringLiteral("reply of a superseded request dropped"))
                        || m_cloud.requests(kList).size() > listsBefore + 1 || !spinning());
            QTest::qWait(200);
            QVERIFY(spinning());
            QCOMPARE(m_cloud.requests(kList).size(), listsBefore + 1); // the late change fetches nothing
        }
        QVERIFY(!log.contains(QStringLiteral("Key_F5: refreshing, return")));
        // This line is expected exactly in the rows where F5 was pressed on a turning spinner; in
        // the others the refresh had been offered again, so there was no silent request to give up
        // on.
        QCOMPARE(log.contains(QStringLiteral("Key_F5: nothing heard for")), turning);
        m_cloud.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!spinning() && rowIds(recordList()) == (QStringList{"c2", "c1", "c0"}), 10000);
        QVERIFY(child("refreshButton")->isVisible());
        QVERIFY(records().load(QStringLiteral("stale")).ID.isEmpty());
        // The stamp stays the old one, even in the rows where the check was answered with stamp +
        // 99 in time but the list it led to never came. Storing it there would make the next check
        // say "unchanged" for records that were never fetched.
        QCOMPARE(storedStamp().toLongLong(), stamp);
    }

    void aRequestNeverAnsweredIsAnsweredAtItsTimeOut_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("change check") << "check";
        QTest::newRow("the list the check reports") << "list";
    }
    // The first load's check, or the list it reports, never comes back: at the request's
    // time-out the spinner ends on its failed answer and the uploads' list-update flag is
    // cleared; the reply let go at last changes nothing.
    void aRequestNeverAnsweredIsAnsweredAtItsTimeOut()
    {
        QFETCH(QString, held);
        const bool checkHeld = held == QLatin1String("check");
        const qint64 stamp = storedStamp().toLongLong();
        m_cloud.on(kCheck, [checkHeld, stamp](const CloudRequest &) {
            return checkHeld ? CloudReply::heldBackUntilReleased(syncTime(stamp + 99)) : syncTime(stamp + 99);
        });
        m_cloud.reply(kList, CloudReply::heldBackUntilReleased(page({QStringLiteral("stale")})));
        makeView(false);
        // Has to follow makeView, which sets ten minutes, and come before load(). The spinner's
        // patience stays at ten minutes, so at 2 seconds it is the time-out that acts and not the
        // patience.
        m_presenter->setRequestTimeoutMs(2000);
        const std::atomic<bool> &listUpdating = UploadService::instance()->m_listUpdating;
        LogCapture log;
        m_view->load();
        QVERIFY(spinning());
        // The flag is set by the time load() returns and must be cleared on the failed answer as
        // well, not just on a good one.
        QVERIFY(listUpdating.load());
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!spinning(), 10000);
        QVERIFY(!listUpdating.load());
        QVERIFY(child("refreshButton")->isVisible());
        QVERIFY(log.contains(QStringLiteral("unanswered after 2000 ms: answered as failed")));
        // This line belongs to the patience running out. Its absence, together with the time-out's
        // line above, shows which of the two ended the spinner.
        QVERIFY(!log.contains(QStringLiteral("refresh offered again")));
        QCOMPARE(m_cloud.requests(kList).size(), checkHeld ? 0 : 1);

        // The late reply is let go and given time to arrive. For the held check, a client that
        // still listened would now ask for the list; for the held list, it would store "stale".
        m_cloud.releaseHeld();
        QTRY_COMPARE(m_cloud.heldCount(), 0);
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests(kList).size(), checkHeld ? 0 : 1);
        QVERIFY(!spinning());
        QVERIFY(records().load(QStringLiteral("stale")).ID.isEmpty());
        QCOMPARE(storedStamp().toLongLong(), stamp);
        QVERIFY(!listUpdating.load());
    }

    // 260 records in the cloud, 50 a page, each page let go a while after it was asked for:
    // longer in all than the patience and the request time-out, each page well within both.
    // The spinner turns until the last page, F5 meanwhile is ignored, no page is asked for
    // twice, and all 260 are stored.
    void aFetchWhosePagesKeepComingKeepsItsSpinner()
    {
        constexpr int total = 260;
        auto go = std::make_shared<QSemaphore>();
        m_lateCheck = go;
        // One permit lets one page out, so the loop below sets the pace. The last page is cut to
        // what is left: from 250 it is min(50, 260 - 250) = 10 records.
        m_cloud.on(kList, [go](const CloudRequest &request) {
            const int from = pageStart(request);
            go->acquire();
            return listPage(from, std::min(50, total - from));
        });
        makeView();
        // Six pages at 600 ms or more take at least 3600 ms, beyond the 2500 ms of patience and
        // time-out, while one page stays below even the 1500 ms silence. The case therefore passes
        // only if each page that arrives starts these limits afresh.
        m_view->setSpinnerPatienceMs(2500);
        m_view->setRefetchSilenceMs(1500);
        m_presenter->setRequestTimeoutMs(2500);
        LogCapture log;
        QTest::mouseClick(child("refreshButton"), Qt::LeftButton);
        for (int page = 1; page <= 6; ++page) {
            QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kList).size(), page, 10000);
            QTest::qWait(600);
            QVERIFY2(spinning(), qPrintable(QStringLiteral("page %1 out").arg(page)));
            // By now at least 4 x 600 = 2400 ms have passed since the press, more than the 1500 ms
            // of silence. F5 is still turned away, because the silence counts from the last page
            // heard and not from the start.
            if (page == 4) {
                QTest::keyClick(m_host.get(), Qt::Key_F5);
                QVERIFY(log.contains(QStringLiteral("Key_F5: refreshing, return")));
            }
            go->release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!spinning(), 10000);
        // The set shows that each page was asked for, and the count of 6 beside it shows that none
        // was asked for twice, which the set alone would hide.
        QSet<int> starts;
        for (const CloudRequest &request : m_cloud.requests(kList))
            starts << pageStart(request);
        QCOMPARE(starts, (QSet<int>{0, 50, 100, 150, 200, 250}));
        QCOMPARE(m_cloud.requests(kList).size(), 6);
        QCOMPARE(records().loadMap().size(), total);
        // p0 has the latest creation time and so heads the list. value(0) gives an empty string on
        // an empty list, so a failure is reported instead of ending the program.
        QCOMPARE(rowIds(recordList()).value(0), QStringLiteral("p0"));
        QVERIFY(!log.contains(QStringLiteral("refresh offered again")));
        QVERIFY(!log.contains(QStringLiteral("unanswered after")));
    }

    // The patience ends while the first page is out; the page comes then and the fetch goes
    // on: the spinner turns again, so that the refresh it offered cannot start it again.
    void aPageAfterThePatienceTurnsTheSpinnerAgain()
    {
        auto go = std::make_shared<QSemaphore>();
        m_lateCheck = go;
        // 60 records make two pages, 50 and then min(50, 60 - 50) = 10: the smallest fetch that
        // goes on after its first page. Each page waits for one permit.
        m_cloud.on(kList, [go](const CloudRequest &request) {
            const int from = pageStart(request);
            go->acquire();
            return listPage(from, std::min(50, 60 - from));
        });
        makeView();
        m_view->setSpinnerPatienceMs(300);
        LogCapture log;
        QTest::mouseClick(child("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(m_cloud.requests(kList).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!spinning() && child("refreshButton")->isVisible(), 10000);
        // Raised before the page is let go, so that the spinner that starts again with it cannot
        // run out of patience while the second page waits.
        m_view->setSpinnerPatienceMs(600000);
        go->release();
        QTRY_COMPARE(m_cloud.requests(kList).size(), 2);
        QVERIFY(spinning());
        QVERIFY(!child("refreshButton")->isVisible());
        go->release();
        QTRY_VERIFY_WITH_TIMEOUT(!spinning(), 10000);
        QCOMPARE(m_cloud.requests(kList).size(), 2);
        QCOMPARE(records().loadMap().size(), 60);
    }

    void theRecycleBinsSpinnerEndsWithItsOwnAnswer_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("refresh button") << "refresh button";
        QTest::newRow("F5") << "F5";
    }
    // The first load's check never comes back; in the recycle bin the user's refresh is
    // answered, and its spinner ends with that answer, the check still out. The refresh's
    // answer waits until the spinner is seen: the reload after the press runs the event loop.
    void theRecycleBinsSpinnerEndsWithItsOwnAnswer()
    {
        QFETCH(QString, press);
        // The check is held by the cloud and the recycle bin's answer by the semaphore. This way
        // go->release() answers the refresh alone, and the check is still out at the end, where
        // heldCount must be 1.
        m_cloud.reply(kCheck, CloudReply::heldBackUntilReleased(syncTime(storedStamp().toLongLong() + 99)));
        auto go = std::make_shared<QSemaphore>();
        m_lateCheck = go;
        auto served = std::make_shared<std::atomic<int>>(0);
        // The first request comes from opening the tab and is answered at once; from the second
        // on, the refresh's own, the handler waits for a permit.
        m_cloud.on(kRecycle, [go, served](const CloudRequest &) {
            if (++*served > 1)
                go->acquire();
            return emptyPage();
        });
        makeView(false);
        m_view->setSpinnerPatienceMs(300);
        m_view->load();
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!spinning() && child("refreshButton")->isVisible(), 10000);
        // From here only answers end the spinner.
        m_view->setSpinnerPatienceMs(600000);
        QTest::mouseClick(child("recycleTab"), Qt::LeftButton);
        QTRY_COMPARE(m_cloud.requests(kRecycle).size(), 1);
        if (press == QLatin1String("F5"))
            QTest::keyClick(m_host.get(), Qt::Key_F5);
        else
            QTest::mouseClick(child("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(m_cloud.requests(kRecycle).size(), 2);
        QVERIFY(spinning());
        go->release();
        QTRY_VERIFY_WITH_TIMEOUT(!spinning(), 10000);
        QVERIFY(child("refreshButton")->isVisible());
        QCOMPARE(m_cloud.heldCount(), 1);
        QCOMPARE(m_cloud.requests(kCheck).size(), 1);
    }

    void deletedRecordsLeaveTheList_data()
    {
        QTest::addColumn<bool>("recycleMode");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("deletedRows");
        // Rows left and row selected afterwards. Deleting the selected row selects whatever moves
        // into its place, as row 5 of fifty; if it was the last, the new last row is taken: row 3
        // of four goes, row 2 is current. With nothing selected the first row is taken.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        // 60 kept, 50 shown: three go, the list is topped up to whole pages again.
        QTest::newRow("three of fifty") << false << 60 << 5 << QList<int>{5, 6, 20} << 50 << 5;
        QTest::newRow("the selected last row") << false << 4 << 3 << QList<int>{3} << 3 << 2;
        QTest::newRow("nothing selected") << false << 4 << -1 << QList<int>{0} << 3 << 0;
        QTest::newRow("recycle bin, no top-up") << true << 30 << 2 << QList<int>{2, 3} << 28 << 2;
    }
    void deletedRecordsLeaveTheList()
    {
        QFETCH(bool, recycleMode);
        QFETCH(int, stored);
        QFETCH(int, selected);
        QFETCH(QList<int>, deletedRows);
        QFETCH(int, rows);
        QFETCH(int, current);
        makeView();
        m_presenter.reset(); // the view on its own
        // The records stay in the store: the view is told of the deletion and nothing else. What
        // leaves the list does so because of onRecordDelete and not because of a reload.
        storeRecords(stored, recycleMode ? 1 : 0);
        if (recycleMode) {
            QTest::mouseClick(child("recycleTab"), Qt::LeftButton);
        } else {
            m_view->reloadList();
            m_view->appendPage(MaterialListView::PageSize);
        }
        QListWidget *list = recycleMode ? recycleList() : recordList();
        if (selected >= 0)
            clickRow(list, selected);
        else
            list->clearSelection();
        // The ids are read before the deletion, while the row numbers still fit.
        QStringList ids;
        for (int row : deletedRows)
            ids << list->itemWidget(list->item(row))->objectName();
        QSignalSpy detail(m_view, &MaterialListView::recordDetail);
        // A row that survives in each data row: the first one, or the second when the first is to
        // be deleted. Its widget still being there later proves that the rows were removed singly.
        QPointer<QWidget> kept = list->itemWidget(list->item(deletedRows.first() == 0 ? 1 : 0));

        m_view->onRecordDelete(ids);
        QCOMPARE(list->count(), rows);
        QVERIFY(!kept.isNull()); // no reload
        for (const QString &id : ids)
            QVERIFY(!rowIds(list).contains(id));
        QCOMPARE(list->currentRow(), current);
        QVERIFY(!detail.isEmpty());
        // Whoever shows the details must follow the selection, so the last signal has to name the
        // row that is current after the removal and any topping up. Earlier signals, if there are
        // any, do not matter.
        QCOMPARE(detail.last().at(0).toStringList(), QStringList{rowIds(list).at(current)});
        if (!recycleMode && stored == 60)
            QCOMPARE(rowIds(list).last(), QStringLiteral("r7")); // r59 .. r10 less three, topped up by three
    }

    void deletingEveryShownRowReloads()
    {
        makeView();
        m_presenter.reset(); // the view on its own
        storeRecords(3);
        m_view->reloadList();
        QPointer<QWidget> row = firstRow(recordList());
        // Only r2 leaves the store, but the view is told that all three shown rows are gone. With
        // none left it reads the store again, which is why r1 and r0 come back, in new widgets.
        records().remove(QStringLiteral("r2"));
        m_view->onRecordDelete({QStringLiteral("r2"), QStringLiteral("r1"), QStringLiteral("r0")});
        QVERIFY(row.isNull());
        QCOMPARE(rowIds(recordList()), (QStringList{"r1", "r0"}));
    }

    void aChangedRecordShowsAtOnce()
    {
        makeView();
        m_presenter.reset(); // the view on its own
        storeRecords(2);
        m_view->reloadList();
        // A copy with a new title that is not written back to the store. The title seen below can
        // therefore only come from the entity passed to onRecordRefresh.
        RecordEntity changed = records().load(QStringLiteral("r0"));
        changed.TITLE = QStringLiteral("Renamed");
        // r1 is the newer record and takes row 0, so r0 is in row 1.
        QPointer<QWidget> row = recordList()->itemWidget(recordList()->item(1));
        m_view->onRecordRefresh(changed);
        QVERIFY(!row.isNull());
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("record_list_item_title"))->text(), QStringLiteral("Renamed"));
        // The kept entity is not touched.
        QCOMPARE(recordList()->item(1)->data(Qt::UserRole).value<RecordEntity>().TITLE, QStringLiteral("record r0"));
    }

    void aGroupChangeReloadsOnlyInsideAGroup()
    {
        makeView();
        m_presenter.reset(); // the view on its own
        // No group is selected at first. A change of groups then leaves the rows as they are,
        // which the surviving widget shows.
        storeCategories({{"", "x"}, {"w", "Work"}});
        storeRecords(2);
        m_view->reloadList();
        QPointer<QWidget> row = firstRow(recordList());
        m_view->onCategoryChange();
        QVERIFY(!row.isNull());

        RecordCategoryEntity work = category(QStringLiteral("w"), QStringLiteral("Work"), 1);
        // The slot is called by name through Qt's meta-object system. The result is checked
        // because a renamed slot or other argument types would not fail the build: the call would
        // only return false.
        QVERIFY(QMetaObject::invokeMethod(m_view, "onCategorySelected", Q_ARG(RecordCategoryEntity *, &work)));
        records().updateCategory(QStringLiteral("r1"), QStringLiteral("w"));
        m_view->reloadList();
        QCOMPARE(rowIds(recordList()), QStringList{"r1"});
        // Changes the store behind the view's back: r1 leaves the selected group, but its row
        // stays until the view is told. onCategoryChange then reloads within the group and finds
        // no record.
        records().updateCategory(QStringLiteral("r1"), QString());
        m_view->onCategoryChange();
        QCOMPARE(recordList()->count(), 0);
    }

    void offlineTheRecycleBinShowsTheStoreAndEmptiesLocally_data()
    {
        QTest::addColumn<bool>("cloudAnswers");
        QTest::addColumn<QString>("toast");
        QTest::newRow("offline") << false << "red Failed to empty. Try again later";
        QTest::newRow("cloud answers") << true << "green Recycle bin emptied";
    }
    void offlineTheRecycleBinShowsTheStoreAndEmptiesLocally()
    {
        QFETCH(bool, cloudAnswers);
        QFETCH(QString, toast);
        // Offline the cloud's recycle bin never comes.
        m_cloud.reply(kRecycle, CloudReply::cutOff(QByteArray(200, 'x'), 10));
        m_cloud.reply(kClear, cloudAnswers ? CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("update_time"), 5}})
                                           : CloudReply::cutOff(QByteArray(200, 'x'), 10));
        makeView();
        const QString audio = SystemConfig::audioPath();
        QVERIFY(QDir().mkpath(audio));
        // A file that a binned record points to but that lies outside the audio folder. Emptying
        // the recycle bin must leave it alone and delete only recordings within that folder.
        const QString outside = TestEnvironment::freshFolder(QStringLiteral("elsewhere")) + QStringLiteral("/kept.pcm");
        // The names are appended directly, so the audio path has to end in a separator. The four
        // files cover the four path fields of a record, set one by one below, so a field forgotten
        // by the deletion shows up as a file left over.
        const QStringList inside{audio + QStringLiteral("bin-mic.pcm"), audio + QStringLiteral("bin-speaker.pcm"),
                                 audio + QStringLiteral("bin.wav"), audio + QStringLiteral("bin.mp3")};
        for (const QString &file : inside + QStringList{outside})
            QVERIFY(writeFile(file, 64));
        RecordEntity binned = record(QStringLiteral("bin"), 5000);
        binned.RECYCLE_FLAG = 1;
        binned.FILEPATHMIC = inside.at(0);
        binned.FILEPATHSPEAKER = inside.at(1);
        binned.FILEPATH = inside.at(2);
        binned.FILEPATHMP3 = inside.at(3);
        RecordEntity binnedOutside = record(QStringLiteral("out"), 4000);
        binnedOutside.RECYCLE_FLAG = 1;
        binnedOutside.FILEPATHMIC = outside;
        records().insertList({binned, binnedOutside, record(QStringLiteral("live"), 3000)});

        QTest::mouseClick(child("recycleTab"), Qt::LeftButton);
        QCOMPARE(rowIds(recycleList()), (QStringList{"bin", "out"}));
        QVERIFY(child("emptyTrash")->isVisible());
        QTest::mouseClick(child("emptyTrash"), Qt::LeftButton);
        // The dialog can be looked up right after the click because opening it does not block. A
        // dialog with its own event loop would keep the click from returning.
        auto *dialog = m_view->findChild<MaterialRecycleBinClearDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialog-confirm")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(events().size(), 1);
        QVERIFY(events().at(0).startsWith(QLatin1String("K0020")));
        // The store and the files are checked without waiting, before the cloud's answer is looked
        // at: the local clearing does not depend on it. The live record shows that only binned
        // ones were removed.
        QCOMPARE(records().queryList(QString(), QString(), true).size(), 0);
        QCOMPARE(records().load(QStringLiteral("live")).ID, QStringLiteral("live"));
        for (const QString &file : inside)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QVERIFY(QFile::exists(outside));

        // The toast follows the cloud's answer and so has to be waited for. Offline it reports a
        // failure although the local recycle bin is empty already.
        QTRY_COMPARE(LibraryFixture::toast(), toast);
        const QList<CloudRequest> sent = m_cloud.requests(kClear);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).param(), QJsonObject());
        // The list shows the store, emptied whatever the cloud answered.
        QCOMPARE(recycleList()->count(), 0);
        QVERIFY(child("emptyLabel")->isVisible());
        QVERIFY(!child("emptyTrash")->isVisible());
    }

    void aFailedLocalClearKeepsTheAudioFiles()
    {
        m_cloud.reply(kClear, CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("update_time"), 5}}));
        makeView();
        m_presenter.reset(); // the view on its own
        const QString file = SystemConfig::audioPath() + QStringLiteral("locked-mic.pcm");
        QVERIFY(writeFile(file, 64));
        RecordEntity binned = record(QStringLiteral("locked"), 5000);
        binned.RECYCLE_FLAG = 1;
        binned.FILEPATHMIC = file;
        records().insertList({binned});
        QSqlDatabase main = QSqlDatabase::database(QStringLiteral("main"));
        // The trigger makes SQLite abort any deletion from t_record, so the local clearing fails
        // although the store can still be read. The view then has to stop before it touches the
        // audio file.
        QVERIFY(QSqlQuery(main).exec(QStringLiteral(
            "CREATE TRIGGER upkeep_locked BEFORE DELETE ON t_record BEGIN SELECT RAISE(ABORT, 'locked'); END")));
        QTest::mouseClick(child("recycleTab"), Qt::LeftButton);
        QTest::mouseClick(child("emptyTrash"), Qt::LeftButton);
        auto *dialog = m_view->findChild<MaterialRecycleBinClearDialog *>();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialog-confirm")), Qt::LeftButton);
        // Dropped before the results are checked, as a failing check returns at once and would
        // leave the trigger in place for later cases, whose deletions would then fail too.
        const bool dropped = QSqlQuery(main).exec(QStringLiteral("DROP TRIGGER upkeep_locked"));
        QVERIFY(dropped);
        QCOMPARE(records().load(QStringLiteral("locked")).ID, QStringLiteral("locked"));
        // Files may go only once their records are gone. The other order would leave a record in
        // the recycle bin whose audio no longer exists.
        QVERIFY(QFile::exists(file));
        // Said so, the rows kept, and nothing asked of the cloud.
        QCOMPARE(LibraryFixture::toast(), QStringLiteral("red Failed to empty. Try again later"));
        QCOMPARE(rowIds(recycleList()), QStringList{"locked"});
        QVERIFY(child("emptyTrash")->isVisible());
        QTest::qWait(300);
        QCOMPARE(m_cloud.requests(kClear).size(), 0);
    }

    void repairFillsDurationSizesAndPreview()
    {
        makeView();
        m_presenter.reset(); // the view on its own
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("repair"));
        // The duration comes from the size at 32 bytes per millisecond: 3200000 / 32 = 100000 ms
        // for the microphone's file, and 64000 / 32 = 2000 ms for the captions' one.
        QVERIFY(writeFile(folder + QStringLiteral("/mic.pcm"), 3200000));
        QVERIFY(writeFile(folder + QStringLiteral("/captions-speaker.pcm"), 64000));
        RecordEntity scene = record(QStringLiteral("scene"), 3000);
        scene.DURATION = 0;
        scene.FILEPATHMIC = folder + QStringLiteral("/mic.pcm");
        scene.FILEPATHSPEAKER = folder + QStringLiteral("/missing.pcm");
        RecordEntity captions = record(QStringLiteral("captions"), 2000);
        captions.DURATION = 0;
        captions.RECORDTYPE = 1;
        captions.SUBTITLE = QStringLiteral("kept");
        captions.FILEPATHSPEAKER = folder + QStringLiteral("/captions-speaker.pcm");
        // Has no duration and its file does not exist, so there is nothing to compute from and the
        // duration has to stay 0.
        RecordEntity empty = record(QStringLiteral("empty"), 1000);
        empty.DURATION = 0;
        empty.FILEPATHMIC = folder + QStringLiteral("/missing.pcm");
        records().insertList({scene, captions, empty});
        Dbmanager::instance()
            ->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("scene"), 2, QString(35, QLatin1Char('b'))),
                         sentence(QStringLiteral("scene"), 1, QString(12, QLatin1Char('a'))),
                         sentence(QStringLiteral("scene"), 3, QStringLiteral("never"))});

        // A writer holds the store, so the repair is still running at the second reload.
        QSqlDatabase blocker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("upkeepBlocker"));
        // A second connection to the same database file. BEGIN IMMEDIATE takes SQLite's write lock
        // at once, so the repair cannot finish its writes until the COMMIT; without it the repair
        // might be over before the second reload.
        blocker.setDatabaseName(QSqlDatabase::database(QStringLiteral("main")).databaseName());
        QVERIFY(blocker.open());
        QVERIFY(QSqlQuery(blocker).exec(QStringLiteral("BEGIN IMMEDIATE")));
        LogCapture log;
        m_view->reloadList();
        // The second reload finds the repair still running and must not start another; the single
        // "fixRecord start" counted below proves it.
        m_view->reloadList();
        QVERIFY(m_view->repairRunning());
        QVERIFY(QSqlQuery(blocker).exec(QStringLiteral("COMMIT")));
        QTRY_VERIFY(!m_view->repairRunning());
        blocker.close();
        // The handle is replaced by an empty one before the connection is removed, because Qt
        // warns about a connection that is still in use as long as a handle to it exists.
        blocker = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("upkeepBlocker"));
        QCOMPARE(countOf(log, QStringLiteral("fixRecord start")), 1);
        QCOMPARE(countOf(log, QStringLiteral("fixRecord end")), 1);

        const RecordEntity repaired = records().load(QStringLiteral("scene"));
        QCOMPARE(repaired.DURATION, 100000);
        QCOMPARE(repaired.FILESIZEMIC, 3200000);
        // A missing file counts as size 0 and does not keep the record's other fields from being
        // repaired. Here the duration comes from the microphone's file alone.
        QCOMPARE(repaired.FILESIZESPEAKER, 0);
        QCOMPARE(repaired.FILESIZE, 0);
        QCOMPARE(repaired.SUBTITLE, QString(12, QLatin1Char('a')) + QString(35, QLatin1Char('b')));
        const RecordEntity captionsRepaired = records().load(QStringLiteral("captions"));
        QCOMPARE(captionsRepaired.DURATION, 2000);
        QCOMPARE(captionsRepaired.FILESIZE, 64000);
        QCOMPARE(captionsRepaired.FILESIZESPEAKER, 64000);
        // A preview that is already there is kept; only an empty one is filled from the sentences.
        QCOMPARE(captionsRepaired.SUBTITLE, QStringLiteral("kept"));
        QCOMPARE(records().load(QStringLiteral("empty")).DURATION, 0);
        // Its connection went with the task.
        for (const QString &name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(QLatin1String("materiallistview")), qPrintable(name));
        // The shown rows keep what they had.
        QCOMPARE(recordList()->item(0)->data(Qt::UserRole).value<RecordEntity>().DURATION, 0);
    }

    void clearListsEmptiesBoth()
    {
        makeView();
        m_presenter.reset(); // the view on its own
        storeRecords(3);
        m_view->reloadList();
        // Three rows are shown before this call, so the 0 below means that they were removed; the
        // empty label has to take their place in the same step, as nothing is waited for.
        m_view->clearLists();
        QCOMPARE(recordList()->count(), 0);
        QCOMPARE(recycleList()->count(), 0);
        QVERIFY(child("emptyLabel")->isVisible());
        const QImage image = WidgetGrab::grab(m_view, QStringLiteral("cleared"));
        QVERIFY(WidgetGrab::hasContent(image));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included after it, as done below; without that include the program would not link.
NERBO_UI_TEST_MAIN(TestMaterialListUpkeep)
#include "tst_materiallistupkeep.moc"
