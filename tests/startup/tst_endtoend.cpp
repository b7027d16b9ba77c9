#include "device/controller/ControllerFixture.h"
#include "startup/ProbeCloud.h"
#include "startup/ProbeStore.h"
#include "startup/ProbeRun.h"
#include "support/TestMain.h"
#include "support/cloud/AiStreamScript.h"
#include "support/cloud/FakeObjectStore.h"
#include "support/cloud/TestCloud.h"
#include "support/pulse/PulseDaemon.h"
#include "support/speech/TestSpeechService.h"
#include "support/ui/WidgetGrab.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

const QString kOk = QStringLiteral("000000");
const QString kUserId = QStringLiteral("e2e-user");
const QString kSpeechKey = QStringLiteral("e2e-speech-subscription-7731");
const QString kEmail = QStringLiteral("e2e@example.com");
const QString kPassword = QStringLiteral("Dial4Tone");
// The private sound server's default devices: the dongle's, as the device page names them.
const QString kSinkName = QStringLiteral("Quillor USB Audio Device Speaker");
const QString kSourceName = QStringLiteral("Quillor USB Audio Device Microphone");
// The speaker labels of a call's two sides: the user and the other side.
const QString kSelfLabel = QStringLiteral("Me :");
const QString kOtherLabel = QStringLiteral("Counterpart:");
const QString kSpace = QStringLiteral("clientbizservice/cloudspace/permission/apply");
const QString kPermission = QStringLiteral("clientbizservice/file/permission/apply");
const QString kSync = QStringLiteral("clientbizservice/transfer/upload/sync");
const QString kSummaryStream = QStringLiteral("clientbizservice/summary/stream");
const QString kTodoStream = QStringLiteral("clientbizservice/todo/stream");
const QString kAiDetail = QStringLiteral("clientbizservice/transfer/detail");
const QString kTodoDone = QStringLiteral("clientbizservice/summary/v2/todo/done");
const QString kTitle = QStringLiteral("clientbizservice/transfer/title/update");
const QString kDelete = QStringLiteral("clientbizservice/transfer/delete");
const QString kRestore = QStringLiteral("clientbizservice/recycle/restore");
const QString kEmptyBin = QStringLiteral("clientbizservice/recycle/clear");
const QStringList kSummaryPieces{QStringLiteral("Both sides spoke five lines.\n"), QStringLiteral("Voice 0 began, "),
                                 QStringLiteral("voice 1 answered.")};
const QStringList kTodos{QStringLiteral("Call voice 0 back"), QStringLiteral("Send the notes")};

// Ten seconds of 20 ms frames per side, 640 PCM bytes each once decoded.
constexpr int kCallFrames = 500;
constexpr qint64 kPcmBytesPerFrame = 640;
// One phrase per two seconds of audio, each ending a little before its two seconds are over.
constexpr qint64 kPhraseBytes = 64000;
constexpr qint64 kPhraseGapBytes = 6400;
constexpr int kPhrasesPerCall = 5;
// A tick interval that holds the call prompt's count where it is for the whole test.
constexpr int kHeldTickMs = 3600000;

// The final text of phrase n (from 0) in speech session s (from 0, in the order they opened).
QString finalText(int session, int phrase)
{
    return QStringLiteral("Voice %1 speaks line %2.").arg(session).arg(phrase);
}

SpeechScript scriptOfSession(int session)
{
    SpeechScript script;
    for (int n = 0; n < kPhrasesPerCall; ++n) {
        SpeechPhrase phrase;
        phrase.fromByte = n * kPhraseBytes;
        phrase.toByte = (n + 1) * kPhraseBytes - kPhraseGapBytes;
        phrase.interims << QStringLiteral("Voice %1 speaks").arg(session);
        phrase.text = finalText(session, n);
        phrase.language = QStringLiteral("en-US");
        script.phrases << phrase;
    }
    return script;
}

using Row = QMap<QString, QVariant>;

// The seconds of a "hh:mm:ss" label; -1 when it reads otherwise.
int endToEndSeconds(const QString &text)
{
    const QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    return time.isValid() ? QTime(0, 0).secsTo(time) : -1;
}

} // namespace

