#include "device/controller/ControllerFixture.h"
#include "startup/ProbeCloud.h"
#include "startup/ProbeStore.h"
#include "startup/ProbeRun.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "support/pulse/PulseDaemon.h"
#include "support/speech/TestSpeechService.h"
#include "support/x11/XvfbServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

const QString kOk = QStringLiteral("000000");
const QString kUserId = QStringLiteral("gone-user");
const QString kEmail = QStringLiteral("gone@example.com");
const QString kPassword = QStringLiteral("Dial4Tone");
const QString kSpeechKey = QStringLiteral("gone-speech-subscription-4417");
// The private sound server's default devices: the dongle's, as the device page names them.
const QString kSinkName = QStringLiteral("Quillor USB Audio Device Speaker");
const QString kSourceName = QStringLiteral("Quillor USB Audio Device Microphone");

// Fifteen seconds of 20 ms frames per side; one phrase per two seconds of audio, each final
// a little before its two seconds are over.
constexpr int kSceneFrames = 750;
constexpr qint64 kPcmBytesPerFrame = 640;
constexpr qint64 kPhraseBytes = 64000;
constexpr qint64 kPhraseGapBytes = 6400;
constexpr int kPhrases = 8;
constexpr qint64 kPcmBytesPerMs = 32;
// Final sentences stored before the display goes: a recording well under way.
constexpr int kFinalsBeforeTheEnd = 3;
// Bounds for a copy that hangs, long enough for a loaded sanitizer build: one step of the
// copy (its start, a page, a stored row), and its end once the display is gone.
constexpr int kStepMs = 60000;
constexpr int kCopyEndsMs = 120000;
// The service answers the stop this late, well inside the plug-in's stop time-out: a copy
// that did not wait for its speech sessions at its end would be gone before the answer.
constexpr int kStopReplyDelayMs = 1500;

QString finalText(int phrase)
{
    return QStringLiteral("Scene speaks line %1.").arg(phrase);
}

SpeechScript sceneScript()
{
    SpeechScript script;
    for (int n = 0; n < kPhrases; ++n) {
        SpeechPhrase phrase;
        phrase.fromByte = n * kPhraseBytes;
        phrase.toByte = (n + 1) * kPhraseBytes - kPhraseGapBytes;
        phrase.interims << QStringLiteral("Scene speaks");
        phrase.text = finalText(n);
        phrase.language = QStringLiteral("en-US");
        script.phrases << phrase;
    }
    script.stopReplyDelayMs = kStopReplyDelayMs;
    return script;
}

using Row = QMap<QString, QVariant>;

} // namespace

