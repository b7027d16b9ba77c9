/*
 * Drives the summary panel against a scripted cloud and checks its pages, the stored columns,
 * toasts, usage events and clipboard. An extraction runs in two stages: the service streams text
 * for a queued remote id, which the panel shows as it grows, and after a successful end a detail
 * request fetches the final summary for the database. Cases script both replies first and then
 * step the service's queue by hand with takeNext. In the page indexes 0 is the guide, 1
 * generating, 2 the result and 3 a message. Service, database, toast and clipboard outlive a case,
 * so init resets what it can and cleanup drains the rest.
 */
#include "ai/service/SummaryService.h"
#include "cloud/http/HttpService.h"
#include "core/session/UserManager.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "support/cloud/AiStreamScript.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickWidget.h"
#include "ui/Toast.h"
#include "ui/material/MaterialAIErrView.h"
#include "ui/material/MaterialAIGuideView.h"
#include "ui/material/MaterialAISummaryResultView.h"
#include "ui/material/MaterialAISummaryView.h"
#include "usage/OpcodeManager.h"
#include "usage/UsageUploadGate.h"

#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
#include <QMovie>
#include <QMutex>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextBrowser>

#include <memory>

namespace {

const QString kUser = QStringLiteral("u1");
const QString kOk = QStringLiteral("000000");
const QString kTranscribeFirst = QStringLiteral("Transcribe the audio first");
const QString kUploading = QStringLiteral("Records being uploaded... Try again later");
const QString kInsufficient = QStringLiteral("Failed to generate a summary because the original content is insufficient");
const QString kFailed = QStringLiteral("Summary generation failed");
const QString kExtracted = QStringLiteral("Summary extracted");
// Loose: the sanitizers and a loaded machine slow the streams and pages down.
constexpr int kSummaryWaitMs = 30000;
const QString kFailureTip = QStringLiteral("Failed to extract a summary");
const QString kBusy = QStringLiteral("Extracting... Try again later");

// Keeps the usage events in t_op_code, where the test reads them.
class HeldEvents : public UsageUploadGate
{
public:
    bool listUpdating() const override { return true; }
};

// What the test cloud answers, per remote id; read on the server's threads.
struct Script
{
    // Held for each access to the maps, because a case may replace a reply while the server looks
    // one up.
    QMutex lock;
    QMap<QString, CloudReply> streams;
    QMap<QString, CloudReply> details;
};

RecordDAO records()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

// Both update times start at "5", so a check can tell an untouched record from one with a new
// time, and from the "0" a failed refresh leaves in UPDATETIMELOCAL.
RecordEntity storedRecord(const QString &id, const QString &remoteId, const QString &title, const QString &summary,
                          int onlyRecord = 0)
{
    RecordEntity record;
    record.ID = id;
    record.REMOTEID = remoteId;
    record.TITLE = title;
    record.SUMMARY = summary;
    record.ONLYRECORD = onlyRecord;
    record.USERID = kUser;
    record.UPDATETIME = record.UPDATETIMELOCAL = QStringLiteral("5");
    return record;
}

// The texts are increments, not the whole text so far: "One ", "two ", "three" appear in the panel
// as "One ", then "One two ", then "One two three".
AiStreamScript streamOf(const QStringList &texts)
{
    QList<AiStreamScript::Event> events;
    for (const QString &text : texts)
        events << AiStreamScript::text(text);
    events << AiStreamScript::endEvent();
    return AiStreamScript::oneEventPerRead(events);
}

// The reply names a record id that no case uses. A result stored under the id from the reply, not
// under the one asked for, would miss the record the cases check.
CloudReply detail(const QString &summary, qint64 updateTime)
{
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("summary"), summary},
                                                 {QStringLiteral("update_time"), updateTime},
                                                 {QStringLiteral("record_id"), QStringLiteral("ignored")}});
}

// The id sits in the "param" object of the request body. A body without it gives an empty string,
// which finds no script and so gets the default reply.
QString streamRecordId(const CloudRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    return body.value(QLatin1String("param")).toObject().value(QLatin1String("record_id")).toString();
}

} // namespace

// Lets a CloudReply be a column of test data and be read back with QFETCH.
Q_DECLARE_METATYPE(CloudReply)