// The program as a user meets it, through its screens: sign-in, the device page with the
// simulated dongle, a call recorded from the call card with its live transcript, the library,
// the detail screen (playback, search, rename), the AI panel, the export, the recycle bin and
// the sign-out; then a kill and a SIGTERM in the middle of calls. Real processes of the start-up test program on the test cloud, the scripted speech
// service and a private sound server whose default devices are the dongle's; every click and
// key is made inside the program on the widget a user would use (ProbeUi).
class EndToEndTest : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    FakeObjectStore m_store{m_cloud};
    TestSpeechService m_speech;
    std::unique_ptr<PulseDaemon> m_pulse;
    std::unique_ptr<ProbeRun> m_run;
    std::unique_ptr<QProcess> m_program;
    QString m_firstRecord;
    QString m_uiFailure;
    QString m_startFailure; // why the last startProgram() failed
    QElapsedTimer m_clock;
    QStringList m_grabs;
    QString m_killedRecord; // the call recording the kill cut short
    // What the steps have set up so far. A step that needs what an earlier one failed to set
    // up skips, so that a failure shows where it happened and not again in every step after.
    enum class Ready { SignedIn, DonglePlugged, FirstCallTaken, FirstCallSynced, DetailShown, SignedInAgain, CallKilled, CallTermed };
    QList<Ready> m_ready;
    QStringList m_countdownTexts; // the call prompt's start button texts at the last call: held, then each tick
    int m_timeBeforeAudio = -1; // the recording page's seconds at the last call, before its audio
    bool m_failed = false;

    QString dbFile() const { return m_run->dataRoot() + QStringLiteral("/db/vorxdb.db"); }

    // The rows of a statement on a read-only connection of our own; empty when it fails.
    QList<Row> rows(const QString &statement, const QVariantList &values = {}, QString *error = nullptr) const
    {
        return readProbeRows(dbFile(), statement, values, error);
    }

    QList<Row> sentencesOf(const QString &recordId) const
    {
        return rows(QStringLiteral("SELECT ID, CONTENT, SOURCE FROM t_sentence WHERE RECORDID = ? ORDER BY ID"), {recordId});
    }

    // The final texts stored for a record so far.
    QStringList finalsStored(const QString &recordId) const
    {
        QStringList texts;
        for (const Row &sentence : sentencesOf(recordId)) {
            const QString content = sentence.value(QStringLiteral("CONTENT")).toString();
            if (content.contains(QLatin1String("line")))
                texts << content;
        }
        return texts;
    }

    // The final texts the speech service sent in the sessions opened so far, by session.
    QList<QStringList> finalsSent() const
    {
        QList<QStringList> finals;
        for (int s = 0; s < m_speech.sessions().size(); ++s) {
            QStringList texts;
            const qint64 bytes = m_speech.sessions().at(s).bytes;
            for (int n = 0; n < kPhrasesPerCall; ++n) {
                if ((n + 1) * kPhraseBytes - kPhraseGapBytes <= bytes)
                    texts << finalText(s, n);
            }
            finals << texts;
        }
        return finals;
    }

    bool waitForEvent(const QString &text, int timeoutMs = ProbeRun::StepMs) const
    {
        return m_run->waitFor(m_program->processId(), text, timeoutMs);
    }

    QString eventsText() const { return m_run->events(m_program->processId()).join(QLatin1Char('\n')); }

    void control(const QString &command) const { m_run->control(m_program->processId(), command); }

    // A widget command in the program; its answer's value, or undefined (the reason in
    // m_uiFailure) when it failed.
    QJsonValue ui(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        const QString command = verb + QLatin1Char('\t') + locator + QLatin1Char('\t') + argument;
        const QString answer = m_run->ui(m_program->processId(), command);
        if (!answer.startsWith(QLatin1String("ok "))) {
            m_uiFailure = command + QStringLiteral(": ") + (answer.isEmpty() ? QStringLiteral("no answer") : answer);
            return QJsonValue(QJsonValue::Undefined);
        }
        const QJsonDocument value = QJsonDocument::fromJson("[" + answer.mid(3).toUtf8() + "]");
        return value.array().first();
    }
    // A click, keys or a key sequence on the one visible widget the locator names.
    bool act(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        return ui(verb, locator, argument).toBool();
    }
    QString shown(const QString &locator) { return ui(QStringLiteral("text"), locator).toString(); }
    QStringList shownAll(const QString &locator)
    {
        QStringList texts;
        for (const QJsonValue &text : ui(QStringLiteral("texts"), locator).toArray())
            texts << text.toString();
        return texts;
    }
    int visible(const QString &locator) { return ui(QStringLiteral("count"), locator).toInt(-1); }
    // Waits until exactly one widget of the locator is visible.
    bool waitVisible(const QString &locator, int timeoutMs = ProbeRun::StepMs)
    {
        return QTest::qWaitFor([&] { return visible(locator) == 1; }, timeoutMs);
    }
    // The program's window as the user sees it now, kept under the test's grab folder.
    bool grab(const QString &name, const QString &locator = QString())
    {
        const QString path = ui(QStringLiteral("grab"), locator, name).toString();
        const QImage image(path);
        if (!WidgetGrab::hasContent(image)) {
            m_uiFailure = QStringLiteral("grab %1: nothing drawn in %2").arg(name, path);
            return false;
        }
        const QString kept = WidgetGrab::save(image, name);
        m_grabs << QFileInfo(kept).fileName();
        return !kept.isEmpty();
    }

    // The runs of a text box drawn on another background than most of its text, in order.
    QStringList highlighted(const QString &locator)
    {
        const QJsonArray runs = ui(QStringLiteral("hits"), locator).toArray();
        QMap<QString, int> lengths;
        for (const QJsonValue &run : runs)
            lengths[run.toObject().value(QLatin1String("background")).toString()] +=
                run.toObject().value(QLatin1String("text")).toString().size();
        QString usual;
        for (auto it = lengths.cbegin(); it != lengths.cend(); ++it)
            if (usual.isEmpty() || it.value() > lengths.value(usual))
                usual = it.key();
        QStringList texts;
        for (const QJsonValue &run : runs)
            if (run.toObject().value(QLatin1String("background")).toString() != usual)
                texts << run.toObject().value(QLatin1String("text")).toString();
        return texts;
    }

    // The ids of the records in t_record, oldest first.
    QStringList recordIds() const
    {
        QStringList ids;
        for (const Row &row : rows(QStringLiteral("SELECT ID FROM t_record ORDER BY CREATETIME")))
            ids << row.value(QStringLiteral("ID")).toString();
        return ids;
    }

    // On the sign-in view: the e-mail, the password and Enter, as a user signs in.
    bool signInThroughTheView()
    {
        if (!waitVisible(QStringLiteral("LoginView")))
            return false;
        if (visible(QStringLiteral("emailEdit")) == 0 && !act(QStringLiteral("click"), QStringLiteral("emailMethod")))
            return false;
        return act(QStringLiteral("type"), QStringLiteral("emailEdit"), kEmail)
            && act(QStringLiteral("click"), QStringLiteral("Stack0Login>phone-submit"))
            && waitVisible(QStringLiteral("passwordEdit"))
            && act(QStringLiteral("type"), QStringLiteral("passwordEdit"), kPassword)
            && act(QStringLiteral("key"), QStringLiteral("passwordEdit"), QStringLiteral("Return"));
    }

    // With the dongle plugged: the dongle reports a phone call, the user clicks the call card
    // and the countdown starts the recording; once both speech engines are connected the
    // dongle streams frames of both sides. The new record's id, or empty. The prompt's count
    // is held at its start until it is seen (and grabbed), then runs with short ticks.
    QString startCall(int frames, const QString &grabName = QString())
    {
        const int before = recordIds().size();
        const int sessions = m_speech.sessions().size();
        m_countdownTexts.clear();
        m_timeBeforeAudio = -1;
        auto fail = [this](const QString &why) {
            m_uiFailure = why + QStringLiteral("; last widget failure: ") + m_uiFailure;
            return QString();
        };
        if (!act(QStringLiteral("click"), QStringLiteral("home_tab_device")) || !waitVisible(QStringLiteral("callCard")))
            return fail(QStringLiteral("no call card"));
        control(QStringLiteral("countdown %1").arg(kHeldTickMs));
        if (!waitForEvent(QStringLiteral("countdown %1 ms on 1 prompts").arg(kHeldTickMs)))
            return fail(QStringLiteral("no prompt to hold"));
        control(QStringLiteral("calling 1"));
        if (!waitForEvent(QStringLiteral("CALL_STATUS old=false new=true")))
            return fail(QStringLiteral("no call reported"));
        const int ticksBefore = countdownTicks().size();
        if (!act(QStringLiteral("click"), QStringLiteral("callCard")))
            return fail(QStringLiteral("no call card click"));
        // The prompt over the main window, its count at the start.
        if (!waitVisible(QStringLiteral("countdown-start")))
            return fail(QStringLiteral("no countdown"));
        if (!grabName.isEmpty() && !grab(grabName, QStringLiteral("countdown-start")))
            return fail(QStringLiteral("no countdown grab"));
        m_countdownTexts << shown(QStringLiteral("countdown-start"));
        // Let go, the count runs down on the start button; then the recording page comes.
        control(QStringLiteral("countdown 150"));
        if (!waitVisible(QStringLiteral("RecordingView")))
            return fail(QStringLiteral("no recording page"));
        m_countdownTexts << countdownTicks().mid(ticksBefore);
        if (!QTest::qWaitFor([&] { return visible(QStringLiteral("countdown-start")) == 0; }, 10000))
            return fail(QStringLiteral("the countdown stays"));
        if (!QTest::qWaitFor([&] { return recordIds().size() > before; }, 20000))
            return fail(QStringLiteral("no record stored"));
        if (!m_speech.waitForSessions(sessions + 2, 20000))
            return fail(QStringLiteral("speech sessions not opened"));
        m_timeBeforeAudio = endToEndSeconds(shown(QStringLiteral("RecordingView>time")));
        control(QStringLiteral("audio %1").arg(frames));
        return recordIds().last();
    }

    // The start button's texts after each tick of the prompt's count, in this copy so far.
    QStringList countdownTicks() const
    {
        const QString tick = QStringLiteral("countdown tick ");
        QStringList texts;
        for (const QString &line : m_run->events(m_program->processId()))
            if (line.startsWith(tick))
                texts << line.mid(tick.size());
        return texts;
    }

    void scriptCloud()
    {
        scriptProbeCloud(m_cloud, kUserId, QStringLiteral("e2e"), m_speech.url(), kSpeechKey);
        m_cloud.on(kSpace, [](const CloudRequest &request) {
            const QString id = request.param().value(QLatin1String("file_name")).toString().chopped(4);
            return CloudReply::envelope(kOk, {{QStringLiteral("file_path"), QStringLiteral("rec/%1/%2.mp3").arg(kUserId, id)},
                                              {QStringLiteral("oss_id"), QStringLiteral("oss-") + id}});
        });
        m_cloud.on(kPermission, [this](const CloudRequest &request) {
            return CloudReply::envelope(kOk, m_store.grant(request.param().value(QLatin1String("file_path")).toString()));
        });
        // The AI: the streams, then the record's detail with the summary and to-dos they made.
        QList<AiStreamScript::Event> summary;
        for (const QString &piece : kSummaryPieces)
            summary << AiStreamScript::text(piece);
        m_cloud.reply(kSummaryStream, AiStreamScript::oneEventPerRead(summary << AiStreamScript::endEvent()).reply(400),
                      TestCloud::Route::Raw);
        QList<AiStreamScript::Event> todos;
        for (const QString &todo : kTodos)
            todos << AiStreamScript::text(todo + QLatin1Char('\n'));
        m_cloud.reply(kTodoStream, AiStreamScript::oneEventPerRead(todos << AiStreamScript::endEvent()).reply(80),
                      TestCloud::Route::Raw);
        QJsonArray todoList;
        for (int i = 0; i < kTodos.size(); ++i)
            todoList.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("todo-%1").arg(i + 1)},
                                        {QStringLiteral("text"), kTodos.at(i)},
                                        {QStringLiteral("check"), 0},
                                        {QStringLiteral("sort"), i + 1}});
        m_cloud.reply(kAiDetail, CloudReply::envelope(kOk, {{QStringLiteral("summary"), kSummaryPieces.join(QString())},
                                                            {QStringLiteral("update_time"), QDateTime::currentMSecsSinceEpoch()},
                                                            {QStringLiteral("todo_list"), todoList}}));
        m_cloud.reply(kTodoDone, CloudReply::envelope(kOk, {{QStringLiteral("update_time"), QDateTime::currentMSecsSinceEpoch()}}));
        for (const QString &path : {kTitle, kDelete, kRestore, kEmptyBin})
            m_cloud.reply(path, CloudReply::envelope(kOk, {{QStringLiteral("update_time"), QDateTime::currentMSecsSinceEpoch()}}));
        m_cloud.on(kSync, [](const CloudRequest &request) {
            const QString id = request.param().value(QLatin1String("app_record_id")).toString();
            return CloudReply::envelope(kOk, {{QStringLiteral("record_id"), QStringLiteral("cloud-") + id},
                                              {QStringLiteral("update_time"), QDateTime::currentMSecsSinceEpoch()}});
        });
    }

    // Starts a copy of the program and waits until it is ready, or ends; whether it is ready
    // and listens (else the reason in m_startFailure).
    bool startProgram(const QProcessEnvironment &more = QProcessEnvironment())
    {
        QProcessEnvironment extra = more;
        extra.insert(QStringLiteral("NERBO_PROBE_CLOUD_BASE"), m_cloud.baseUrl());
        extra.insert(QStringLiteral("NERBO_PROBE_CLOUD_USER_BASE"), m_cloud.userBaseUrl());
        extra.insert(QStringLiteral("NERBO_PROBE_CLOUD_ROOT"), m_cloud.rootUrl());
        extra.insert(QStringLiteral("PULSE_SERVER"), m_pulse->server());
        m_program = m_run->start(extra);
        if (!m_program) {
            m_startFailure = QStringLiteral("the copy did not start");
            return false;
        }
        // A signed-in copy builds the main window and the device page before its event loop:
        // the slowest step of a copy on a loaded machine.
        const qint64 pid = m_program->processId();
        const bool ready = m_run->waitFor(pid, QStringLiteral("ready listening="));
        if (ready && m_run->count(pid, QStringLiteral("ready listening=1")) == 1)
            return true;
        QString state = QStringLiteral("still starting");
        if (ready)
            state = QStringLiteral("ready but not listening");
        else if (m_program->state() == QProcess::NotRunning)
            state = QStringLiteral("ended before it was ready");
        m_startFailure = QStringLiteral("copy %1 %2:\n%3").arg(pid).arg(state, m_run->events(pid).join(QLatin1Char('\n')));
        return false;
    }

    int stopProgram()
    {
        control(QStringLiteral("exit 0"));
        if (!m_program->waitForFinished(ProbeRun::StepMs))
            return -1;
        return m_program->exitStatus() == QProcess::NormalExit ? m_program->exitCode() : -2;
    }

    // Whether a stream plays into the dongle's sink on the sound server.
    bool sinkPlays()
    {
        QString sinks;
        if (!m_pulse->pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks))
            return false;
        for (const QString &line : sinks.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("quillor_out")))
                return line.contains(QLatin1String("RUNNING"));
        return false;
    }

    // Deletes the record shown through the detail's more menu and its question.
    bool deleteShownRecord(const QString &grabName = QString())
    {
        return act(QStringLiteral("click"), QStringLiteral("MaterialView>btn_more"))
            && waitVisible(QStringLiteral("DetailMoreMenu>widget"))
            && act(QStringLiteral("click"), QStringLiteral("DetailMoreMenu>widget"))
            && waitVisible(QStringLiteral("DeleteRecordPopupDialog>delete"))
            && (grabName.isEmpty() || grab(grabName, QStringLiteral("DeleteRecordPopupDialog>delete")))
            && act(QStringLiteral("click"), QStringLiteral("DeleteRecordPopupDialog>delete"));
    }

    int recycleFlag(const QString &id) const
    {
        const QList<Row> found = rows(QStringLiteral("SELECT RECYCLE_FLAG FROM t_record WHERE ID = ?"), {id});
        return found.isEmpty() ? -1 : found.first().value(QStringLiteral("RECYCLE_FLAG")).toInt();
    }

    // Whether the database file is whole, as SQLite checks it.
    bool databaseIsWhole()
    {
        QString error;
        const QList<Row> check = rows(QStringLiteral("PRAGMA integrity_check"), {}, &error);
        if (check.size() == 1 && check.first().first().toString() == QLatin1String("ok"))
            return true;
        qWarning("integrity check: %s", qPrintable(error));
        return false;
    }

