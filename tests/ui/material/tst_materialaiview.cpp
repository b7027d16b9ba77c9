/*
 * Drives a MaterialAIView over stored records and a scripted cloud, and checks which page, chips,
 * toasts and to-do pages result. initTestCase fills the store once with the records the cases
 * select by id; init builds a new view for each case, and cleanup drains the queue and the network
 * before it destroys that view. The services, the store and the toast are shared by the whole
 * process, so work left over from one case would show up in the next. A case acts through
 * loadData, chip clicks or emitted signals and reads the result from the view's stacks and
 * signals. Where an extraction runs, takeNext starts the queued task and releaseHeld lets a held
 * reply go.
 */
#include "ai/service/TodoService.h"
#include "cloud/http/HttpService.h"
#include "core/settings/VorxSetting.h"
#include "core/session/UserManager.h"
#include "store/db/Dbmanager.h"
#include "support/cloud/AiStreamScript.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "ui/CTreeView.h"
#include "ui/ClickWidget.h"
#include "ui/Toast.h"
#include "ui/material/MaterialAIErrView.h"
#include "ui/material/MaterialAIGuideView.h"
#include "ui/material/MaterialAISummaryView.h"
#include "ui/material/MaterialAITodoView.h"
#include "ui/material/MaterialAIView.h"

#include <QJsonArray>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStackedWidget>

#include <memory>

namespace {

// Written both to the login settings and into each stored record, so that the records belong to
// the user logged in.
const QString kAiViewUser = QStringLiteral("u1");
// Loose: the sanitizers and a loaded machine slow the streams and pages down.
constexpr int kAiViewWaitMs = 30000;
// A reply the test holds back may wait this long before its request gives up.
constexpr int kAiViewHeldReplyMs = 4 * kAiViewWaitMs;
// Selections enough to pass the pages kept several times over; each one builds a page.
constexpr int kManySelections = 4 * MaterialAIView::KeptTodoPages;

void storeAiViewRecord(const QString &id, const QString &summary, int todoCount)
{
    RecordEntity record;
    record.ID = id;
    record.REMOTEID = QStringLiteral("r-") + id;
    record.TITLE = QStringLiteral("Title of ") + id;
    record.USERID = kAiViewUser;
    record.SUMMARY = summary;
    record.UPDATETIME = record.UPDATETIMELOCAL = QStringLiteral("5");
    Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).insert(record);
    QList<RecordTodoEntity> rows;
    for (int i = 0; i < todoCount; ++i) {
        RecordTodoEntity todo;
        todo.RECORDREMOTEID = record.REMOTEID;
        // The second arg() also searches the text put in by the first, so an id must not hold a
        // place marker such as %1.
        todo.ID = QStringLiteral("%1-t%2").arg(id).arg(i);
        todo.TEXT = QStringLiteral("Item %1").arg(i);
        todo.SORT = qint16(i + 1);
        rows << todo;
    }
    // With a count of 0 the to-do table is left alone, which is what makes "none" and "sumonly"
    // records without to-dos.
    if (!rows.isEmpty())
        Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false).insertList(rows);
}

} // namespace