class TestMaterialAISummaryView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Handed to OpcodeManager as a plain pointer, so cleanupTestCase withdraws it before this
    // object goes.
    HeldEvents m_gate;
    std::shared_ptr<Script> m_script;
    std::unique_ptr<MaterialAISummaryView> m_panel;
    QStringList m_remoteIds{"r1", "r2"};

    SummaryService *service() { return SummaryService::instance(); }
    QStackedLayout *stack() { return m_panel->findChild<QStackedLayout *>(); }
    int page() { return stack()->currentIndex(); }
    QTextBrowser *browser() { return m_panel->findChild<QTextBrowser *>(QStringLiteral("result")); }
    QString shown() { return browser()->toPlainText(); }
    MaterialAIErrView *messagePage() { return m_panel->findChild<MaterialAIErrView *>(); }
    QString message() { return messagePage()->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(); }
    QPushButton *retry() { return messagePage()->findChild<QPushButton *>(QStringLiteral("retryButton")); }
    ClickWidget *action(const char *name) { return m_panel->findChild<ClickWidget *>(QLatin1String(name)); }
    // Both buttons shown; "apart" when only one is.
    QString actions()
    {
        // isHidden reads each button's own flag. isVisible would also be false whenever the stack
        // shows another page, and the checks made on the generating page would prove nothing.
        const bool again = !action("retryButton")->isHidden();
        const bool copy = !action("copyButton")->isHidden();
        return again && copy ? QStringLiteral("shown") : (!again && !copy ? QStringLiteral("hidden") : QStringLiteral("apart"));
    }
    QPushButton *tryButton()
    {
        return m_panel->findChild<MaterialAIGuideView *>()->findChild<QPushButton *>(QStringLiteral("tryButton"));
    }

    // Replaces any earlier reply for the id and applies from the next request on, which lets a
    // case fail a first attempt and let the second succeed.
    void scriptStream(const QString &remoteId, const CloudReply &reply)
    {
        QMutexLocker locker(&m_script->lock);
        m_script->streams.insert(remoteId, reply);
    }
    void scriptDetail(const QString &remoteId, const CloudReply &reply)
    {
        QMutexLocker locker(&m_script->lock);
        m_script->details.insert(remoteId, reply);
    }
    // The record stored and handed to the panel, as its host does.
    void show(const RecordEntity &record)
    {
        // Removing the row first puts the stored columns back to those of the given record when an
        // id is shown again. The panel then gets what the database returns, not the argument
        // itself.
        records().remove(record.ID);
        QVERIFY(records().insert(record));
        m_panel->loadData(record.ID, records().load(record.ID));
    }
    // The service's worker takes the next queued record.
    void takeNext() { QMetaObject::invokeMethod(service(), "doWork", Qt::DirectConnection); }
    // An id that is merely queued does not count; the case that clicks Try checks this before it
    // calls takeNext.
    bool running(const QString &remoteId) { return service()->hasTask(remoteId); }
    QStringList events()
    {
        QStringList ids;
        for (const OpCodeEntity &event : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
            ids << event.EVENTID;
        return ids;
    }
    QString toastText() { return Toast::instance()->dialog() ? Toast::instance()->dialog()->text() : QString(); }
    // Recognises an error toast by the colour in its container's style sheet. It is also false
    // without a toast, so cases that expect a normal toast compare its text as well.
    bool toastIsRed()
    {
        auto *box = Toast::instance()->dialog();
        auto *container = box ? box->findChild<QWidget *>(QStringLiteral("container")) : nullptr;
        return container && container->styleSheet().contains(QStringLiteral("223, 59, 59"));
    }
    // Loads the record afresh, so checks see what was stored and not what the panel holds. Names
    // other than SUMMARY and UPDATETIME give UPDATETIMELOCAL.
    QString column(const QString &id, const QString &name)
    {
        const RecordEntity record = records().load(id);
        if (name == QLatin1String("SUMMARY"))
            return record.SUMMARY;
        if (name == QLatin1String("UPDATETIME"))
            return record.UPDATETIME;
        return record.UPDATETIMELOCAL;
    }
    // Starts r's extraction at the service and waits until its stream runs.
    bool startRunning(const QString &remoteId)
    {
        service()->addTask(remoteId);
        takeNext();
        return QTest::qWaitFor([&] { return running(remoteId); }, kSummaryWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(Dbmanager::instance()->init());
        // The same user id that storedRecord writes into its records.
        VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), kUser);
        UserManager::instance()->setToken(QStringLiteral("session-summary"));
        OpcodeManager::setUploadGate(&m_gate);
        // A toast stays up for a minute, so a slow case can still read its text and colour.
        Toast::instance()->setDuration(60000);
    }
    void cleanupTestCase() { OpcodeManager::setUploadGate(nullptr); }
    void init()
    {
        m_cloud.reset();
        m_script = std::make_shared<Script>();
        // The handlers hold their own reference to this case's script. A request that arrives late
        // reads that one, even after m_script has moved on to a new script.
        const std::shared_ptr<Script> script = m_script;
        m_cloud.on(
            SummaryService::Path,
            [script](const CloudRequest &request) {
                QMutexLocker locker(&script->lock);
                // An id without a script is answered too, so a record that a case left in the
                // queue can still run to its end in cleanup.
                return script->streams.value(streamRecordId(request), AiStreamScript::endFirst().reply());
            },
            TestCloud::Route::Raw);
        m_cloud.on(MaterialAISummaryView::DetailPath, [script](const CloudRequest &request) {
            QMutexLocker locker(&script->lock);
            // Without a script the detail request is refused, so a case that expects a refresh to
            // succeed must call scriptDetail first.
            return script->details.value(request.param().value(QLatin1String("record_id")).toString(),
                                         CloudReply::envelope(QStringLiteral("010001"), {}, QStringLiteral("no detail")));
        });
        Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll();
        for (const QString &id : records().loadMap().keys())
            records().remove(id);
        // The dash and the word "untouched" are known starting values: a case that finds something
        // else knows that its own clicks put it there.
        Toast::instance()->show(0, QStringLiteral("-"));
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        m_panel.reset(new MaterialAISummaryView);
        m_panel->resize(420, 520);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    // Every stream and refresh ends, and nothing stays queued, before the next case.
    void cleanup()
    {
        // Held replies go first; a request still waiting for one would keep the waits below from
        // ending.
        m_cloud.releaseHeld();
        // Each pass takes one record from the queue and waits until no stream runs, so up to three
        // leftovers are worked off.
        for (int i = 0; i < 3; ++i) {
            takeNext();
            QTRY_VERIFY_WITH_TIMEOUT(!running("r1") && !running("r2") && !running("r3"), kSummaryWaitMs);
        }
        // The detail requests are not tasks of the service, so they are awaited separately,
        // through the replies that HttpService still owns.
        QTRY_VERIFY_WITH_TIMEOUT(HttpService::instance()->findChildren<QNetworkReply *>().isEmpty(), kSummaryWaitMs);
        m_panel.reset();
        QVERIFY(m_cloud.settle());
    }

    void loadDataChoosesThePage_data()
    {
        QTest::addColumn<int>("onlyRecord");
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("extraction"); // "none", "queued" or "running"
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text"); // the browser's text on page 2, the message on page 3
        // The rows fix an order of precedence. A non-zero onlyRecord wins over everything else,
        // then a missing remote id, and both win over a stored summary. After these an empty
        // summary gives the guide, even while an extraction runs.
        QTest::newRow("audio only with a summary") << 1 << "r1" << "Stored" << "none" << 3 << kTranscribeFirst;
        QTest::newRow("audio only, not uploaded") << 2 << "" << "Stored" << "none" << 3 << kTranscribeFirst;
        QTest::newRow("not uploaded with a summary") << 0 << "" << "Stored" << "none" << 3 << kUploading;
        QTest::newRow("no summary") << 0 << "r1" << "" << "none" << 0 << "";
        QTest::newRow("no summary, first extraction running") << 0 << "r1" << "" << "running" << 0 << "";
        QTest::newRow("stored summary") << 0 << "r1" << "Stored\nsecond line" << "none" << 2 << "Stored\nsecond line";
        // Text from the running stream is to replace the old summary, so the browser starts empty.
        // A record that is only queued, as in the next row, keeps its stored text.
        QTest::newRow("stored and being extracted") << 0 << "r1" << "Stored" << "running" << 2 << "";
        QTest::newRow("stored and only queued") << 0 << "r1" << "Stored" << "queued" << 2 << "Stored";
    }
    void loadDataChoosesThePage()
    {
        QFETCH(int, onlyRecord);
        QFETCH(QString, remoteId);
        QFETCH(QString, summary);
        QFETCH(QString, extraction);
        QFETCH(int, page);
        QFETCH(QString, text);
        if (extraction == QLatin1String("running")) {
            // Text, then nothing until the cloud lets it go: the record stays in extraction.
            scriptStream(remoteId, AiStreamScript::stall().reply());
            QSignalSpy infos(service(), &SummaryService::sg_info);
            QVERIFY(startRunning(remoteId));
            // The first text has passed before the record is loaded. If it came afterwards it
            // would change the page that is being checked.
            QTRY_VERIFY_WITH_TIMEOUT(!infos.isEmpty(), kSummaryWaitMs);
        } else if (extraction == QLatin1String("queued")) {
            // Never taken in this case; cleanup runs it.
            service()->addTask(remoteId);
        }
        // A message with a retry first, so that a stale page would show.
        show(storedRecord("L0", "r0", "Other", "Other summary"));
        m_panel->findChild<MaterialAIErrView *>()->setMessage(QStringLiteral("stale"), true);

        show(storedRecord("L1", remoteId, "Title", summary, onlyRecord));
        QCOMPARE(this->page(), page);
        if (page == 2)
            QCOMPARE(shown(), text);
        if (page == 3) {
            QCOMPARE(message(), text);
            QVERIFY(retry()->isHidden());
        }
        // Loading a record does not ask the cloud for its detail, whichever page is chosen.
        QCOMPARE(m_cloud.requests(MaterialAISummaryView::DetailPath).size(), 0);
    }

    void tryStreamsStoresAndShowsTheSummary()
    {
        // Differs from the streamed text, so the checks can tell the refreshed result from the
        // stream, and holds quotes and markup that must be stored and shown as they are.
        const QString final = QStringLiteral("It's \"done\": <b>not bold</b> & 'quoted'\n- a point");
        const AiStreamScript stream = streamOf({"First line\n", "second <i>line</i>", " grows"});
        scriptStream("r1", stream.reply(120));
        scriptDetail("r1", detail(final, 1700000000123));
        show(storedRecord("L1", "r1", "Weekly sync", QString()));
        QCOMPARE(page(), 0);

        // The signal carries three values: whether the record is the one shown, whether the
        // extraction succeeded, and the text.
        QSignalSpy toasts(m_panel.get(), &MaterialAISummaryView::sg_toast);
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        QCOMPARE(page(), 1);
        QVERIFY(stack()->currentWidget()->isVisible());
        auto *generating = stack()->currentWidget()->findChild<QLabel *>(QStringLiteral("textLabel"));
        QVERIFY(generating && generating->isVisible());
        QCOMPARE(generating->text(), QStringLiteral("Generating..."));
        QMovie *movie = stack()->currentWidget()->findChild<QLabel *>(QStringLiteral("animationLabel"))->movie();
        // A frame that differs from this one proves that the animation is really moving on the
        // visible page.
        const int frame = movie->currentFrameNumber();
        QTRY_VERIFY_WITH_TIMEOUT(movie->currentFrameNumber() != frame, kSummaryWaitMs);
        // The usage event is recorded by the click itself, before the service has taken the
        // record.
        QCOMPARE(events(), QStringList{"K0035"});
        QCOMPARE(actions(), QStringLiteral("hidden"));
        QVERIFY(!running("r1")); // queued, not yet taken

        QStringList seen;
        QImage streaming;
        // Dies before seen and streaming, and the connection with it, on every way out.
        QObject listening;
        // Qt calls the receivers of a signal in the order they connected. The panel connected
        // earlier, so shown() already includes the text that this signal announces.
        connect(service(), &SummaryService::sg_info, &listening, [&](const QString &id, const QString &) {
            if (id != QLatin1String("r1"))
                return;
            seen << shown();
            // Grabbed at the second of three texts, while the stream is still unfinished.
            if (seen.size() == 2)
                streaming = WidgetGrab::grab(m_panel.get(), QStringLiteral("result-streaming"));
        });
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kSummaryWaitMs);
        disconnect(service(), &SummaryService::sg_info, &listening, nullptr);

        // One entry per text, compared with what the script says the service should announce.
        QCOMPARE(seen, stream.expectedInfos());
        QVERIFY(WidgetGrab::hasContent(streaming));
        QVERIFY(WidgetGrab::near(streaming, QPoint(4, 4), QColor(0xF9, 0xF9, 0xF9), 2));
        // While streaming the buttons are hidden: the row below the browser is bare.
        const QPoint buttonRow = action("retryButton")->mapTo(m_panel.get(), QPoint(4, 4));
        QVERIFY(WidgetGrab::near(streaming, buttonRow, QColor(0xF9, 0xF9, 0xF9), 2));
        QCOMPARE(toasts.first(), (QVariantList{true, true, kExtracted}));
        QCOMPARE(column("L1", "SUMMARY"), final);
        // Both columns take the time of the reply. The number is above the 32-bit range but below
        // 2^53, so a JSON double carries it exactly, and it must be stored as plain digits.
        QCOMPARE(column("L1", "UPDATETIME"), QStringLiteral("1700000000123"));
        QCOMPARE(column("L1", "UPDATETIMELOCAL"), QStringLiteral("1700000000123"));
        QCOMPARE(page(), 2);
        QCOMPARE(shown(), final);
        QCOMPARE(actions(), QStringLiteral("shown"));

        const QList<CloudRequest> sent = m_cloud.requests(MaterialAISummaryView::DetailPath);
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent.first().problems.isEmpty(), qPrintable(sent.first().problems.join(", ")));
        QCOMPARE(sent.first().param(), (QJsonObject{{"record_id", "r1"}}));
        QCOMPARE(sent.first().headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));

        const QImage picture = WidgetGrab::grab(m_panel.get(), QStringLiteral("result"));
        QVERIFY(WidgetGrab::hasContent(picture));
        QVERIFY(WidgetGrab::near(picture, QPoint(4, 4), QColor(0xF9, 0xF9, 0xF9), 2));
        // Dark text inside the browser's first line.
        bool inked = false;
        for (int x = 8; x < 200 && !inked; ++x)
            for (int y = 4; y < 40 && !inked; ++y)
                inked = WidgetGrab::pixel(picture, QPoint(x, y)).lightness() < 80;
        QVERIFY(inked);
    }

    void failuresShowTheirMessage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("shownRecord");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retryShown");
        QTest::newRow("too little content") << "010602" << true << kInsufficient << false;
        QTest::newRow("another failure") << "010500" << true << kFailed << true;
        QTest::newRow("too little content for another record") << "010602" << false << QString() << false;
    }
    void failuresShowTheirMessage()
    {
        QFETCH(QString, code);
        QFETCH(bool, shownRecord);
        QFETCH(QString, text);
        QFETCH(bool, retryShown);
        // Some text arrives before the failure, so the message has to replace a result page that
        // has already begun to fill.
        const AiStreamScript failure =
            AiStreamScript::oneEventPerRead({AiStreamScript::text("part"), AiStreamScript::failure(code, "refused")});
        QCOMPARE(failure.expectedCompletion(), code);
        scriptStream("r1", failure.reply());
        show(storedRecord("L1", "r1", "Title", QString()));
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        // The switch comes after the click and before takeNext, so the extraction of r1 runs and
        // fails while r2 is shown.
        if (!shownRecord)
            show(storedRecord("L2", "r2", "Other", "Other summary"));
        QSignalSpy toasts(m_panel.get(), &MaterialAISummaryView::sg_toast);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kSummaryWaitMs);
        QCOMPARE(toasts.first(), (QVariantList{shownRecord, false, kFailureTip}));
        // A failed stream is not followed by a refresh.
        QCOMPARE(m_cloud.requests(MaterialAISummaryView::DetailPath).size(), 0);
        if (!shownRecord) {
            // The failure is announced by toast, but the page of the record now shown stays as it
            // was.
            QCOMPARE(page(), 2);
            QCOMPARE(shown(), QStringLiteral("Other summary"));
            return;
        }
        QCOMPARE(page(), 3);
        QCOMPARE(message(), text);
        // Too little content would fail again the same way, so that message comes without a retry;
        // other failures offer one.
        QCOMPARE(!retry()->isHidden(), retryShown);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_panel.get(), QStringLiteral("message"))));
        if (!retryShown)
            return;

        // Retry extracts again, without a usage event of its own.
        scriptStream("r1", streamOf({"again"}).reply());
        scriptDetail("r1", detail("Second try", 9));
        QTest::mouseClick(retry(), Qt::LeftButton);
        QCOMPARE(page(), 1);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 2, kSummaryWaitMs);
        QCOMPARE(toasts.last(), (QVariantList{true, true, kExtracted}));
        QCOMPARE(shown(), QStringLiteral("Second try"));
        // One stream for Try and one for Retry, while the check below still finds the single event
        // of the Try click.
        QCOMPARE(m_cloud.requests(SummaryService::Path).size(), 2);
        QCOMPARE(events(), QStringList{"K0035"});
    }

    void aFailedRefreshKeepsTheStoredSummary_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::newRow("refused") << CloudReply::envelope(QStringLiteral("010001"), {}, QStringLiteral("no such record"));
        QTest::newRow("never answered") << CloudReply::noReply();
        QTest::newRow("server error") << CloudReply::httpStatus(500, "oops");
    }
    void aFailedRefreshKeepsTheStoredSummary()
    {
        QFETCH(CloudReply, reply);
        // Keeps the row that is never answered short: the request gives up after 400 ms instead of
        // the panel's usual time.
        m_panel->setDetailTimeout(400);
        scriptStream("r1", streamOf({"new text"}).reply());
        scriptDetail("r1", reply);
        show(storedRecord("L1", "r1", "Title", "Old summary"));
        QCOMPARE(actions(), QStringLiteral("shown"));
        QSignalSpy toasts(m_panel.get(), &MaterialAISummaryView::sg_toast);
        QTest::mouseClick(action("retryButton"), Qt::LeftButton);
        QCOMPARE(page(), 1);
        QCOMPARE(actions(), QStringLiteral("hidden"));
        QCOMPARE(events(), QStringList{"K0036"});
        takeNext();
        // No toast marks the end of a failed refresh, so the case waits for the local time to
        // become "0". UPDATETIME keeps its "5" and the old summary stays in place.
        QTRY_COMPARE_WITH_TIMEOUT(column("L1", "UPDATETIMELOCAL"), QStringLiteral("0"), kSummaryWaitMs);
        QCOMPARE(column("L1", "SUMMARY"), QStringLiteral("Old summary"));
        QCOMPARE(column("L1", "UPDATETIME"), QStringLiteral("5"));
        QCOMPARE(actions(), QStringLiteral("shown"));
        // Gives a late toast time to appear before the next line states that there was none.
        QTest::qWait(100);
        QCOMPARE(toasts.count(), 0);
        // The failed request is not repeated.
        QCOMPARE(m_cloud.requests(MaterialAISummaryView::DetailPath).size(), 1);
    }

    void anotherRecordsExtractionChangesNothingShown()
    {
        scriptStream("r1", streamOf({"for r1 ", "only"}).reply());
        scriptDetail("r1", detail("Summary of r1", 77));
        // L1 is stored through show so that the result has a row to go to. Showing L2 right after
        // makes r1 the record in the background.
        show(storedRecord("L1", "r1", "First", QString()));
        show(storedRecord("L2", "r2", "Second", "Shown summary"));
        QSignalSpy toasts(m_panel.get(), &MaterialAISummaryView::sg_toast);
        QSignalSpy infos(service(), &SummaryService::sg_info);
        QVERIFY(startRunning("r1"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kSummaryWaitMs);
        // At least two texts were announced while L2 was on the page, so the unchanged browser
        // below means that they were ignored.
        QVERIFY(infos.count() >= 2);
        QCOMPARE(toasts.first(), (QVariantList{false, true, kExtracted}));
        QCOMPARE(page(), 2);
        QCOMPARE(shown(), QStringLiteral("Shown summary"));
        QCOMPARE(actions(), QStringLiteral("shown"));
        QCOMPARE(column("L1", "SUMMARY"), QStringLiteral("Summary of r1"));
        QCOMPARE(column("L1", "UPDATETIME"), QStringLiteral("77"));
        QCOMPARE(column("L1", "UPDATETIMELOCAL"), QStringLiteral("77"));
        // The refresh of r1 touched its own row only; L2 still has the time it was stored with.
        QCOMPARE(column("L2", "UPDATETIMELOCAL"), QStringLiteral("5"));
    }

    void switchingBetweenAnExtractingAndAnIdleRecord()
    {
        const AiStreamScript stream = streamOf({"A one ", "A two ", "A three"});
        scriptStream("r1", stream.reply(400));
        scriptDetail("r1", detail("A new", 11));
        const RecordEntity a = storedRecord("LA", "r1", "Title A", "A old");
        const RecordEntity b = storedRecord("LB", "r2", "Title B", "B summary");
        show(a);
        QTest::mouseClick(action("retryButton"), Qt::LeftButton);
        takeNext();
        // The first text is awaited so that the extraction is known to be under way before the
        // case leaves A.
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("A one "), kSummaryWaitMs);
        QVERIFY(running("r1"));

        show(b);
        QCOMPARE(page(), 2);
        QCOMPARE(shown(), QStringLiteral("B summary"));
        QCOMPARE(actions(), QStringLiteral("shown"));

        // Both switches must be done before the second text arrives, since that text would fill
        // the page that is expected to be empty here.
        show(a);
        QCOMPARE(page(), 2);
        QCOMPARE(shown(), QString());
        // Both buttons refuse while A is extracted.
        QTest::mouseClick(action("copyButton"), Qt::LeftButton);
        QCOMPARE(toastText(), kBusy);
        QVERIFY(toastIsRed());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        // Resets the toast, so that the busy text found after the next click must come from that
        // click.
        Toast::instance()->show(0, QStringLiteral("-"));
        QTest::mouseClick(action("retryButton"), Qt::LeftButton);
        QCOMPARE(toastText(), kBusy);
        QVERIFY(toastIsRed());
        QCOMPARE(page(), 2);
        // The one event is from the first click on A. The refused clicks recorded nothing.
        QCOMPARE(events(), QStringList{"K0036"});

        // The next streamed text refills the page, the refresh shows the result.
        QTRY_VERIFY_WITH_TIMEOUT(shown().startsWith(QStringLiteral("A one A two")), kSummaryWaitMs);
        QSignalSpy toasts(m_panel.get(), &MaterialAISummaryView::sg_toast);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kSummaryWaitMs);
        QCOMPARE(shown(), QStringLiteral("A new"));
        QTest::mouseClick(action("copyButton"), Qt::LeftButton);
        // The heading is the title in quotes followed directly by "summary"; the text starts on
        // the next line after "- ".
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("# \"Title A\"summary\n- A new"));
        QCOMPARE(toastText(), QStringLiteral("Copied"));
        QVERIFY(!toastIsRed());
        QCOMPARE(events(), (QStringList{"K0036", "K0037"}));
    }

    // B's extraction ends while its refresh is still on the way: "Copy all" is offered
    // again and names B, not the record shown before it.
    void copyAllNamesTheShownRecordBeforeItsRefresh_data()
    {
        QTest::addColumn<QString>("storedSummaryOfB");
        QTest::addColumn<bool>("runningWhenShown");
        QTest::newRow("B extracted for the first time") << QString() << false;
        QTest::newRow("B shown while extracted again") << QStringLiteral("B old") << true;
    }
    void copyAllNamesTheShownRecordBeforeItsRefresh()
    {
        QFETCH(QString, storedSummaryOfB);
        QFETCH(bool, runningWhenShown);
        scriptStream("r2", streamOf({"B streamed"}).reply(300));
        // Holding the detail back opens the gap this case is about: the stream has ended, but the
        // refreshed summary has not arrived.
        scriptDetail("r2", CloudReply::heldBackUntilReleased(detail("B new", 12)));
        show(storedRecord("LA", "r1", "Title A", "A summary"));
        QSignalSpy completions(service(), &SummaryService::sg_taskComplete);
        const RecordEntity b = storedRecord("LB", "r2", "Title B", storedSummaryOfB);
        if (runningWhenShown) {
            // B is stored without being shown, so its extraction starts while A is still on the
            // page. show stores it again when it brings B up.
            records().remove(b.ID);
            QVERIFY(records().insert(b));
            QVERIFY(startRunning("r2"));
            show(b);
            QCOMPARE(shown(), QString());
        } else {
            show(b);
            QVERIFY(startRunning("r2"));
        }
        // Both conditions are needed: the stream has completed, and the detail request has reached
        // the cloud and waits there.
        QTRY_VERIFY_WITH_TIMEOUT(!completions.isEmpty() && m_cloud.heldCount() == 1, kSummaryWaitMs);
        QCOMPARE(shown(), QStringLiteral("B streamed"));
        QCOMPARE(actions(), QStringLiteral("shown"));
        QTest::mouseClick(action("copyButton"), Qt::LeftButton);
        // The streamed text is what can be copied at this point; after the release the same button
        // gives the refreshed text under the same title.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("# \"Title B\"summary\n- B streamed"));
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("B new"), kSummaryWaitMs);
        QTest::mouseClick(action("copyButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("# \"Title B\"summary\n- B new"));
    }

    void aFirstExtractionShowsTheGuideUntilItsNextText()
    {
        const AiStreamScript stream = streamOf({"One ", "two ", "three"});
        scriptStream("r1", stream.reply(400));
        scriptDetail("r1", detail("One two three", 3));
        show(storedRecord("L1", "r1", "First", QString()));
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        takeNext();
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("One "), kSummaryWaitMs);
        QCOMPARE(page(), 2);
        show(storedRecord("L2", "r2", "Second", "Second summary"));
        // The stored summary is still empty because no refresh has run, so coming back gives the
        // guide and not an empty result page.
        show(records().load("L1"));
        QCOMPARE(page(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(page(), 2, kSummaryWaitMs);
        // The next text brings the result page back with all that was streamed so far, "One "
        // included, and not just the newest piece.
        QCOMPARE(shown(), QStringLiteral("One two "));
        QSignalSpy toasts(m_panel.get(), &MaterialAISummaryView::sg_toast);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(), 1, kSummaryWaitMs);
        QCOMPARE(shown(), QStringLiteral("One two three"));
    }

    void copyAllPutsTheHeadingAndTheSummaryOnTheClipboard_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("copied");
        QTest::newRow("title and two lines") << "Weekly sync" << "Point one\nPoint two"
                                             << "# \"Weekly sync\"summary\n- Point one\nPoint two";
        // The quotes stay in the heading even when there is nothing between them.
        QTest::newRow("empty title") << "" << "Only this" << "# \"\"summary\n- Only this";
        // Guards the way the heading is put together: with chained QString::arg calls, a "%2"
        // inside the title would be taken for a placeholder and replaced.
        QTest::newRow("title with quotes and placeholders") << "50% \"Q\" %1 %2" << "it's <b>x</b>"
                                                            << "# \"50% \"Q\" %1 %2\"summary\n- it's <b>x</b>";
    }
    void copyAllPutsTheHeadingAndTheSummaryOnTheClipboard()
    {
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(QString, copied);
        show(storedRecord("L1", "r1", title, summary));
        QCOMPARE(shown(), summary);
        QTest::mouseClick(action("copyButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QCOMPARE(toastText(), QStringLiteral("Copied"));
        QVERIFY(!toastIsRed());
        QCOMPARE(events(), QStringList{"K0037"});
    }

    void streamedTextGivesTheSameDocumentAsTheWholeText_data()
    {
        QTest::addColumn<QStringList>("texts"); // what setContent gets, one after the other
        QTest::newRow("growing inside lines and across them")
            << QStringList{"Fir", "First li", "First line\n", "First line\nSecond", "First line\nSecond\n\nFourth"};
        // The pair "\r\n" arrives split over two texts, first "\r" alone and then "\r\n", and must
        // still end up as it does when set at once.
        QTest::newRow("carriage returns and blank lines") << QStringList{"a\r", "a\r\n", "a\r\n\r\nb", "a\r\n\r\nb\n"};
        QTest::newRow("markup and quotes stay text") << QStringList{"<b>", "<b>bold</b> &amp; \"q\"", "<b>bold</b> &amp; \"q\" 'a'"};
        // "New" does not continue "Old summary" and "Ne" is shorter than what is shown, so neither
        // can be reached by appending to the document.
        QTest::newRow("text replaced, then shorter") << QStringList{"Old summary", "New", "Ne"};
        QTest::newRow("emptied, then filled") << QStringList{"Some", "", "Other\ntext"};
    }
    void streamedTextGivesTheSameDocumentAsTheWholeText()
    {
        QFETCH(QStringList, texts);
        MaterialAISummaryResultView streamed;
        auto *browser = streamed.findChild<QTextBrowser *>(QStringLiteral("result"));
        for (const QString &text : texts) {
            streamed.setContent(QString(), text);
            // A fresh view that gets the text in one go is the reference. Comparing the HTML after
            // each step covers the block formats as well as the words.
            MaterialAISummaryResultView whole;
            whole.setContent(QString(), text);
            QCOMPARE(browser->toHtml(), whole.findChild<QTextBrowser *>(QStringLiteral("result"))->toHtml());
        }
        // A text document keeps line breaks as blocks and does not give carriage returns back, so
        // this comparison holds only for texts without them.
        if (!texts.last().contains(QLatin1Char('\r')))
            QCOMPARE(browser->toPlainText(), texts.last());
        // Blocks that were added by later texts must carry the same format as the first: margins
        // of 8 and a line height of 150 percent.
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().topMargin(), 8.0);
            QCOMPARE(block.blockFormat().bottomMargin(), 8.0);
            QCOMPARE(block.blockFormat().lineHeight(), 150.0);
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        }
    }

    void theBrowserFollowsTheNewestText()
    {
        MaterialAISummaryResultView page;
        page.resize(300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *browser = page.findChild<QTextBrowser *>(QStringLiteral("result"));
        QScrollBar *bar = browser->verticalScrollBar();
        QVERIFY(!bar->styleSheet().isEmpty()); // the thin bar of the resource
        QString text;
        for (int i = 0; i < 40; ++i) {
            text += QStringLiteral("Line %1 of the summary\n").arg(i);
            page.setContent(QString(), text);
            // Lets pending layout and scrolling happen between two texts, as they would between
            // two streamed ones.
            QCoreApplication::processEvents();
        }
        // Proves that the 40 lines overflow the view. Otherwise value and maximum would both be 0
        // and the next check would pass without any scrolling.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // Scrolled back by the user, the next text brings the end into view again.
        bar->setValue(0);
        page.setContent(QString(), text + QStringLiteral("more"));
        // No events are processed after setContent here, so the scrolling must be done by the time
        // it returns.
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(browser->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(browser->textInteractionFlags(), Qt::TextSelectableByMouse);
        QCOMPARE(browser->property("class").toString(), QStringLiteral("t_15"));
    }

    void tryBeforeAnyRecordQueuesNothing()
    {
        // No record was loaded, so there is no id to queue. The click still changes the page and
        // records its event.
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        QCOMPARE(page(), 1);
        QCOMPARE(events(), QStringList{"K0035"});
        takeNext();
        // Leaves time for an unexpected request to reach the cloud before the count is read.
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests(SummaryService::Path).size(), 0);
    }

    void aReplyAfterThePanelIsGoneStillWritesTheStore()
    {
        scriptStream("r1", streamOf({"text"}).reply());
        scriptDetail("r1", CloudReply::heldBackUntilReleased(detail("Late summary", 42)));
        show(storedRecord("L1", "r1", "Title", QString()));
        QTest::mouseClick(tryButton(), Qt::LeftButton);
        takeNext();
        // The request must be at the cloud before the panel is deleted; otherwise the case would
        // not test a reply that outlives its panel.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, kSummaryWaitMs);
        m_panel.reset();
        m_cloud.releaseHeld();
        // Saving the summary does not depend on the panel being alive: the row is written although
        // no widget is left to show it.
        QTRY_COMPARE_WITH_TIMEOUT(column("L1", "SUMMARY"), QStringLiteral("Late summary"), kSummaryWaitMs);
        QCOMPARE(column("L1", "UPDATETIMELOCAL"), QStringLiteral("42"));
        m_panel.reset(new MaterialAISummaryView); // for cleanup
    }
};


NERBO_UI_TEST_MAIN(TestMaterialAISummaryView)
#include "tst_materialaisummaryview.moc"