private slots:
    void initTestCase()
    {
        m_clock.start();
        QVERIFY(m_cloud.start());
        QVERIFY(m_speech.start());
        m_speech.setKey(kSpeechKey);
        // Sessions are numbered "session-1", ... in the order they open.
        m_speech.setScriptChooser([](const SpeechSession &session) { return scriptOfSession(session.id.mid(8).toInt() - 1); });
        scriptCloud();

        m_run = std::make_unique<ProbeRun>(QStringLiteral("e2e"));
        m_pulse = std::make_unique<PulseDaemon>(m_run->root() + QStringLiteral("/pulse"));
        QVERIFY2(m_pulse->start(), qPrintable(m_pulse->error()));
        // The dongle is the default playback and recording device.
        QVERIFY(m_pulse->addNullSink(QStringLiteral("quillor_out"), kSinkName) >= 0);
        QVERIFY(m_pulse->addNullSource(QStringLiteral("quillor_in"), kSourceName) >= 0);
        QVERIFY(m_pulse->setDefaultSink(QStringLiteral("quillor_out")));
        QVERIFY(m_pulse->setDefaultSource(QStringLiteral("quillor_in")));
    }

    void cleanup() { m_failed = m_failed || QTest::currentTestFailed(); }

    void cleanupTestCase()
    {
        // What the copies wrote stays for a look after a failure.
        if (m_failed && m_run) {
            const QString kept = QStringLiteral(QT_TESTCASE_BUILDDIR "/test-logs/tst_endtoend-events.log");
            QDir().mkpath(QFileInfo(kept).path());
            QFile::remove(kept);
            QFile::copy(m_run->root() + QStringLiteral("/events.log"), kept);
        }
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(10000);
        }
        m_program.reset();
        m_run.reset();
        m_pulse.reset();
        qInfo("grabs: %s", qPrintable(m_grabs.join(QLatin1Char(' '))));
        qInfo("end-to-end wall time %lld ms", static_cast<long long>(m_clock.elapsed()));
    }

    void aFirstStartSignsInThroughTheSignInView()
    {
        QVERIFY2(startProgram(), qPrintable(m_startFailure));
        QVERIFY2(waitVisible(QStringLiteral("LoginView")), qPrintable(m_uiFailure + '\n' + eventsText()));
        QCOMPARE(visible(QStringLiteral("DeviceView")), 0);
        QVERIFY2(grab(QStringLiteral("sign-in")), qPrintable(m_uiFailure));
        QVERIFY2(signInThroughTheView(), qPrintable(m_uiFailure));

        // The password goes as its digest, with the address typed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_cloud.requests(QStringLiteral("center/user/login")).isEmpty(), 10000);
        const QJsonObject sent = m_cloud.requests(QStringLiteral("center/user/login")).first().param();
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex());
        QCOMPARE(sent.value(QLatin1String("email")).toString(), kEmail);
        QCOMPARE(sent.value(QLatin1String("password")).toString(), digest);
        QCOMPARE(sent.value(QLatin1String("logintype")).toString(), QStringLiteral("5"));
        QVERIFY2(waitForEvent(QStringLiteral("onLoginIn")), qPrintable(eventsText()));

        // The main window with its device tab in front.
        QVERIFY2(waitVisible(QStringLiteral("DeviceView")), qPrintable(m_uiFailure));
        QTRY_COMPARE(visible(QStringLiteral("LoginView")), 0);
        QCOMPARE(visible(QStringLiteral("home_tab_device_side")), 1);
        QCOMPARE(visible(QStringLiteral("home_tab_record_side")), 0);
        m_ready << Ready::SignedIn;
        QVERIFY2(grab(QStringLiteral("device-tab")), qPrintable(m_uiFailure));
    }

    void thePluggedDongleFillsTheDevicePage()
    {
        if (!m_ready.contains(Ready::SignedIn))
            QSKIP("needs the main window that aFirstStartSignsInThroughTheSignInView failed to reach");
        QTRY_COMPARE(visible(QStringLiteral("DeviceView>@outputDeviceView")), 1);
        QCOMPARE(visible(QStringLiteral("DeviceView>@inputDeviceView")), 0);

        control(QStringLiteral("plug"));
        QVERIFY2(waitForEvent(QStringLiteral("earbuds linked")), qPrintable(eventsText()));
        // Earbuds linked (SPP_CONNECTED): both sides come from the dongle.
        QVERIFY2(waitForEvent(QStringLiteral("dongle status 3")), qPrintable(eventsText()));
        QVERIFY2(waitVisible(QStringLiteral("DeviceView>@inputDeviceView")), qPrintable(m_uiFailure));
        QCOMPARE(visible(QStringLiteral("DeviceView>@outputDeviceView")), 0);
        m_ready << Ready::DonglePlugged;

        // The input and output cards name the sound server's default devices.
        const QStringList cards = shownAll(QStringLiteral("@inputDeviceView>inputdeviceviewcard"));
        QCOMPARE(cards.size(), 2);
        QVERIFY2(cards.at(0).startsWith(QStringLiteral("Input")) && cards.at(0).contains(kSourceName), qPrintable(cards.at(0)));
        QVERIFY2(cards.at(1).startsWith(QStringLiteral("Output")) && cards.at(1).contains(kSinkName), qPrintable(cards.at(1)));
        // The earbud card: the name of the earbuds' kind (H23, as the cloud knows their address)
        // and the fuller battery of the two the simulated earbuds report (75 and 77).
        QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("headSettingBK>headName")), QStringLiteral("nerbo Ostin"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("headSettingBK>batteryPercent")), QStringLiteral("77"), 10000);
        QVERIFY2(grab(QStringLiteral("dongle-page")), qPrintable(m_uiFailure));
    }

    void aCallFromTheCallCardIsTranscribedLive()
    {
        if (!m_ready.contains(Ready::DonglePlugged))
            QSKIP("needs the linked dongle that thePluggedDongleFillsTheDevicePage failed to set up");
        m_firstRecord = startCall(kCallFrames, QStringLiteral("call-countdown"));
        QVERIFY2(!m_firstRecord.isEmpty(), qPrintable(m_uiFailure));
        QVERIFY2(waitForEvent(QStringLiteral("audio done %1").arg(kCallFrames)), qPrintable(eventsText()));
        // Both sides reach their engines whole.
        QVERIFY2(m_speech.waitFor(
                     [](const QList<SpeechSession> &sessions) {
                         return sessions.size() == 2 && sessions.at(0).bytes >= kCallFrames * kPcmBytesPerFrame
                                && sessions.at(1).bytes >= kCallFrames * kPcmBytesPerFrame;
                     },
                     60000),
                 qPrintable(eventsText()));
        QCOMPARE(m_speech.sessions().at(0).key, kSpeechKey);
        m_ready << Ready::FirstCallTaken;
        // The prompt counted down from three (as grabbed) to nothing, one tick at a time.
        QCOMPARE(m_countdownTexts, (QStringList{QStringLiteral("start recording (3)s"), QStringLiteral("start recording (2)s"),
                                                QStringLiteral("start recording (1)s"), QStringLiteral("start recording (0)s")}));

        // Every final sentence of both sides shows under its side's label.
        const QList<QStringList> finals = finalsSent();
        QCOMPARE(finals.size(), 2);
        QStringList rowsShown;
        const bool allShown = QTest::qWaitFor(
            [&] {
                rowsShown = shownAll(QStringLiteral("RecordingView>@RecordingLabel"));
                const QString all = rowsShown.join(QLatin1Char('\n'));
                for (const QStringList &texts : finals)
                    for (const QString &text : texts)
                        if (!all.contains(text))
                            return false;
                return true;
            },
            10000);
        QVERIFY2(allShown, qPrintable(rowsShown.join(QLatin1Char('\n'))));
        // Each under its side's label: the user's microphone, or the other side. A session's
        // side is that of its sentences stored so far.
        QMap<int, QString> sideOf;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const Row &sentence : sentencesOf(m_firstRecord)) {
                    const QString content = sentence.value(QStringLiteral("CONTENT")).toString();
                    for (int session = 0; session < 2; ++session)
                        if (content.contains(QStringLiteral("Voice %1 ").arg(session)))
                            sideOf.insert(session, sentence.value(QStringLiteral("SOURCE")).toString());
                }
                return sideOf.size() == 2;
            },
            10000));
        QCOMPARE(QSet<QString>(sideOf.begin(), sideOf.end()), (QSet<QString>{QStringLiteral("mic"), QStringLiteral("speaker")}));
        for (int session = 0; session < 2; ++session) {
            const QString label = sideOf.value(session) == QLatin1String("mic") ? kSelfLabel : kOtherLabel;
            for (const QString &text : finals.at(session)) {
                const QStringList holding = rowsShown.filter(text);
                QVERIFY2(holding.size() == 1 && holding.first().startsWith(label), qPrintable(text + ": " + holding.join('|')));
            }
        }
        // The page's time is the length of the audio taken in: none before the call's audio,
        // then its ten seconds.
        QCOMPARE(m_timeBeforeAudio, 0);
        QTRY_COMPARE_WITH_TIMEOUT(endToEndSeconds(shown(QStringLiteral("RecordingView>time"))),
                                  int(kCallFrames * kPcmBytesPerFrame / 32 / 1000), 10000);
        QVERIFY2(grab(QStringLiteral("recording-live")), qPrintable(m_uiFailure));
    }

    void theFinishedCallIsListedUploadedAndSynced()
    {
        if (!m_ready.contains(Ready::FirstCallTaken))
            QSKIP("needs the first call's audio, which aCallFromTheCallCardIsTranscribedLive did not see taken in whole");
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("RecordingView>finish")), qPrintable(m_uiFailure));
        QVERIFY2(waitForEvent(QStringLiteral("end recordtype=0 recordid=") + m_firstRecord), qPrintable(eventsText()));
        QTRY_COMPARE_WITH_TIMEOUT(visible(QStringLiteral("RecordingView")), 0, 10000);
        // The end stores each side's last sentence too.
        QTRY_COMPARE_WITH_TIMEOUT(finalsStored(m_firstRecord).size(), 2 * kPhrasesPerCall, 20000);

        // One record with the call's length and both audio files.
        const QList<Row> records = rows(QStringLiteral("SELECT * FROM t_record"));
        QCOMPARE(records.size(), 1);
        const Row record = records.first();
        QCOMPARE(record.value(QStringLiteral("ID")).toString(), m_firstRecord);
        QCOMPARE(record.value(QStringLiteral("RECORDTYPE")).toInt(), 0);
        QCOMPARE(record.value(QStringLiteral("USERID")).toString(), kUserId);
        // 16 kHz 16-bit mono: 32 bytes a millisecond.
        QCOMPARE(record.value(QStringLiteral("DURATION")).toLongLong(), kCallFrames * kPcmBytesPerFrame / 32);
        QCOMPARE(record.value(QStringLiteral("FILESIZEMIC")).toLongLong(), kCallFrames * kPcmBytesPerFrame);
        QCOMPARE(record.value(QStringLiteral("FILESIZESPEAKER")).toLongLong(), kCallFrames * kPcmBytesPerFrame);
        const QString audio = m_run->dataRoot() + QStringLiteral("/audios/");
        qint64 audioBytes = 0;
        for (const QString &column : {QStringLiteral("FILEPATHMIC"), QStringLiteral("FILEPATHSPEAKER")}) {
            const QFileInfo file(record.value(column).toString());
            QVERIFY2(file.absoluteFilePath().startsWith(audio), qPrintable(file.absoluteFilePath()));
            QVERIFY2(file.exists(), qPrintable(file.absoluteFilePath()));
            QCOMPARE(file.size(), kCallFrames * kPcmBytesPerFrame);
            audioBytes += file.size();
        }

        // Both sides' sentences, each side from its own speech session, every final stored.
        const QList<QStringList> finals = finalsSent();
        QCOMPARE(finals.size(), 2);
        QCOMPARE(finals.at(0).size(), kPhrasesPerCall);
        QCOMPARE(finals.at(1).size(), kPhrasesPerCall);
        QMap<QString, QStringList> bySide;
        const QList<Row> sentences = sentencesOf(m_firstRecord);
        for (const Row &sentence : sentences)
            bySide[sentence.value(QStringLiteral("SOURCE")).toString()] << sentence.value(QStringLiteral("CONTENT")).toString();
        QCOMPARE(bySide.keys(), (QStringList{QStringLiteral("mic"), QStringLiteral("speaker")}));
        for (const QString &side : bySide.keys()) {
            const QStringList stored = bySide.value(side);
            const int session = stored.join(QLatin1Char(' ')).contains(QLatin1String("Voice 0")) ? 0 : 1;
            for (const QString &text : finals.at(session))
                QVERIFY2(stored.filter(text).size() == 1, qPrintable(side + QLatin1String(": ") + stored.join(QLatin1Char('|'))));
            QVERIFY2(stored.filter(QStringLiteral("Voice %1").arg(1 - session)).isEmpty(), qPrintable(stored.join('|')));
        }

        // The records tab: the new record first, with its title and length.
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("home_tab_record")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("MaterialListView")), qPrintable(m_uiFailure));
        const QString firstRow = QStringLiteral("recordList>") + m_firstRecord;
        QVERIFY2(waitVisible(firstRow), qPrintable(m_uiFailure));
        QCOMPARE(shown(firstRow + QStringLiteral(">record_list_item_title")), record.value(QStringLiteral("TITLE")).toString());
        QCOMPARE(shown(firstRow + QStringLiteral(">durationLabel")), QStringLiteral("1 minute"));
        QCOMPARE(visible(QStringLiteral("recordList>@RecordListWidgetItem")), 1);

        // The library's upload: the mixed MP3 in the object store, then the record and its
        // sentences synced.
        QVERIFY2(QTest::qWaitFor([this] { return m_store.storedCount() == 1; }, 30000),
                 qPrintable(m_store.rejections().join(' ') + '\n' + eventsText()));
        QTRY_VERIFY_WITH_TIMEOUT(!rows(QStringLiteral("SELECT ID FROM t_record WHERE REMOTEID = ?"),
                                       {QStringLiteral("cloud-") + m_firstRecord})
                                      .isEmpty(),
                                 20000);
        const QByteArray mp3 = m_store.object(QStringLiteral("rec/%1/%2.mp3").arg(kUserId, m_firstRecord));
        QVERIFY(mp3.size() > 1000);
        QVERIFY(mp3.startsWith("ID3") || (uchar(mp3.at(0)) == 0xFF && (uchar(mp3.at(1)) & 0xE0) == 0xE0));
        const QList<CloudRequest> syncs = m_cloud.requests(kSync);
        QCOMPARE(syncs.size(), 1);
        const QString synced = QString::fromUtf8(QJsonDocument(syncs.first().param()).toJson(QJsonDocument::Compact));
        QVERIFY(synced.contains(m_firstRecord));
        for (const QStringList &texts : finals) {
            for (const QString &text : texts)
                QVERIFY2(synced.contains(text), qPrintable(text));
        }
        QVERIFY2(grab(QStringLiteral("library")), qPrintable(m_uiFailure));
        // No credential of the sign-in, the speech service or the object store reached a log line.
        QStringList secrets{kSpeechKey, QStringLiteral("tok-e2e"), QStringLiteral("ref-e2e"), kPassword,
                            QString::fromLatin1(QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex())};
        secrets << m_store.secretsGranted();
        // The program's own lines, without the test's commands (the password typed is one).
        QStringList own = m_run->events(m_program->processId());
        own.erase(std::remove_if(own.begin(), own.end(), [](const QString &line) { return line.startsWith(QLatin1String("control ")); }),
                  own.end());
        const QString logged = own.join(QLatin1Char('\n'));
        for (const QString &secret : secrets)
            QVERIFY2(!logged.contains(secret), qPrintable(secret));
        m_ready << Ready::FirstCallSynced;
        qInfo("first call: %d record row, %d sentences, %lld PCM bytes, %d MP3 bytes stored", int(records.size()),
              int(sentences.size()), static_cast<long long>(audioBytes), int(mp3.size()));
    }

    void theRecordReadsBackInTheDetailScreen()
    {
        if (!m_ready.contains(Ready::FirstCallSynced))
            QSKIP("needs the listed and synced record that theFinishedCallIsListedUploadedAndSynced did not see");
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("recordList>") + m_firstRecord), qPrintable(m_uiFailure));
        // Every final sentence of the call, under the speaker labels.
        const QString transcript = QStringLiteral("MaterialView>@ParagraphTextControl");
        QString shownText;
        const bool whole = QTest::qWaitFor(
            [&] {
                shownText = shown(transcript);
                for (int session = 0; session < 2; ++session)
                    for (int n = 0; n < kPhrasesPerCall; ++n)
                        if (!shownText.contains(finalText(session, n)))
                            return false;
                return true;
            },
            10000);
        QVERIFY2(whole, qPrintable(shownText + '\n' + m_uiFailure));
        QVERIFY2(shownText.contains(kSelfLabel) && shownText.contains(kOtherLabel), qPrintable(shownText));
        m_ready << Ready::DetailShown;
        // The header names the record.
        const QString title = rows(QStringLiteral("SELECT TITLE FROM t_record WHERE ID = ?"), {m_firstRecord})
                                  .value(0)
                                  .value(QStringLiteral("TITLE"))
                                  .toString();
        QVERIFY(!title.isEmpty());
        QCOMPARE(shown(QStringLiteral("MaterialView>line_title")), title);
        // In the order spoken: each side's lines one after another.
        for (int session = 0; session < 2; ++session)
            for (int n = 1; n < kPhrasesPerCall; ++n)
                QVERIFY(shownText.indexOf(finalText(session, n - 1)) < shownText.indexOf(finalText(session, n)));
        QVERIFY2(grab(QStringLiteral("detail")), qPrintable(m_uiFailure));

        // Played: the bar's position advances and the sound server's sink plays it.
        QVERIFY2(waitVisible(QStringLiteral("MaterialView>play")), qPrintable(m_uiFailure));
        QCOMPARE(shown(QStringLiteral("MaterialView>elapsed")), QStringLiteral("00:00"));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("MaterialView>play")), qPrintable(m_uiFailure));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("MaterialView>slider")).toInt() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("MaterialView>elapsed")) != QLatin1String("00:00"), 10000);
        QVERIFY2(QTest::qWaitFor([this] { return sinkPlays(); }, 10000), "the sink never played");
        const int played = shown(QStringLiteral("MaterialView>slider")).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("MaterialView>slider")).toInt() > played, 10000);
        QVERIFY2(grab(QStringLiteral("playing")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("MaterialView>play")), qPrintable(m_uiFailure));
        QTRY_VERIFY_WITH_TIMEOUT(!sinkPlays(), 10000);

        // A search for a word of the transcript paints each of its places.
        QVERIFY2(act(QStringLiteral("type"), QStringLiteral("searchEdit"), QStringLiteral("speaks")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("key"), QStringLiteral("searchEdit"), QStringLiteral("Return")), qPrintable(m_uiFailure));
        QStringList painted;
        const bool found = QTest::qWaitFor(
            [&] {
                painted = highlighted(transcript);
                return painted.size() == 2 * kPhrasesPerCall;
            },
            10000);
        QVERIFY2(found, qPrintable(painted.join(QLatin1Char('|')) + ' ' + m_uiFailure));
        QCOMPARE(painted, QStringList(QVector<QString>(2 * kPhrasesPerCall, QStringLiteral("speaks")).toList()));
        QVERIFY2(grab(QStringLiteral("detail-search")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("search-clear")), qPrintable(m_uiFailure));
        QTRY_VERIFY_WITH_TIMEOUT(highlighted(transcript).isEmpty(), 10000);

        // A new title typed in the header goes to the cloud and names the list row.
        const QString renamed = QStringLiteral("Call with voice 0");
        const QString titleEdit = QStringLiteral("MaterialView>line_title");
        QVERIFY2(act(QStringLiteral("click"), titleEdit), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("key"), titleEdit, QStringLiteral("Ctrl+A")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("type"), titleEdit, renamed), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("key"), titleEdit, QStringLiteral("Return")), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kTitle).size(), 1, 10000);
        const QJsonObject sentTitle = m_cloud.requests(kTitle).first().param();
        QCOMPARE(sentTitle.value(QLatin1String("record_id")).toString(), QStringLiteral("cloud-") + m_firstRecord);
        QCOMPARE(sentTitle.value(QLatin1String("title")).toString(), renamed);
        QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("recordList>") + m_firstRecord + QStringLiteral(">record_list_item_title")),
                                  renamed, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("SELECT TITLE FROM t_record WHERE ID = ?"), {m_firstRecord})
                                      .value(0)
                                      .value(QStringLiteral("TITLE"))
                                      .toString(),
                                  renamed, 10000);
        QCOMPARE(shown(titleEdit), renamed);
        QVERIFY2(grab(QStringLiteral("renamed")), qPrintable(m_uiFailure));
    }

    void theAiPanelStreamsTheSummaryAndListsTheToDos()
    {
        if (!m_ready.contains(Ready::DetailShown))
            QSKIP("needs the record's detail screen, which theRecordReadsBackInTheDetailScreen failed to show");
        const QString remoteId = QStringLiteral("cloud-") + m_firstRecord;
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("detailAI")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("MaterialAISummaryView>tryButton")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("MaterialAISummaryView>tryButton")), qPrintable(m_uiFailure));
        // The streamed text grows in the summary panel, then the stored summary stays.
        const QString result = QStringLiteral("MaterialAISummaryView>result");
        QStringList seen;
        const bool streamed = QTest::qWaitFor(
            [&] {
                const QString now = shown(result);
                if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now))
                    seen << now;
                return now == kSummaryPieces.join(QString());
            },
            20000);
        QVERIFY2(streamed, qPrintable(seen.join(QStringLiteral(" | ")) + '\n' + m_uiFailure));
        // It grew piece by piece as the stream came.
        QVERIFY2(seen.size() >= 2, qPrintable(seen.join(QStringLiteral(" | "))));
        for (const QString &step : seen)
            QVERIFY2(kSummaryPieces.join(QString()).startsWith(step), qPrintable(step));
        QVERIFY2(!m_cloud.requests(kSummaryStream).isEmpty(), "no summary stream asked for");
        const QJsonObject asked = QJsonDocument::fromJson(m_cloud.requests(kSummaryStream).first().body).object();
        QCOMPARE(asked.value(QLatin1String("param")).toObject().value(QLatin1String("record_id")).toString(), remoteId);
        QVERIFY2(grab(QStringLiteral("ai-summary")), qPrintable(m_uiFailure));

        // The to-do page: extracted, listed, and one checked off at the cloud.
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("todoUnselected")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("MaterialAITodoView>tryButton")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("MaterialAITodoView>tryButton")), qPrintable(m_uiFailure));
        QStringList listed;
        const bool extracted = QTest::qWaitFor(
            [&] {
                listed = shownAll(QStringLiteral("MaterialAITodoView>tree>text"));
                return listed == kTodos && visible(QStringLiteral("MaterialAITodoView>tree>check")) == kTodos.size();
            },
            20000);
        QVERIFY2(extracted, qPrintable(listed.join(QStringLiteral(" | ")) + '\n' + m_uiFailure));
        // The list the cloud keeps replaces the streamed one once the stream has ended.
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("SELECT ID FROM t_record_todo WHERE RECORDREMOTEID = ?"), {remoteId}).size(),
                                  kTodos.size(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shownAll(QStringLiteral("MaterialAITodoView>tree>text")), kTodos, 10000);
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("MaterialAITodoView>tree>check[0]")), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kTodoDone).size(), 1, 10000);
        const QString done = QString::fromUtf8(QJsonDocument(m_cloud.requests(kTodoDone).first().param()).toJson(QJsonDocument::Compact));
        QVERIFY2(done.contains(remoteId) && done.contains(QLatin1String("todo-1")) && !done.contains(QLatin1String("todo-2")),
                 qPrintable(done));
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("SELECT CHECKED FROM t_record_todo WHERE RECORDREMOTEID = ? AND ID = ?"),
                                       {remoteId, QStringLiteral("todo-1")})
                                      .value(0)
                                      .value(QStringLiteral("CHECKED"))
                                      .toInt(),
                                  1, 10000);
        QVERIFY2(grab(QStringLiteral("ai-todos")), qPrintable(m_uiFailure));
    }

    void theTranscriptExportsAsTextInOrder()
    {
        if (!m_ready.contains(Ready::DetailShown))
            QSKIP("needs the record's detail screen, which theRecordReadsBackInTheDetailScreen failed to show");
        const QString folder = m_run->root() + QStringLiteral("/exported");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("MaterialView>btn_export")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("ExportPopupDialog>exportChange")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("ExportPopupDialog>exportOption2")), qPrintable(m_uiFailure));
        // The folder, chosen in the directory dialog.
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("ExportPopupDialog>exportChange")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("@QFileDialog>fileNameEdit")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("type"), QStringLiteral("@QFileDialog>fileNameEdit"), folder), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("key"), QStringLiteral("@QFileDialog>fileNameEdit"), QStringLiteral("Return")), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(visible(QStringLiteral("@QFileDialog")), 0, 10000);
        QVERIFY2(grab(QStringLiteral("export"), QStringLiteral("ExportPopupDialog>ok")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("ExportPopupDialog>ok")), qPrintable(m_uiFailure));

        // One text file named after the record, the title then the sentences as spoken.
        const QString title = rows(QStringLiteral("SELECT TITLE FROM t_record WHERE ID = ?"), {m_firstRecord})
                                  .value(0)
                                  .value(QStringLiteral("TITLE"))
                                  .toString();
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files), QStringList{title + QStringLiteral(".txt")}, 20000);
        QVERIFY2(waitVisible(QStringLiteral("ExportSuccessPopupDialog>viewLater")), qPrintable(m_uiFailure));
        QVERIFY2(grab(QStringLiteral("exported"), QStringLiteral("ExportSuccessPopupDialog>viewLater")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("ExportSuccessPopupDialog>viewLater")), qPrintable(m_uiFailure));
        QFile file(folder + QLatin1Char('/') + title + QStringLiteral(".txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.startsWith(title + QLatin1Char('\n')), qPrintable(text));
        QVERIFY2(text.contains(kSelfLabel) && text.contains(kOtherLabel), qPrintable(text));
        for (int session = 0; session < 2; ++session) {
            for (int n = 0; n < kPhrasesPerCall; ++n) {
                QCOMPARE(text.count(finalText(session, n)), 1);
                if (n > 0)
                    QVERIFY2(text.indexOf(finalText(session, n - 1)) < text.indexOf(finalText(session, n)), qPrintable(text));
            }
        }
        // Both sides in the order spoken: the first line of each before the last of the other.
        QVERIFY(text.indexOf(finalText(0, 0)) < text.indexOf(finalText(1, kPhrasesPerCall - 1)));
        QVERIFY(text.indexOf(finalText(1, 0)) < text.indexOf(finalText(0, kPhrasesPerCall - 1)));
        QTRY_COMPARE_WITH_TIMEOUT(visible(QStringLiteral("ExportSuccessPopupDialog")), 0, 10000);
    }

    void aDeletedRecordGoesToTheBinComesBackAndGoesForGood()
    {
        if (!m_ready.contains(Ready::DetailShown))
            QSKIP("needs the record's detail screen, which theRecordReadsBackInTheDetailScreen failed to show");
        const QString remoteId = QStringLiteral("cloud-") + m_firstRecord;
        const QString listed = QStringLiteral("recordList>") + m_firstRecord;
        const QString binned = QStringLiteral("recycleList>") + m_firstRecord;

        // To the recycle bin: gone from the list, kept in the store with its flag.
        QVERIFY2(deleteShownRecord(QStringLiteral("delete-question")), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kDelete).size(), 1, 10000);
        QCOMPARE(m_cloud.requests(kDelete).first().param().value(QLatin1String("record_ids")).toArray(), QJsonArray{remoteId});
        QTRY_COMPARE_WITH_TIMEOUT(visible(listed), 0, 10000);
        QCOMPARE(visible(QStringLiteral("recordList>@RecordListWidgetItem")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(recycleFlag(m_firstRecord), 1, 10000);
        QVERIFY(!sentencesOf(m_firstRecord).isEmpty());

        // Restored from the bin: back in the list, unflagged.
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("recycleTab")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(binned), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), binned), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("btn_recycle_restore")), qPrintable(m_uiFailure));
        QVERIFY2(grab(QStringLiteral("recycle-bin")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("btn_recycle_restore")), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kRestore).size(), 1, 10000);
        QCOMPARE(m_cloud.requests(kRestore).first().param().value(QLatin1String("record_id")).toString(), remoteId);
        QTRY_COMPARE_WITH_TIMEOUT(visible(binned), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(recycleFlag(m_firstRecord), 0, 10000);
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("allTab")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(listed), qPrintable(m_uiFailure));

        // Deleted again, then the bin emptied: gone from both lists and from the store.
        QVERIFY2(act(QStringLiteral("click"), listed), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("MaterialView>btn_more")), qPrintable(m_uiFailure));
        QVERIFY2(deleteShownRecord(), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kDelete).size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(recycleFlag(m_firstRecord), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(visible(listed), 0, 10000);
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("recycleTab")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(binned), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("emptyTrash")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("emptyTrash")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("MaterialRecycleBinClearDialog>dialog-confirm")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("MaterialRecycleBinClearDialog>dialog-confirm")), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kEmptyBin).size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(recycleFlag(m_firstRecord), -1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sentencesOf(m_firstRecord).isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(visible(QStringLiteral("recycleList>@RecordListWidgetItem")), 0, 10000);
        QVERIFY2(grab(QStringLiteral("bin-emptied")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("allTab")), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(visible(QStringLiteral("recordList>@RecordListWidgetItem")), 0, 10000);
        QVERIFY(recordIds().isEmpty());
    }

    void signingOutFromTheSettingsPageShowsTheSignInView()
    {
        if (!m_ready.contains(Ready::SignedIn))
            QSKIP("needs the main window that aFirstStartSignsInThroughTheSignInView failed to reach");
        // A call an earlier step left recording ends first, as a user ends it.
        if (visible(QStringLiteral("RecordingView")) == 1) {
            QVERIFY2(act(QStringLiteral("click"), QStringLiteral("RecordingView>finish")), qPrintable(m_uiFailure));
            QTRY_COMPARE_WITH_TIMEOUT(visible(QStringLiteral("RecordingView")), 0, 10000);
        }
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("home_tab_setting")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("setting_account_manage")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("setting_account_manage")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("exitAccount")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("exitAccount")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("dialog_login_out")), qPrintable(m_uiFailure));
        QVERIFY2(grab(QStringLiteral("sign-out"), QStringLiteral("dialog_login_out")), qPrintable(m_uiFailure));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("dialog_login_out")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("LoginView")), qPrintable(m_uiFailure));
        QTRY_COMPARE(visible(QStringLiteral("DeviceView")) + visible(QStringLiteral("MaterialListView")), 0);
        QVERIFY2(grab(QStringLiteral("signed-out")), qPrintable(m_uiFailure));

        // The session is gone: the next start shows the sign-in view again, and signs in anew.
        QCOMPARE(stopProgram(), 0);
        QVERIFY2(startProgram(), qPrintable(m_startFailure));
        QVERIFY2(waitForEvent(QStringLiteral("db open succ=0")), qPrintable(eventsText()));
        QVERIFY(databaseIsWhole());
        QVERIFY2(waitVisible(QStringLiteral("LoginView")), qPrintable(m_uiFailure));
        QTest::qWait(500);
        QCOMPARE(visible(QStringLiteral("LoginView")), 1);
        QCOMPARE(m_run->count(m_program->processId(), QStringLiteral("onLoginIn")), 0);
        const int signIns = m_cloud.requests(QStringLiteral("center/user/login")).size();
        QVERIFY2(signInThroughTheView(), qPrintable(m_uiFailure));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(QStringLiteral("center/user/login")).size(), signIns + 1, 10000);
        QVERIFY2(waitForEvent(QStringLiteral("onLoginIn")), qPrintable(eventsText()));
        QVERIFY2(waitVisible(QStringLiteral("DeviceView")), qPrintable(m_uiFailure));
        control(QStringLiteral("plug"));
        QVERIFY2(waitForEvent(QStringLiteral("dongle status 3")), qPrintable(eventsText()));
        m_ready << Ready::SignedInAgain;
    }

    void aKillDuringTheNextCallKeepsEveryStoredSentence()
    {
        if (!m_ready.contains(Ready::SignedInAgain))
            QSKIP("needs the signed-in copy with the dongle that signingOutFromTheSettingsPageShowsTheSignInView failed to start");
        // A longer call: on a quiet machine the kill comes while its frames still stream.
        const int frames = kCallFrames + kCallFrames / 2;
        const QStringList earlier = recordIds();
        const QString second = startCall(frames);
        QVERIFY2(!second.isEmpty() && second != m_firstRecord, qPrintable(m_uiFailure));
        // About six seconds in: three phrases of each side have ended and are stored.
        QVERIFY2(QTest::qWaitFor([&] { return finalsStored(second).size() >= 6; }, 60000), qPrintable(eventsText()));
        const QList<Row> before = sentencesOf(second);
        const qint64 killed = m_program->processId();
        ::kill(pid_t(killed), SIGKILL);
        QVERIFY(m_program->waitForFinished(10000));
        QCOMPARE(m_program->exitStatus(), QProcess::CrashExit);
        // The recording was still on: the kill, not its end, cut it short.
        QVERIFY2(m_run->count(killed, QStringLiteral("end recordtype=0 recordid=") + second) == 0, "the recording ended before the kill");

        // The next start opens the database cleanly and signs in from the stored session; it
        // ends while its version query is still unanswered.
        m_cloud.reply(QStringLiteral("clientbizservice/demo/config"), CloudReply::noReply());
        const int versionQueries = m_cloud.requests(QStringLiteral("clientbizservice/demo/config")).size();
        QVERIFY2(startProgram(), qPrintable(m_startFailure));
        QVERIFY2(waitForEvent(QStringLiteral("db open succ=0")), qPrintable(eventsText()));
        QVERIFY2(waitForEvent(QStringLiteral("onLoginIn")), qPrintable(eventsText()));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(QStringLiteral("clientbizservice/demo/config")).size(),
                                  versionQueries + 1, 10000);
        const qint64 restarted = m_program->processId();
        QCOMPARE(stopProgram(), 0);
        // The unanswered query is dropped at the shut-down; a reply the cloud sent just before
        // the exit, or a request sent just before it, may be open as well.
        const QStringList drops = m_run->events(restarted).filter(
            QRegularExpression(QStringLiteral("shut-down drops \\d+ open cloud requests")));
        QCOMPARE(drops.size(), 1);
        const QRegularExpressionMatch dropped =
            QRegularExpression(QStringLiteral("drops (\\d+) open")).match(drops.first());
        QVERIFY2(dropped.captured(1).toInt() >= 1, qPrintable(drops.first()));

        QString error;
        const QList<Row> check = rows(QStringLiteral("PRAGMA integrity_check"), {}, &error);
        QVERIFY2(check.size() == 1 && check.first().first().toString() == QLatin1String("ok"), qPrintable(error));
        for (const QString &id : earlier)
            QVERIFY(recordIds().contains(id));
        QVERIFY(recordIds().contains(second));
        QMap<QString, QString> after;
        for (const Row &sentence : sentencesOf(second))
            after.insert(sentence.value(QStringLiteral("ID")).toString(), sentence.value(QStringLiteral("CONTENT")).toString());
        int finals = 0;
        for (const Row &sentence : before) {
            const QString id = sentence.value(QStringLiteral("ID")).toString();
            const QString content = sentence.value(QStringLiteral("CONTENT")).toString();
            QVERIFY2(after.contains(id), qPrintable(id + QLatin1Char(' ') + content));
            // A final text stays as stored; an interim one may have become final before the kill.
            if (content.contains(QLatin1String("line"))) {
                QCOMPARE(after.value(id), content);
                ++finals;
            }
        }
        QVERIFY(finals >= 6);
        for (const QString &id : earlier)
            QVERIFY(!sentencesOf(id).isEmpty());

        // The next start completed the record the kill left open before it signed in, so
        // before its list or upload read it: sizes and length from its audio, an end time.
        const QStringList restartEvents = m_run->events(restarted);
        int checkedAt = -1;
        int signedInAt = -1;
        for (int i = 0; i < restartEvents.size(); ++i) {
            if (checkedAt < 0 && restartEvents.at(i).contains(QStringLiteral("unfinished record %1 checked").arg(second)))
                checkedAt = i;
            if (signedInAt < 0 && restartEvents.at(i).contains(QLatin1String("onLoginIn")))
                signedInAt = i;
        }
        QVERIFY2(checkedAt >= 0 && checkedAt < signedInAt, qPrintable(QStringLiteral("%1 %2").arg(checkedAt).arg(signedInAt)));
        const QList<Row> completed = rows(QStringLiteral("SELECT * FROM t_record WHERE ID = ?"), {second});
        QCOMPARE(completed.size(), 1);
        const Row record = completed.first();
        const qint64 micBytes = QFileInfo(record.value(QStringLiteral("FILEPATHMIC")).toString()).size();
        const qint64 speakerBytes = QFileInfo(record.value(QStringLiteral("FILEPATHSPEAKER")).toString()).size();
        QVERIFY2(micBytes > 0 && speakerBytes > 0, qPrintable(QStringLiteral("%1 %2").arg(micBytes).arg(speakerBytes)));
        QCOMPARE(record.value(QStringLiteral("FILESIZEMIC")).toLongLong(), micBytes);
        QCOMPARE(record.value(QStringLiteral("FILESIZESPEAKER")).toLongLong(), speakerBytes);
        QCOMPARE(record.value(QStringLiteral("DURATION")).toLongLong(), std::max(micBytes, speakerBytes) / 32);
        const qint64 endTime = record.value(QStringLiteral("ENDTIME")).toLongLong();
        QVERIFY2(endTime > second.toLongLong() && endTime <= QDateTime::currentMSecsSinceEpoch(),
                 qPrintable(record.value(QStringLiteral("ENDTIME")).toString()));
        m_killedRecord = second;
        m_ready << Ready::CallKilled;
        qInfo("second call: %d sentences stored before the kill, %d after the restart, %d records",
              int(before.size()), int(after.size()), int(recordIds().size()));
    }

    void aTermDuringACallStoresItAndEndsTheProgram()
    {
        // A copy an earlier step left running ends first: one copy runs at a time.
        if (m_program && m_program->state() != QProcess::NotRunning)
            QCOMPARE(stopProgram(), 0);
        QVERIFY2(startProgram(), qPrintable(m_startFailure));
        QVERIFY2(waitForEvent(QStringLiteral("onLoginIn")), qPrintable(eventsText()));
        control(QStringLiteral("plug"));
        QVERIFY2(waitForEvent(QStringLiteral("dongle status 3")), qPrintable(eventsText()));
        const int frames = kCallFrames + kCallFrames / 2;
        const QString third = startCall(frames);
        QVERIFY2(!third.isEmpty() && third != m_firstRecord, qPrintable(m_uiFailure));
        QVERIFY2(QTest::qWaitFor([&] { return finalsStored(third).size() >= 4; }, 60000), qPrintable(eventsText()));
        const QStringList finalsBefore = finalsStored(third);

        // A session's end: SIGTERM in the middle of the call runs the ordinary shut-down.
        const qint64 pid = m_program->processId();
        QVERIFY2(m_run->count(pid, QStringLiteral("end recordtype=0 recordid=") + third) == 0, "the recording ended before the signal");
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(m_program->waitForFinished(ProbeRun::StepMs));
        // An end by a signal (a sanitizer's abort among them) shows what the program did last.
        const QStringList events = m_run->events(pid);
        QVERIFY2(m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1, code %2; its last events:\n%3")
                                .arg(m_program->exitStatus())
                                .arg(m_program->exitCode())
                                .arg(events.mid(std::max(0, int(events.size()) - 60)).join(QLatin1Char('\n')))));
        QCOMPARE(m_run->count(pid, QStringLiteral("end recordtype=0 recordid=") + third), 1);
        QCOMPARE(m_run->count(pid, QStringLiteral("~single application")), 1);

        // The record has its length, its audio and its final sentences; the database is closed.
        const QList<Row> records = rows(QStringLiteral("SELECT * FROM t_record WHERE ID = ?"), {third});
        QCOMPARE(records.size(), 1);
        const qint64 micBytes = records.first().value(QStringLiteral("FILESIZEMIC")).toLongLong();
        QVERIFY2(micBytes > 0 && micBytes <= frames * kPcmBytesPerFrame, qPrintable(QString::number(micBytes)));
        QCOMPARE(records.first().value(QStringLiteral("DURATION")).toLongLong(), micBytes / 32);
        const QStringList finalsAfter = finalsStored(third);
        for (const QString &text : finalsBefore)
            QVERIFY2(finalsAfter.contains(text), qPrintable(text));
        const QFileInfo wal(dbFile() + QStringLiteral("-wal"));
        QVERIFY2(!wal.exists() || wal.size() == 0, qPrintable(QString::number(wal.size())));
        QVERIFY(!QFileInfo::exists(m_run->runtimeFolder() + QStringLiteral("/nerbo")));
        qInfo("third call: %d final sentences stored at the signal, %d after, %lld ms long", int(finalsBefore.size()),
              int(finalsAfter.size()), static_cast<long long>(micBytes / 32));

        // The next start finds it: the database whole, the record first in the library with
        // its sentences in the detail screen.
        QVERIFY2(startProgram(), qPrintable(m_startFailure));
        QVERIFY2(waitForEvent(QStringLiteral("db open succ=0")), qPrintable(eventsText()));
        QVERIFY(databaseIsWhole());
        QVERIFY2(waitForEvent(QStringLiteral("onLoginIn")), qPrintable(eventsText()));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("home_tab_record")), qPrintable(m_uiFailure));
        QVERIFY2(waitVisible(QStringLiteral("recordList>") + third), qPrintable(m_uiFailure));
        // The call the kill cut short is listed too, when that step stored it.
        if (m_ready.contains(Ready::CallKilled))
            QCOMPARE(visible(QStringLiteral("recordList>") + m_killedRecord), 1);
        QCOMPARE(shownAll(QStringLiteral("recordList>@RecordListWidgetItem")).size(), int(recordIds().size()));
        QVERIFY2(act(QStringLiteral("click"), QStringLiteral("recordList>") + third), qPrintable(m_uiFailure));
        QString shownText;
        const bool whole = QTest::qWaitFor(
            [&] {
                shownText = shown(QStringLiteral("MaterialView>@ParagraphTextControl"));
                for (const QString &text : finalsAfter)
                    if (!shownText.contains(text))
                        return false;
                return true;
            },
            10000);
        QVERIFY2(whole, qPrintable(shownText + '\n' + m_uiFailure));
        QVERIFY2(grab(QStringLiteral("after-term")), qPrintable(m_uiFailure));
        QCOMPARE(stopProgram(), 0);
        QVERIFY(databaseIsWhole());
        m_ready << Ready::CallTermed;
    }

    // No credential of the sign-in, the speech service or the object store reached a log line
    // of any copy of the program.
    void noCredentialReachedALogLine()
    {
        QStringList secrets{kSpeechKey, QStringLiteral("tok-e2e"), QStringLiteral("ref-e2e"), kPassword,
                            QString::fromLatin1(QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex())};
        secrets << m_store.secretsGranted();
        const QList<qint64> copies = m_run->startedPids();
        // Every copy the steps started: four when all of them ran.
        QVERIFY(!copies.isEmpty());
        if (m_ready.contains(Ready::CallTermed) && m_ready.contains(Ready::SignedInAgain))
            QVERIFY(copies.size() >= 4);
        for (qint64 pid : copies) {
            for (const QString &line : m_run->events(pid)) {
                if (line.startsWith(QLatin1String("control ")))
                    continue; // the test's own commands: the password typed is one
                for (const QString &secret : secrets)
                    QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("%1: %2").arg(pid).arg(line.left(300))));
            }
        }
    }
};

NERBO_TEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
