/*
 * Drives the AI to-do panel through its real widgets against a real store and a scripted cloud,
 * then checks screen, store, requests, toasts and usage events together. A case scripts replies by
 * record, stores a record with show(), acts by mouse or keyboard and starts the queued extraction
 * with takeNext(). The stream's texts then fill the tree, and a detail reply replaces the stored
 * rows. The script is shared with the server's threads under one lock. init() builds cloud routes,
 * store and panel afresh for each case, and cleanup() drains what still runs, so replies have to
 * be scripted before the action that asks for them.
 */
#include "ai/service/TodoService.h"
#include "cloud/http/HttpService.h"
#include "core/session/UserManager.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "support/cloud/AiStreamScript.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/CTreeModel.h"
#include "ui/CTreeView.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQTextEdit.h"
#include "ui/HClickLabel.h"
#include "ui/Toast.h"
#include "ui/TodoMenu.h"
#include "ui/material/MaterialAIErrView.h"
#include "ui/material/MaterialAIGuideView.h"
#include "ui/material/MaterialAITodoResultView.h"
#include "ui/material/MaterialAITodoView.h"
#include "usage/OpcodeManager.h"
#include "usage/UsageUploadGate.h"

#include <QCheckBox>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QMutex>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTimer>

#include <memory>

// Lets a CloudReply be a column of a data-driven case, as in addColumn and QFETCH below. It has to
// stand outside the unnamed namespace and before the first such use.
Q_DECLARE_METATYPE(CloudReply)

namespace {

const QString kUser = QStringLiteral("u1");
const QString kOk = QStringLiteral("000000");
// The four edit paths are listed together in init() and in scriptEdits(). A new edit path has to
// join both loops, or it would have no default answer and could not be scripted to fail.
const QString kDone = QStringLiteral("clientbizservice/summary/v2/todo/done");
const QString kDelete = QStringLiteral("clientbizservice/summary/v2/todo/delete");
const QString kUpdate = QStringLiteral("clientbizservice/summary/v2/todo/update");
const QString kSort = QStringLiteral("clientbizservice/summary/v2/todo/sort");
const QString kExtracted = QStringLiteral("To-do list extracted");
const QString kFailureTip = QStringLiteral("Failed to extract a to-do list");
const QString kBusy = QStringLiteral("Extracting... Try again later");
// The update_time of an accepted edit. It differs from the "5" storedRecord() writes, so a
// record's UPDATETIME tells whether an edit's reply reached the store.
constexpr qint64 kEditTime = 1765800000777;
// Loose: the sanitizers and a loaded machine slow the streams and pages down.
constexpr int kTodoWaitMs = 30000;
// A reply the test holds back may wait this long before its request gives up.
constexpr int kTodoHeldReplyMs = 4 * kTodoWaitMs;
// The time-out of a request the cloud leaves unanswered, in the cases about that.
constexpr int kTodoTimeOutMs = 400;

// Keeps the usage events in t_op_code, where the test reads them.
class TodoViewHeldEvents : public UsageUploadGate
{
public:
    bool listUpdating() const override { return true; }
};

// What the test cloud answers; read on the server's threads.
struct TodoScript
{
    // Guards the three maps: the case's thread writes them through the script helpers while the
    // route handlers read them on the server's threads.
    QMutex lock;
    // A record without an entry gets endFirst(), so a case that expects rows has to script its
    // stream.
    QMap<QString, CloudReply> streams; // by remote id
    // A record without an entry gets a refusal, not an empty list. A forgotten detail therefore
    // shows up as a failed refresh and cannot pass for a list that was cleared.
    QMap<QString, CloudReply> details; // by remote id
    QMap<QString, CloudReply> edits;   // by path; accepted when missing
};

RecordDAO records()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

RecordTodoDAO todos()
{
    return Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false);
}

RecordEntity storedRecord(const QString &id, const QString &remoteId, int onlyRecord = 0)
{
    RecordEntity record;
    record.ID = id;
    record.REMOTEID = remoteId;
    record.TITLE = QStringLiteral("Title of ") + id;
    record.ONLYRECORD = onlyRecord;
    record.USERID = kUser;
    // Both times start at "5" so that later changes can be told apart: a good refresh writes the
    // reply's time to both, a failed one sets only UPDATETIMELOCAL to "0", and an accepted edit
    // writes its own time to UPDATETIME.
    record.UPDATETIME = record.UPDATETIMELOCAL = QStringLiteral("5");
    return record;
}

RecordTodoEntity row(const QString &remoteId, const QString &id, const QString &pid, const QString &text,
                     bool checked, int sort)
{
    // An empty pid makes a top-level to-do; otherwise pid is the ID of the parent in the same
    // record. SORT counts from 1 separately under each parent, so t1 and s1 can both have 1.
    RecordTodoEntity todo;
    todo.RECORDREMOTEID = remoteId;
    todo.ID = id;
    todo.PID = pid;
    todo.TEXT = text;
    todo.CHECKED = checked;
    todo.SORT = qint16(sort);
    return todo;
}

// r1's stored list: t1 with three open sub-to-dos, t2 alone, t3 with one sub-to-do.
QList<RecordTodoEntity> standardRows()
{
    // Cases index into this order, so inserting a row breaks them: in storeRows() the first four
    // lines are t1 and its sub-to-dos, index 4 is t2, and 5 and 6 are t3 and u1. The blanks around
    // t2's text are deliberate, as the tree shows it trimmed while the store keeps it as given. t2
    // is also the one row that starts checked.
    return {row("r1", "t1", "", "Prepare the review", false, 1),
            row("r1", "s1", "t1", "Collect the figures", false, 1),
            row("r1", "s2", "t1", "Draft the slides", false, 2),
            row("r1", "s3", "t1", "Book the room", false, 3),
            row("r1", "t2", "", "  Send the notes  ", true, 2),
            row("r1", "t3", "", "Call the bank", false, 3),
            row("r1", "u1", "t3", "Ask for the form", false, 1)};
}

// "id pid text checked sort" of every stored row of the record, parents before children.
QStringList storeRows(const QString &remoteId)
{
    // loadByRecord() gives the top-level rows with their sub-rows in children, so two nested loops
    // cover both levels. An empty PID prints as "-", giving "t1 - Prepare the review 0 1" for a
    // parent and "s1 t1 Collect the figures 0 1" for a child. The text is printed untrimmed, so t2
    // reads "t2 -   Send the notes   1 2", and an empty text leaves two blanks in a row.
    QStringList lines;
    const auto line = [](const RecordTodoEntity &item) {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(item.ID, item.PID.isEmpty() ? QStringLiteral("-") : item.PID, item.TEXT)
            .arg(item.CHECKED ? 1 : 0)
            .arg(item.SORT);
    };
    for (const RecordTodoEntity &item : todos().loadByRecord(remoteId)) {
        lines << line(item);
        for (const RecordTodoEntity &child : item.children)
            lines << line(child);
    }
    return lines;
}

AiStreamScript todoStreamOf(const QStringList &texts)
{
    // Each string becomes one text event, and the end event closes the stream as a success. Cases
    // about failing streams build their own list with a failure event in its place.
    QList<AiStreamScript::Event> events;
    for (const QString &text : texts)
        events << AiStreamScript::text(text);
    events << AiStreamScript::endEvent();
    return AiStreamScript::oneEventPerRead(events);
}

QJsonObject section(const QString &id, const QString &text, int check, int sort, const QJsonArray &subs = {})
{
    QJsonObject object{{"id", id}, {"text", text}, {"check", check}, {"sort", sort}};
    // The key is left out for a to-do without sub-to-dos, so the replies exercise an absent
    // sub_list instead of an empty one.
    if (!subs.isEmpty())
        object.insert(QStringLiteral("sub_list"), subs);
    return object;
}

CloudReply todoDetail(const QJsonArray &list, qint64 updateTime)
{
    // The update_time given here ends up in the record as text: 1700000000123 is later read back
    // as "1700000000123" from both UPDATETIME and UPDATETIMELOCAL.
    return CloudReply::envelope(kOk, QJsonObject{{"summary", "The summary"}, {"update_time", updateTime}, {"todo_list", list}});
}

QString streamRecordId(const CloudRequest &request)
{
    // Reads the id out of the raw body because the stream's route is registered as Raw. A body
    // that is not a JSON object yields an empty id, which matches no script and so gets the
    // default stream.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    return body.value(QLatin1String("param")).toObject().value(QLatin1String("record_id")).toString();
}

} // namespace