// The record AI panel on a real store: the tab switch, the page chosen per record, the
// reuse of to-do pages, refreshes of other records and the toasts of the pages.
class TestMaterialAIView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Rebuilt by init and destroyed by cleanup, so a page or chip pointer is good for one case at
    // most.
    std::unique_ptr<MaterialAIView> m_view;

    // The callers use the result unchecked, so a name must match an object name set inside the
    // view.
    ClickWidget *chip(const char *name) { return m_view->findChild<ClickWidget *>(QLatin1String(name)); }
    // Index 0 is the summary page and 1 the to-do page.
    int page() { return m_view->pageStack()->currentIndex(); }
    // The chips visible, in table order: summary on, summary off, to-do on, to-do off.
    QString chips()
    {
        // isVisibleTo asks whether a chip would show once the view does, so this also works on a
        // view that was never shown. "0110" reads as summary grey, to-do selected.
        QString out;
        for (const char *name : {"summarySelected", "summaryUnselected", "todoSelected", "todoUnselected"})
            out += chip(name)->isVisibleTo(m_view.get()) ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    }
    // Toasts are given a long duration in initTestCase, so one raised earlier can still be up and
    // has to be hidden by hand.
    void hideToast()
    {
        if (Toast::instance()->dialog())
            Toast::instance()->dialog()->hide();
    }
    // The text is compared as well, since a toast from another source may be the one on screen.
    bool toastShows(const QString &text)
    {
        ToastDlg *box = Toast::instance()->dialog();
        return box && box->isVisible() && box->text() == text;
    }
    // Null as long as no record was loaded, because the stack is empty then; call loadData first.
    MaterialAITodoView *todoPage() { return static_cast<MaterialAITodoView *>(m_view->todoStack()->currentWidget()); }
    // The to-do pages alive under the view, once the dropped ones are gone.
    int livePages()
    {
        // A page dropped with deleteLater stays a child of the view until its deferred delete is
        // delivered. Sending that event type here delivers it without a turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_view->findChildren<MaterialAITodoView *>().size();
    }
    // Counts every widget below the view, not just the pages, so it also catches parts that a
    // dropped page leaves behind.
    int liveWidgets()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_view->findChildren<QWidget *>().size();
    }
    // Selects count records without summary or to-dos, "p0" on, as the library does.
    void selectMany(int count)
    {
        // The stored ids end at p(kManySelections - 1), so count should not go beyond
        // kManySelections.
        for (int i = 0; i < count; ++i)
            m_view->loadData({QStringLiteral("p%1").arg(i)}, QString());
    }
    // The direct connection runs doWork before this returns, which lets a case choose when a
    // queued task starts. The slot is found by name at run time, so renaming it still compiles
    // here.
    void takeNext() { QMetaObject::invokeMethod(TodoService::instance(), "doWork", Qt::DirectConnection); }

