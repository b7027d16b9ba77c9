// The whole program recording from the simulated dongle, measured from outside; see README.md.
//   bench_program --program BIN/nerbo_bench [--mode page|caption|minimised|idle] [--seconds 60]
//                 [--core N [--busy 3]] [--attach 'perf record -g -p {pid} -o out.data'] [--keep]
//                 [--speech normal|ends-at-once|stop-late|cancels-alone [--stop-reply-ms 2500]]
//                 [--handshake-delay-ms N] [--finish-after S]
//                 [--fill-disk-at S [--disk-mb 1100]] [--round-trips 20]
//                 [--usage-waiting N] [--headset-code H23] [--network-loss S]
//                 [--hold-list check|list [--list-press twice|f5|button|none] [--press-after-ms 5000]
//                  [--backup-waiting]]
//                 [--list-records N [--page-late-ms 1500]]
// One run: a private X server with a window manager, the test cloud, the scripted speech
// service and a private sound server; the program started, signed in through its sign-in
// view, the dongle plugged and a live (scene) recording started from the device page's card,
// shown on the live recording page, in the floating caption window or minimised; then the
// dongle streams --seconds of audio in real time. With --core the program is held to a
// share of that core from just before the stream on: its threads pinned there beside --busy
// spinning processes (the simulated dongle's and the probe's threads on the other cores).
// The speech service can end every session as soon as it started, cancel every session and
// then say nothing, answer the client's "stop" late, or answer every handshake late. The
// live page's "Finish recording" can be clicked S seconds into the stream, the GUI thread's
// stalls measured over the 10 s after the click, with the time until the dongle was told to
// stop. The data root can be a small disk of its own that another program fills S seconds
// into the stream (the run then checks the recording's end, its toast and its row, and
// starts the program a second time on the freed disk when the row was left incomplete).
// A chain of command->reply round trips through the device link is timed before the stream
// and one second into it.
// Usage events can wait when the recording starts (the uploads the cloud saw during it and
// the first after it are given); the cloud can name the earbuds' model by another code; the
// run can go into a network of its own whose only link is lost and comes back after a speech
// service dropped every session (the time from the program's "network back" to the next
// session is given); the record list's first check or list request can be left unanswered
// (the user's refresh, its list and its spinner's end are timed, or the upload of a record
// waiting for backup); the cloud can list many records, each page late (the spinner, the
// pages asked and the records listed are given).
// Prints the figures, then one line "RESULT {json}".
#include "BenchCloud.h"
#include "BusyLoops.h"
#include "NetLink.h"
#include "PrivateDisplay.h"
#include "ProcTimes.h"
#include "ProgramRun.h"
#include "RunGuard.h"

#include "support/SmallDisk.h"
#include "support/pulse/PulseDaemon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

constexpr int kFrameMs = 20;
constexpr qint64 kPcmBytesPerFrame = 640;
constexpr int kStartTimeoutMs = 120000;
constexpr int kStepTimeoutMs = 60000;
// After the last frame: how long the program may take to write what it was sent.
constexpr int kCatchUpLimitMs = 300000;
constexpr int kCatchUpIdleMs = 15000;

struct Options
{
    QString program;
    QString mode = QStringLiteral("page");
    int seconds = 60;
    int core = -1;
    int busy = 3;
    QString attach;
    int width = 1920;
    int height = 1080;
    QString speech = QStringLiteral("normal");
    int stopReplyMs = 2500;
    int handshakeDelayMs = 0;
    double finishAfter = -1;
    double fillDiskAt = -1;
    int diskMb = 1100;
    int roundTrips = 20;
    bool keep = false;
    int usageWaiting = 0;
    QString headsetCode = QStringLiteral("H23");
    double networkLoss = -1;
    QString holdList;
    QString listPress = QStringLiteral("twice");
    int pressAfterMs = 5000;
    bool backupWaiting = false;
    int listRecords = 0;
    int pageLateMs = 1500;
};

const char kFillDiskOption[] = "--fill-disk-at";
const QString kDiskFullToast = QStringLiteral("Insufficient disk space. Retry after freeing up");
constexpr qint64 kMicBytesPerMs = 32;
// What follows the click on "Finish recording" is measured for this long.
constexpr int kFinishWatchMs = 10000;
const char kNetworkLossOption[] = "--network-loss";
// The speech service drops the first session this far into the stream.
constexpr qint64 kDropAtMs = 5000;
constexpr qint64 kAudioBytesPerSecond = 32000;
// The link stays down this long after the program logged the network lost.
constexpr qint64 kLinkDownMs = 2000;
const QString kNetworkLost = QStringLiteral("webenginemanager conn=0");
const QString kNetworkBack = QStringLiteral("webenginemanager conn=1");
const QString kRecordingEnd = QStringLiteral("end recordtype=3 recordid=");
// The refresh of the record list is pressed once more this long after the first press when it
// has not listed the cloud's records.
constexpr int kListPressAgainMs = 3000;
constexpr int kListWatchMs = 20000;
// How long the upload of the record waiting for backup is waited for, from the list's opening.
constexpr int kBackupWatchMs = 60000;
// How long a pressed button may take to show: the press waits for it this long at most.
constexpr int kButtonShowsWithinMs = 5000;