// The AI to-do panel and its tree, on a real store and the test cloud: pages, extraction,
// streaming, the refresh that replaces the stored to-dos, and the tree's edits.
class TestMaterialAITodoView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // A member, because the manager is handed its address in initTestCase() and keeps it over all
    // cases until cleanupTestCase() takes it back.
    TodoViewHeldEvents m_gate;
    // Replaced in each init(). The handlers hold their own share, so one still running from the
    // case before goes on reading its own script and not the new one.
    std::shared_ptr<TodoScript> m_script;
    std::unique_ptr<MaterialAITodoView> m_panel;

    TodoService *service() { return TodoService::instance(); }
    // The pages by index: 0 offers the first extraction, 1 says that it is generating, 2 holds the
    // tree with its buttons, 3 holds a message with an optional Retry. The cases compare these
    // numbers directly, so a page inserted in the layout shifts them.
    int page() { return m_panel->findChild<QStackedLayout *>()->currentIndex(); }
    MaterialAIErrView *messagePage() { return m_panel->findChild<MaterialAIErrView *>(); }
    QString message() { return messagePage()->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(); }
    QPushButton *retry() { return messagePage()->findChild<QPushButton *>(QStringLiteral("retryButton")); }
    QPushButton *tryButton()
    {
        return m_panel->findChild<MaterialAIGuideView *>()->findChild<QPushButton *>(QStringLiteral("tryButton"));
    }
    MaterialAITodoResultView *result() { return m_panel->findChild<MaterialAITodoResultView *>(); }
    ClickWidget *action(const char *name) { return result()->findChild<ClickWidget *>(QLatin1String(name)); }
    CTreeView *tree() { return m_panel->findChild<CTreeView *>(QStringLiteral("tree")); }
    CTreeModel *model() { return qobject_cast<CTreeModel *>(tree()->model()); }
    // Goes through the index of the model's root item, the same item topCount() counts, so i runs
    // from 0 to topCount() - 1.
    QModelIndex topIndex(int i) { return model()->index(i, 0, model()->indexFromItem(model()->rootItem(), 0)); }
    QModelIndex subIndex(int i, int j) { return model()->index(j, 0, topIndex(i)); }
    // Top-level rows are real widgets set on their index, while sub-rows are painted by the
    // delegate and have none. That is why the cases click sub-rows by position, through subBox().
    // box(), checkBox() and control() use the result without a null check, so they need a row that
    // has its widget.
    QWidget *rowWidget(int i) { return tree()->indexWidget(topIndex(i)); }
    FocusQTextEdit *box(int i) { return rowWidget(i)->findChild<FocusQTextEdit *>(QStringLiteral("text")); }
    QCheckBox *checkBox(int i) { return rowWidget(i)->findChild<QCheckBox *>(QStringLiteral("check")); }
    // Null for a row without sub-to-dos, which the cases use as the sign that it cannot be
    // unfolded.
    HClickLabel *control(int i) { return rowWidget(i)->findChild<HClickLabel *>(QStringLiteral("expand")); }
    int topCount() { return model()->rootItem()->childCount(); }
    RecordTodoEntity entity(const QModelIndex &index)
    {
        // Gives a copy taken at the time of the call, so an entity has to be read again after an
        // edit.
        return RecordTodoEntity::fromVariant(index.data(CTreeModel::EntityRole));
    }
    // The texts shown in the top-level rows' boxes.
    QStringList shownTexts()
    {
        // Uses the plain text, so markup that had been interpreted as formatting would be missing
        // its tags and fail the comparison. A row without a widget gives a marker text, which
        // makes the comparison fail readably where box() would use a null pointer.
        QStringList texts;
        for (int i = 0; i < topCount(); ++i)
            texts << (rowWidget(i) ? box(i)->toPlainText() : QStringLiteral("<no widget>"));
        return texts;
    }
    // "id:checked" of every item, tops followed by their sub-items.
    QStringList treeChecks()
    {
        // The standard list gives t1:0, s1:0, s2:0, s3:0, t2:1, t3:0, u1:0, so mid(0, 4) is t1
        // with its family.
        QStringList checks;
        for (int i = 0; i < topCount(); ++i) {
            checks << QStringLiteral("%1:%2").arg(entity(topIndex(i)).ID).arg(entity(topIndex(i)).CHECKED);
            for (int j = 0; j < model()->rowCount(topIndex(i)); ++j)
                checks << QStringLiteral("%1:%2").arg(entity(subIndex(i, j)).ID).arg(entity(subIndex(i, j)).CHECKED);
        }
        return checks;
    }

    void scriptStream(const QString &remoteId, const CloudReply &reply)
    {
        // An entry for the same record is replaced, so a case can let a first run fail and script
        // a second one that succeeds. The lock is needed because the server may be reading the map
        // at that moment.
        QMutexLocker locker(&m_script->lock);
        m_script->streams.insert(remoteId, reply);
    }
    void scriptDetail(const QString &remoteId, const CloudReply &reply)
    {
        QMutexLocker locker(&m_script->lock);
        m_script->details.insert(remoteId, reply);
    }
    void scriptEdits(const CloudReply &reply)
    {
        // Gives all four edit paths the same reply, so a failing or held edit can be tested
        // without naming its path.
        QMutexLocker locker(&m_script->lock);
        for (const QString &path : {kDone, kDelete, kUpdate, kSort})
            m_script->edits.insert(path, reply);
    }
    // The record and its to-dos stored, and handed to the panel as its host does.
    void show(const RecordEntity &record, const QList<RecordTodoEntity> &rows = {}, MaterialAITodoView *panel = nullptr)
    {
        // Removes the record first, so that a case may show the same one again with other rows. A
        // QVERIFY that fails in here leaves this helper only; the case itself runs on, already
        // marked as failed.
        records().remove(record.ID);
        QVERIFY(records().insert(record));
        // To-dos are stored under the remote id, so a record that has none yet gets no rows. The
        // panel is then given what the store returns, not the lists passed in, so it sees the
        // store's own order and nesting.
        if (!record.REMOTEID.isEmpty())
            QVERIFY(todos().replaceByRecord(record.REMOTEID, rows));
        (panel ? panel : m_panel.get())->loadData(record.ID, records().load(record.ID), todos().loadByRecord(record.REMOTEID));
    }
    void showStandard() { show(storedRecord("L1", "r1"), standardRows()); }
    // Starts the next queued extraction at once. The direct connection runs doWork before this
    // returns, which gives a case a clear gap between the click that queues a record and the start
    // of its stream.
    void takeNext() { QMetaObject::invokeMethod(service(), "doWork", Qt::DirectConnection); }
    bool running(const QString &remoteId) { return service()->hasTask(remoteId); }
    bool startRunning(const QString &remoteId)
    {
        // Queues the record at the service itself, past the panel's buttons. No usage event is
        // written that way, and the record need not be the one a panel shows.
        service()->addTask(remoteId);
        takeNext();
        return QTest::qWaitFor([&] { return running(remoteId); }, kTodoWaitMs);
    }
    // The record's extraction runs and stays running: its text came, the rest waits.
    bool startStalled(const QString &remoteId)
    {
        scriptStream(remoteId, AiStreamScript::stall().reply());
        // The spy has to exist before the run starts, or the first text could arrive unseen and
        // the wait would last until its time-out.
        QSignalSpy infos(service(), &TodoService::sg_info);
        return startRunning(remoteId) && QTest::qWaitFor([&] { return !infos.isEmpty(); }, kTodoWaitMs);
    }
    // Whether some pixel of the rectangle is dark (text was drawn there).
    static bool inked(const QImage &image, const QRect &area)
    {
        // QRect's right and bottom are the last pixels inside, hence the <= in both loops. The
        // limit of 90 tells text from the rest: the page's 0xF9 grey has a lightness of 249 and
        // the blue of a checked box, 0x086DE6, about 119, so neither counts as ink.
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (WidgetGrab::pixel(image, QPoint(x, y)).lightness() < 90)
                    return true;
        return false;
    }
    QStringList events()
    {
        // Cases compare the whole list and not just look for an id, so an event written twice or
        // by the wrong action fails as well.
        QStringList ids;
        for (const OpCodeEntity &event : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
            ids << event.EVENTID;
        return ids;
    }
    QString toastText() { return Toast::instance()->dialog() ? Toast::instance()->dialog()->text() : QString(); }
    bool toastIsRed()
    {
        auto *dialog = Toast::instance()->dialog();
        auto *container = dialog ? dialog->findChild<QWidget *>(QStringLiteral("container")) : nullptr;
        // The colour is recognised by its text in the style sheet, blanks included, so writing the
        // same red in another form would make this return false.
        return container && container->styleSheet().contains(QStringLiteral("223, 59, 59"));
    }
    // Every request answered (or timed out) and the network quiet.
    void settle()
    {
        // Counts the replies still alive under the service. One that the cloud holds back keeps
        // this waiting, so releaseHeld() has to come first. Needed before checking that something
        // did not happen, or the check could run ahead of the reply.
        QTRY_VERIFY_WITH_TIMEOUT(HttpService::instance()->findChildren<QNetworkReply *>().isEmpty(), kTodoWaitMs);
    }
    QJsonObject onlyParam(const QString &path)
    {
        const QList<CloudRequest> sent = m_cloud.requests(path);
        // With none or several requests the result is their number, as in {"requests": 2}. That
        // matches no expected parameters and shows the count in the failure message.
        return sent.size() == 1 ? sent.first().param() : QJsonObject{{"requests", sent.size()}};
    }
    // Clicks the menu's Delete as soon as a to-do menu is up.
    void deleteFromNextMenu()
    {
        // Must be armed before the context menu event is sent: the menu is handled within that
        // event, so only a timer running in the menu's own event loop can click it. The QVERIFY
        // leaves just this lambda, without stopping the case.
        QTimer::singleShot(50, this, [] {
            auto *menu = qobject_cast<TodoMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QTest::mouseClick(menu->findChild<ClickWidget *>(QStringLiteral("menu-left")), Qt::LeftButton);
        });
    }
    // "record todo sub check" of every done request, sorted: they may arrive in any order.
    QStringList doneRequests()
    {
        // Sorting makes the comparison independent of arrival order. A check of a whole to-do has
        // an empty sub_id, which leaves two blanks, as in "r1 n2  1"; one of a sub-to-do reads "r1
        // t1 s1 1".
        QStringList bodies;
        for (const CloudRequest &request : m_cloud.requests(kDone)) {
            const QJsonObject p = request.param();
            bodies << QStringLiteral("%1 %2 %3 %4")
                          .arg(p.value("record_id").toString(), p.value("todo_id").toString(), p.value("sub_id").toString())
                          .arg(p.value("check").toInt());
        }
        bodies.sort();
        return bodies;
    }
    // Whether a context menu request at a point of target opens a to-do menu (closed unused).
    bool menuOpens(QWidget *target, const QPoint &at)
    {
        // Two flags, because "no menu was up" and "not looked yet" must not be confused. If a menu
        // opens, the timer fires inside its event loop and closes it, which lets sendEvent()
        // return. If none opens, sendEvent() returns at once and the wait at the end lets the
        // timer fire.
        bool looked = false;
        bool opened = false;
        // The timer goes with this function, fired or not.
        QObject looking;
        // The local object is the timer's context, so when the wait gives up, its destruction
        // cancels the call that would otherwise write to flags no longer there.
        QTimer::singleShot(50, &looking, [&looked, &opened] {
            if (auto *menu = qobject_cast<TodoMenu *>(QApplication::activePopupWidget())) {
                opened = true;
                menu->close();
            }
            looked = true;
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at);
        QApplication::sendEvent(target, &event);
        return QTest::qWaitFor([&looked] { return looked; }, kTodoWaitMs) && opened;
    }
    // Opens the delete menu from a row's text box (fromRow) or from the tree, and deletes.
    void deleteRow(const QModelIndex &index, bool fromTextBox)
    {
        QTest::qWait(30); // the rows' widgets take their places after a removal
        // Before the event for the same reason as in the helper itself: sendEvent() below does not
        // return until the menu is closed.
        deleteFromNextMenu();
        if (fromTextBox) {
            // index.row() is taken as a top-level row here, so a sub-to-do has to be deleted with
            // fromTextBox false.
            FocusQTextEdit *text = box(index.row());
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 5));
            QApplication::sendEvent(text->viewport(), &event);
        } else {
            // A row outside the viewport has no usable place to click, so it is scrolled in first.
            // visualRect() is in viewport coordinates, and so the event goes to the viewport and
            // not to the tree.
            tree()->scrollTo(index);
            QContextMenuEvent event(QContextMenuEvent::Mouse, tree()->visualRect(index).center());
            QApplication::sendEvent(tree()->viewport(), &event);
        }
    }
    // Opens the fold control of a top-level row.
    void unfold(int i)
    {
        // The click toggles, so calling this on a row that is already open folds it and fails the
        // check below.
        QTest::mouseClick(control(i), Qt::LeftButton);
        QVERIFY(tree()->isExpanded(topIndex(i)));
        // Lays the rows out now, so that visualRect(), and with it subBox(), gives the sub-rows
        // their real places right after the call.
        tree()->doItemsLayout();
    }
    // The delegate's check box of a visible sub-row.
    QPoint subBox(int i, int j) { return tree()->visualRect(subIndex(i, j)).topLeft() + QPoint(16, 15); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(Dbmanager::instance()->init());
        // The same user id that storedRecord() writes to USERID, so that the records belong to the
        // logged-in user.
        VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), kUser);
        UserManager::instance()->setToken(QStringLiteral("session-todo"));
        OpcodeManager::setUploadGate(&m_gate);
        // Keeps a toast up long enough for the case to read its text and colour.
        Toast::instance()->setDuration(60000);
    }
    // The gate is a member of this object, so the manager must let go of its address before the
    // object dies.
    void cleanupTestCase() { OpcodeManager::setUploadGate(nullptr); }
    void init()
    {
        // The routes below are registered after this reset, for each case anew. The panel comes
        // last, when store, toast and cloud are already in their starting state.
        m_cloud.reset();
        m_script = std::make_shared<TodoScript>();
        // The handlers capture this local copy by value and not the member, so init() can replace
        // m_script without touching what a running handler reads.
        const std::shared_ptr<TodoScript> script = m_script;
        m_cloud.on(
            TodoService::Path,
            [script](const CloudRequest &request) {
                QMutexLocker locker(&script->lock);
                return script->streams.value(streamRecordId(request), AiStreamScript::endFirst().reply());
            },
            TestCloud::Route::Raw);
        m_cloud.on(MaterialAITodoView::DetailPath, [script](const CloudRequest &request) {
            QMutexLocker locker(&script->lock);
            return script->details.value(request.param().value(QLatin1String("record_id")).toString(),
                                         CloudReply::envelope(QStringLiteral("010001"), {}, QStringLiteral("no detail")));
        });
        for (const QString &path : {kDone, kDelete, kUpdate, kSort}) {
            m_cloud.on(path, [script, path](const CloudRequest &) {
                QMutexLocker locker(&script->lock);
                // Accepted unless scripted otherwise, and with a time, so that a case can see the
                // record's UPDATETIME move.
                return script->edits.value(path, CloudReply::envelope(kOk, QJsonObject{{"update_time", kEditTime}}));
            });
        }
        Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll();
        // Takes the list of ids before the first removal, so the loop does not walk over what it
        // changes.
        for (const QString &id : records().loadMap().keys())
            records().remove(id);
        // The to-dos are cleared by remote id. A case that uses a further remote id has to add it
        // here and to the wait in cleanup(), or its rows and its extraction would leak into the
        // next case.
        for (const char *remoteId : {"r1", "r2", "r3"})
            todos().removeByRecord(QLatin1String(remoteId));
        // Replaces what an earlier case left, since the toast and the clipboard outlive the panel.
        // A case that reads "-" or "untouched" knows that nothing was shown or copied.
        Toast::instance()->show(0, QStringLiteral("-"));
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        m_panel.reset(new MaterialAITodoView);
        // Replies may be slow under load; the rows about time-outs set short ones.
        m_panel->setEditTimeout(kTodoWaitMs);
        m_panel->setDetailTimeout(kTodoWaitMs);
        m_panel->resize(400, 560);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    void cleanup()
    {
        // Held replies go first, as the waits below would otherwise last until the requests give
        // up.
        m_cloud.releaseHeld();
        // An extraction may still be queued, and it starts only when it is taken. Three rounds
        // allow one for each of r1, r2 and r3, and each round waits until none of them is running.
        for (int i = 0; i < 3; ++i) {
            takeNext();
            QTRY_VERIFY_WITH_TIMEOUT(!running("r1") && !running("r2") && !running("r3"), kTodoWaitMs);
        }
        // The replies are awaited while the panel still exists; the cases about a panel that is
        // gone arrange that themselves.
        settle();
        m_panel.reset();
        QVERIFY(m_cloud.settle());
    }

    void loadDataChoosesThePage_data()
    {
        QTest::addColumn<int>("onlyRecord");
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("extracting");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("rows"); // the tree's texts on page 2, the message on page 3
        // This row has stored to-dos as well, so it pins the order of the checks: a record with
        // audio only shows its message even when there is a list.
        QTest::newRow("audio only with to-dos") << 1 << "r1" << true << false << 3
                                                << QStringList{"Transcribe the audio first"};
        QTest::newRow("no remote id") << 0 << "" << false << false << 3
                                      << QStringList{"Records being uploaded... Try again later"};
        QTest::newRow("no to-dos") << 0 << "r1" << false << false << 0 << QStringList{};
        QTest::newRow("stored to-dos") << 0 << "r1" << true << false << 2
                                       << QStringList{"Prepare the review", "Send the notes", "Call the bank"};
        // Page 2 with no rows: while its extraction runs the tree is kept for the streamed lines,
        // and the stored to-dos are not shown.
        QTest::newRow("stored while extracting") << 0 << "r1" << true << true << 2 << QStringList{};
    }
    void loadDataChoosesThePage()
    {
        QFETCH(int, onlyRecord);
        QFETCH(QString, remoteId);
        QFETCH(bool, stored);
        QFETCH(bool, extracting);
        QFETCH(int, page);
        QFETCH(QStringList, rows);
        // Before show(), so that the extraction is already running when loadData() chooses the
        // page.
        if (extracting)
            QVERIFY(startStalled(remoteId));
        // Another record first, with a stale message, so that a page left over would show.
        show(storedRecord("L0", "r3"), {row("r3", "x1", "", "Other", false, 1)});
        messagePage()->setMessage(QStringLiteral("stale"), true);

        // Created after the first record was loaded, so it hears only the second load. Emptying
        // the tree to refill it must not count as the user deleting the last to-do.
        QSignalSpy deleted(result(), &MaterialAITodoResultView::sg_deleteAll);
        show(storedRecord("L1", remoteId, onlyRecord), stored ? standardRows() : QList<RecordTodoEntity>{});
        QCOMPARE(this->page(), page);
        if (page == 2) {
            QCOMPARE(shownTexts(), rows);
            QCOMPARE(tree()->isExpanded(topIndex(0)), false);
        }
        if (page == 3) {
            QCOMPARE(message(), rows.first());
            QVERIFY(retry()->isHidden());
        }
        QCOMPARE(deleted.count(), 0);
        // Loading a record reads what it was given; the detail is asked for only after an
        // extraction.
        QCOMPARE(m_cloud.requests(MaterialAITodoView::DetailPath).size(), 0);
    }

    void tryStreamsStoresAndLoadsTheList()
    {
        // Lines and events do not match on purpose: "Book the " and "room\n" are two events of one
        // line, and the last line has no break at its end. Four texts thus make three rows, with
        // the second one growing.
        const AiStreamScript stream = todoStreamOf({"Call the bank\n", "Book the ", "room\n", "<b>Send</b> notes"});
        scriptStream("r1", stream.reply(120));
        // Each entry carries something to be put right: a2 comes before a1 although its sort is
        // higher, b2 comes before b1, "  Second top  " has blanks to trim, and b1 is nothing but
        // blanks and is stored as an empty text.
        const QJsonArray list{
            section("a2", "  Second top  ", 0, 2),
            section("a1", "First top", 1, 1,
                    QJsonArray{section("b2", "sub two", 1, 2), section("b1", "   ", 0, 1), section("b3", "sub three", 0, 3)})};
        scriptDetail("r1", todoDetail(list, 1700000000123));
        show(storedRecord("L1", "r1"));
        QCOMPARE(page(), 0);

        QSignalSpy toasts(m_panel.get(), &MaterialAITodoView::sg_toast);
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        // The page changes with the click, while the extraction is only queued; takeNext() further
        // down starts it.
        QCOMPARE(page(), 1);
        auto *generating = m_panel->findChild<QStackedLayout *>()->currentWidget()->findChild<QLabel *>(
            QStringLiteral("textLabel"));
        QVERIFY(generating && generating->isVisible());
        QCOMPARE(generating->text(), QStringLiteral("Generating..."));
        QCOMPARE(events(), QStringList{"K0028"});
        QVERIFY(action("retryButton")->isHidden() && action("copyButton")->isHidden());

        QList<QStringList> seen;
        QImage streaming;
        // Dies before seen and streaming, and the connection with it, on every way out.
        QObject listening;
        // Qt calls slots in the order of their connection, so a listener added after the panel was
        // built finds the rows already updated. Each signal adds one snapshot, and the third, with
        // two complete rows, is the one that is grabbed.
        connect(service(), &TodoService::sg_info, &listening, [&](const QString &id, const QString &) {
            if (id != QLatin1String("r1"))
                return;
            seen << shownTexts();
            if (seen.size() == 3)
                streaming = WidgetGrab::grab(m_panel.get(), QStringLiteral("streaming"));
        });
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kTodoWaitMs);
        disconnect(service(), &TodoService::sg_info, &listening, nullptr);

        const QList<QStringList> expected{{"Call the bank"},
                                          {"Call the bank", "Book the"},
                                          {"Call the bank", "Book the room"},
                                          {"Call the bank", "Book the room", "<b>Send</b> notes"}};
        QCOMPARE(seen, expected);
        QVERIFY(WidgetGrab::hasContent(streaming));
        QVERIFY(WidgetGrab::near(streaming, QPoint(4, 4), QColor(0xF9, 0xF9, 0xF9), 2));
        // Two rows of text, nothing below them.
        QVERIFY(inked(streaming, QRect(30, 6, 120, 24)));
        QVERIFY(inked(streaming, QRect(30, 46, 120, 24)));
        QVERIFY(!inked(streaming, QRect(0, 100, 300, 300)));

        QCOMPARE(toasts.first(), (QVariantList{true, true, kExtracted}));
        // Reply order kept, sub rows under their section's id with their own SORT, blank texts empty.
        QList<RecordTodoEntity> table = todos().loadByRecord("r1");
        // The line "b1 a1  0 1" has two blanks where the empty text stands.
        QCOMPARE(storeRows("r1"), (QStringList{"a1 - First top 1 1", "b1 a1  0 1", "b2 a1 sub two 1 2",
                                              "b3 a1 sub three 0 3", "a2 - Second top 0 2"}));
        // Two and not five, since loadByRecord() lists the top-level to-dos and keeps the three
        // sub-rows in a1's children.
        QCOMPARE(table.size(), 2);
        const RecordEntity record = records().load("L1");
        QCOMPARE(record.UPDATETIME, QStringLiteral("1700000000123"));
        QCOMPARE(record.UPDATETIMELOCAL, QStringLiteral("1700000000123"));
        QCOMPARE(record.SUMMARY, QStringLiteral("The summary"));
        QCOMPARE(m_cloud.requests(MaterialAITodoView::DetailPath).first().param(), (QJsonObject{{"record_id", "r1"}}));

        // The tree loaded back in SORT order, folded, with the buttons.
        QCOMPARE(page(), 2);
        QCOMPARE(shownTexts(), (QStringList{"First top", "Second top"}));
        QCOMPARE(model()->rowCount(topIndex(0)), 3);
        QCOMPARE(entity(subIndex(0, 0)).ID, QStringLiteral("b1"));
        QVERIFY(!tree()->isExpanded(topIndex(0)));
        // The first row has sub-to-dos and so a fold control; the second has none.
        QVERIFY(control(0) && !control(1));
        // The row's width less 60 for a row with a fold control: 348 - 60 = 288. A row without one
        // gives up only 36, which makes the 312 in the delete case.
        QCOMPARE(box(0)->width(), 288);
        QVERIFY(checkBox(0)->isChecked() && !checkBox(1)->isChecked());
        QVERIFY(!action("retryButton")->isHidden() && !action("copyButton")->isHidden());
        const QImage folded = WidgetGrab::grab(m_panel.get(), QStringLiteral("folded"));
        QVERIFY(WidgetGrab::hasContent(folded));
        // The done box is blue, the open one only outlined.
        const QPoint doneBox = checkBox(0)->mapTo(m_panel.get(), QPoint(8, 10));
        const QPoint openBox = checkBox(1)->mapTo(m_panel.get(), QPoint(8, 10));
        QVERIFY(WidgetGrab::near(folded, doneBox, QColor(0x08, 0x6D, 0xE6), 40));
        QVERIFY(WidgetGrab::near(folded, openBox, QColor(0xF9, 0xF9, 0xF9), 8));

        // Markup in a streamed line showed literally; so does a stored one.
        show(storedRecord("L2", "r2"), {row("r2", "m1", "", "<img src=\"/etc/passwd\"> <b>bold</b>", false, 1)});
        QCOMPARE(shownTexts(), QStringList{"<img src=\"/etc/passwd\"> <b>bold</b>"});
    }

    void failuresShowTheirMessage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retryShown");
        // This one code has its own text and hides Retry, since extracting the same short content
        // again would not help. Any other code, shown here by 010500, gets the general text with
        // Retry.
        QTest::newRow("too little content") << "010602" << true
                                            << "Failed to generate a to-do list because the original content is insufficient"
                                            << false;
        QTest::newRow("another failure") << "010500" << true << "To-do list generation failed" << true;
        QTest::newRow("another record's failure") << "010500" << false << QString() << false;
    }
    void failuresShowTheirMessage()
    {
        QFETCH(QString, code);
        QFETCH(bool, own);
        QFETCH(QString, text);
        QFETCH(bool, retryShown);
        // A text comes before the failure, so the message page has to replace a stream that had
        // already begun to show rows.
        scriptStream("r1", AiStreamScript::oneEventPerRead({AiStreamScript::text("part"), AiStreamScript::failure(code, "no")})
                               .reply());
        show(storedRecord("L1", "r1"));
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        // Between the click and takeNext(): r1 is queued from this panel, which then turns to
        // another record before the extraction runs. The failure must leave that record's page
        // alone.
        if (!own)
            show(storedRecord("L2", "r2"), {row("r2", "o1", "", "Other", false, 1)});
        QSignalSpy toasts(m_panel.get(), &MaterialAITodoView::sg_toast);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kTodoWaitMs);
        // The first value tells whether the panel shows the record concerned, so it is false for
        // the foreign failure although the signal still comes.
        QCOMPARE(toasts.first(), (QVariantList{own, false, kFailureTip}));
        if (!own) {
            QCOMPARE(page(), 2);
            QCOMPARE(shownTexts(), QStringList{"Other"});
            return;
        }
        QCOMPARE(page(), 3);
        QCOMPARE(message(), text);
        QCOMPARE(!retry()->isHidden(), retryShown);
        if (!retryShown)
            return;
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_panel.get(), QStringLiteral("failed"))));
        // Retry extracts again, without a usage event of its own.
        scriptStream("r1", todoStreamOf({"again"}).reply());
        // The stream says "again" and the detail says "New", so the text found in the tree shows
        // that the rows came from the refresh.
        scriptDetail("r1", todoDetail(QJsonArray{section("n1", "New", 0, 1)}, 9));
        QTest::mouseClick(retry(), Qt::LeftButton);
        QCOMPARE(page(), 1);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 2, kTodoWaitMs);
        QCOMPARE(shownTexts(), QStringList{"New"});
        QCOMPARE(events(), QStringList{"K0028"});
    }

    void failedRefreshKeepsTheStoredList_data()
    {
        QTest::addColumn<CloudReply>("reply");
        // The three ways to get no list: an answer with a refusing code, no answer until the
        // time-out, and a reply that breaks off. All of them must end in the same state.
        QTest::newRow("refused") << CloudReply::envelope(QStringLiteral("010001"), {}, QStringLiteral("no"));
        QTest::newRow("unanswered") << CloudReply::noReply();
        QTest::newRow("closed") << CloudReply::cutOff(QByteArray(200, 'x'), 10);
    }
    void failedRefreshKeepsTheStoredList()
    {
        QFETCH(CloudReply, reply);
        scriptStream("r1", todoStreamOf({"Streamed\n"}).reply());
        scriptDetail("r1", reply);
        // Replaces the long time-out from init(), so that the unanswered row takes 400 ms and not
        // 30 seconds.
        m_panel->setDetailTimeout(kTodoTimeOutMs);
        showStandard();
        const QStringList before = storeRows("r1");
        QSignalSpy toasts(m_panel.get(), &MaterialAITodoView::sg_toast);
        QTest::mouseClick(action("retryButton"), Qt::LeftButton);
        QCOMPARE(page(), 1);
        takeNext();
        QTRY_VERIFY_WITH_TIMEOUT(!running("r1") && m_cloud.requests(MaterialAITodoView::DetailPath).size() == 1, kTodoWaitMs);
        // "0" marks the detail as still to be fetched, while UPDATETIME keeps the "5" it was
        // stored with. The mark is written after the failure, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(records().load("L1").UPDATETIMELOCAL, QStringLiteral("0"), kTodoWaitMs);
        settle();
        QCOMPARE(records().load("L1").UPDATETIME, QStringLiteral("5"));
        QCOMPARE(storeRows("r1"), before);
        // A detail that could not be fetched raises no toast, unlike a list that came but could
        // not be stored. The settle() above gives a late toast its chance to be counted.
        QCOMPARE(toasts.count(), 0);
        // Extract again in the result view writes its own event; Retry on the message page writes
        // none.
        QCOMPARE(events(), QStringList{"K0030"});
    }

    // A list the store cannot take (one id twice) replaces nothing: the stored to-dos stay
    // whole and shown, the detail counts as not fetched, and the tip tells the failure.
    void aListThatCannotBeStoredKeepsTheStoredOne()
    {
        scriptStream("r1", todoStreamOf({"Streamed\n"}).reply());
        scriptDetail("r1", todoDetail(QJsonArray{section("d1", "One", 0, 1), section("d1", "Same id", 0, 2)}, 31));
        showStandard();
        const QStringList before = storeRows("r1");
        QSignalSpy toasts(m_panel.get(), &MaterialAITodoView::sg_toast);
        QTest::mouseClick(action("retryButton"), Qt::LeftButton);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kTodoWaitMs);
        QCOMPARE(toasts.first(), (QVariantList{true, false, kFailureTip}));
        QCOMPARE(storeRows("r1"), before);
        QCOMPARE(records().load("L1").UPDATETIMELOCAL, QStringLiteral("0"));
        QCOMPARE(records().load("L1").UPDATETIME, QStringLiteral("5"));
        QCOMPARE(page(), 2);
        QCOMPARE(shownTexts(), (QStringList{"Prepare the review", "Send the notes", "Call the bank"}));
    }

    // An empty list clears the stored one; the record then offers a first extraction again.
    void anEmptyListClearsTheStoredOne()
    {
        scriptStream("r1", todoStreamOf({"Streamed\n"}).reply());
        scriptDetail("r1", todoDetail(QJsonArray{}, 12));
        showStandard();
        QSignalSpy toasts(m_panel.get(), &MaterialAITodoView::sg_toast);
        QTest::mouseClick(action("retryButton"), Qt::LeftButton);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kTodoWaitMs);
        QCOMPARE(toasts.first(), (QVariantList{true, true, kExtracted}));
        QCOMPARE(storeRows("r1"), QStringList{});
        // The tree stays up without rows. The "No to-do tasks" message belongs to the user
        // deleting the last one, and the offer to extract comes with the next loadData() below.
        QCOMPARE(page(), 2);
        QCOMPARE(topCount(), 0);
        m_panel->loadData("L1", records().load("L1"), todos().loadByRecord("r1"));
        QCOMPARE(page(), 0);
    }

    void anotherRecordsStreamChangesNothingShown()
    {
        scriptStream("r2", todoStreamOf({"Foreign line\n", "Another\n"}).reply());
        scriptDetail("r2", todoDetail(QJsonArray{section("f1", "Foreign", 0, 1)}, 77));
        // Showing r2 first is what puts its record in the store; the panel then moves on to r1, so
        // r2 finishes while another record is on screen.
        show(storedRecord("L2", "r2"));
        showStandard();
        QSignalSpy toasts(m_panel.get(), &MaterialAITodoView::sg_toast);
        QVERIFY(startRunning("r2"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kTodoWaitMs);
        // The false says that the record is not the one shown; the true says that its extraction
        // and refresh succeeded all the same, as the stored row confirms.
        QCOMPARE(toasts.first(), (QVariantList{false, true, kExtracted}));
        QCOMPARE(page(), 2);
        QCOMPARE(shownTexts(), (QStringList{"Prepare the review", "Send the notes", "Call the bank"}));
        QCOMPARE(storeRows("r2"), QStringList{"f1 - Foreign 0 1"});
    }

    void eachPanelKeepsItsOwnRecord()
    {
        MaterialAITodoView second;
        second.resize(400, 560);
        second.show();
        scriptStream("r2", todoStreamOf({"Only for r2\n"}).reply());
        scriptDetail("r2", todoDetail(QJsonArray{section("p1", "Result of r2", 0, 1)}, 8));
        showStandard();
        show(storedRecord("L2", "r2"), {}, &second);
        QTest::mouseClick(second.findChild<MaterialAIGuideView *>()->findChild<QPushButton *>(QStringLiteral("tryButton")),
                          Qt::LeftButton);
        // Made after the click but still in time, since the extraction starts only with
        // takeNext().
        QSignalSpy toasts(&second, &MaterialAITodoView::sg_toast);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kTodoWaitMs);
        QCOMPARE(second.findChild<QStackedLayout *>()->currentIndex(), 2);
        auto *secondTree = second.findChild<CTreeView *>(QStringLiteral("tree"));
        QCOMPARE(secondTree->topLevelItemCount(), 1);
        QCOMPARE(page(), 2);
        QCOMPARE(shownTexts(), (QStringList{"Prepare the review", "Send the notes", "Call the bank"}));
    }

    // Three panels hear every completion: one detail request, one store, one toast, also
    // when no panel shows the finished record.
    void oneRefreshPerCompletionAcrossPanels_data()
    {
        // Crosses the two questions that decide the outcome: whether some panel shows r2, and
        // whether its stream succeeds.
        QTest::addColumn<bool>("shownByOne");
        QTest::addColumn<QString>("code"); // the stream's last code, "" for success
        QTest::newRow("shown by the second panel") << true << QString();
        QTest::newRow("shown by no panel") << false << QString();
        QTest::newRow("failed, shown by the second panel") << true << QStringLiteral("010500");
        QTest::newRow("failed, shown by no panel") << false << QStringLiteral("010500");
    }
    void oneRefreshPerCompletionAcrossPanels()
    {
        QFETCH(bool, shownByOne);
        QFETCH(QString, code);
        MaterialAITodoView second;
        MaterialAITodoView third;
        for (MaterialAITodoView *panel : {&second, &third}) {
            panel->setDetailTimeout(kTodoWaitMs);
            panel->resize(400, 560);
            panel->show();
        }
        if (code.isEmpty())
            scriptStream("r2", todoStreamOf({"From r2\n"}).reply());
        else
            scriptStream("r2", AiStreamScript::oneEventPerRead({AiStreamScript::text("part"), AiStreamScript::failure(code, "no")})
                                   .reply());
        scriptDetail("r2", todoDetail(QJsonArray{section("w1", "Result of r2", 0, 1)}, 66));
        showStandard();
        show(storedRecord("L3", "r3"), {row("r3", "x1", "", "Third", false, 1)}, &third);
        if (shownByOne) {
            show(storedRecord("L2", "r2"), {}, &second);
        } else {
            // show() both stores and loads, so r2's record has to pass through a panel to get into
            // the store. The calls after it move the first panel back to r1 and the second to r3,
            // which leaves r2 shown by none.
            show(storedRecord("L2", "r2"));
            show(storedRecord("L3", "r3"), {row("r3", "x1", "", "Third", false, 1)}, &second);
            showStandard();
        }
        QList<QVariantList> toasts;
        // Dies before toasts, and the connections with it, on every way out.
        QObject listening;
        const QList<QPair<QString, MaterialAITodoView *>> panels{{"first", m_panel.get()}, {"second", &second}, {"third", &third}};
        for (const auto &panel : panels) {
            // A copy for the lambda, which outlives this round of the loop.
            const QString name = panel.first;
            connect(panel.second, &MaterialAITodoView::sg_toast, &listening,
                    [&toasts, name](bool isShow, bool done, const QString &tip) { toasts << QVariantList{name, isShow, done, tip}; });
        }
        QVERIFY(startRunning("r2"));
        QTRY_VERIFY_WITH_TIMEOUT(!toasts.isEmpty(), kTodoWaitMs);
        settle();
        // A second panel answering too would do so late, so the case waits a little longer before
        // it counts requests and toasts.
        QTest::qWait(200);
        // A failed stream leads to no detail request at all.
        QCOMPARE(m_cloud.requests(MaterialAITodoView::DetailPath).size(), code.isEmpty() ? 1 : 0);
        // The panel showing the record answers, else the oldest one.
        const QString teller = shownByOne ? QStringLiteral("second") : QStringLiteral("first");
        // Comparing the whole list checks three things at once: that there was one toast, which
        // panel sent it, and its values. Its second value is false when no panel shows r2.
        QCOMPARE(toasts, (QList<QVariantList>{{teller, shownByOne, code.isEmpty(), code.isEmpty() ? kExtracted : kFailureTip}}));
        QCOMPARE(storeRows("r2"), code.isEmpty() ? QStringList{"w1 - Result of r2 0 1"} : QStringList{});
        if (code.isEmpty() && shownByOne) {
            auto *secondTree = second.findChild<CTreeView *>(QStringLiteral("tree"));
            QCOMPARE(secondTree->topLevelItemCount(), 1);
            QCOMPARE(second.findChild<QStackedLayout *>()->currentIndex(), 2);
        }
        // The other records' pages are as they were.
        QCOMPARE(shownTexts(), (QStringList{"Prepare the review", "Send the notes", "Call the bank"}));
        QCOMPARE(third.findChild<CTreeView *>(QStringLiteral("tree"))->topLevelItemCount(), 1);
    }

    void replyAfterThePanelIsGoneStillStores()
    {
        scriptStream("r1", todoStreamOf({"x\n"}).reply());
        scriptDetail("r1", CloudReply::heldBackUntilReleased(todoDetail(QJsonArray{section("k1", "Kept", 1, 1)}, 42)));
        m_panel->setDetailTimeout(kTodoHeldReplyMs); // its reply is held meanwhile
        show(storedRecord("L1", "r1"));
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        takeNext();
        // One held reply proves that the detail request has reached the cloud, so the panel is
        // destroyed with the request under way and not before it was sent.
        QTRY_VERIFY_WITH_TIMEOUT(m_cloud.heldCount() == 1, kTodoWaitMs);
        m_panel.reset();
        m_cloud.releaseHeld();
        // Written with no panel left, so the store step must not depend on the one that asked.
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1"), QStringList{"k1 - Kept 1 1"}, kTodoWaitMs);
        QCOMPARE(records().load("L1").UPDATETIME, QStringLiteral("42"));
        m_panel.reset(new MaterialAITodoView);
    }

    void streamedTextsBecomeRows_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("rows");
        // Each string is the whole text so far, not an addition. "a\n" gives one row, "a\nb" a
        // second, and "a\nbc d" has as many lines as there are rows, so the last row is rewritten
        // to "bc d".
        QTest::newRow("as many lines as rows grow the last") << QStringList{"a\n", "a\nb", "a\nbc d"}
                                                              << QStringList{"a", "bc d"};
        // After three rows a text of two lines is ignored; the tree does not shrink while
        // streaming.
        QTest::newRow("fewer lines change nothing") << QStringList{"a\nb\nc", "a\nb"} << QStringList{"a", "b", "c"};
        QTest::newRow("only line breaks") << QStringList{"\n\n"} << QStringList{};
        QTest::newRow("lines shown trimmed, markup as text") << QStringList{"  <b>x</b>  \n"} << QStringList{"<b>x</b>"};
    }
    void streamedTextsBecomeRows()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, rows);
        show(storedRecord("L1", "r1"));
        // After show(), so that only insertions caused by the streamed texts are counted.
        QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
        for (const QString &text : texts)
            result()->showStreamText(QStringLiteral("r1"), text);
        QCOMPARE(shownTexts(), rows);
        // For the text of mere line breaks this asks for no insertion at all, which a row added
        // and taken out again would fail.
        QCOMPARE(inserted.count() > 0, !rows.isEmpty());
        for (int i = 0; i < topCount(); ++i) {
            QVERIFY(checkBox(i)->testAttribute(Qt::WA_TransparentForMouseEvents));
            QVERIFY(box(i)->isReadOnly());
        }
    }

    // The stream has ended and the refresh is on its way: the streamed rows carry no ids yet,
    // so no menu, check or text of theirs reaches the cloud; the refreshed rows take them.
    void streamedRowsTakeNoEditUntilTheRefresh()
    {
        scriptStream("r1", todoStreamOf({"First line\n", "Second line\n"}).reply());
        scriptDetail("r1", CloudReply::heldBackUntilReleased(todoDetail(
                               QJsonArray{section("n1", "First line", 0, 1), section("n2", "Second line", 0, 2)}, 21)));
        m_panel->setDetailTimeout(kTodoHeldReplyMs); // its reply is held meanwhile
        show(storedRecord("L1", "r1"));
        QApplication::setActiveWindow(m_panel.get());
        QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        takeNext();
        // Both conditions matter: with the extraction over, a refused edit can no longer be put
        // down to a running one, so what is tested is the streamed rows' own refusal.
        QTRY_VERIFY_WITH_TIMEOUT(m_cloud.heldCount() == 1 && !running("r1"), kTodoWaitMs);
        QCOMPARE(shownTexts(), (QStringList{"First line", "Second line"}));

        QVERIFY(!menuOpens(tree()->viewport(), box(1)->mapTo(tree()->viewport(), QPoint(10, 5))));
        QVERIFY(!menuOpens(box(1)->viewport(), QPoint(10, 5)));
        // click() acts on the button directly and so gets past the mouse transparency of streamed
        // rows. The row itself has to turn the change down and restore the box.
        checkBox(1)->click();
        QVERIFY(!checkBox(1)->isChecked());
        QVERIFY(!entity(topIndex(1)).CHECKED);
        box(1)->setFocus();
        // Likewise, setPlainText() works on a read-only box, and the focus signal is emitted by
        // hand below, so the commit itself has to refuse.
        box(1)->setPlainText(QStringLiteral("Edited"));
        tree()->setFocus();
        emit box(1)->onFocusChanged(false);
        QCOMPARE(entity(topIndex(1)).TEXT, QStringLiteral("Second line"));
        QCOMPARE(shownTexts().size(), 2);
        // Time for a wrongly sent request to arrive before the lists are found empty.
        QTest::qWait(200);
        for (const QString &path : {kDone, kDelete, kUpdate})
            QVERIFY2(m_cloud.requests(path).isEmpty(), qPrintable(path));

        m_cloud.releaseHeld();
        // The texts are the same before and after, so the id is what shows that the refreshed rows
        // have replaced the streamed ones.
        QTRY_COMPARE_WITH_TIMEOUT(entity(topIndex(1)).ID, QStringLiteral("n2"), kTodoWaitMs);
        QCOMPARE(shownTexts(), (QStringList{"First line", "Second line"}));
        QVERIFY(menuOpens(box(1)->viewport(), QPoint(10, 5)));
        QTest::mouseClick(checkBox(1), Qt::LeftButton, {}, QPoint(8, 10));
        QVERIFY(m_cloud.waitForRequests(1));
        QTRY_COMPARE_WITH_TIMEOUT(doneRequests(), QStringList{"r1 n2  1"}, kTodoWaitMs);
    }

    // The edit's reply comes after its panel is gone: the store follows all the same.
    void editReplyAfterThePanelIsGoneStillStores()
    {
        scriptEdits(CloudReply::heldBackUntilReleased(CloudReply::envelope(kOk, QJsonObject{{"update_time", kEditTime}})));
        m_panel->setEditTimeout(kTodoHeldReplyMs); // its reply is held meanwhile
        showStandard();
        QTest::mouseClick(checkBox(2), Qt::LeftButton, {}, QPoint(8, 10));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, kTodoWaitMs);
        m_panel.reset();
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1").mid(5), (QStringList{"t3 - Call the bank 1 3", "u1 t3 Ask for the form 1 1"}),
                                  kTodoWaitMs);
        m_panel.reset(new MaterialAITodoView);
    }

    void topLevelCheckChecksItsSubToDos()
    {
        showStandard();
        QTest::mouseClick(checkBox(0), Qt::LeftButton, {}, QPoint(8, 10));
        // At once on screen: the row and its three sub-to-dos.
        QCOMPARE(treeChecks().mid(0, 4), (QStringList{"t1:1", "s1:1", "s2:1", "s3:1"}));
        QVERIFY(box(0)->styleSheet().contains(QStringLiteral("line-through")));
        unfold(0);
        const QImage checked = WidgetGrab::grab(m_panel.get(), QStringLiteral("checked"));
        // The click point moved up by six pixels still lies in the painted box. s2 was checked
        // through its parent, so the delegate must paint its box blue.
        QVERIFY(WidgetGrab::near(checked, tree()->viewport()->mapTo(m_panel.get(), subBox(0, 1) + QPoint(0, -6)), QColor(0x08, 0x6D, 0xE6), 40));
        QVERIFY(m_cloud.waitForRequests(1));
        // One request covers four changed rows: the empty sub_id stands for the whole to-do.
        QCOMPARE(onlyParam(kDone), (QJsonObject{{"record_id", "r1"}, {"todo_id", "t1"}, {"sub_id", ""}, {"check", 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1").mid(0, 4),
                                  (QStringList{"t1 - Prepare the review 1 1", "s1 t1 Collect the figures 1 1",
                                               "s2 t1 Draft the slides 1 2", "s3 t1 Book the room 1 3"}),
                                  kTodoWaitMs);
        QCOMPARE(records().load("L1").UPDATETIME, QString::number(kEditTime));
        QCOMPARE(events(), QStringList{"K0029"});
    }

    void subToDoChecksFollowTheParentRule()
    {
        showStandard();
        unfold(0);
        const QImage expanded = WidgetGrab::grab(m_panel.get(), QStringLiteral("expanded"));
        QVERIFY(WidgetGrab::hasContent(expanded));
        QVERIFY(WidgetGrab::near(expanded, tree()->viewport()->mapTo(m_panel.get(), subBox(0, 0) + QPoint(0, -6)), QColor(0xF9, 0xF9, 0xF9), 8));
        // The sub-to-dos' texts are drawn below their parent.
        const QRect firstSub = tree()->visualRect(subIndex(0, 0)).translated(tree()->viewport()->mapTo(m_panel.get(), QPoint()));
        QVERIFY(inked(expanded, firstSub.adjusted(32, 0, 0, 0)));
        // One with open siblings: only its row.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, subBox(0, 0));
        QCOMPARE(treeChecks().mid(0, 4), (QStringList{"t1:0", "s1:1", "s2:0", "s3:0"}));
        // Awaited before the next clicks, so the first edit is known to be stored by itself, with
        // t1 still open.
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1").mid(0, 4),
                                  (QStringList{"t1 - Prepare the review 0 1", "s1 t1 Collect the figures 1 1",
                                               "s2 t1 Draft the slides 0 2", "s3 t1 Book the room 0 3"}),
                                  kTodoWaitMs);
        // The last open one: the parent is done, in tree and store; the cloud hears only the sub-to-do.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, subBox(0, 1));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, subBox(0, 2));
        QCOMPARE(treeChecks().mid(0, 4), (QStringList{"t1:1", "s1:1", "s2:1", "s3:1"}));
        QVERIFY(checkBox(0)->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1").first(), QStringLiteral("t1 - Prepare the review 1 1"), kTodoWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(doneRequests(),
                                  (QStringList{"r1 t1 s1 1", "r1 t1 s2 1", "r1 t1 s3 1"}), kTodoWaitMs);
        // Unchecking one reopens it.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, subBox(0, 1));
        QCOMPARE(treeChecks().mid(0, 4), (QStringList{"t1:0", "s1:1", "s2:0", "s3:1"}));
        QVERIFY(!checkBox(0)->isChecked());
        QVERIFY(!box(0)->styleSheet().contains(QStringLiteral("line-through")));
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1").mid(0, 4),
                                  (QStringList{"t1 - Prepare the review 0 1", "s1 t1 Collect the figures 1 1",
                                               "s2 t1 Draft the slides 0 2", "s3 t1 Book the room 1 3"}),
                                  kTodoWaitMs);
        // Sorted as text, the uncheck "r1 t1 s2 0" comes before the earlier check "r1 t1 s2 1". No
        // line has an empty sub_id, as the parent's change is never sent on its own.
        QTRY_COMPARE_WITH_TIMEOUT(doneRequests(),
                                  (QStringList{"r1 t1 s1 1", "r1 t1 s2 0", "r1 t1 s2 1", "r1 t1 s3 1"}), kTodoWaitMs);
        // One event for each of the four clicks; the parent following its sub-to-dos adds none.
        QCOMPARE(events().size(), 4);
    }

    void foldingKeepsOneRowOpen()
    {
        showStandard();
        unfold(0);
        unfold(2);
        QVERIFY(!tree()->isExpanded(topIndex(0)));
        // The flag in the entity has to follow the view, also for the row that was folded only
        // because another one opened.
        QVERIFY(entity(topIndex(2)).expanded && !entity(topIndex(0)).expanded);
        QTest::mouseClick(control(2), Qt::LeftButton);
        QVERIFY(!tree()->isExpanded(topIndex(2)));
        QVERIFY(!entity(topIndex(2)).expanded);
    }

    void deleteRemovesTheRowAndSendsItsIds()
    {
        showStandard();
        unfold(2);
        QSignalSpy deleted(result(), &MaterialAITodoResultView::sg_deleteAll);
        // The only sub-to-do of t3, from the tree: its parent loses the control and widens.
        deleteRow(subIndex(2, 0), false);
        QCOMPARE(model()->rowCount(topIndex(2)), 0);
        QVERIFY(!control(2));
        // Without the control the row gives up 36 instead of 60, so the box grows by 24: 348 - 36
        // = 312, against 288 before.
        QCOMPARE(box(2)->width(), 312);
        QVERIFY(m_cloud.waitForRequests(1));
        QCOMPARE(onlyParam(kDelete), (QJsonObject{{"record_id", "r1"}, {"todo_id", "t3"}, {"sub_id", "u1"}}));
        // Seven rows less u1. The parent stays although its last sub-to-do is gone.
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1").size(), 6, kTodoWaitMs);
        tree()->resizeItems(QSize(380, 100));
        QCOMPARE(box(2)->width(), 380 - 36);
        QCOMPARE(box(0)->width(), 380 - 60);

        // Top rows from their text boxes, down to the last one.
        deleteRow(topIndex(0), true);
        QCOMPARE(shownTexts(), (QStringList{"Send the notes", "Call the bank"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kDelete).size(), 2, kTodoWaitMs);
        QCOMPARE(m_cloud.requests(kDelete).last().param(), (QJsonObject{{"record_id", "r1"}, {"todo_id", "t1"}, {"sub_id", ""}}));
        // t1 takes its three sub-to-dos with it, so 6 - 4 = 2 rows remain. They keep their SORT
        // values 2 and 3, as deleting does not renumber.
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1"), (QStringList{"t2 -   Send the notes   1 2", "t3 - Call the bank 0 3"}), kTodoWaitMs);
        deleteRow(topIndex(0), true);
        // Rows move up after each removal, so topIndex(0) is t2 here and t3 below. The signal must
        // wait for the last one.
        QCOMPARE(deleted.count(), 0);
        deleteRow(topIndex(0), true);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(page(), 3);
        QCOMPARE(message(), QStringLiteral("No to-do tasks"));
        QVERIFY(!retry()->isHidden());
        // The tree empties at once, but a row leaves the store only when its reply has come.
        settle();
        QCOMPARE(storeRows("r1"), QStringList{});
        // Retry extracts anew.
        scriptStream("r1", todoStreamOf({"a\n"}).reply());
        QTest::mouseClick(retry(), Qt::LeftButton);
        QCOMPARE(page(), 1);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(TodoService::Path).size(), 1, kTodoWaitMs);
    }

    void deleteMenuOpensOnlyOnARowAndNotWhileExtracting()
    {
        showStandard();
        // Below the last row: no menu.
        const QPoint below(20, tree()->viewport()->height() - 4);
        // Makes sure that the point is really free, or the next check would test a row by mistake.
        QVERIFY(!tree()->indexAt(below).isValid());
        QVERIFY(!menuOpens(tree()->viewport(), below));
        QVERIFY(menuOpens(box(0)->viewport(), QPoint(10, 5)));
        QVERIFY(startStalled("r1"));
        QVERIFY(!menuOpens(box(0)->viewport(), QPoint(10, 5)));
        QCOMPARE(topCount(), 3);
        settle();
        QCOMPARE(m_cloud.requests(kDelete).size(), 0);
    }

    void deleteTakesTheCapturedToDoAfterARebuild()
    {
        showStandard();
        // While the menu is up the list is loaded again with t1 gone: Delete takes t2 still.
        QTimer::singleShot(20, this, [this] {
            // The rows from index 4 on are t2, t3 and u1. This runs at 20 ms and the click on
            // Delete at 50 ms, both inside the menu's event loop, so the tree is rebuilt under the
            // open menu. t2 moves from row 1 to row 0 and t3 takes row 1, so deleting by the
            // remembered row would remove t3.
            QList<RecordTodoEntity> rows = standardRows().mid(4);
            m_panel->loadData("L1", records().load("L1"), [&] {
                todos().replaceByRecord("r1", rows);
                return todos().loadByRecord("r1");
            }());
        });
        deleteFromNextMenu();
        const QPoint at = box(1)->mapTo(tree()->viewport(), QPoint(10, 5));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at);
        QApplication::sendEvent(tree()->viewport(), &event);
        QCOMPARE(shownTexts(), QStringList{"Call the bank"});
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kDelete).size(), 1, kTodoWaitMs);
        QCOMPARE(onlyParam(kDelete), (QJsonObject{{"record_id", "r1"}, {"todo_id", "t2"}, {"sub_id", ""}}));
    }

    void textCommitsOnFocusOut()
    {
        showStandard();
        // Focus changes reach the text box only in an active window, and committing depends on
        // them.
        QApplication::setActiveWindow(m_panel.get());
        QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
        QTest::mouseClick(box(2)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(box(2)->hasFocus());
        QTest::keyClick(box(2), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box(2), QStringLiteral(" today"));
        // Return commits by giving up the focus and adds no line break to the text.
        QTest::keyClick(box(2), Qt::Key_Return);
        QVERIFY(!box(2)->hasFocus());
        QCOMPARE(box(2)->toPlainText(), QStringLiteral("Call the bank today"));
        QCOMPARE(entity(topIndex(2)).TEXT, QStringLiteral("Call the bank today"));
        QVERIFY(m_cloud.waitForRequests(1));
        // origin carries the text from before the edit, next to the new one.
        QCOMPARE(onlyParam(kUpdate), (QJsonObject{{"record_id", "r1"}, {"todo_id", "t3"}, {"text", "Call the bank today"},
                                                   {"origin", "Call the bank"}}));
        QTRY_COMPARE_WITH_TIMEOUT(storeRows("r1").at(5), QStringLiteral("t3 - Call the bank today 0 3"), kTodoWaitMs);

        // Emptied: the stored text comes back with the red toast, nothing is sent.
        QTest::mouseClick(box(0)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(box(0)->hasFocus());
        QTest::keyClick(box(0), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box(0), Qt::Key_Backspace);
        // The keypad's Enter is a key of its own in Qt and has to commit just like Return.
        QTest::keyClick(box(0), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(box(0)->toPlainText(), QStringLiteral("Prepare the review"));
        QCOMPARE(toastText(), QStringLiteral("The to-do list cannot be empty"));
        QVERIFY(toastIsRed());
        settle();
        // Still the one request from the first edit.
        QCOMPARE(m_cloud.requests(kUpdate).size(), 1);
        // Typed markup stays text.
        QTest::mouseClick(box(1)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(box(1)->hasFocus());
        QTest::keyClick(box(1), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box(1), QStringLiteral("<i>x</i>"));
        QTest::keyClick(box(1), Qt::Key_Return);
        QCOMPARE(box(1)->toPlainText(), QStringLiteral("<i>x</i>"));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kUpdate).size(), 2, kTodoWaitMs);
        QCOMPARE(m_cloud.requests(kUpdate).last().param().value("text").toString(), QStringLiteral("<i>x</i>"));
    }

    void dropRenumbersTheSiblings()
    {
        showStandard();
        unfold(0);
        QMimeData *payload = model()->mimeData({subIndex(0, 0)});
        // Row 3 is the place after the last of three sub-rows, so s1 goes to the end and the
        // others move up. SORT is then given out again from 1: s2, s3, s1.
        QVERIFY(model()->dropMimeData(payload, Qt::MoveAction, 3, 0, topIndex(0)));
        // mimeData() hands the object over to its caller, here the case itself.
        delete payload;
        QStringList order;
        for (int j = 0; j < 3; ++j)
            order << QStringLiteral("%1:%2").arg(entity(subIndex(0, j)).ID).arg(entity(subIndex(0, j)).SORT);
        QCOMPARE(order, (QStringList{"s2:1", "s3:2", "s1:3"}));
        // Stored at once, before any reply.
        QCOMPARE(storeRows("r1").mid(1, 3), (QStringList{"s2 t1 Draft the slides 0 1", "s3 t1 Book the room 0 2",
                                                        "s1 t1 Collect the figures 0 3"}));
        QVERIFY(m_cloud.waitForRequests(1));
        const QJsonObject sent = onlyParam(kSort);
        QCOMPARE(sent.value("record_id").toString(), QStringLiteral("r1"));
        QCOMPARE(sent.value("todo_id").toString(), QStringLiteral("t1"));
        // The whole sibling list is sent in its new order, not just the moved row. The id's key is
        // "_id" here, while the detail reply uses "id".
        QCOMPARE(sent.value("sub_list").toArray(),
                 (QJsonArray{QJsonObject{{"_id", "s2"}, {"text", "Draft the slides"}, {"check", 0}, {"sort", 1}},
                             QJsonObject{{"_id", "s3"}, {"text", "Book the room"}, {"check", 0}, {"sort", 2}},
                             QJsonObject{{"_id", "s1"}, {"text", "Collect the figures"}, {"check", 0}, {"sort", 3}}}));
    }

    void failedEditsLeaveTheStore_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("edit");
        const CloudReply refused = CloudReply::envelope(QStringLiteral("010001"), {}, QStringLiteral("refused"));
        // Three edits with two kinds of failure each make six rows. A new order is left out, as it
        // is stored before any reply.
        for (const QString edit : {"check", "delete", "text"}) {
            QTest::newRow(qPrintable(edit + " refused")) << refused << edit;
            QTest::newRow(qPrintable(edit + " timed out")) << CloudReply::noReply() << edit;
        }
    }
    void failedEditsLeaveTheStore()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, edit);
        scriptEdits(reply);
        m_panel->setEditTimeout(kTodoTimeOutMs);
        showStandard();
        const QStringList before = storeRows("r1");
        if (edit == QLatin1String("check")) {
            QTest::mouseClick(checkBox(1), Qt::LeftButton, {}, QPoint(8, 10));
            // t2 starts checked, so the click unchecks it. The tree shows that at once, while the
            // store must keep the old state.
            QVERIFY(!entity(topIndex(1)).CHECKED);
        } else if (edit == QLatin1String("delete")) {
            deleteRow(topIndex(1), true);
            QCOMPARE(topCount(), 2);
        } else {
            QApplication::setActiveWindow(m_panel.get());
            QTest::mouseClick(box(1)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_VERIFY(box(1)->hasFocus());
            QTest::keyClicks(box(1), QStringLiteral("X"));
            QTest::keyClick(box(1), Qt::Key_Return);
        }
        // The request has to be out before settle() is asked for quiet, or an idle network would
        // pass for a finished edit and the store would be compared too early.
        QVERIFY(m_cloud.waitForRequests(1));
        settle();
        QCOMPARE(storeRows("r1"), before);
        QCOMPARE(records().load("L1").UPDATETIME, QStringLiteral("5"));
    }

    void copyAllGivesTheList()
    {
        showStandard();
        QTest::mouseClick(action("copyButton"), Qt::LeftButton);
        // One line for each to-do, "-[x]" when checked and "-[ ]" when open, with sub-to-dos
        // indented by four blanks under their parent. t2 is copied trimmed, and the last line ends
        // with a break too.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("-[ ] Prepare the review\n    -[ ] Collect the figures\n    -[ ] Draft the slides\n"
                                "    -[ ] Book the room\n-[x] Send the notes\n-[ ] Call the bank\n    -[ ] Ask for the form\n"));
        QCOMPARE(toastText(), QStringLiteral("Copied"));
        QCOMPARE(events(), QStringList{"K0031"});

        // Refused while extracting, as is Extract again.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        QVERIFY(startStalled("r1"));
        QSignalSpy retried(result(), &MaterialAITodoResultView::sg_retryAI);
        for (const char *button : {"copyButton", "retryButton"}) {
            // Set back for each button, so that the second one cannot pass on the toast the first
            // one raised.
            Toast::instance()->show(0, QStringLiteral("-"));
            QTest::mouseClick(action(button), Qt::LeftButton);
            QCOMPARE(toastText(), kBusy);
            QVERIFY(toastIsRed());
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QCOMPARE(retried.count(), 0);
        // A refused click writes no usage event, so the list still holds only the copy that
        // worked.
        QCOMPARE(events(), QStringList{"K0031"});
    }
};

// The class above has Q_OBJECT in a .cpp file, so moc's output has to be included at the end,
// where the class is already defined.
NERBO_UI_TEST_MAIN(TestMaterialAITodoView)
#include "tst_materialaitodoview.moc"