private slots:
    // QtTest skips all the cases when a check in here fails, so none of them runs on a half-filled
    // store.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(Dbmanager::instance()->init());
        VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), kAiViewUser);
        UserManager::instance()->setToken(QStringLiteral("session-ai-view"));
        Toast::instance()->setDuration(60000);
        // These four records are the combinations of summary and to-dos that opensOnTheRightPage
        // tells apart.
        storeAiViewRecord(QStringLiteral("sum"), QStringLiteral("A summary"), 2);
        storeAiViewRecord(QStringLiteral("todo"), QString(), 3);
        storeAiViewRecord(QStringLiteral("none"), QString(), 0);
        storeAiViewRecord(QStringLiteral("sumonly"), QStringLiteral("Only a summary"), 0);
        for (int i = 0; i < kManySelections; ++i)
            storeAiViewRecord(QStringLiteral("p%1").arg(i), QString(), 0);
        // Kept apart from the p records so that selectMany never selects it: a second selection
        // would make its page a recent one and hide whether the running extraction is what keeps
        // it.
        storeAiViewRecord(QStringLiteral("x"), QString(), 0);
    }
    void init()
    {
        m_view = std::make_unique<MaterialAIView>();
        m_view->resize(400, 760);
        m_view->load();
        hideToast();
    }
    // No stream or refresh of a case outlives it, even a failed one.
    void cleanup()
    {
        // The order matters. A held reply keeps its request open, so it goes first; a task that a
        // failed case left in the queue is then started so that it can end. The view is destroyed
        // once task and replies are gone, and the cloud is asked to settle last.
        m_cloud.releaseHeld();
        takeNext();
        // Asking for r-x is enough, since a single case starts an extraction and it uses that
        // record.
        QTRY_VERIFY_WITH_TIMEOUT(!TodoService::instance()->hasTask(QStringLiteral("r-x")), kAiViewWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(HttpService::instance()->findChildren<QNetworkReply *>().isEmpty(), kAiViewWaitMs);
        m_view.reset();
        QVERIFY(m_cloud.settle());
    }

    void startsOnSummaryWithTodoChipSelected()
    {
        // The start state pairs page 0 with the to-do chip selected. After loadData or a click,
        // page 0 comes with "1001" instead.
        QCOMPARE(page(), 0);
        QCOMPARE(chips(), QStringLiteral("0110"));
        QVERIFY(m_view->recordId().isEmpty());
    }

    void clicksSwitchPages()
    {
        // A click on the selected chip shows the other page; on the grey chip its own page.
        chip("todoSelected")->clicked();
        // The index was 0 before the click too, so it is the chips that prove the click did
        // something.
        QCOMPARE(page(), 0);
        QCOMPARE(chips(), QStringLiteral("1001"));
        chip("summarySelected")->clicked();
        QCOMPARE(page(), 1);
        QCOMPARE(chips(), QStringLiteral("0110"));
        chip("summaryUnselected")->clicked();
        QCOMPARE(page(), 0);
        chip("todoUnselected")->clicked();
        QCOMPARE(page(), 1);
        QSignalSpy back(m_view.get(), &MaterialAIView::sg_return);
        chip("aiReturn")->clicked();
        QCOMPARE(back.count(), 1);
    }

    // Page 1 is expected for one combination, to-dos without a summary. A summary, nothing at all
    // or an id the store does not know gives page 0.
    void opensOnTheRightPage_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::newRow("summary and to-dos") << "sum" << 0;
        QTest::newRow("to-dos only") << "todo" << 1;
        QTest::newRow("neither") << "none" << 0;
        QTest::newRow("summary only") << "sumonly" << 0;
        QTest::newRow("missing record") << "nosuch" << 0;
    }
    void opensOnTheRightPage()
    {
        QFETCH(QString, id);
        QFETCH(int, index);
        // Start from the other page so that a missing switch shows.
        m_view->pageStack()->setCurrentIndex(1 - index);
        QSignalSpy current(m_view.get(), &MaterialAIView::sg_setCurrentIndex);
        m_view->loadData({id, QStringLiteral("sum")}, QString());
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toInt(), index);
        QCOMPARE(page(), index);
        QCOMPARE(m_view->recordId(), id);
        QCOMPARE(chips(), index == 0 ? QStringLiteral("1001") : QStringLiteral("0110"));
    }

    void emptyListChangesNothing()
    {
        QSignalSpy current(m_view.get(), &MaterialAIView::sg_setCurrentIndex);
        m_view->loadData({}, QString());
        QCOMPARE(current.count(), 0);
        // The view is new, so a count of 0 proves that no page was built for the empty list.
        QCOMPARE(m_view->todoStack()->count(), 0);
    }

    void reusesOneTodoPagePerRecord()
    {
        m_view->loadData({QStringLiteral("sum")}, QString());
        QWidget *first = m_view->todoStack()->currentWidget();
        m_view->loadData({QStringLiteral("todo")}, QString());
        QWidget *second = m_view->todoStack()->currentWidget();
        m_view->loadData({QStringLiteral("sum")}, QString());
        // The count shows that the third selection added nothing; the pointers compared below show
        // that it brought back the very same page.
        QCOMPARE(m_view->todoStack()->count(), 2);
        QVERIFY(first != second);
        QCOMPARE(m_view->todoStack()->currentWidget(), first);
    }

    // Many selections keep the last few pages, not one each, and the widgets do not grow.
    void pagesStayFewOverManySelections()
    {
        // Filling the stack to its limit first gives the widget count of a full view. The p
        // records are all alike, so the count after many more selections has to be equal.
        selectMany(MaterialAIView::KeptTodoPages);
        const int widgets = liveWidgets();
        QCOMPARE(livePages(), MaterialAIView::KeptTodoPages);
        selectMany(kManySelections);
        QCOMPARE(m_view->todoStack()->count(), MaterialAIView::KeptTodoPages);
        QCOMPARE(livePages(), MaterialAIView::KeptTodoPages);
        QCOMPARE(liveWidgets(), widgets);
        // The pages kept are those of the records shown last; going back reuses one.
        QWidget *shown = m_view->todoStack()->currentWidget();
        // With K pages kept, 4K selections end on p(4K-1) and leave p(3K) to p(4K-1). The last but
        // one is therefore still there, and going to it and back must build nothing.
        m_view->loadData({QStringLiteral("p%1").arg(kManySelections - 2)}, QString());
        QWidget *previous = m_view->todoStack()->currentWidget();
        QVERIFY(previous != shown);
        m_view->loadData({QStringLiteral("p%1").arg(kManySelections - 1)}, QString());
        QCOMPARE(m_view->todoStack()->currentWidget(), shown);
        QCOMPARE(livePages(), MaterialAIView::KeptTodoPages);
    }

    // The page of a record whose extraction is under way outlives any number of selections,
    // so its result shows; once stored, it may go like the others.
    void thePageOfARunningExtractionStays_data()
    {
        QTest::addColumn<QString>("stage"); // how far the extraction is during the selections
        QTest::newRow("waiting in the queue") << "waiting";
        QTest::newRow("streaming") << "streaming";
        QTest::newRow("fetching the result") << "fetching";
    }
    void thePageOfARunningExtractionStays()
    {
        QFETCH(QString, stage);
        m_cloud.reset();
        const AiStreamScript stream =
            AiStreamScript::oneEventPerRead({AiStreamScript::text("Found one\n"), AiStreamScript::endEvent()});
        // A stalled stream keeps the extraction running during the selections; the other two
        // stages get a complete one.
        m_cloud.reply(TodoService::Path, stage == QLatin1String("streaming") ? AiStreamScript::stall().reply() : stream.reply(),
                      TestCloud::Route::Raw);
        // Its single to-do is the one tree item counted at the end.
        const QJsonObject detail{{"summary", ""}, {"update_time", 123},
                                 {"todo_list", QJsonArray{QJsonObject{{"id", "f1"}, {"text", "Found one"}, {"check", 0}, {"sort", 1}}}}};
        const CloudReply detailReply = CloudReply::envelope(QStringLiteral("000000"), detail);
        m_cloud.reply(MaterialAITodoView::DetailPath,
                      stage == QLatin1String("fetching") ? CloudReply::heldBackUntilReleased(detailReply) : detailReply);

        m_view->loadData({QStringLiteral("x")}, QString());
        MaterialAITodoView *page = todoPage();
        // The detail reply is held for as long as the selections take.
        page->setDetailTimeout(kAiViewHeldReplyMs);
        // Set up before the click so that no toast of the extraction is missed.
        QSignalSpy toasts(page, &MaterialAITodoView::sg_toast);
        QTest::mouseClick(page->findChild<MaterialAIGuideView *>()->findChild<QPushButton *>(QStringLiteral("tryButton")),
                          Qt::LeftButton);
        if (stage != QLatin1String("waiting")) {
            // Held: the stream after its text, or the detail request.
            takeNext();
            QTRY_VERIFY_WITH_TIMEOUT(m_cloud.heldCount() == 1, kAiViewWaitMs);
            // The task leaves the queue when its stream ends, before the detail reply is in. A
            // page kept just for queued tasks would be dropped in the fetching stage.
            QCOMPARE(TodoService::instance()->hasTask(QStringLiteral("r-x")), stage == QLatin1String("streaming"));
        }
        selectMany(kManySelections);
        // The busy page comes on top of the limit instead of taking the place of a recent one.
        QCOMPARE(m_view->todoStack()->count(), MaterialAIView::KeptTodoPages + 1);
        QCOMPARE(livePages(), MaterialAIView::KeptTodoPages + 1);
        // Added first and never selected again, it is the oldest page and would be the first to go
        // if its extraction did not hold it.
        QCOMPARE(m_view->todoStack()->indexOf(page), 0);

        if (stage == QLatin1String("waiting"))
            takeNext();
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, kAiViewWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(HttpService::instance()->findChildren<QNetworkReply *>().isEmpty(), kAiViewWaitMs);
        // Index 3 goes with the failure message checked below, index 2 with the filled tree.
        QCOMPARE(page->findChild<QStackedLayout *>()->currentIndex(), stage == QLatin1String("streaming") ? 3 : 2);
        if (stage == QLatin1String("streaming")) {
            // The stream stopped without its end: the page tells so.
            QCOMPARE(toasts.first(), (QVariantList{true, false, QStringLiteral("Failed to extract a to-do list")}));
            QCOMPARE(page->findChild<MaterialAIErrView *>()->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
                     QStringLiteral("To-do list generation failed"));
        } else {
            QCOMPARE(toasts.first(), (QVariantList{true, true, QStringLiteral("To-do list extracted")}));
            QCOMPARE(page->findChild<CTreeView *>(QStringLiteral("tree"))->topLevelItemCount(), 1);
            // One request in all: the selections in between did not make the page ask again.
            QCOMPARE(m_cloud.requests(MaterialAITodoView::DetailPath).size(), 1);
        }
        // Done: the next selection lets it go.
        const QPointer<MaterialAITodoView> guard(page);
        // The page of p0 was dropped during the many selections, so this one builds a page and
        // trims the stack.
        m_view->loadData({QStringLiteral("p0")}, QString());
        // livePages delivers the deferred delete, so it has to run before the guard is checked.
        QCOMPARE(livePages(), MaterialAIView::KeptTodoPages);
        QVERIFY(guard.isNull());
        // The stages share record x; with to-dos left in the store, the next one would not start
        // from a record without any.
        Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false).removeByRecord(QStringLiteral("r-x"));
    }

    void refreshOfAnotherRecordKeepsTheShownOne()
    {
        m_view->loadData({QStringLiteral("todo")}, QString());
        QSignalSpy current(m_view.get(), &MaterialAIView::sg_setCurrentIndex);
        RecordEntity other;
        other.ID = QStringLiteral("sum");
        m_view->onRecordRefresh(other);
        QCOMPARE(current.count(), 0);
        QCOMPARE(m_view->recordId(), QStringLiteral("todo"));
        QCOMPARE(m_view->todoStack()->count(), 1);

        // Just the ID is set, so the index 1 expected below has to come from the stored to-dos and
        // not from the entity passed in.
        RecordEntity shown;
        shown.ID = QStringLiteral("todo");
        m_view->onRecordRefresh(shown);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toInt(), 1);
    }

    // The flag works in opposite ways: a summary toast shows when isShow is false, a to-do toast
    // when it is true. At a width of 0 both show whatever the flag says.
    void pageToasts_data()
    {
        QTest::addColumn<bool>("fromSummary");
        QTest::addColumn<bool>("isShow");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("summary, own record") << true << true << false << false;
        QTest::newRow("summary, other record") << true << false << false << true;
        QTest::newRow("summary, own record, 0 px") << true << true << true << true;
        QTest::newRow("to-do, finished page") << false << true << false << true;
        QTest::newRow("to-do, other page") << false << false << false << false;
        QTest::newRow("to-do, other page, 0 px") << false << false << true << true;
    }
    void pageToasts()
    {
        QFETCH(bool, fromSummary);
        QFETCH(bool, isShow);
        QFETCH(bool, collapsed);
        QFETCH(bool, shown);
        // Loading a record also builds the to-do page that the second emit below needs.
        m_view->loadData({QStringLiteral("sum")}, QString());
        hideToast();
        m_view->show();
        if (collapsed) {
            // A minimum width would hold the resize above 0, and the row would then test the
            // normal view.
            m_view->setMinimumWidth(0);
            m_view->resize(0, 760);
            QCOMPARE(m_view->width(), 0);
        }
        // The row's name in the text keeps a toast of another row from passing as this one.
        const QString tip = QStringLiteral("tip %1").arg(QTest::currentDataTag());
        if (fromSummary)
            emit m_view->summaryView()->sg_toast(isShow, true, tip);
        else
            emit static_cast<MaterialAITodoView *>(m_view->todoStack()->currentWidget())->sg_toast(isShow, false, tip);
        // Checked with no wait, so the view has to raise the toast while the signal is being
        // delivered.
        QCOMPARE(toastShows(tip), shown);
    }
};

NERBO_UI_TEST_MAIN(TestMaterialAIView)
#include "tst_materialaiview.moc"