qint64 wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void say(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The widget commands of the program, as the end-to-end test has them.
class Hands
{
public:
    explicit Hands(ProgramRun &run) : m_run(run) {}

    QJsonValue ui(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        const QString command = verb + QLatin1Char('\t') + locator + QLatin1Char('\t') + argument;
        const QString answer = m_run.ui(command);
        if (!answer.startsWith(QLatin1String("ok "))) {
            m_failure = command + QStringLiteral(": ") + (answer.isEmpty() ? QStringLiteral("no answer") : answer);
            return QJsonValue(QJsonValue::Undefined);
        }
        return QJsonDocument::fromJson("[" + answer.mid(3).toUtf8() + "]").array().first();
    }
    bool act(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        return ui(verb, locator, argument).toBool();
    }
    int visible(const QString &locator) { return ui(QStringLiteral("count"), locator).toInt(-1); }
    bool waitVisible(const QString &locator, int timeoutMs = kStepTimeoutMs)
    {
        if (QTest::qWaitFor([&] { return visible(locator) == 1 || !m_run.running(); }, timeoutMs) && visible(locator) == 1)
            return true;
        m_failure = QStringLiteral("%1 not shown; %2").arg(locator, m_failure);
        return false;
    }
    QString failure() const { return m_failure; }

    // On the sign-in view: the e-mail, the password and Enter, as a user signs in.
    bool signIn()
    {
        if (!waitVisible(QStringLiteral("LoginView"), kStartTimeoutMs))
            return false;
        if (visible(QStringLiteral("emailEdit")) == 0 && !act(QStringLiteral("click"), QStringLiteral("emailMethod")))
            return false;
        return act(QStringLiteral("type"), QStringLiteral("emailEdit"), BenchCloud::Email)
            && act(QStringLiteral("click"), QStringLiteral("Stack0Login>phone-submit"))
            && waitVisible(QStringLiteral("passwordEdit"))
            && act(QStringLiteral("type"), QStringLiteral("passwordEdit"), BenchCloud::Password)
            && act(QStringLiteral("key"), QStringLiteral("passwordEdit"), QStringLiteral("Return"));
    }

private:
    ProgramRun &m_run;
    QString m_failure;
};

// The frames in the recording's microphone file (the one file of a live recording).
qint64 framesWritten(const QString &dataRoot)
{
    qint64 bytes = 0;
    QDirIterator files(dataRoot, {QStringLiteral("*_mic.pcm")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes = qMax(bytes, QFileInfo(files.next()).size());
    return bytes / kPcmBytesPerFrame;
}

qint64 framesToEngine(const TestSpeechService &speech)
{
    qint64 bytes = 0;
    for (const SpeechSession &session : speech.sessions())
        bytes += session.bytes;
    return bytes / kPcmBytesPerFrame;
}

// The recordings' rows as the program left them in its database, each against its
// microphone file: {"id", "end_time", "duration_ms", "mic_file_ms", "complete"}.
QJsonArray recordRows(const QString &dataRoot, QString *error)
{
    QJsonArray rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-rows"));
        db.setDatabaseName(dataRoot + QStringLiteral("/db/vorxdb.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT ID, CREATETIME, ENDTIME, DURATION, FILEPATHMIC, FILESIZEMIC FROM t_record")))
                *error = query.lastError().text();
            while (query.next()) {
                const QString mic = query.value(4).toString();
                const QFileInfo micFile(mic);
                const qint64 micMs = micFile.exists() ? micFile.size() / kMicBytesPerMs : -1;
                const qint64 duration = query.value(3).toLongLong();
                const QString endTime = query.value(2).toString();
                const bool hasEnd = !endTime.isEmpty() && endTime != QLatin1String("0");
                rows.append(QJsonObject{{QStringLiteral("id"), query.value(0).toString()},
                                        {QStringLiteral("create_time"), query.value(1).toString()},
                                        {QStringLiteral("end_time"), endTime},
                                        {QStringLiteral("duration_ms"), duration},
                                        {QStringLiteral("mic_file_ms"), micMs},
                                        {QStringLiteral("mic_size_in_row"), query.value(5).toLongLong()},
                                        {QStringLiteral("complete"), hasEnd && micMs >= 0 && qAbs(duration - micMs) <= 1000}});
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-rows"));
    return rows;
}

bool rowsComplete(const QJsonArray &rows)
{
    if (rows.isEmpty())
        return false;
    for (const QJsonValue &row : rows)
        if (!row[QLatin1String("complete")].toBool())
            return false;
    return true;
}

// The marks of recordings not yet closed, in the data root's "unfinished" folder.
QStringList unfinishedMarks(const QString &dataRoot)
{
    return QDir(dataRoot + QStringLiteral("/unfinished")).entryList(QDir::Files);
}

QString rowsText(const QJsonArray &rows)
{
    QStringList lines;
    for (const QJsonValue &row : rows)
        lines << QStringLiteral("%1: end time '%2', duration %3 ms, microphone file %4 ms, %5")
                     .arg(row[QLatin1String("id")].toString(), row[QLatin1String("end_time")].toString())
                     .arg(row[QLatin1String("duration_ms")].toInt())
                     .arg(row[QLatin1String("mic_file_ms")].toInt())
                     .arg(row[QLatin1String("complete")].toBool() ? QStringLiteral("complete") : QStringLiteral("INCOMPLETE"));
    return lines.isEmpty() ? QStringLiteral("no rows") : lines.join(QStringLiteral("; "));
}

int countEvents(const QStringList &events, int from, const QString &prefix)
{
    int count = 0;
    for (int i = from; i < events.size(); ++i)
        count += events.at(i).startsWith(prefix) ? 1 : 0;
    return count;
}

// The toasts from the event at from on, by "<type> <text>": how many of each.
QJsonObject toastsByText(const QStringList &events, int from)
{
    QMap<QString, int> counts;
    for (int i = from; i < events.size(); ++i)
        if (events.at(i).startsWith(QLatin1String("toast ")))
            ++counts[events.at(i).mid(6)];
    QJsonObject byText;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byText.insert(it.key(), it.value());
    return byText;
}

QString toastsText(const QJsonObject &byText)
{
    QStringList parts;
    for (auto it = byText.begin(); it != byText.end(); ++it)
        parts << QStringLiteral("%1 x '%2'").arg(it.value().toInt()).arg(it.key());
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// The round trips of the n-th chain's event, in ms; empty until it came.
QList<double> roundTripsOf(const QStringList &events, int n)
{
    int seen = 0;
    for (const QString &line : events) {
        if (!line.startsWith(QLatin1String("round trips ")) || line == QLatin1String("round trips refused") || seen++ != n)
            continue;
        QList<double> trips;
        for (const QString &ms : line.mid(12).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            trips << ms.toDouble();
        return trips;
    }
    return {};
}

QJsonObject tripsFigures(QList<double> trips)
{
    std::sort(trips.begin(), trips.end());
    if (trips.isEmpty())
        return {};
    return QJsonObject{{QStringLiteral("count"), trips.size()},
                       {QStringLiteral("median_ms"), trips.at(trips.size() / 2)},
                       {QStringLiteral("max_ms"), trips.last()},
                       {QStringLiteral("total_ms"), std::accumulate(trips.cbegin(), trips.cend(), 0.0)}};
}

QString tripsText(const QJsonObject &figures)
{
    if (figures.isEmpty())
        return QStringLiteral("none");
    return QStringLiteral("%1 in %2 ms, median %3 ms, at most %4 ms")
        .arg(figures.value(QLatin1String("count")).toInt())
        .arg(figures.value(QLatin1String("total_ms")).toDouble(), 0, 'f', 1)
        .arg(figures.value(QLatin1String("median_ms")).toDouble(), 0, 'f', 2)
        .arg(figures.value(QLatin1String("max_ms")).toDouble(), 0, 'f', 2);
}

bool isBenchThread(const QString &name)
{
    return name.startsWith(QLatin1String("bench-"));
}

// Every thread of the program on the core, the benchmark's own threads on the others.
QString pinProgram(qint64 pid, int core)
{
    QList<int> others;
    for (int c = 0; c < QThread::idealThreadCount(); ++c)
        if (c != core)
            others << c;
    int pinned = 0;
    for (const ProcTimes::Task &task : ProcTimes::tasks(pid)) {
        if (!ProcTimes::pin(task.tid, isBenchThread(task.name) ? others : QList<int>{core}))
            return QStringLiteral("thread %1 (%2) not pinned: %3").arg(task.tid).arg(task.name, QString::fromLocal8Bit(std::strerror(errno)));
        ++pinned;
    }
    say(QStringLiteral("pinned %1 threads to core %2").arg(pinned).arg(core));
    return QString();
}

// The CPU share of each thread name over the window, most first, the benchmark's own left out.
QJsonArray threadShares(const QList<ProcTimes::Task> &before, const QList<ProcTimes::Task> &after, qint64 total,
                        double seconds, double *gui, qint64 pid)
{
    QMap<int, qint64> start;
    for (const ProcTimes::Task &task : before)
        start.insert(task.tid, task.ticks);
    QMap<QString, qint64> byName;
    qint64 living = 0;
    for (const ProcTimes::Task &task : after) {
        if (isBenchThread(task.name))
            continue;
        const qint64 used = task.ticks - start.value(task.tid, 0);
        const QString name = task.tid == pid ? QStringLiteral("GUI thread") : task.name;
        byName[name] += used;
        living += used;
        if (task.tid == pid)
            *gui = used / ProcTimes::ticksPerSecond() / seconds * 100;
    }
    if (total > living)
        byName[QStringLiteral("(threads that ended)")] += total - living;
    QList<QPair<qint64, QString>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it.value() > 0)
            sorted << qMakePair(it.value(), it.key());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QJsonArray shares;
    for (const auto &entry : sorted)
        shares.append(QJsonObject{{QStringLiteral("thread"), entry.second},
                                  {QStringLiteral("cpu_pct"), entry.first / ProcTimes::ticksPerSecond() / seconds * 100}});
    return shares;
}

qint64 benchTicks(const QList<ProcTimes::Task> &tasks)
{
    qint64 ticks = 0;
    for (const ProcTimes::Task &task : tasks)
        if (isBenchThread(task.name))
            ticks += task.ticks;
    return ticks;
}

bool parse(const QCoreApplication &app, Options *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The program recording from the simulated dongle, measured."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("program"), QStringLiteral("The benchmark program (BIN/nerbo_bench)."), QStringLiteral("path")},
        {QStringLiteral("mode"), QStringLiteral("page, caption, minimised or idle (signed in, no recording)."), QStringLiteral("mode"), options->mode},
        {QStringLiteral("seconds"), QStringLiteral("Seconds of audio the dongle streams."), QStringLiteral("s"), QString::number(options->seconds)},
        {QStringLiteral("core"), QStringLiteral("Holds the program to a share of this core during the stream."), QStringLiteral("n")},
        {QStringLiteral("busy"), QStringLiteral("Spinning processes beside it on that core."), QStringLiteral("n"), QString::number(options->busy)},
        {QStringLiteral("attach"), QStringLiteral("A command run during the stream, {pid} the program's; ended with SIGINT."), QStringLiteral("command")},
        {QStringLiteral("keep"), QStringLiteral("Keeps the run folder.")},
        {QStringLiteral("speech"),
         QStringLiteral("normal; ends-at-once: every session cancelled (quota used up) as it started; stop-late: every "
                        "answer to the client's stop late; cancels-alone: every session cancelled as it started, then nothing."),
         QStringLiteral("script"), options->speech},
        {QStringLiteral("stop-reply-ms"), QStringLiteral("How late stop-late answers the client's stop."), QStringLiteral("ms"),
         QString::number(options->stopReplyMs)},
        {QStringLiteral("finish-after"),
         QStringLiteral("Clicks the live page's \"Finish recording\" this many seconds into the stream; measures the 10 s after."),
         QStringLiteral("s")},
        {QStringLiteral("handshake-delay-ms"), QStringLiteral("Every handshake of the speech service answered this late (through a relay)."),
         QStringLiteral("ms"), QString::number(options->handshakeDelayMs)},
        {QLatin1String(kFillDiskOption + 2), QStringLiteral("The data root on a small disk of its own, filled this many seconds into the stream."),
         QStringLiteral("s")},
        {QStringLiteral("round-trips"), QStringLiteral("Command->reply round trips in a chain, timed before the stream and in it (0: none)."),
         QStringLiteral("n"), QString::number(options->roundTrips)},
        {QStringLiteral("disk-mb"), QStringLiteral("The size of that disk (the start guard wants 1 GiB free)."),
         QStringLiteral("MiB"), QString::number(options->diskMb)},
        {QStringLiteral("usage-waiting"), QStringLiteral("This many usage events stored, none sent, before the recording starts."),
         QStringLiteral("n")},
        {QStringLiteral("headset-code"), QStringLiteral("The model code the cloud gives the dongle's earbuds."), QStringLiteral("code"),
         options->headsetCode},
        {QLatin1String(kNetworkLossOption + 2),
         QStringLiteral("The speech service drops every session for this many seconds from 5 s into the stream; then the "
                        "run's only link is lost, and back 2 s after the program saw it lost (root: a network of its own)."),
         QStringLiteral("s")},
        {QStringLiteral("hold-list"), QStringLiteral("The record list's next change check or list request left unanswered "
                                                     "(idle mode): check or list."),
         QStringLiteral("kind")},
        {QStringLiteral("list-press"),
         QStringLiteral("With --hold-list: twice (F5 --press-after-ms after the list opened, again 3 s after, the refresh "
                        "button when shown), f5 or button (one press then), none."),
         QStringLiteral("how"), options->listPress},
        {QStringLiteral("press-after-ms"), QStringLiteral("With --hold-list: how long after the list opened the first press comes."),
         QStringLiteral("ms"), QString::number(options->pressAfterMs)},
        {QStringLiteral("backup-waiting"),
         QStringLiteral("With --hold-list: a record waits for backup when the list opens; its upload's start is timed.")},
        {QStringLiteral("list-records"), QStringLiteral("The cloud lists this many records, 50 a page (idle mode)."),
         QStringLiteral("n")},
        {QStringLiteral("page-late-ms"), QStringLiteral("How late each page of --list-records is answered."), QStringLiteral("ms"),
         QString::number(options->pageLateMs)},
    });
    parser.process(app);
    options->program = QFileInfo(parser.value(QStringLiteral("program"))).absoluteFilePath();
    options->mode = parser.value(QStringLiteral("mode"));
    options->seconds = parser.value(QStringLiteral("seconds")).toInt();
    options->core = parser.isSet(QStringLiteral("core")) ? parser.value(QStringLiteral("core")).toInt() : -1;
    options->busy = parser.value(QStringLiteral("busy")).toInt();
    options->attach = parser.value(QStringLiteral("attach"));
    options->speech = parser.value(QStringLiteral("speech"));
    options->stopReplyMs = parser.value(QStringLiteral("stop-reply-ms")).toInt();
    options->handshakeDelayMs = parser.value(QStringLiteral("handshake-delay-ms")).toInt();
    options->finishAfter = parser.isSet(QStringLiteral("finish-after")) ? parser.value(QStringLiteral("finish-after")).toDouble() : -1;
    options->fillDiskAt = parser.isSet(QLatin1String(kFillDiskOption + 2)) ? parser.value(QLatin1String(kFillDiskOption + 2)).toDouble() : -1;
    options->diskMb = parser.value(QStringLiteral("disk-mb")).toInt();
    options->roundTrips = parser.value(QStringLiteral("round-trips")).toInt();
    options->keep = parser.isSet(QStringLiteral("keep"));
    options->usageWaiting = parser.value(QStringLiteral("usage-waiting")).toInt();
    options->headsetCode = parser.value(QStringLiteral("headset-code"));
    options->networkLoss = parser.isSet(QLatin1String(kNetworkLossOption + 2)) ? parser.value(QLatin1String(kNetworkLossOption + 2)).toDouble() : -1;
    options->holdList = parser.value(QStringLiteral("hold-list"));
    options->listPress = parser.value(QStringLiteral("list-press"));
    options->pressAfterMs = parser.value(QStringLiteral("press-after-ms")).toInt();
    options->backupWaiting = parser.isSet(QStringLiteral("backup-waiting"));
    options->listRecords = parser.value(QStringLiteral("list-records")).toInt();
    options->pageLateMs = parser.value(QStringLiteral("page-late-ms")).toInt();
    const QStringList presses{QStringLiteral("twice"), QStringLiteral("f5"), QStringLiteral("button"), QStringLiteral("none")};
    const QStringList modes{QStringLiteral("page"), QStringLiteral("caption"), QStringLiteral("minimised"), QStringLiteral("idle")};
    if (options->program.isEmpty() || !QFileInfo(options->program).isExecutable() || !modes.contains(options->mode)
        || options->seconds <= 0 || options->core >= QThread::idealThreadCount() || options->busy < 0
        || !BenchCloud::speechScripts().contains(options->speech) || options->stopReplyMs < 0
        || options->handshakeDelayMs < 0 || options->diskMb <= 0 || options->roundTrips < 0
        || (options->fillDiskAt >= 0 && options->mode == QLatin1String("idle"))
        || options->usageWaiting < 0 || (options->usageWaiting > 0 && options->mode == QLatin1String("idle"))
        || options->headsetCode.isEmpty()
        || (options->networkLoss >= 0
            && (options->networkLoss <= 0 || options->mode == QLatin1String("idle") || options->speech != QLatin1String("normal")
                || options->fillDiskAt >= 0))
        || (!options->holdList.isEmpty() && (!BenchCloud::listHolds().contains(options->holdList) || options->mode != QLatin1String("idle")))
        || !presses.contains(options->listPress) || (options->backupWaiting && options->holdList.isEmpty())
        || options->listRecords < 0 || options->pageLateMs < 0 || options->pressAfterMs < 0
        || (options->listRecords > 0 && (!options->holdList.isEmpty() || options->mode != QLatin1String("idle")))
        || (options->finishAfter >= 0
            && (options->mode != QLatin1String("page") || options->fillDiskAt >= 0 || options->finishAfter >= options->seconds))) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return false;
    }
    return true;
}

int fail(const QString &why, const ProgramRun *run = nullptr)
{
    std::fprintf(stderr, "bench_program: %s\n", qPrintable(why));
    if (run) {
        const QStringList events = run->events();
        std::fprintf(stderr, "last events:\n  %s\n", qPrintable(events.mid(qMax(0, events.size() - 15)).join(QStringLiteral("\n  "))));
    }
    return 1;
}

// The second start on the freed disk, for a row the first left incomplete: signed in again
// (or still), the start-up's repair given its time, then ended as the first.
int startAgain(ProgramRun &run, const QString &program, const QProcessEnvironment &env, QString *error)
{
    for (const char *file : {"events.log", "program.log"}) {
        const QString path = run.root() + QLatin1Char('/') + QLatin1String(file);
        QFile::remove(path + QStringLiteral(".first"));
        QFile::rename(path, path + QStringLiteral(".first"));
    }
    if (!run.start(program, env, kStartTimeoutMs)) {
        *error = QStringLiteral("the program did not start again");
        return -1;
    }
    Hands hands(run);
    const bool shown = QTest::qWaitFor(
        [&] { return hands.visible(QStringLiteral("LoginView")) == 1 || hands.visible(QStringLiteral("DeviceView")) == 1 || !run.running(); },
        kStartTimeoutMs);
    if (!shown)
        *error = QStringLiteral("neither the sign-in view nor the device page at the second start");
    else if (hands.visible(QStringLiteral("LoginView")) == 1 && !hands.signIn())
        *error = QStringLiteral("sign-in again: ") + hands.failure();
    else if (!hands.waitVisible(QStringLiteral("DeviceView")))
        *error = QStringLiteral("no device page at the second start: ") + hands.failure();
    QTest::qWait(3000);
    return run.stop(kStepTimeoutMs);
}

int work(const std::string &folder, int argc, char **argv)
{
    // Before any thread: a small disk needs a mount namespace of the run's own.
    // So does a network of its own.
    bool smallDisks = false;
    bool ownNetwork = false;
    for (int i = 1; i < argc; ++i) {
        smallDisks = smallDisks || std::strncmp(argv[i], kFillDiskOption, std::strlen(kFillDiskOption)) == 0;
        ownNetwork = ownNetwork || std::strncmp(argv[i], kNetworkLossOption, std::strlen(kNetworkLossOption)) == 0;
    }
    if (smallDisks && !SmallDisk::enterPrivateMounts()) {
        std::fprintf(stderr, "bench_program: no private mounts: %s\n", qPrintable(SmallDisk::why()));
        return 2;
    }
    QString netError;
    if (ownNetwork && !NetLink::enterPrivateNetwork(&netError)) {
        std::fprintf(stderr, "bench_program: no network of its own: %s\n", qPrintable(netError));
        return 2;
    }
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app, &options))
        return 2;
    if (ownNetwork && !NetLink::setUp(&netError))
        return fail(netError);
    const QString root = QString::fromStdString(folder);
    const bool recording = options.mode != QLatin1String("idle");
    const bool fillDisk = options.fillDiskAt >= 0;
    const bool finish = options.finishAfter >= 0;
    const bool usage = options.usageWaiting > 0;
    const bool networkLoss = options.networkLoss > 0;

    PrivateDisplay display;
    QDir().mkpath(root + QStringLiteral("/display"));
    if (!display.start(root + QStringLiteral("/display"), options.width, options.height))
        return fail(display.error());
    BenchCloud cloud;
    QString error;
    if (!cloud.start(&error, options.handshakeDelayMs))
        return fail(error);
    cloud.useSpeechScript(options.speech, options.stopReplyMs);
    cloud.useHeadsetCode(options.headsetCode);
    if (networkLoss)
        cloud.dropSessionsAfter(kDropAtMs / 1000 * kAudioBytesPerSecond);
    PulseDaemon pulse(root + QStringLiteral("/pulse"));
    if (!pulse.start())
        return fail(pulse.error());
    // The dongle is the default playback and recording device, as it is once plugged in.
    pulse.addNullSink(QStringLiteral("quillor_out"), QStringLiteral("Quillor USB Audio Device Speaker"));
    pulse.addNullSource(QStringLiteral("quillor_in"), QStringLiteral("Quillor USB Audio Device Microphone"));
    pulse.setDefaultSink(QStringLiteral("quillor_out"));
    pulse.setDefaultSource(QStringLiteral("quillor_in"));

    ProgramRun run(root + QStringLiteral("/program"));
    SmallDisk disk;
    if (fillDisk && !disk.mount(run.dataRoot(), qint64(options.diskMb) * 1024 * 1024))
        return fail(disk.error());
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), display.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_BASE"), cloud.cloud().baseUrl());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_USER_BASE"), cloud.cloud().userBaseUrl());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_ROOT"), cloud.cloud().rootUrl());
    QElapsedTimer setUp;
    setUp.start();
    const qint64 startedMs = wallMs();
    if (!run.start(options.program, env, kStartTimeoutMs))
        return fail(QStringLiteral("the program did not start"), &run);
    Hands hands(run);
    if (!hands.signIn() || !run.waitForOutput(QStringLiteral("onLoginIn"), kStepTimeoutMs)
        || !hands.waitVisible(QStringLiteral("DeviceView")))
        return fail(QStringLiteral("sign-in: ") + hands.failure(), &run);
    run.command(QStringLiteral("plug"));
    if (!run.waitForEvent(QStringLiteral("dongle status 3"), kStepTimeoutMs)
        || !hands.waitVisible(QStringLiteral("DeviceView>sceneCard")))
        return fail(QStringLiteral("dongle: ") + hands.failure(), &run);
    // The first-use guide over the device page, closed as a user closes it.
    QTest::qWait(1000);
    if (hands.visible(QStringLiteral("@DeviceUseHelperDialog")) == 1) {
        if (hands.visible(QStringLiteral("@DeviceUseHelperDialog>closePop")) == 1)
            hands.act(QStringLiteral("click"), QStringLiteral("@DeviceUseHelperDialog>closePop"));
        else
            hands.act(QStringLiteral("key"), QStringLiteral("@DeviceUseHelperDialog"), QStringLiteral("Escape"));
        if (!QTest::qWaitFor([&] { return hands.visible(QStringLiteral("@DeviceUseHelperDialog")) == 0; }, kStepTimeoutMs))
            return fail(QStringLiteral("the first-use guide stays"), &run);
    }
    // The record list, its first request of the held kind left unanswered: 5 s later the
    // user's F5 and, 3 s after, once more (the refresh button when shown), or one press of
    // F5 or the button, or none; meanwhile the cloud answers every other request and holds
    // three records. With a record waiting for backup, when its upload starts. Or the cloud
    // lists many records, each page late: the spinner over the fetch, the pages asked (the
    // refresh button pressed once should it show before the last page) and the rows stored.
    QJsonObject listResult;
    const QString spinner = QStringLiteral("MaterialListView>refreshSpinner");
    const QString button = QStringLiteral("MaterialListView>refreshButton");
    if (!options.holdList.isEmpty()) {
        const QString kind = options.holdList;
        QString backupId;
        if (options.backupWaiting) {
            run.command(QStringLiteral("record waiting"));
            if (!run.waitForEvent(QStringLiteral("record waiting "), kStepTimeoutMs)
                || run.event(QStringLiteral("record waiting ")) == QLatin1String("record waiting refused"))
                return fail(QStringLiteral("no record waiting for backup"), &run);
            backupId = run.event(QStringLiteral("record waiting ")).mid(15);
        }
        const int requestsBefore = cloud.listRequests(kind);
        cloud.holdNextListRequest(kind);
        OutputTail uploadOutput(run);
        OutputTail heldPasses(run);
        const qint64 openedMs = wallMs();
        if (!hands.act(QStringLiteral("click"), QStringLiteral("home_tab_record")) || !hands.waitVisible(QStringLiteral("MaterialListView")))
            return fail(QStringLiteral("record list: ") + hands.failure(), &run);
        const bool held = QTest::qWaitFor([&] { return cloud.listRequests(kind) > requestsBefore || !run.running(); }, kStepTimeoutMs)
            && cloud.listRequests(kind) > requestsBefore;
        const qint64 heldSeenMs = wallMs();
        QStringList presses;
        qint64 listedMs = -1;
        qint64 spinnerEndMs = -1;
        qint64 firstPressMs = -1;
        bool spinnerAtPress = false;
        int checksAtPress = cloud.listRequests(QStringLiteral("check"));
        int listsAtPress = cloud.listRequests(QStringLiteral("list"));
        auto listedCount = [&] {
            int shown = 0;
            for (const QString &title : BenchCloud::ListedTitles)
                shown += hands.visible(QStringLiteral("MaterialListView>~") + title) > 0 ? 1 : 0;
            return shown;
        };
        // Each press: how ("F5" or "button") and when, in ms after the list opened.
        auto press = [&](bool useButton) {
            const qint64 at = wallMs() - openedMs;
            if (presses.isEmpty()) {
                firstPressMs = wallMs();
                spinnerAtPress = hands.visible(spinner) == 1;
                checksAtPress = cloud.listRequests(QStringLiteral("check"));
                listsAtPress = cloud.listRequests(QStringLiteral("list"));
            }
            presses << QStringLiteral("%1 at %2 ms").arg(useButton ? QStringLiteral("button") : QStringLiteral("F5")).arg(at);
            if (useButton)
                hands.act(QStringLiteral("click"), button);
            else
                hands.act(QStringLiteral("key"), QStringLiteral("MaterialListView"), QStringLiteral("F5"));
        };
        if (options.listPress != QLatin1String("none")) {
            QTest::qWait(int(qMax<qint64>(0, options.pressAfterMs - (wallMs() - openedMs))));
            if (options.listPress == QLatin1String("button")) {
                // The button as soon as it shows, should it not yet.
                const bool shown = QTest::qWaitFor([&] { return hands.visible(button) == 1 || !run.running(); }, kButtonShowsWithinMs);
                if (!shown)
                    say(QStringLiteral("the refresh button did not show within %1 ms").arg(kButtonShowsWithinMs));
                press(true);
            } else {
                press(false);
            }
            while (wallMs() - firstPressMs < kListWatchMs && run.running() && (listedMs < 0 || spinnerEndMs < 0)) {
                const qint64 sincePress = wallMs() - firstPressMs;
                if (listedMs < 0 && listedCount() == BenchCloud::ListedTitles.size())
                    listedMs = wallMs() - firstPressMs;
                if (spinnerEndMs < 0 && hands.visible(spinner) == 0 && hands.visible(button) == 1)
                    spinnerEndMs = wallMs() - firstPressMs;
                if (options.listPress == QLatin1String("twice") && presses.size() == 1 && sincePress >= kListPressAgainMs
                    && (listedMs < 0 || spinnerEndMs < 0))
                    press(hands.visible(button) == 1);
                QTest::qWait(50);
            }
        }
        // The upload of the record waiting for backup: the cloud's first request of it, and
        // the uploader's passes that found the list updating before it.
        qint64 uploadAfterMs = -1;
        qint64 uploadLogAfterMs = -1;
        int passesHeld = 0;
        if (options.backupWaiting) {
            while (wallMs() - openedMs < kBackupWatchMs && run.running() && uploadAfterMs < 0) {
                while (!heldPasses.find(QStringLiteral("in list updating, return")).isEmpty())
                    ++passesHeld;
                for (QString line = uploadOutput.find(QStringLiteral("upload start")); !line.isEmpty() && uploadLogAfterMs < 0;
                     line = uploadOutput.find(QStringLiteral("upload start"))) {
                    if (line.contains(backupId))
                        uploadLogAfterMs = (OutputTail::stampMs(line) > 0 ? OutputTail::stampMs(line) : wallMs()) - openedMs;
                }
                if (!cloud.uploadStarts().isEmpty())
                    uploadAfterMs = cloud.uploadStarts().first() - openedMs;
                QTest::qWait(50);
            }
        }
        listResult = QJsonObject{{QStringLiteral("held"), kind},
                                 {QStringLiteral("held_request_seen"), held},
                                 {QStringLiteral("held_request_after_open_ms"), heldSeenMs - openedMs},
                                 {QStringLiteral("spinner_at_press"), spinnerAtPress},
                                 {QStringLiteral("presses"), QJsonArray::fromStringList(presses)},
                                 {QStringLiteral("listed_after_ms"), listedMs},
                                 {QStringLiteral("records_listed"), listedCount()},
                                 {QStringLiteral("spinner_ended_after_ms"), spinnerEndMs},
                                 {QStringLiteral("checks_after_press"), cloud.listRequests(QStringLiteral("check")) - checksAtPress},
                                 {QStringLiteral("lists_after_press"), cloud.listRequests(QStringLiteral("list")) - listsAtPress}};
        if (options.backupWaiting) {
            listResult.insert(QStringLiteral("backup_record"), backupId);
            listResult.insert(QStringLiteral("upload_request_after_open_ms"), uploadAfterMs);
            listResult.insert(QStringLiteral("upload_start_logged_after_open_ms"), uploadLogAfterMs);
            listResult.insert(QStringLiteral("upload_passes_held"), passesHeld);
            listResult.insert(QStringLiteral("program_start_to_open_ms"), openedMs - startedMs);
            say(QStringLiteral("record list, its %1 request held, a record waiting for backup: its upload's first request %2 ms "
                               "after the list opened (%3 ms after the program's start), \"upload start\" logged %4 ms after; "
                               "%5 passes \"in list updating, return\" before")
                    .arg(kind)
                    .arg(uploadAfterMs)
                    .arg(uploadAfterMs < 0 ? -1 : uploadAfterMs + openedMs - startedMs)
                    .arg(uploadLogAfterMs)
                    .arg(passesHeld));
        }
        if (!presses.isEmpty())
            say(QStringLiteral("record list, its %1 request held%2: %3 (after the list opened); the cloud's %4 records listed "
                               "%5 ms after the first press (%6 listed), the spinner ended %7 ms after it; %8 checks and %9 list "
                               "requests after it")
                    .arg(kind, held ? QString() : QStringLiteral(" (NOT seen)"), presses.join(QStringLiteral(", then ")))
                    .arg(BenchCloud::ListedTitles.size())
                    .arg(listedMs)
                    .arg(listResult.value(QLatin1String("records_listed")).toInt())
                    .arg(spinnerEndMs)
                    .arg(listResult.value(QLatin1String("checks_after_press")).toInt())
                    .arg(listResult.value(QLatin1String("lists_after_press")).toInt()));
    } else if (options.listRecords > 0) {
        cloud.serveRecords(options.listRecords, options.pageLateMs);
        const int pagesNeeded = options.listRecords / 50 + 1;
        const qint64 openedMs = wallMs();
        if (!hands.act(QStringLiteral("click"), QStringLiteral("home_tab_record")) || !hands.waitVisible(QStringLiteral("MaterialListView")))
            return fail(QStringLiteral("record list: ") + hands.failure(), &run);
        // Sampled every 50 ms: the spinner's first end, and the refresh button pressed once
        // should it show while pages are still to come.
        qint64 spinnerEndMs = -1;
        qint64 buttonPressMs = -1;
        const qint64 watchMs = qint64(pagesNeeded) * (options.pageLateMs + 5000) + 20000;
        // When the request of the last page was answered; -1 while none was.
        auto lastAnswered = [&] {
            qint64 answered = -1;
            for (const BenchCloud::PageRequest &page : cloud.pageRequests()) {
                if (page.from == (pagesNeeded - 1) * 50 && page.answeredMs > 0)
                    answered = page.answeredMs;
            }
            return answered;
        };
        while (wallMs() - openedMs < watchMs && run.running()) {
            const bool spinning = hands.visible(spinner) == 1;
            if (!spinning && spinnerEndMs < 0 && hands.visible(button) == 1) {
                spinnerEndMs = wallMs() - openedMs;
                if (lastAnswered() < 0 && buttonPressMs < 0) {
                    buttonPressMs = wallMs() - openedMs;
                    hands.act(QStringLiteral("click"), button);
                    spinnerEndMs = -1;
                    continue;
                }
            }
            if (spinnerEndMs >= 0 && lastAnswered() > 0)
                break;
            QTest::qWait(50);
        }
        QTest::qWait(1000);
        const QList<BenchCloud::PageRequest> pages = cloud.pageRequests();
        QJsonArray asked;
        QMap<int, int> times;
        qint64 lastPageMs = -1;
        for (const BenchCloud::PageRequest &page : pages) {
            asked.append(QJsonObject{{QStringLiteral("from"), page.from},
                                     {QStringLiteral("asked_ms"), page.atMs - openedMs},
                                     {QStringLiteral("answered_ms"), page.answeredMs < 0 ? -1 : page.answeredMs - openedMs}});
            ++times[page.from];
            lastPageMs = qMax(lastPageMs, page.answeredMs < 0 ? -1 : page.answeredMs - openedMs);
        }
        int repeats = 0;
        for (int n : times)
            repeats += n - 1;
        // The cloud's records the program stored, and the newest shown in the list.
        int stored = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-list"));
            db.setDatabaseName(run.dataRoot() + QStringLiteral("/db/vorxdb.db"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM t_record WHERE ID LIKE 'bench-page-%' AND DELETE_FLAG = 0")) && query.next())
                    stored = query.value(0).toInt();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-list"));
        const bool newestShown = hands.visible(QStringLiteral("MaterialListView>~") + BenchCloud::servedTitle(0)) > 0;
        listResult = QJsonObject{{QStringLiteral("records"), options.listRecords},
                                 {QStringLiteral("page_late_ms"), options.pageLateMs},
                                 {QStringLiteral("pages"), asked},
                                 {QStringLiteral("page_requests"), pages.size()},
                                 {QStringLiteral("pages_asked_again"), repeats},
                                 {QStringLiteral("last_page_answered_ms"), lastPageMs},
                                 {QStringLiteral("spinner_ended_ms"), spinnerEndMs},
                                 {QStringLiteral("button_pressed_ms"), buttonPressMs},
                                 {QStringLiteral("records_stored"), stored},
                                 {QStringLiteral("newest_shown"), newestShown}};
        say(QStringLiteral("record list of %1 records, each page %2 ms late: %3 page requests (%4 asked again), the last "
                           "answered %5 ms after the list opened; the spinner ended %6 ms after it%7; %8 records stored, the "
                           "newest %9")
                .arg(options.listRecords)
                .arg(options.pageLateMs)
                .arg(pages.size())
                .arg(repeats)
                .arg(lastPageMs)
                .arg(spinnerEndMs)
                .arg(buttonPressMs < 0 ? QString() : QStringLiteral(" (the refresh button shown and pressed at %1 ms)").arg(buttonPressMs))
                .arg(stored)
                .arg(newestShown ? QStringLiteral("shown") : QStringLiteral("NOT shown")));
    }
    // Usage events waiting, none sent, as the recording starts.
    int usageWaiting = -1;
    qint64 usageSeededMs = -1;
    if (usage) {
        usageSeededMs = wallMs();
        run.command(QStringLiteral("usage waiting %1").arg(options.usageWaiting));
        if (!run.waitForEvent(QStringLiteral("usage waiting "), kStepTimeoutMs))
            return fail(QStringLiteral("no usage events stored"), &run);
        usageWaiting = run.event(QStringLiteral("usage waiting ")).mid(14).toInt();
    }
    const int connectionsBeforeRecording = cloud.speech().connectionCount();
    const int eventsBeforeRecording = run.events().size();
    OutputTail recordingEnd(run);
    qint64 recordingEndMs = -1;
    const qint64 recordingClickMs = wallMs();
    if (recording) {
        // The live recording from its card; the engine connected before the first frame.
        run.command(QStringLiteral("reset probe"));
        if (!hands.act(QStringLiteral("click"), QStringLiteral("DeviceView>sceneCard"))
            || !hands.waitVisible(QStringLiteral("RecordingView")))
            return fail(QStringLiteral("recording: ") + hands.failure(), &run);
        if (!cloud.speech().waitForSessions(1, kStepTimeoutMs))
            return fail(QStringLiteral("no speech session opened"), &run);
        if (options.mode == QLatin1String("caption")) {
            if (!hands.act(QStringLiteral("click"), QStringLiteral("RecordingView>desktop"))
                || !hands.waitVisible(QStringLiteral("SuspendView")))
                return fail(QStringLiteral("caption window: ") + hands.failure(), &run);
        } else if (options.mode == QLatin1String("minimised")) {
            run.command(QStringLiteral("minimise"));
            if (!run.waitForEvent(QStringLiteral("minimised 1"), kStepTimeoutMs))
                return fail(QStringLiteral("the main window was not minimised"), &run);
        }
    }
    run.command(QStringLiteral("windows"));
    run.waitForEvent(QStringLiteral("windows "), kStepTimeoutMs);
    // What the switch set going settles first.
    QTest::qWait(2000);
    say(QStringLiteral("set up in %1 s; %2").arg(setUp.elapsed() / 1000.0, 0, 'f', 1).arg(run.event(QStringLiteral("windows "))));
    // From the click on the card to here: the recording's start and its first speech session.
    const QJsonObject statsAtStart = run.stats();
    QJsonObject tripsBefore;
    if (options.roundTrips > 0) {
        run.command(QStringLiteral("round trips %1").arg(options.roundTrips));
        if (!QTest::qWaitFor([&] { return !roundTripsOf(run.events(), 0).isEmpty() || !run.running(); }, kStepTimeoutMs))
            say(QStringLiteral("the round trips before the stream did not end"));
        tripsBefore = tripsFigures(roundTripsOf(run.events(), 0));
        say(QStringLiteral("round trips before the stream: ") + tripsText(tripsBefore));
    }

    BusyLoops busy;
    if (options.core >= 0) {
        if (!busy.start(options.busy, options.core))
            return fail(QStringLiteral("busy loops did not start"));
        const QString pinError = pinProgram(run.pid(), options.core);
        if (!pinError.isEmpty())
            return fail(pinError, &run);
    }

    const int frames = recording ? options.seconds * 1000 / kFrameMs : 0;
    const qint64 pid = run.pid();
    const QList<ProcTimes::Task> tasksBefore = ProcTimes::tasks(pid);
    const qint64 ticksBefore = ProcTimes::processTicks(pid);
    const qint64 serverTicksBefore = ProcTimes::processTicks(display.serverPid());
    QProcess attached;
    if (!options.attach.isEmpty()) {
        attached.setProcessChannelMode(QProcess::ForwardedChannels);
        attached.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("exec ") + QString(options.attach).replace(QStringLiteral("{pid}"), QString::number(pid))});
        attached.waitForStarted(10000);
    }
    const int connectionsBefore = cloud.speech().connectionCount();
    const int sessionsBefore = cloud.speech().sessions().size();
    const int eventsBefore = run.events().size();
    // The disk filled into the stream: when, and what the program did then.
    qint64 filledAtMs = -1;
    qint64 fillTookMs = -1;
    qint64 endedAfterFillMs = -1;
    qint64 toastAfterFillMs = -1;
    QString toastOnScreen;
    QString clockAtFill;
    QString lastClock;
    QElapsedTimer clockRead;
    int eventsAtFill = 0;
    // The click on "Finish recording": when (in the window), and whether it could be made.
    qint64 finishClickMs = -1;
    QString finishFailure;
    bool tripsAsked = options.roundTrips == 0;
    // The network's loss and return, in ms into the window: the link down, the program's
    // "network lost", the link up with the service answering again, its "network back", and
    // the first speech session after it.
    struct NetworkTimes
    {
        qint64 down = -1, lost = -1, up = -1, back = -1, firstSession = -1;
        // The wall clock of the program's "network back" line and of the next session seen.
        qint64 backWallMs = -1, firstSessionWallMs = -1;
        int sessionsAtDown = 0, sessionsAtUp = 0, sessionsAtBack = 0;
        QString backLine;
        QString error;
    } net;
    std::unique_ptr<OutputTail> netOutput;
    QElapsedTimer window;
    window.start();
    run.command(QStringLiteral("stream %1").arg(frames));
    // The stream's own thread keeps time; the window ends with its last frame.
    const bool streamed = QTest::qWaitFor(
        [&] {
            const QJsonObject stats = run.stats();
            if (!run.running())
                return true;
            if (!tripsAsked && window.elapsed() >= 1000) {
                run.command(QStringLiteral("round trips %1").arg(options.roundTrips));
                tripsAsked = true;
            }
            if (fillDisk && filledAtMs < 0 && run.event(QStringLiteral("stream started")).size() > 0
                && window.elapsed() >= qint64(options.fillDiskAt * 1000)) {
                clockAtFill = hands.ui(QStringLiteral("text"), QStringLiteral("RecordingView>time")).toString();
                eventsAtFill = run.events().size();
                filledAtMs = window.elapsed();
                QElapsedTimer filling;
                filling.start();
                if (!disk.fill())
                    say(QStringLiteral("the disk is not full: %1 bytes free").arg(disk.freeBytes()));
                fillTookMs = filling.elapsed();
                say(QStringLiteral("disk filled %1 ms into the stream, in %2 ms (%3 bytes left); the page's clock then %4")
                        .arg(filledAtMs).arg(fillTookMs).arg(disk.freeBytes()).arg(clockAtFill));
                clockRead.start();
            }
            if (finish && finishClickMs < 0 && finishFailure.isEmpty() && run.event(QStringLiteral("stream started")).size() > 0
                && window.elapsed() >= qint64(options.finishAfter * 1000)) {
                run.command(QStringLiteral("watch finish %1").arg(kFinishWatchMs));
                finishClickMs = window.elapsed();
                if (!hands.act(QStringLiteral("click"), QStringLiteral("RecordingView>finish")))
                    finishFailure = hands.failure();
                else
                    say(QStringLiteral("\"Finish recording\" clicked %1 ms into the stream").arg(finishClickMs));
            }
            if (usage && recordingEndMs < 0) {
                const QString line = recordingEnd.find(kRecordingEnd);
                if (!line.isEmpty())
                    recordingEndMs = OutputTail::stampMs(line) > 0 ? OutputTail::stampMs(line) : wallMs();
            }
            if (networkLoss && run.event(QStringLiteral("stream started")).size() > 0) {
                const qint64 now = window.elapsed();
                const int sessionsNow = cloud.speech().sessions().size();
                if (net.down < 0 && now >= kDropAtMs + qint64(options.networkLoss * 1000)) {
                    netOutput = std::make_unique<OutputTail>(run);
                    if (!NetLink::setCarrier(false, &net.error))
                        say(QStringLiteral("the link did not go down: ") + net.error);
                    net.down = window.elapsed();
                    net.sessionsAtDown = sessionsNow;
                    say(QStringLiteral("link down %1 ms into the stream, %2 speech sessions so far").arg(net.down).arg(sessionsNow));
                } else if (net.down >= 0 && net.lost < 0 && !netOutput->find(kNetworkLost).isEmpty()) {
                    net.lost = now;
                } else if (net.lost >= 0 && net.up < 0 && now >= net.lost + kLinkDownMs) {
                    cloud.answerAgain();
                    netOutput = std::make_unique<OutputTail>(run);
                    if (!NetLink::setCarrier(true, &net.error))
                        say(QStringLiteral("the link did not come up: ") + net.error);
                    net.up = window.elapsed();
                    net.sessionsAtUp = cloud.speech().sessions().size();
                } else if (net.up >= 0) {
                    if (net.back < 0) {
                        net.backLine = netOutput->find(kNetworkBack);
                        if (!net.backLine.isEmpty()) {
                            net.back = now;
                            net.backWallMs = OutputTail::stampMs(net.backLine) > 0 ? OutputTail::stampMs(net.backLine) : wallMs();
                            net.sessionsAtBack = sessionsNow;
                        }
                    }
                    if (net.firstSession < 0 && sessionsNow > net.sessionsAtUp) {
                        net.firstSession = now;
                        net.firstSessionWallMs = wallMs();
                    }
                }
            }
            if (filledAtMs >= 0) {
                const QStringList events = run.events();
                if (endedAfterFillMs < 0 && countEvents(events, eventsAtFill, QStringLiteral("record status 0")) > 0) {
                    endedAfterFillMs = window.elapsed() - filledAtMs;
                    say(QStringLiteral("the recording ended by itself %1 ms after the disk filled").arg(endedAfterFillMs));
                }
                if (toastAfterFillMs < 0 && countEvents(events, eventsAtFill, QStringLiteral("toast 2 ") + kDiskFullToast) > 0) {
                    toastAfterFillMs = window.elapsed() - filledAtMs;
                    toastOnScreen = hands.ui(QStringLiteral("texts"), QStringLiteral("toastText")).toVariant().toStringList().join(QStringLiteral(" | "));
                    say(QStringLiteral("the toast came %1 ms after the disk filled; on screen: '%2'").arg(toastAfterFillMs).arg(toastOnScreen));
                }
                if (endedAfterFillMs < 0 && clockRead.elapsed() >= 1000) {
                    lastClock = hands.ui(QStringLiteral("text"), QStringLiteral("RecordingView>time")).toString();
                    clockRead.restart();
                }
            }
            // After the click, until its watched span is over; a press the program never saw
            // is given up on a while after.
            if (finish && finishFailure.isEmpty()) {
                if (finishClickMs < 0)
                    return false;
                const double left = stats.value(QLatin1String("watch_left_ms")).toDouble(-1);
                if (left < 0 && window.elapsed() - finishClickMs > kStepTimeoutMs / 2)
                    finishFailure = QStringLiteral("the press on \"Finish recording\" was not seen");
                else if (left != 0)
                    return false;
            }
            if (recording)
                return stats.value(QLatin1String("done")).toInt() == 1 && stats.value(QLatin1String("pushed")).toInt() == frames
                    && run.event(QStringLiteral("stream started")).size() > 0;
            return window.elapsed() >= options.seconds * 1000;
        },
        options.seconds * 1000 + kStepTimeoutMs);
    const double seconds = window.elapsed() / 1000.0;
    const qint64 ticksAfter = ProcTimes::processTicks(pid);
    const qint64 serverTicksAfter = ProcTimes::processTicks(display.serverPid());
    const QList<ProcTimes::Task> tasksAfter = ProcTimes::tasks(pid);
    const QJsonObject statsAtEnd = run.stats();
    const qint64 writtenAtEnd = framesWritten(run.dataRoot());
    const qint64 engineAtEnd = framesToEngine(cloud.speech());
    const int connections = cloud.speech().connectionCount() - connectionsBefore;
    const int recordingConnections = cloud.speech().connectionCount() - connectionsBeforeRecording;
    const int sessions = cloud.speech().sessions().size() - sessionsBefore;
    const QStringList windowEvents = run.events();
    const QJsonObject tripsInStream = tripsFigures(roundTripsOf(windowEvents, 1));
    const int toasts = countEvents(windowEvents, eventsBefore, QStringLiteral("toast "));
    const QJsonObject toastTexts = toastsByText(windowEvents, eventsBeforeRecording);
    if (attached.state() != QProcess::NotRunning) {
        ::kill(pid_t(attached.processId()), SIGINT);
        if (!attached.waitForFinished(120000))
            attached.kill();
    }
    if (!streamed || !run.running())
        return fail(QStringLiteral("the stream did not end"), &run);

    // The program writes what it was sent, however late.
    QElapsedTimer catchUp;
    catchUp.start();
    qint64 written = writtenAtEnd;
    QElapsedTimer idle;
    idle.start();
    while (recording && !fillDisk && !finish && written < frames && catchUp.elapsed() < kCatchUpLimitMs && idle.elapsed() < kCatchUpIdleMs) {
        QTest::qWait(100);
        const qint64 now = framesWritten(run.dataRoot());
        if (now != written)
            idle.restart();
        written = now;
    }
    const qint64 catchUpMs = written >= frames ? catchUp.elapsed() : -1;
    const QJsonObject statsAfter = run.stats();
    busy.stop();

    qint64 writtenAtStop = written;
    qint64 engineFrames = framesToEngine(cloud.speech());
    const bool stillRecording = hands.visible(QStringLiteral("RecordingView")) == 1;
    if (fillDisk)
        say(QStringLiteral("the live recording page is %1 at the stream's end; its clock last read %2")
                .arg(stillRecording ? QStringLiteral("still shown") : QStringLiteral("gone"), lastClock));
    QJsonObject finishResult;
    if (finish) {
        const bool ended = run.waitForOutput(QStringLiteral("end recordtype=3 recordid="), stillRecording ? 0 : kStepTimeoutMs);
        finishResult = QJsonObject{
            {QStringLiteral("after_s"), options.finishAfter},
            {QStringLiteral("clicked_at_ms"), finishClickMs},
            {QStringLiteral("failure"), finishFailure},
            {QStringLiteral("watched_ms"), kFinishWatchMs},
            {QStringLiteral("gui_turn_max_ms"), statsAtEnd.value(QLatin1String("watch_turn_max_ms")).toDouble()},
            {QStringLiteral("gui_turns_over_300"), statsAtEnd.value(QLatin1String("watch_turns_over_300")).toInt()},
            {QStringLiteral("queue_lag_max_ms"), statsAtEnd.value(QLatin1String("watch_queue_lag_max_ms")).toDouble()},
            {QStringLiteral("dongle_stop_after_ms"), statsAtEnd.value(QLatin1String("scene_stop_after_watch_ms")).toDouble(-1)},
            {QStringLiteral("page_shown_at_stream_end"), stillRecording},
            {QStringLiteral("recording_ended"), ended},
        };
        if (!finishFailure.isEmpty())
            say(QStringLiteral("the click on \"Finish recording\" failed: ") + finishFailure);
    }
    if (recording && (!(fillDisk || finish) || stillRecording)) {
        run.command(QStringLiteral("stop"));
        if (!run.waitForOutput(QStringLiteral("end recordtype=3 recordid="), kCatchUpLimitMs))
            say(QStringLiteral("the recording did not end"));
        writtenAtStop = framesWritten(run.dataRoot());
        engineFrames = framesToEngine(cloud.speech());
    }
    // The usage uploads: during the recording none; after it, the program's own first, or the
    // first after one more usage event.
    QJsonObject usageResult;
    if (usage) {
        if (recordingEndMs < 0) {
            const QString line = recordingEnd.find(kRecordingEnd);
            if (!line.isEmpty())
                recordingEndMs = OutputTail::stampMs(line) > 0 ? OutputTail::stampMs(line) : wallMs();
        }
        auto firstAfter = [&](qint64 from) {
            for (const BenchCloud::Upload &upload : cloud.usageUploads())
                if (upload.atMs >= from)
                    return upload;
            return BenchCloud::Upload{-1, 0};
        };
        qint64 eventAddedMs = -1;
        if (recordingEndMs > 0 && run.running() && !QTest::qWaitFor([&] { return firstAfter(recordingEndMs).atMs > 0; }, 3000)) {
            eventAddedMs = wallMs();
            run.command(QStringLiteral("usage event"));
            if (!QTest::qWaitFor([&] { return firstAfter(recordingEndMs).atMs > 0 || !run.running(); }, kStepTimeoutMs / 4))
                say(QStringLiteral("no usage upload after one more usage event"));
        }
        QJsonArray before;
        QJsonArray during;
        for (const BenchCloud::Upload &upload : cloud.usageUploads()) {
            if (upload.atMs >= usageSeededMs && upload.atMs < recordingClickMs)
                before.append(QJsonObject{{QStringLiteral("before_click_ms"), recordingClickMs - upload.atMs}, {QStringLiteral("events"), upload.events}});
            else if (upload.atMs >= recordingClickMs && (recordingEndMs < 0 || upload.atMs < recordingEndMs))
                during.append(QJsonObject{{QStringLiteral("after_click_ms"), upload.atMs - recordingClickMs}, {QStringLiteral("events"), upload.events}});
        }
        const BenchCloud::Upload after = recordingEndMs > 0 ? firstAfter(recordingEndMs) : BenchCloud::Upload{-1, 0};
        usageResult = QJsonObject{{QStringLiteral("waiting_at_start"), usageWaiting},
                                  {QStringLiteral("recording_ms"), recordingEndMs > 0 ? recordingEndMs - recordingClickMs : -1},
                                  {QStringLiteral("uploads_before_recording"), before},
                                  {QStringLiteral("uploads_during_recording"), during},
                                  {QStringLiteral("first_after_end_ms"), after.atMs > 0 ? after.atMs - recordingEndMs : -1},
                                  {QStringLiteral("first_after_end_events"), after.events},
                                  {QStringLiteral("event_added_after_end_ms"), eventAddedMs > 0 ? eventAddedMs - recordingEndMs : -1},
                                  {QStringLiteral("first_after_event_ms"), eventAddedMs > 0 && after.atMs > 0 ? after.atMs - eventAddedMs : -1}};
    }
    const int exitCode = run.stop(kStepTimeoutMs);

    // The row as the stop left it, and, when incomplete, after a start on the freed disk.
    QJsonObject diskResult;
    if (fillDisk) {
        QString rowError;
        const QJsonArray rows = recordRows(run.dataRoot(), &rowError);
        const QStringList marks = unfinishedMarks(run.dataRoot());
        say(QStringLiteral("rows after the first run: %1%2; unfinished marks: %3")
                .arg(rowsText(rows), rowError.isEmpty() ? QString() : QStringLiteral(" (") + rowError + QLatin1Char(')'))
                .arg(marks.isEmpty() ? QStringLiteral("none") : marks.join(QLatin1Char(' '))));
        diskResult = QJsonObject{{QStringLiteral("filled_at_ms"), filledAtMs},
                                 {QStringLiteral("fill_took_ms"), fillTookMs},
                                 {QStringLiteral("ended_after_fill_ms"), endedAfterFillMs},
                                 {QStringLiteral("toast_after_fill_ms"), toastAfterFillMs},
                                 {QStringLiteral("toast_on_screen"), toastOnScreen},
                                 {QStringLiteral("clock_at_fill"), clockAtFill},
                                 {QStringLiteral("clock_last_read"), lastClock},
                                 {QStringLiteral("page_shown_at_stream_end"), stillRecording},
                                 {QStringLiteral("rows"), rows},
                                 {QStringLiteral("unfinished_marks"), QJsonArray::fromStringList(marks)},
                                 {QStringLiteral("rows_error"), rowError}};
        if (!rowsComplete(rows)) {
            disk.release();
            QString againError;
            const int againCode = startAgain(run, options.program, env, &againError);
            const QJsonArray rowsAgain = recordRows(run.dataRoot(), &rowError);
            const QStringList marksAgain = unfinishedMarks(run.dataRoot());
            say(QStringLiteral("second start on the freed disk: exit code %1%2; rows: %3; unfinished marks: %4")
                    .arg(againCode)
                    .arg(againError.isEmpty() ? QString() : QStringLiteral(" (") + againError + QLatin1Char(')'), rowsText(rowsAgain))
                    .arg(marksAgain.isEmpty() ? QStringLiteral("none") : marksAgain.join(QLatin1Char(' '))));
            diskResult.insert(QStringLiteral("second_start_exit_code"), againCode);
            diskResult.insert(QStringLiteral("second_start_error"), againError);
            diskResult.insert(QStringLiteral("rows_after_second_start"), rowsAgain);
            diskResult.insert(QStringLiteral("unfinished_marks_after_second_start"), QJsonArray::fromStringList(marksAgain));
        }
        disk.release();
        if (options.keep) {
            // The disk goes with the run's mount namespace: a copy of what it held stays.
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), run.dataRoot(), run.root() + QStringLiteral("/data-kept")});
        }
    }

    const qint64 programTicks = ticksAfter - ticksBefore - (benchTicks(tasksAfter) - benchTicks(tasksBefore));
    const double cpu = programTicks / ProcTimes::ticksPerSecond() / seconds * 100;
    const double server = (serverTicksAfter - serverTicksBefore) / ProcTimes::ticksPerSecond() / seconds * 100;
    double gui = 0;
    const QJsonArray threads = threadShares(tasksBefore, tasksAfter, programTicks, seconds, &gui, pid);
    QJsonObject result{
        {QStringLiteral("mode"), options.mode},
        {QStringLiteral("load"), options.core >= 0 ? QStringLiteral("quarter") : QStringLiteral("quiet")},
        {QStringLiteral("seconds"), seconds},
        {QStringLiteral("cpu_pct"), cpu},
        {QStringLiteral("gui_thread_cpu_pct"), gui},
        {QStringLiteral("threads"), threads},
        {QStringLiteral("x_server_cpu_pct"), server},
        {QStringLiteral("gui_turn_max_ms"), statsAtEnd.value(QLatin1String("turn_max_ms")).toDouble()},
        {QStringLiteral("gui_turns_over_100"), statsAtEnd.value(QLatin1String("turns_over_100")).toInt()},
        {QStringLiteral("gui_turns_over_300"), statsAtEnd.value(QLatin1String("turns_over_300")).toInt()},
        {QStringLiteral("gui_turns"), statsAtEnd.value(QLatin1String("turns")).toInt()},
        {QStringLiteral("queue_lag_max_ms"), statsAtEnd.value(QLatin1String("queue_lag_max_ms")).toDouble()},
        {QStringLiteral("gui_turn_max_until_caught_up_ms"), statsAfter.value(QLatin1String("turn_max_ms")).toDouble()},
        {QStringLiteral("queue_lag_max_until_caught_up_ms"), statsAfter.value(QLatin1String("queue_lag_max_ms")).toDouble()},
        {QStringLiteral("frames_delivered"), statsAtEnd.value(QLatin1String("pushed")).toInt()},
        {QStringLiteral("latest_push_ms"), statsAtEnd.value(QLatin1String("latest_push_ms")).toDouble()},
        {QStringLiteral("frames_written_at_stream_end"), writtenAtEnd},
        {QStringLiteral("frames_written"), writtenAtStop},
        {QStringLiteral("catch_up_ms"), catchUpMs},
        {QStringLiteral("frames_to_engine_at_stream_end"), engineAtEnd},
        {QStringLiteral("frames_to_engine"), engineFrames},
        {QStringLiteral("exit_code"), exitCode},
        {QStringLiteral("gui_turn_max_recording_start_ms"), statsAtStart.value(QLatin1String("turn_max_ms")).toDouble()},
        {QStringLiteral("queue_lag_max_recording_start_ms"), statsAtStart.value(QLatin1String("queue_lag_max_ms")).toDouble()},
        {QStringLiteral("round_trips_before_stream"), tripsBefore},
        {QStringLiteral("round_trips_in_stream"), tripsInStream},
        {QStringLiteral("speech"), options.speech},
        {QStringLiteral("stop_reply_ms"), options.speech == QLatin1String("stop-late") ? options.stopReplyMs : 0},
        {QStringLiteral("handshake_delay_ms"), options.handshakeDelayMs},
        {QStringLiteral("speech_connections"), connections},
        {QStringLiteral("speech_connections_since_recording_start"), recordingConnections},
        {QStringLiteral("speech_sessions"), sessions},
        {QStringLiteral("toasts"), toasts},
        {QStringLiteral("toasts_since_recording_start"), countEvents(windowEvents, eventsBeforeRecording, QStringLiteral("toast "))},
        {QStringLiteral("toast_texts_since_recording_start"), toastTexts},
    };
    if (fillDisk)
        result.insert(QStringLiteral("disk"), diskResult);
    if (finish)
        result.insert(QStringLiteral("finish"), finishResult);
    result.insert(QStringLiteral("headset_code"), options.headsetCode);
    if (usage)
        result.insert(QStringLiteral("usage"), usageResult);
    if (!listResult.isEmpty())
        result.insert(QStringLiteral("list"), listResult);
    QJsonObject networkResult;
    if (networkLoss) {
        networkResult = QJsonObject{{QStringLiteral("dropping_s"), options.networkLoss},
                                    {QStringLiteral("link_down_at_ms"), net.down},
                                    {QStringLiteral("lost_after_down_ms"), net.lost >= 0 ? net.lost - net.down : -1},
                                    {QStringLiteral("back_after_up_ms"), net.back >= 0 ? net.back - net.up : -1},
                                    {QStringLiteral("first_session_after_back_ms"),
                                     net.back >= 0 && net.firstSession >= 0 ? net.firstSessionWallMs - net.backWallMs : -1},
                                    {QStringLiteral("sessions_while_dropping"), net.sessionsAtDown - sessionsBefore},
                                    {QStringLiteral("sessions_link_down"), net.sessionsAtUp - net.sessionsAtDown},
                                    {QStringLiteral("sessions_up_to_back"), net.sessionsAtBack - net.sessionsAtUp},
                                    {QStringLiteral("back_line"), net.backLine.left(200)},
                                    {QStringLiteral("error"), net.error}};
        result.insert(QStringLiteral("network"), networkResult);
    }
    say(QStringLiteral("%1, %2: CPU %3 % of a core (GUI thread %4 %, X server %5 %), longest GUI turn %6 ms, queue lag at most %7 ms")
            .arg(options.mode, result.value(QLatin1String("load")).toString())
            .arg(cpu, 0, 'f', 2)
            .arg(gui, 0, 'f', 2)
            .arg(server, 0, 'f', 2)
            .arg(result.value(QLatin1String("gui_turn_max_ms")).toDouble(), 0, 'f', 1)
            .arg(result.value(QLatin1String("queue_lag_max_ms")).toDouble(), 0, 'f', 1));
    if (recording)
        say(QStringLiteral("  frames: %1 delivered, %2 written at the stream's end, %3 written in all (caught up after %4 ms), %5 to the engine")
                .arg(frames)
                .arg(writtenAtEnd)
                .arg(writtenAtStop)
                .arg(catchUpMs)
                .arg(engineFrames));
    QStringList top;
    for (int i = 0; i < qMin(6, threads.size()); ++i) {
        const QJsonValue thread = threads.at(i);
        top << QStringLiteral("%1 %2 %").arg(thread[QLatin1String("thread")].toString()).arg(thread[QLatin1String("cpu_pct")].toDouble(), 0, 'f', 2);
    }
    say(QStringLiteral("  threads: ") + top.join(QStringLiteral(", ")));
    if (options.roundTrips > 0)
        say(QStringLiteral("  round trips in the stream: ") + tripsText(tripsInStream));
    say(QStringLiteral("  speech service: %1 connections, %2 sessions over the stream (%3 connections since the recording's start); "
                       "%4 toasts; at the recording's start the longest GUI turn %5 ms, queue lag %6 ms")
            .arg(connections)
            .arg(sessions)
            .arg(recordingConnections)
            .arg(toasts)
            .arg(result.value(QLatin1String("gui_turn_max_recording_start_ms")).toDouble(), 0, 'f', 1)
            .arg(result.value(QLatin1String("queue_lag_max_recording_start_ms")).toDouble(), 0, 'f', 1));
    say(QStringLiteral("  GUI turns over 300 ms in the stream: %1; toasts since the recording's start: %2")
            .arg(result.value(QLatin1String("gui_turns_over_300")).toInt())
            .arg(toastsText(toastTexts)));
    if (finish)
        say(QStringLiteral("  finish: clicked %1 ms into the stream; over the %2 s after it the longest GUI turn %3 ms (%4 over 300 ms), "
                           "queue lag at most %5 ms; the dongle told to stop %6 ms after the click; the recording %7")
                .arg(finishClickMs)
                .arg(kFinishWatchMs / 1000)
                .arg(finishResult.value(QLatin1String("gui_turn_max_ms")).toDouble(), 0, 'f', 1)
                .arg(finishResult.value(QLatin1String("gui_turns_over_300")).toInt())
                .arg(finishResult.value(QLatin1String("queue_lag_max_ms")).toDouble(), 0, 'f', 1)
                .arg(finishResult.value(QLatin1String("dongle_stop_after_ms")).toDouble(), 0, 'f', 1)
                .arg(finishResult.value(QLatin1String("recording_ended")).toBool() ? QStringLiteral("ended") : QStringLiteral("NOT ended")));
    if (usage) {
        const QJsonArray during = usageResult.value(QLatin1String("uploads_during_recording")).toArray();
        QStringList duringText;
        for (const QJsonValue &upload : during)
            duringText << QStringLiteral("%1 events %2 ms after the click")
                              .arg(upload[QLatin1String("events")].toInt())
                              .arg(upload[QLatin1String("after_click_ms")].toInt());
        say(QStringLiteral("  usage: %1 events waiting at the click; %2 uploads before the recording, %3 during it (%4 ms)%5; the first "
                           "after its end %6 ms after it (%7 events)%8")
                .arg(usageWaiting)
                .arg(usageResult.value(QLatin1String("uploads_before_recording")).toArray().size())
                .arg(during.size())
                .arg(usageResult.value(QLatin1String("recording_ms")).toInt())
                .arg(duringText.isEmpty() ? QString() : QStringLiteral(": ") + duringText.join(QStringLiteral(", ")))
                .arg(usageResult.value(QLatin1String("first_after_end_ms")).toInt())
                .arg(usageResult.value(QLatin1String("first_after_end_events")).toInt())
                .arg(usageResult.value(QLatin1String("event_added_after_end_ms")).toInt() < 0
                         ? QString()
                         : QStringLiteral(", %1 ms after one more event added %2 ms after the end")
                               .arg(usageResult.value(QLatin1String("first_after_event_ms")).toInt())
                               .arg(usageResult.value(QLatin1String("event_added_after_end_ms")).toInt())));
    }
    if (networkLoss)
        say(QStringLiteral("  network: %1 sessions while the service dropped them; the link down %2 ms into the stream, the program "
                           "saw it lost %3 ms later; the link up 2 s after that, \"network back\" %4 ms after it, the first speech "
                           "session %5 ms after \"network back\" (%6 between the link's return and it)")
                .arg(networkResult.value(QLatin1String("sessions_while_dropping")).toInt())
                .arg(net.down)
                .arg(networkResult.value(QLatin1String("lost_after_down_ms")).toInt())
                .arg(networkResult.value(QLatin1String("back_after_up_ms")).toInt())
                .arg(networkResult.value(QLatin1String("first_session_after_back_ms")).toInt())
                .arg(networkResult.value(QLatin1String("sessions_up_to_back")).toInt()));
    say(QStringLiteral("RESULT ") + QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || std::strcmp(argv[i], "--keep") == 0;
    return RunGuard::run(&work, argc, argv, keep);
}