// The X display going away under the program, as a logout does on desktops whose session ends
// the X server before its programs: Qt's xcb plug-in then ends the process with exit(1) from
// inside the event loop. The program must still run its whole shut-down, once, and end by that
// exit rather than by a signal. Real processes of the start-up test program on a private Xvfb,
// the test cloud, the scripted speech service and a private sound server whose default devices
// are the dongle's; the sign-in and the recording are made through the screens (ProbeUi).
class DisplayGoneTest : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    TestSpeechService m_speech;
    std::unique_ptr<PulseDaemon> m_pulse;
    std::unique_ptr<ProbeRun> m_run;
    std::unique_ptr<QProcess> m_program;
    qint64 m_pid = 0; // the copy's, kept once it ended
    QString m_uiFailure;

    QString dbFile() const { return m_run->dataRoot() + QStringLiteral("/db/vorxdb.db"); }
    qint64 pid() const { return m_pid; }
    int count(const QString &text) const { return m_run->count(pid(), text); }
    QString eventsText() const { return m_run->events(pid()).join(QLatin1Char('\n')); }
    bool waitForEvent(const QString &text, int timeoutMs = kStepMs) const { return m_run->waitFor(pid(), text, timeoutMs); }
    void control(const QString &command) const { m_run->control(pid(), command); }

    // The rows of a statement on a read-only connection of our own; empty when it fails.
    QList<Row> rows(const QString &statement, const QVariantList &values = {}) const
    {
        QString error;
        const QList<Row> result = readProbeRows(dbFile(), statement, values, &error);
        if (!error.isEmpty())
            qWarning("%s: %s", qPrintable(statement), qPrintable(error));
        return result;
    }

    QStringList recordIds() const
    {
        QStringList ids;
        for (const Row &row : rows(QStringLiteral("SELECT ID FROM t_record ORDER BY CREATETIME")))
            ids << row.value(QStringLiteral("ID")).toString();
        return ids;
    }

    // The final texts stored for a record so far.
    QStringList finalsStored(const QString &recordId) const
    {
        QStringList texts;
        for (const Row &sentence : rows(QStringLiteral("SELECT CONTENT FROM t_sentence WHERE RECORDID = ? ORDER BY ID"), {recordId})) {
            const QString content = sentence.value(QStringLiteral("CONTENT")).toString();
            if (content.contains(QLatin1String("line")))
                texts << content;
        }
        return texts;
    }

    // The final texts the copy took from its engine, as its log names them.
    QStringList finalsTaken() const
    {
        static const QRegularExpression taken(QStringLiteral("\"text=(Scene speaks line \\d+\\.) .* last=1 "));
        QStringList texts;
        for (const QString &line : m_run->events(pid())) {
            const QRegularExpressionMatch match = taken.match(line);
            if (match.hasMatch())
                texts << match.captured(1);
        }
        return texts;
    }

    // A widget command in the program; its answer's value, or undefined (the reason in
    // m_uiFailure) when it failed.
    QJsonValue ui(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        const QString command = verb + QLatin1Char('\t') + locator + QLatin1Char('\t') + argument;
        const QString answer = m_run->ui(pid(), command);
        if (!answer.startsWith(QLatin1String("ok "))) {
            m_uiFailure = command + QStringLiteral(": ") + (answer.isEmpty() ? QStringLiteral("no answer") : answer);
            return QJsonValue(QJsonValue::Undefined);
        }
        return QJsonDocument::fromJson("[" + answer.mid(3).toUtf8() + "]").array().first();
    }
    bool act(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        return ui(verb, locator, argument).toBool();
    }
    int visible(const QString &locator) { return ui(QStringLiteral("count"), locator).toInt(-1); }
    bool waitVisible(const QString &locator, int timeoutMs = kStepMs)
    {
        return QTest::qWaitFor([&] { return visible(locator) == 1; }, timeoutMs);
    }

    // Starts a copy on the display and waits until it listens.
    bool startProgram(const QString &display)
    {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        extra.insert(QStringLiteral("DISPLAY"), display);
        extra.insert(QStringLiteral("NERBO_PROBE_CLOUD_BASE"), m_cloud.baseUrl());
        extra.insert(QStringLiteral("NERBO_PROBE_CLOUD_USER_BASE"), m_cloud.userBaseUrl());
        extra.insert(QStringLiteral("NERBO_PROBE_CLOUD_ROOT"), m_cloud.rootUrl());
        extra.insert(QStringLiteral("PULSE_SERVER"), m_pulse->server());
        // The xcb plug-in's keyboard library hands strndup names without a terminating zero,
        // as strndup allows; the strict string check would take that for an overflow.
        extra.insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":strict_string_checks=0"));
        m_program = m_run->start(extra);
        m_pid = m_program ? m_program->processId() : 0;
        return m_program && waitForEvent(QStringLiteral("ready listening=1"));
    }

    // On the sign-in view: the e-mail, the password and Enter, as a user signs in; then the
    // device page.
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
            && act(QStringLiteral("key"), QStringLiteral("passwordEdit"), QStringLiteral("Return"))
            && waitForEvent(QStringLiteral("onLoginIn")) && waitVisible(QStringLiteral("DeviceView"));
    }

    // With the dongle plugged and linked, a live scene recording from the device page's card,
    // its audio streaming from the dongle once its engine is connected. The record's id, or
    // empty (the reason in m_uiFailure).
    QString startSceneRecording()
    {
        auto fail = [this](const QString &why) {
            m_uiFailure = why + QStringLiteral("; last widget failure: ") + m_uiFailure;
            return QString();
        };
        control(QStringLiteral("plug"));
        if (!waitForEvent(QStringLiteral("dongle status 3")))
            return fail(QStringLiteral("the dongle's earbuds never linked"));
        const int before = recordIds().size();
        const int sessions = m_speech.sessions().size();
        if (!waitVisible(QStringLiteral("sceneCard")) || !act(QStringLiteral("click"), QStringLiteral("sceneCard")))
            return fail(QStringLiteral("no scene card to click"));
        if (!waitVisible(QStringLiteral("RecordingView")))
            return fail(QStringLiteral("no recording page"));
        if (!QTest::qWaitFor([&] { return recordIds().size() > before; }, kStepMs))
            return fail(QStringLiteral("no record stored"));
        if (!m_speech.waitForSessions(sessions + 1, kStepMs))
            return fail(QStringLiteral("no speech session opened"));
        control(QStringLiteral("audio %1").arg(kSceneFrames));
        return recordIds().last();
    }

    void scriptCloud() { scriptProbeCloud(m_cloud, kUserId, QStringLiteral("gone"), m_speech.url(), kSpeechKey); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.start());
        QVERIFY(m_speech.start());
        m_speech.setKey(kSpeechKey);
        m_speech.setScript(sceneScript());
        scriptCloud();
        m_pulse = std::make_unique<PulseDaemon>(TestEnvironment::freshFolder(QStringLiteral("pulse")));
        QVERIFY2(m_pulse->start(), qPrintable(m_pulse->error()));
        QVERIFY(m_pulse->addNullSink(QStringLiteral("quillor_out"), kSinkName) >= 0);
        QVERIFY(m_pulse->addNullSource(QStringLiteral("quillor_in"), kSourceName) >= 0);
        QVERIFY(m_pulse->setDefaultSink(QStringLiteral("quillor_out")));
        QVERIFY(m_pulse->setDefaultSource(QStringLiteral("quillor_in")));
    }

    void cleanup()
    {
        // What the copy wrote stays for a look after a failure.
        if (QTest::currentTestFailed() && m_run) {
            QString row = QString::fromUtf8(QTest::currentDataTag());
            row.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
            const QString kept = QStringLiteral(QT_TESTCASE_BUILDDIR "/test-logs/tst_displaygone-%1-events.log").arg(row);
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
        QVERIFY(m_cloud.settle());
    }

    void theDisplayGoingAwayRunsTheWholeShutDown_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("record");
        QTest::newRow("signed out") << false << false;
        QTest::newRow("signed in") << true << false;
        QTest::newRow("signed in, recording") << true << true;
    }

    void theDisplayGoingAwayRunsTheWholeShutDown()
    {
        QFETCH(bool, signIn);
        QFETCH(bool, record);
        m_run = std::make_unique<ProbeRun>(QStringLiteral("gone"));
        XvfbServer display;
        QVERIFY2(display.start(), qPrintable(display.error()));
        QVERIFY(startProgram(display.display()));
        if (signIn)
            QVERIFY2(signInThroughTheView(), qPrintable(m_uiFailure + '\n' + eventsText()));
        else
            QVERIFY2(waitVisible(QStringLiteral("LoginView")), qPrintable(m_uiFailure + '\n' + eventsText()));

        QString recordId;
        QStringList finalsBefore;
        const int sessionsBefore = m_speech.sessions().size();
        if (record) {
            recordId = startSceneRecording();
            QVERIFY2(!recordId.isEmpty(), qPrintable(m_uiFailure + '\n' + eventsText()));
            QVERIFY2(QTest::qWaitFor([&] { return finalsStored(recordId).size() >= kFinalsBeforeTheEnd; }, 2 * kStepMs),
                     qPrintable(eventsText()));
            finalsBefore = finalsStored(recordId);
            QVERIFY2(count(QStringLiteral("end recordtype=3")) == 0, "the recording ended before the display went");
        }

        // The session's end: the X server goes while the program still runs.
        QVERIFY(display.stop());
        QVERIFY2(m_program->waitForFinished(kCopyEndsMs), qPrintable(eventsText()));
        QVERIFY2(m_program->exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("died by signal %1\n").arg(m_program->exitCode()) + eventsText()));
        // The exit code of Qt's xcb plug-in (or of Xlib), from inside the event loop: main never
        // returned.
        QCOMPARE(m_program->exitCode(), 1);
        QVERIFY(count(QStringLiteral("The X11 connection broke")) >= 1);
        QCOMPARE(count(QStringLiteral("exit code")), 0);
        // The whole shut-down, once.
        QCOMPARE(count(QStringLiteral("exit called before the event loop returned")), 1);
        QCOMPARE(count(QStringLiteral("db close succ")), 1);
        QCOMPARE(count(QStringLiteral("shut-down done inside exit")), 1);
        QVERIFY(QDir(m_run->dataRoot() + QStringLiteral("/log")).entryList({QStringLiteral("*.dmp")}).isEmpty());
        QVERIFY(!QFileInfo::exists(m_run->runtimeFolder() + QStringLiteral("/nerbo")));
        const QFileInfo wal(dbFile() + QStringLiteral("-wal"));
        QVERIFY2(!wal.exists() || wal.size() == 0, qPrintable(QString::number(wal.size())));
        if (!record)
            return;

        // The recording was stopped and saved as its stop saves it.
        QCOMPARE(count(QStringLiteral("end recordtype=3 recordid=") + recordId), 1);
        const QList<Row> records = rows(QStringLiteral("SELECT * FROM t_record WHERE ID = ?"), {recordId});
        QCOMPARE(records.size(), 1);
        const Row &row = records.first();
        const qint64 micBytes = QFileInfo(row.value(QStringLiteral("FILEPATHMIC")).toString()).size();
        const QString speakerPath = row.value(QStringLiteral("FILEPATHSPEAKER")).toString();
        const qint64 speakerBytes = speakerPath.isEmpty() ? 0 : QFileInfo(speakerPath).size();
        QVERIFY2(micBytes > 0 && micBytes <= kSceneFrames * kPcmBytesPerFrame, qPrintable(QString::number(micBytes)));
        QCOMPARE(row.value(QStringLiteral("FILESIZEMIC")).toLongLong(), micBytes);
        QCOMPARE(row.value(QStringLiteral("FILESIZESPEAKER")).toLongLong(), speakerBytes);
        QCOMPARE(row.value(QStringLiteral("DURATION")).toLongLong(), qMax(micBytes, speakerBytes) / kPcmBytesPerMs);
        const qint64 created = row.value(QStringLiteral("CREATETIME")).toLongLong();
        const qint64 ended = row.value(QStringLiteral("ENDTIME")).toLongLong();
        QVERIFY2(created > 0 && ended >= created, qPrintable(QStringLiteral("%1 %2").arg(created).arg(ended)));
        // Every final sentence the recording took is stored, the ones still waiting for the
        // writer when the display went included.
        const QStringList taken = finalsTaken();
        const QStringList finalsAfter = finalsStored(recordId);
        for (const QString &text : finalsBefore)
            QVERIFY2(taken.contains(text), qPrintable(text + QStringLiteral(" stored, never taken")));
        for (const QString &text : taken)
            QVERIFY2(finalsAfter.contains(text), qPrintable(text + QStringLiteral(" taken, not stored: ") + finalsAfter.join('|')));
        // The shut-down waited for the speech sessions the stop left ending: each closed its
        // connection with the service, rather than dying with the copy.
        QCOMPARE(count(QStringLiteral("speech sessions joined, 0 left")), 1);
        QVERIFY(m_speech.waitFor([sessionsBefore](const QList<SpeechSession> &s) {
            return s.size() > sessionsBefore
                && std::all_of(s.begin() + sessionsBefore, s.end(), [](const SpeechSession &x) { return x.closed; });
        }, kStepMs));
        const QList<SpeechSession> sessions = m_speech.sessions().mid(sessionsBefore);
        for (const SpeechSession &session : sessions)
            QVERIFY2(session.closedByClient, qPrintable(session.url.path() + QStringLiteral(": ") + session.sent.join(',')));
        qInfo("recording: %d final sentences stored before the display went, %d taken, %d stored after, %lld ms long",
              int(finalsBefore.size()), int(taken.size()), int(finalsAfter.size()),
              static_cast<long long>(micBytes / kPcmBytesPerMs));
    }
};

NERBO_TEST_MAIN(DisplayGoneTest)
#include "tst_displaygone.moc"
