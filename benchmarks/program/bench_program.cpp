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
//                 [--export-cloud-record] [--refuse-open S] [--look-warning-ms N]
//                 [--end exit|term] [--term-at S] [--program-env NAME=VALUE]... [--tls]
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
// pages asked and the records listed are given). A record whose audio is only
// in the cloud can be exported as MP3 with the program in the user's own folders: the
// machine's temporary folder, a HOME of the run's, and its data root in its program folder.
// The dongle can be plugged in before the start with its nodes refused to this user, and
// allowed S seconds after the device page shows (when the page said what is wrong, and when
// the dongle opened after, are timed). The live page can be looked at every N ms over the
// stream for the network warning, beside the program's lines on its network probe.
// The program is ended by the harness's "exit 0" or, as at a logout, by SIGTERM (the threads
// it still had as it went are given), at the run's end or S seconds into the stream. The
// program can reach the cloud and the speech service over TLS, as it reaches the real ones.
// Prints the figures, then one line "RESULT {json}".
#include "BenchCloud.h"
#include "BusyLoops.h"
#include "NetLink.h"
#include "PrivateDisplay.h"
#include "ProcTimes.h"
#include "ProgramRun.h"
#include "RunGuard.h"

#include "core/audio/AudioTranscoder.h"
#include "support/SmallDisk.h"
#include "support/pulse/PulseDaemon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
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
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

// One frame of the stream. The number of frames follows from it: 60 s of audio are 60 * 1000 / 20
// = 3000 frames.
constexpr int kFrameMs = 20;
// 640 bytes over 20 ms are 32 bytes a millisecond, or 32000 a second: kMicBytesPerMs and
// kAudioBytesPerSecond below state the same rate and must change together with this one.
constexpr qint64 kPcmBytesPerFrame = 640;
// Also the time the sign-in view may take to show, at the first start and at the second.
constexpr int kStartTimeoutMs = 120000;
// For one step of the set-up or the ending. The stream's wait adds it to --seconds, and shorter
// waits are taken as a half of it (the press on "Finish recording") or a quarter (the usage
// upload).
constexpr int kStepTimeoutMs = 60000;
// After the last frame: how long the program may take to write what it was sent.
constexpr int kCatchUpLimitMs = 300000;
// Ends the catch-up wait early: a microphone file that has not grown for this long is taken as
// finished, however many frames it lacks.
constexpr int kCatchUpIdleMs = 15000;

// What the command line asked for. Many of the initial values are also the defaults shown in the
// help, because parse() hands them to the parser. A negative core or time means that the option
// was not given, since 0 can be a real value: the first core, or the very start of the stream.
struct Options
{
    QString program;
    QString mode = QStringLiteral("page");
    int seconds = 60;
    // With -1 no busy processes are started and no threads pinned, and the result's "load" reads
    // "quiet".
    int core = -1;
    // Has an effect with --core alone; the processes are started on that core.
    int busy = 3;
    QString attach;
    int width = 1920;
    int height = 1080;
    QString speech = QStringLiteral("normal");
    // Handed to the cloud with each script, but the result gives it as 0 unless the script is
    // stop-late.
    int stopReplyMs = 2500;
    int handshakeDelayMs = 0;
    double finishAfter = -1;
    double fillDiskAt = -1;
    int diskMb = 1100;
    int roundTrips = 20;
    bool keep = false;
    int usageWaiting = 0;
    QString headsetCode = QStringLiteral("H23");
    // Counted from kDropAtMs on, where the service begins to drop sessions: with 3 the link goes
    // down at 5000 + 3000 = 8000 ms into the stream.
    double networkLoss = -1;
    // Empty for no held request, otherwise one of BenchCloud::listHolds(). The press options and
    // --backup-waiting below work on it.
    QString holdList;
    bool exportCloudRecord = false;
    double refuseOpen = -1;
    int lookWarningMs = 0;
    QString end = QStringLiteral("exit");
    double termAt = -1;
    QStringList programEnv; // NAME=VALUE, for the program alone
    QString listPress = QStringLiteral("twice");
    int pressAfterMs = 5000;
    bool backupWaiting = false;
    int listRecords = 0;
    int pageLateMs = 1500;
    bool tls = false;
};

// Kept with its dashes because work() looks for it in the raw arguments before the parser exists;
// parse() skips the two dashes with + 2. kNetworkLossOption below is used the same way.
const char kFillDiskOption[] = "--fill-disk-at";
// Compared as the start of the toast's text, right after its type, so what follows these words in
// the toast does not matter.
const QString kDiskFullToast = QStringLiteral("Insufficient disk space. Retry after freeing up");
// Turns the size of a microphone file into its length: 1920000 bytes are 60000 ms.
constexpr qint64 kMicBytesPerMs = 32;
// What follows the click on "Finish recording" is measured for this long.
constexpr int kFinishWatchMs = 10000;
const char kNetworkLossOption[] = "--network-loss";
// The speech service drops the first session this far into the stream.
constexpr qint64 kDropAtMs = 5000;
// Used to state kDropAtMs in bytes: 5000 ms are 5 * 32000 = 160000 bytes of audio.
constexpr qint64 kAudioBytesPerSecond = 32000;
// The link stays down this long after the program logged the network lost.
constexpr qint64 kLinkDownMs = 2000;
// Searched for in the program's output, as are kNetworkBack and kRecordingEnd. These must match
// the program's own wording to the letter: after a change there the waits run out and the times
// stay at -1.
const QString kNetworkLost = QStringLiteral("webenginemanager conn=0");
const QString kNetworkBack = QStringLiteral("webenginemanager conn=1");
const QString kRecordingEnd = QStringLiteral("end recordtype=3 recordid=");
// The live page's network warning, and the program's lines on its network probe.
const QString kPoorNetworkShown = QStringLiteral("RecordingView>~Poor network");
// This and the two below are counted over the output since the recording's click; from the first
// of them the text of the chosen probe is kept as well.
const QString kProbeChosen = QStringLiteral("network probe: ");
const QString kEchoRefused = QStringLiteral("IcmpCreateFile err=");
const QString kFluctuating = QStringLiteral("webenginemanager fluc=1");
// The refresh of the record list is pressed once more this long after the first press when it
// has not listed the cloud's records.
constexpr int kListPressAgainMs = 3000;
// Counted from the first press, not from the list's opening, and not begun anew by a second press.
constexpr int kListWatchMs = 20000;
// How long the upload of the record waiting for backup is waited for, from the list's opening.
constexpr int kBackupWatchMs = 60000;
// How long a pressed button may take to show: the press waits for it this long at most.
constexpr int kButtonShowsWithinMs = 5000;
// How long the export of the cloud-only record may take from the click on OK.
constexpr int kExportWatchMs = 60000;

// For times compared with those of another source: the stamps in the program's log and the moments
// the cloud noted. A QElapsedTimer, used for spans within the driver such as the stream's, has no
// such common zero.
qint64 wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Written out at once: a run killed by its guard loses whatever still sits in a buffer.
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

    // Sends verb, locator and argument with tabs between them and gives back the value of an "ok"
    // answer. Anything else, no answer included, gives Undefined and leaves the command with its
    // reason in m_failure; a later success does not clear that text.
    QJsonValue ui(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        const QString command = verb + QLatin1Char('\t') + locator + QLatin1Char('\t') + argument;
        const QString answer = m_run.ui(command);
        if (!answer.startsWith(QLatin1String("ok "))) {
            m_failure = command + QStringLiteral(": ") + (answer.isEmpty() ? QStringLiteral("no answer") : answer);
            return QJsonValue(QJsonValue::Undefined);
        }
        // fromJson() wants an array or an object at the top, and an answer may be a bare value.
        // The brackets make it one: "ok 3" becomes [3], and first() gives 3.
        return QJsonDocument::fromJson("[" + answer.mid(3).toUtf8() + "]").array().first();
    }
    // True just for an answer of JSON true; the Undefined of a failed command converts to false.
    bool act(const QString &verb, const QString &locator, const QString &argument = QString())
    {
        return ui(verb, locator, argument).toBool();
    }
    // How many widgets match, -1 when the program did not answer. Callers that wait for a widget
    // to go compare with 0, so silence does not pass for "gone".
    int visible(const QString &locator) { return ui(QStringLiteral("count"), locator).toInt(-1); }
    // Waits for exactly one match; two widgets under one locator count as not shown.
    bool waitVisible(const QString &locator, int timeoutMs = kStepTimeoutMs)
    {
        // The wait also ends when the program has ended, so the count is asked once more to tell
        // the two cases apart.
        if (QTest::qWaitFor([&] { return visible(locator) == 1 || !m_run.running(); }, timeoutMs) && visible(locator) == 1)
            return true;
        // Wraps the failure of the last failed command, so that the message names both the widget
        // and a reason.
        m_failure = QStringLiteral("%1 not shown; %2").arg(locator, m_failure);
        return false;
    }
    QString failure() const { return m_failure; }

    // On the sign-in view: the e-mail, the password and Enter, as a user signs in.
    bool signIn()
    {
        // True says that the password was sent off, not that the sign-in succeeded: callers wait
        // for what follows it.
        if (!waitVisible(QStringLiteral("LoginView"), kStartTimeoutMs))
            return false;
        // Without an e-mail field the method is chosen first by a click. With no answer (-1) the
        // click is left out.
        if (visible(QStringLiteral("emailEdit")) == 0 && !act(QStringLiteral("click"), QStringLiteral("emailMethod")))
            return false;
        // The && chain stops at the first step that fails, so no later step overwrites its reason
        // in m_failure.
        return act(QStringLiteral("type"), QStringLiteral("emailEdit"), BenchCloud::Email)
            && act(QStringLiteral("click"), QStringLiteral("Stack0Login>phone-submit"))
            && waitVisible(QStringLiteral("passwordEdit"))
            && act(QStringLiteral("type"), QStringLiteral("passwordEdit"), BenchCloud::Password)
            && act(QStringLiteral("key"), QStringLiteral("passwordEdit"), QStringLiteral("Return"));
    }

private:
    // Not owned; the run must outlive its Hands.
    ProgramRun &m_run;
    QString m_failure;
};

// The frames in the recording's microphone file (the one file of a live recording).
qint64 framesWritten(const QString &dataRoot)
{
    // The largest file counts, and no file gives 0. A frame written in part is left out: 1300
    // bytes are 2 frames.
    qint64 bytes = 0;
    QDirIterator files(dataRoot, {QStringLiteral("*_mic.pcm")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        bytes = qMax(bytes, QFileInfo(files.next()).size());
    return bytes / kPcmBytesPerFrame;
}

qint64 framesToEngine(const TestSpeechService &speech)
{
    // Adds up the bytes of all sessions first and divides once, so a frame split by a reconnect
    // still counts: 300 bytes in one session and 340 in the next are one frame.
    qint64 bytes = 0;
    for (const SpeechSession &session : speech.sessions())
        bytes += session.bytes;
    return bytes / kPcmBytesPerFrame;
}

// The recordings' rows as the program left them in its database, each against its
// microphone file: {"id", "end_time", "duration_ms", "mic_file_ms", "complete"}.
QJsonArray recordRows(const QString &dataRoot, QString *error)
{
    // Callers end the program first, so the table no longer changes while it is read. A failure
    // gives no rows and a text in *error, which stays untouched on success.
    QJsonArray rows;
    {
        // The inner block ends the life of the connection and its query before removeDatabase(),
        // which Qt wants called with no handle to the connection left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-rows"));
        db.setDatabaseName(dataRoot + QStringLiteral("/db/vorxdb.db"));
        // Read-only, so that the check neither makes a database where there is none nor changes
        // what the program left.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            // The value() indexes below follow the order of these columns.
            if (!query.exec(QStringLiteral("SELECT ID, CREATETIME, ENDTIME, DURATION, FILEPATHMIC, FILESIZEMIC FROM t_record")))
                *error = query.lastError().text();
            while (query.next()) {
                const QString mic = query.value(4).toString();
                const QFileInfo micFile(mic);
                // -1 for a file that is not there, so that it is told apart from an empty one and
                // its row cannot count as complete.
                const qint64 micMs = micFile.exists() ? micFile.size() / kMicBytesPerMs : -1;
                const qint64 duration = query.value(3).toLongLong();
                const QString endTime = query.value(2).toString();
                // An end time of "0" counts as none, like an empty one.
                const bool hasEnd = !endTime.isEmpty() && endTime != QLatin1String("0");
                // Complete means an end time, a microphone file, and a duration within a second of
                // the file's length. A row of 60000 ms against a file of 1888000 bytes (59000 ms)
                // still passes; against 58999 ms it does not.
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
    // No rows at all count as incomplete, so a recording that is not in the table also leads to
    // the second start.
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
    // Empty too when the folder is not there.
    return QDir(dataRoot + QStringLiteral("/unfinished")).entryList(QDir::Files);
}

QString rowsText(const QJsonArray &rows)
{
    // The same rows go into the result as JSON; this is the form for the printed lines.
    QStringList lines;
    for (const QJsonValue &row : rows)
        lines << QStringLiteral("%1: end time '%2', duration %3 ms, microphone file %4 ms, %5")
                     .arg(row[QLatin1String("id")].toString(), row[QLatin1String("end_time")].toString())
                     .arg(row[QLatin1String("duration_ms")].toInt())
                     .arg(row[QLatin1String("mic_file_ms")].toInt())
                     .arg(row[QLatin1String("complete")].toBool() ? QStringLiteral("complete") : QStringLiteral("INCOMPLETE"));
    return lines.isEmpty() ? QStringLiteral("no rows") : lines.join(QStringLiteral("; "));
}

// from is the size of an events list taken earlier. The file grows at its end, so the index still
// points behind what was there then; startAgain() moves the file away, which ends the use of such
// an index.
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
    // Type and text together make the key: mid(6) cuts "toast " off, so "toast 2 Disk full" is
    // counted under "2 Disk full", apart from the same text with another type.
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
    // Three toasts under the key "2 Disk full" read: 3 x '2 Disk full'.
    QStringList parts;
    for (auto it = byText.begin(); it != byText.end(); ++it)
        parts << QStringLiteral("%1 x '%2'").arg(it.value().toInt()).arg(it.key());
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// The round trips of the n-th chain's event, in ms; empty until it came.
QList<double> roundTripsOf(const QStringList &events, int n)
{
    // n counts from 0: the chain before the stream is 0, the one in it 1.
    int seen = 0;
    for (const QString &line : events) {
        // seen is raised last in the condition, so neither other events nor a refused chain use up
        // a number.
        if (!line.startsWith(QLatin1String("round trips ")) || line == QLatin1String("round trips refused") || seen++ != n)
            continue;
        // "round trips " is 12 characters long, so the line "round trips 1.5 2.25" gives 1.5 and
        // 2.25.
        QList<double> trips;
        for (const QString &ms : line.mid(12).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            trips << ms.toDouble();
        return trips;
    }
    return {};
}

QJsonObject tripsFigures(QList<double> trips)
{
    // Sorts its own copy, the list being passed by value, and then reads median and maximum by
    // position. For an even count the median is the upper of the two middle values: of 1, 2, 3 and
    // 4 it is at(2) = 3.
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
    // tripsFigures() gives an empty object for a chain without times, such as one that had not
    // ended yet.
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
    // The prefix is what marks the threads of the measuring side. pinProgram() keeps them off the
    // loaded core and the CPU figures leave them out, so one of them named otherwise would count
    // as the program's.
    return name.startsWith(QLatin1String("bench-"));
}

// Every thread of the program on the core, the benchmark's own threads on the others.
QString pinProgram(qint64 pid, int core)
{
    // The cores left for the benchmark's own threads: with 4 cores and core 1 these are 0, 2 and
    // 3.
    QList<int> others;
    for (int c = 0; c < QThread::idealThreadCount(); ++c)
        if (c != core)
            others << c;
    int pinned = 0;
    // Covers the threads alive now. One started later takes over the affinity of the thread that
    // starts it, as Linux does it, and so lands on the same side.
    for (const ProcTimes::Task &task : ProcTimes::tasks(pid)) {
        // The first thread that cannot be pinned ends the pinning, and the caller ends the run
        // with this text: figures from a program half on the core would mean little.
        if (!ProcTimes::pin(task.tid, isBenchThread(task.name) ? others : QList<int>{core}))
            return QStringLiteral("thread %1 (%2) not pinned: %3").arg(task.tid).arg(task.name, QString::fromLocal8Bit(std::strerror(errno)));
        ++pinned;
    }
    say(QStringLiteral("pinned %1 threads to core %2").arg(pinned).arg(core));
    // An empty text means success; the caller tests for that.
    return QString();
}

// The CPU share of each thread name over the window, most first, the benchmark's own left out.
QJsonArray threadShares(const QList<ProcTimes::Task> &before, const QList<ProcTimes::Task> &after, qint64 total,
                        double seconds, double *gui, qint64 pid)
{
    // Ticks at the window's start, by thread id. Names would not do as the key, since several
    // threads may share one.
    QMap<int, qint64> start;
    for (const ProcTimes::Task &task : before)
        start.insert(task.tid, task.ticks);
    QMap<QString, qint64> byName;
    qint64 living = 0;
    for (const ProcTimes::Task &task : after) {
        if (isBenchThread(task.name))
            continue;
        // A thread born in the window has no entry and starts from 0. From 120 to 170 ticks are
        // 50, which at 100 ticks a second over 10 s is 5 %.
        const qint64 used = task.ticks - start.value(task.tid, 0);
        // On Linux the main thread's id equals the process id.
        const QString name = task.tid == pid ? QStringLiteral("GUI thread") : task.name;
        // Threads of one name, such as those of a pool, are added up into one entry.
        byName[name] += used;
        living += used;
        // Left alone when the main thread is not in the list, so the caller sets a value
        // beforehand.
        if (task.tid == pid)
            *gui = used / ProcTimes::ticksPerSecond() / seconds * 100;
    }
    // The total also holds the time of threads that ended in the window and are no longer listed.
    // What the living ones do not account for is theirs: 500 ticks in all less 460 leave 40.
    if (total > living)
        byName[QStringLiteral("(threads that ended)")] += total - living;
    // The map is in the order of names; this list of pairs is sorted to put the busiest first.
    // Names without a tick in the window are dropped.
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

// The sum since each thread's start. work() takes the difference of two such sums off the
// process's ticks.
qint64 benchTicks(const QList<ProcTimes::Task> &tasks)
{
    qint64 ticks = 0;
    for (const ProcTimes::Task &task : tasks)
        if (isBenchThread(task.name))
            ticks += task.ticks;
    return ticks;
}

// The lines of the program's output so far that hold text.
int outputLines(const ProgramRun &run, const QString &text)
{
    // Looks at the log from its beginning, unlike an OutputTail. -1 stands for a log that cannot
    // be read, 0 for one without such a line.
    QFile log(run.root() + QStringLiteral("/program.log"));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')).filter(text).size());
}

// The dongle refused from the start (NERBO_BENCH_DONGLE_REFUSED), from the device page shown
// on: when its no-dongle page says what is wrong, and, once the nodes are allowed
// allowAfterS seconds later, when the dongle opens and its recording cards show.
bool refusal(ProgramRun &run, Hands &hands, double allowAfterS, QJsonObject *result)
{
    const QString title = QStringLiteral("DeviceView>noDongleTitle");
    const QString text = QStringLiteral("DeviceView>noDongleText");
    const QString refusedTitle = QStringLiteral("Quillor cannot be opened");
    // The mark behind which the toasts are counted at the end, so those from the sign-in are left
    // out.
    const int eventsBefore = run.events().size();
    QElapsedTimer page;
    page.start();
    run.command(QStringLiteral("follow refused"));
    qint64 shownMs = -1;
    QString shownText;
    // The empty string stands for a title not shown, so it can be compared with the expected one
    // without a second check.
    const auto titleShown = [&] { return hands.visible(title) == 1 ? hands.ui(QStringLiteral("text"), title).toString() : QString(); };
    // Runs for the whole time even after the title came, because the nodes are to be allowed at a
    // fixed moment after the page showed.
    while (page.elapsed() < qint64(allowAfterS * 1000) && run.running()) {
        // Only the first sight is kept. The loop pauses 100 ms between looks, so
        // shown_after_page_ms is no finer than that.
        if (shownMs < 0 && titleShown() == refusedTitle) {
            shownMs = page.elapsed();
            shownText = hands.ui(QStringLiteral("text"), text).toString();
            hands.ui(QStringLiteral("grab"), title, QStringLiteral("refused"));
        }
        QTest::qWait(100);
    }
    // This title, the open attempts and the refusal lines are all taken before "allow" is sent:
    // they describe the refused time alone.
    const QString titleAtAllow = titleShown();
    const int startsBefore = outputLines(run, QStringLiteral("open hid start"));
    const int refusedLines = outputLines(run, QStringLiteral("refused to this user"));
    // The first such line serves as a sample for the report; its last 160 characters go into the
    // result and the last 120 into the printed line.
    const QString refusedLine = [&] {
        QFile log(run.root() + QStringLiteral("/program.log"));
        log.open(QIODevice::ReadOnly);
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')).filter(QStringLiteral("refused to this user"));
        return lines.isEmpty() ? QString() : lines.first();
    }();
    // Started before the command, so opened_after_allow_ms holds the command's way to the program
    // too.
    QElapsedTimer allowed;
    allowed.start();
    run.command(QStringLiteral("allow"));
    // Status 2 is waited for here; status 3 is left to work(), which waits for it with or without
    // a refusal.
    const bool opened = run.waitForEvent(QStringLiteral("dongle status 2"), kStepTimeoutMs);
    const qint64 openedMs = opened ? allowed.elapsed() : -1;
    // Not tried when the dongle did not open: both times are then -1, and the caller gets false.
    const bool cards = opened && hands.waitVisible(QStringLiteral("DeviceView>sceneCard"));
    const qint64 cardsMs = cards ? allowed.elapsed() : -1;
    const QString titleAfter = titleShown();
    const QStringList events = run.events().mid(eventsBefore);
    int toasts = 0;
    for (const QString &line : events)
        toasts += line.startsWith(QLatin1String("toast ")) ? 1 : 0;
    *result = QJsonObject{{QStringLiteral("allowed_after_s"), allowAfterS},
                          {QStringLiteral("shown_after_page_ms"), shownMs},
                          {QStringLiteral("title_at_allow"), titleAtAllow},
                          {QStringLiteral("text"), shownText},
                          {QStringLiteral("open_attempts_before_allow"), startsBefore},
                          {QStringLiteral("refusal_log_lines"), refusedLines},
                          {QStringLiteral("refusal_log_line"), refusedLine.right(160)},
                          {QStringLiteral("opened_after_allow_ms"), openedMs},
                          {QStringLiteral("cards_after_allow_ms"), cardsMs},
                          {QStringLiteral("no_dongle_title_after"), titleAfter},
                          {QStringLiteral("arrivals"), outputLines(run, QStringLiteral("device arrival"))},
                          {QStringLiteral("toasts"), toasts}};
    say(QStringLiteral("refused dongle: the device page said \"%1\" %2 ms after it showed (\"%3\"); %4 open attempts and %5 "
                       "refusal log lines (%6) before the nodes were allowed %7 s in; the dongle opened %8 ms after, its cards "
                       "showed %9 ms after; %10 arrivals, %11 toasts")
            .arg(titleAtAllow)
            .arg(shownMs)
            .arg(shownText)
            .arg(startsBefore)
            .arg(refusedLines)
            .arg(refusedLine.right(120))
            .arg(allowAfterS)
            .arg(openedMs)
            .arg(cardsMs)
            .arg(result->value(QLatin1String("arrivals")).toInt())
            .arg(toasts));
    return opened && cards;
}

bool parse(const QCoreApplication &app, Options *options)
{
    // Fills *options from the command line; false, after the help was printed, when a value or a
    // combination cannot be run.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The program recording from the simulated dongle, measured."));
    parser.addHelpOption();
    // Where an option has a default, it is taken from the fresh Options, so help and behaviour
    // agree. A number without one reads as an empty text, which toInt() turns into 0: no waiting
    // usage events, no long list, no looks at the page.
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
        {QStringLiteral("export-cloud-record"),
         QStringLiteral("Exports as MP3 a record whose audio is only in the cloud (idle mode), the program in the user's "
                        "folders: the machine's temporary folder, a HOME of the run's, the data root in its program folder.")},
        {QStringLiteral("refuse-open"),
         QStringLiteral("The dongle plugged in before the start, its nodes refused to this user (EACCES, as a node of root's); "
                        "allowed this many seconds after the device page shows, without a replug."),
         QStringLiteral("s")},
        {QStringLiteral("look-warning-ms"),
         QStringLiteral("Looks at the live page every this many ms over the stream for the network warning (page mode)."),
         QStringLiteral("ms")},
        {QStringLiteral("end"), QStringLiteral("How the program is ended at the run's end: exit (the harness's command) or term (SIGTERM)."),
         QStringLiteral("how"), options->end},
        {QStringLiteral("term-at"), QStringLiteral("SIGTERM this many seconds into the stream, whatever the program is doing then."),
         QStringLiteral("s")},
        {QStringLiteral("program-env"), QStringLiteral("A variable of the program's environment alone (glibc's heap checks, say); may be repeated."),
         QStringLiteral("NAME=VALUE")},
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
        {QStringLiteral("tls"), QStringLiteral("The cloud and the speech service reached over TLS (fronts on 127.0.0.1 with a test "
                                               "authority the program alone trusts).")},
    });
    // Ends the process itself on --help or an unknown option, so the lines below run just for
    // arguments the parser could read.
    parser.process(app);
    options->program = QFileInfo(parser.value(QStringLiteral("program"))).absoluteFilePath();
    options->mode = parser.value(QStringLiteral("mode"));
    // Text that is no number becomes 0, which the check below refuses for --seconds and --disk-mb.
    options->seconds = parser.value(QStringLiteral("seconds")).toInt();
    // isSet() tells "--core 0" from no --core at all; the optional times below are read the same
    // way.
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
    options->tls = parser.isSet(QStringLiteral("tls"));
    options->usageWaiting = parser.value(QStringLiteral("usage-waiting")).toInt();
    options->headsetCode = parser.value(QStringLiteral("headset-code"));
    // 0 is refused further down, unlike for the other times: work() takes the loss as asked for
    // when the value is above 0.
    options->networkLoss = parser.isSet(QLatin1String(kNetworkLossOption + 2)) ? parser.value(QLatin1String(kNetworkLossOption + 2)).toDouble() : -1;
    options->holdList = parser.value(QStringLiteral("hold-list"));
    options->exportCloudRecord = parser.isSet(QStringLiteral("export-cloud-record"));
    options->refuseOpen = parser.isSet(QStringLiteral("refuse-open")) ? parser.value(QStringLiteral("refuse-open")).toDouble() : -1;
    options->lookWarningMs = parser.value(QStringLiteral("look-warning-ms")).toInt();
    options->end = parser.value(QStringLiteral("end"));
    options->termAt = parser.isSet(QStringLiteral("term-at")) ? parser.value(QStringLiteral("term-at")).toDouble() : -1;
    options->programEnv = parser.values(QStringLiteral("program-env"));
    // The name before '=' must not be empty: "A=1" and "A=" pass, "A" and "=1" do not.
    const bool programEnvNamed = std::all_of(options->programEnv.cbegin(), options->programEnv.cend(),
                                             [](const QString &assignment) { return assignment.indexOf(QLatin1Char('=')) > 0; });
    options->listPress = parser.value(QStringLiteral("list-press"));
    options->pressAfterMs = parser.value(QStringLiteral("press-after-ms")).toInt();
    options->backupWaiting = parser.isSet(QStringLiteral("backup-waiting"));
    options->listRecords = parser.value(QStringLiteral("list-records")).toInt();
    options->pageLateMs = parser.value(QStringLiteral("page-late-ms")).toInt();
    const QStringList presses{QStringLiteral("twice"), QStringLiteral("f5"), QStringLiteral("button"), QStringLiteral("none")};
    const QStringList modes{QStringLiteral("page"), QStringLiteral("caption"), QStringLiteral("minimised"), QStringLiteral("idle")};
    // Ranges and combinations are checked here, before a display, a cloud or the program is
    // started. Idle mode has no stream, so a full disk, a lost network and waiting usage events
    // are refused with it, while the record list and the export are tied to it. "Finish recording"
    // sits on the live page and needs page mode. --finish-after and --term-at must come before the
    // stream's end: 60 with --seconds 60 is refused.
    if (options->program.isEmpty() || !QFileInfo(options->program).isExecutable() || !modes.contains(options->mode)
        || options->seconds <= 0 || options->core >= QThread::idealThreadCount() || options->busy < 0
        || !BenchCloud::speechScripts().contains(options->speech) || options->stopReplyMs < 0
        || options->handshakeDelayMs < 0 || options->diskMb <= 0 || options->roundTrips < 0
        || (options->fillDiskAt >= 0 && options->mode == QLatin1String("idle"))
        || options->usageWaiting < 0 || (options->usageWaiting > 0 && options->mode == QLatin1String("idle"))
        || options->headsetCode.isEmpty() || !QStringList{QStringLiteral("exit"), QStringLiteral("term")}.contains(options->end)
        || (options->termAt >= 0 && (options->termAt >= options->seconds || options->fillDiskAt >= 0 || options->networkLoss >= 0))
        || !programEnvNamed
        || (options->networkLoss >= 0
            && (options->networkLoss <= 0 || options->mode == QLatin1String("idle") || options->speech != QLatin1String("normal")
                || options->fillDiskAt >= 0))
        || (!options->holdList.isEmpty() && (!BenchCloud::listHolds().contains(options->holdList) || options->mode != QLatin1String("idle")))
        || (options->exportCloudRecord && (options->mode != QLatin1String("idle") || !options->holdList.isEmpty() || options->fillDiskAt >= 0))
        || (options->refuseOpen >= 0 && options->refuseOpen > 120)
        || options->lookWarningMs < 0 || (options->lookWarningMs > 0 && options->mode != QLatin1String("page"))
        || !presses.contains(options->listPress) || (options->backupWaiting && options->holdList.isEmpty())
        || options->listRecords < 0 || options->pageLateMs < 0 || options->pressAfterMs < 0
        || (options->listRecords > 0 && (!options->holdList.isEmpty() || options->mode != QLatin1String("idle")))
        || (options->finishAfter >= 0
            && (options->mode != QLatin1String("page") || options->fillDiskAt >= 0 || options->finishAfter >= options->seconds))) {
        // The help goes to stderr, and work() then leaves with 2.
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return false;
    }
    return true;
}

// A second of a 440 Hz tone as MP3, made by the program's own transcoder in folder; empty,
// with the reason in *error, when it cannot be made.
QByteArray toneMp3(const QString &folder, QString *error)
{
    QByteArray pcm;
    // 16000 samples of 2 bytes make one second and 32000 bytes, the rate of the stream's own
    // audio. The peak of 8000 is about a quarter of the largest 16-bit sample, 32767.
    for (int i = 0; i < 16000; ++i) {
        const qint16 sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0));
        pcm.append(reinterpret_cast<const char *>(&sample), sizeof sample);
    }
    const QString pcmPath = folder + QStringLiteral("/tone.pcm");
    const QString mp3Path = folder + QStringLiteral("/tone.mp3");
    QFile file(pcmPath);
    // A short write counts as a failure, like a file that does not open.
    if (!file.open(QIODevice::WriteOnly) || file.write(pcm) != pcm.size()) {
        *error = QStringLiteral("%1 cannot be written").arg(pcmPath);
        return QByteArray();
    }
    // Closed before the transcoder opens it by its path, so that no byte is still in the buffer.
    file.close();
    // 2 is the one return value taken as done.
    if (AudioTranscoder::instance()->pcmToMp3(pcmPath, mp3Path) != 2) {
        *error = QStringLiteral("the tone was not made into MP3");
        return QByteArray();
    }
    QFile mp3(mp3Path);
    return mp3.open(QIODevice::ReadOnly) ? mp3.readAll() : QByteArray();
}

// A program folder of the run's: every file of the benchmark's own folder linked into it
// but a data root, so that the program makes its data root there. False, with the reason in
// *error, when a link cannot be made.
bool linkProgramFolder(const QString &from, const QString &to, QString *error)
{
    if (!QDir().mkpath(to)) {
        *error = QStringLiteral("%1 cannot be made").arg(to);
        return false;
    }
    // A folder inside gets one link for itself and all it holds.
    for (const QString &name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // A linked data root would send the run's writes into the benchmark's own folder.
        if (name == QLatin1String("vorxdata"))
            continue;
        // link() does not replace an existing name, so to must be a fresh folder; the caller gives
        // one inside the run folder. from must be absolute, because a relative link is read from
        // the folder it lies in.
        if (!QFile::link(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name)) {
            *error = QStringLiteral("%1 cannot be linked into %2").arg(name, to);
            return false;
        }
    }
    return true;
}

// SIGTERM to the program; its exit code and threads as it ended told, the last lines of its
// output when it did not end with 0.
int terminate(ProgramRun &run, QStringList *threadsAtEnd)
{
    const int exitCode = run.terminate(kStepTimeoutMs, threadsAtEnd);
    // Codes above 128 are read as a signal: 139 is told as signal 11.
    say(QStringLiteral("ended by SIGTERM: exit code %1%2; its threads as it ended, each time they changed:\n    %3")
            .arg(exitCode)
            .arg(exitCode > 128 ? QStringLiteral(" (signal %1)").arg(exitCode - 128) : QString())
            .arg(threadsAtEnd->join(QStringLiteral("\n    "))));
    if (exitCode != 0) {
        // Five lines at most, blank ones left out; the whole log stays in the run folder when
        // --keep is given.
        QFile output(run.root() + QStringLiteral("/program.log"));
        if (output.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(output.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            say(QStringLiteral("  the program's last lines:\n    ") + lines.mid(qMax(0, lines.size() - 5)).join(QStringLiteral("\n    ")));
        }
    }
    return exitCode;
}

// Gives 1, where bad arguments and failed namespaces give 2. Callers in work() return it at once;
// the ProgramRun on their stack then kills the program as it is destroyed.
int fail(const QString &why, const ProgramRun *run = nullptr)
{
    std::fprintf(stderr, "bench_program: %s\n", qPrintable(why));
    if (run) {
        // The last 15 events at most show how far the program got.
        const QStringList events = run->events();
        std::fprintf(stderr, "last events:\n  %s\n", qPrintable(events.mid(qMax(0, events.size() - 15)).join(QStringLiteral("\n  "))));
    }
    return 1;
}

// The second start on the freed disk, for a row the first left incomplete: signed in again
// (or still), the start-up's repair given its time, then ended as the first.
int startAgain(ProgramRun &run, const QString &program, const QProcessEnvironment &env, QString *error)
{
    // The logs of the first run are moved aside, so that what is read from here on comes from the
    // second and the first can still be looked at. An older .first goes before that, because
    // rename() does not replace a file.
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
    // Three ways out: the sign-in view, the device page of a user still signed in, or the
    // program's end. The last makes shown true as well; the wait for the device page below then
    // fails and reports it.
    const bool shown = QTest::qWaitFor(
        [&] { return hands.visible(QStringLiteral("LoginView")) == 1 || hands.visible(QStringLiteral("DeviceView")) == 1 || !run.running(); },
        kStartTimeoutMs);
    // One chain gives one reason at most. After a successful sign-in it goes on to the last test,
    // which waits for the device page.
    if (!shown)
        *error = QStringLiteral("neither the sign-in view nor the device page at the second start");
    else if (hands.visible(QStringLiteral("LoginView")) == 1 && !hands.signIn())
        *error = QStringLiteral("sign-in again: ") + hands.failure();
    else if (!hands.waitVisible(QStringLiteral("DeviceView")))
        *error = QStringLiteral("no device page at the second start: ") + hands.failure();
    // Given after an error too, and followed by an ordinary stop: the caller reads the database
    // next in either case.
    QTest::qWait(3000);
    return run.stop(kStepTimeoutMs);
}

int work(const std::string &folder, int argc, char **argv)
{
    // Before any thread: a small disk needs a mount namespace of the run's own.
    // So does a network of its own.
    bool smallDisks = false;
    bool ownNetwork = false;
    // Compares the beginnings of the raw arguments, which finds "--fill-disk-at 5" as well as
    // "--fill-disk-at=5". The parser reads the same options later for their values.
    for (int i = 1; i < argc; ++i) {
        smallDisks = smallDisks || std::strncmp(argv[i], kFillDiskOption, std::strlen(kFillDiskOption)) == 0;
        ownNetwork = ownNetwork || std::strncmp(argv[i], kNetworkLossOption, std::strlen(kNetworkLossOption)) == 0;
    }
    // Entered after the guard's fork, so the child alone changes its mounts, and the processes it
    // starts from here on inherit them.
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
    // The second half of the private network: entered above, given its link here, ahead of the
    // servers and the program that this function starts.
    if (ownNetwork && !NetLink::setUp(&netError))
        return fail(netError);
    const QString root = QString::fromStdString(folder);
    const bool recording = options.mode != QLatin1String("idle");
    // Negative means not asked for; 0 is a disk filled as soon as the stream has started.
    const bool fillDisk = options.fillDiskAt >= 0;
    const bool finish = options.finishAfter >= 0;
    const bool usage = options.usageWaiting > 0;
    const bool networkLoss = options.networkLoss > 0;

    // The order of these objects matters at each return: they are destroyed in reverse, so run
    // ends the program before the sound server, the cloud and the display it uses go away.
    PrivateDisplay display;
    QDir().mkpath(root + QStringLiteral("/display"));
    if (!display.start(root + QStringLiteral("/display"), options.width, options.height))
        return fail(display.error());
    BenchCloud cloud;
    QString error;
    if (!cloud.start(&error, options.handshakeDelayMs, options.tls))
        return fail(error);
    // Set before the program starts, so its very first speech session already meets the script.
    cloud.useSpeechScript(options.speech, options.stopReplyMs);
    cloud.useHeadsetCode(options.headsetCode);
    // The moment is given in bytes of audio: 5000 / 1000 * 32000 = 160000, what the stream carries
    // in 5 s.
    if (networkLoss)
        cloud.dropSessionsAfter(kDropAtMs / 1000 * kAudioBytesPerSecond);
    // Started and given its devices before the program, which so finds the defaults in place when
    // it first asks for them.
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
    // Mounted over the data root before the program writes anything there. The cast comes first
    // because 2048 MiB and more, counted in bytes, do not fit a 32-bit int.
    if (fillDisk && !disk.mount(run.dataRoot(), qint64(options.diskMb) * 1024 * 1024))
        return fail(disk.error());
    // Holds the additions alone; run.start() puts them on top of the environment.
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), display.display());
    // Ties the program to the private X server, even on a desktop where Qt would choose Wayland.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_BASE"), cloud.baseUrl());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_USER_BASE"), cloud.userBaseUrl());
    env.insert(QStringLiteral("NERBO_BENCH_CLOUD_ROOT"), cloud.rootUrl());
    if (options.tls) {
        // The fronts' authority, for the program alone to trust.
        const QString authority = root + QStringLiteral("/tls-authority.pem");
        QFile file(authority);
        // flush() is part of the test: a buffered write can report success and still fail on its
        // way to the disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(cloud.authorityPem()) != cloud.authorityPem().size() || !file.flush())
            return fail(QStringLiteral("%1 cannot be written").arg(authority));
        env.insert(QStringLiteral("NERBO_BENCH_CA_FILE"), authority);
    }
    // The export in the user's own folders: the machine's temporary folder (the harness's), a
    // HOME with its download folder, and the data root in a program folder of the run's, as in
    // a build the user made.
    const QString downloads = root + QStringLiteral("/home/Downloads");
    QString exportTitle;
    QByteArray exportBytes;
    if (options.exportCloudRecord) {
        const QString programFolder = root + QStringLiteral("/program-folder");
        // These bytes are what the cloud serves, and what the exported file is compared with at
        // the end.
        exportBytes = toneMp3(root, &error);
        if (exportBytes.isEmpty())
            return fail(error);
        if (!QDir().mkpath(downloads))
            return fail(QStringLiteral("%1 cannot be made").arg(downloads));
        if (!linkProgramFolder(QFileInfo(options.program).absolutePath(), programFolder, &error))
            return fail(error);
        // The cloud gives the record's title, which becomes the name of the file looked for after
        // the export.
        exportTitle = cloud.serveFirstRecordsAudio(exportBytes);
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("TMPDIR"), QDir::tempPath());
        // The folder of links made above, which has no data root yet.
        env.insert(QStringLiteral("NERBO_BENCH_PROGRAM_FOLDER"), programFolder);
    }
    const bool refuseOpen = options.refuseOpen >= 0;
    if (refuseOpen)
        env.insert(QStringLiteral("NERBO_BENCH_DONGLE_REFUSED"), QStringLiteral("1"));
    // Added last, so a variable given here wins over one set above. The value may hold '=' itself:
    // "A=b=c" sets A to "b=c".
    for (const QString &assignment : options.programEnv)
        env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    QElapsedTimer setUp;
    setUp.start();
    // Wall clock, to be set against the list's opening for program_start_to_open_ms.
    const qint64 startedMs = wallMs();
    // Tells a program that ended from one that hangs: for the first the message adds how it ended.
    if (!run.start(options.program, env, kStartTimeoutMs))
        return fail(QStringLiteral("the program did not start") + (run.running() ? QString() : QStringLiteral(": it ended, ") + run.endText()),
                    &run);
    Hands hands(run);
    // Three signs are asked for: the form went through, the program logged the sign-in, and the
    // page after it shows.
    if (!hands.signIn() || !run.waitForOutput(QStringLiteral("onLoginIn"), kStepTimeoutMs)
        || !hands.waitVisible(QStringLiteral("DeviceView")))
        return fail(QStringLiteral("sign-in: ") + hands.failure(), &run);
    QJsonObject refusalResult;
    // With refused nodes the dongle is in place from the program's start, and "allow" inside
    // refusal() takes the place of "plug".
    if (refuseOpen) {
        if (!refusal(run, hands, options.refuseOpen, &refusalResult))
            return fail(QStringLiteral("refused dongle: ") + hands.failure(), &run);
    } else {
        run.command(QStringLiteral("plug"));
    }
    // Both ways meet here; refusal() left off at status 2.
    if (!run.waitForEvent(QStringLiteral("dongle status 3"), kStepTimeoutMs)
        || !hands.waitVisible(QStringLiteral("DeviceView>sceneCard")))
        return fail(QStringLiteral("dongle: ") + hands.failure(), &run);
    // The first-use guide over the device page, closed as a user closes it.
    QTest::qWait(1000);
    // The guide may not come at all, and then nothing is done. One without a visible close button
    // gets Escape instead.
    if (hands.visible(QStringLiteral("@DeviceUseHelperDialog")) == 1) {
        if (hands.visible(QStringLiteral("@DeviceUseHelperDialog>closePop")) == 1)
            hands.act(QStringLiteral("click"), QStringLiteral("@DeviceUseHelperDialog>closePop"));
        else
            hands.act(QStringLiteral("key"), QStringLiteral("@DeviceUseHelperDialog"), QStringLiteral("Escape"));
        // Compared with 0 and not with "other than 1": no answer gives -1 and must not count as
        // closed.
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
            // Stored before the list is opened, since the case is a record that waits already at
            // that moment.
            run.command(QStringLiteral("record waiting"));
            // The answer is "record waiting " with an id or with "refused". Both begin alike, so
            // the wait alone does not tell them apart and the second test is needed.
            if (!run.waitForEvent(QStringLiteral("record waiting "), kStepTimeoutMs)
                || run.event(QStringLiteral("record waiting ")) == QLatin1String("record waiting refused"))
                return fail(QStringLiteral("no record waiting for backup"), &run);
            // "record waiting " is 15 characters long; the rest is the id, by which the upload's
            // log line is recognised.
            backupId = run.event(QStringLiteral("record waiting ")).mid(15);
        }
        // Counted before the hold is set, so that a higher count means that the held request came.
        const int requestsBefore = cloud.listRequests(kind);
        // Armed before the click on the tab, or the list's first request could be answered before
        // the hold is there.
        cloud.holdNextListRequest(kind);
        // A tail for each text looked for: find() moves on in the output, so with one tail the
        // search for one text could pass over lines of the other.
        OutputTail uploadOutput(run);
        OutputTail heldPasses(run);
        // The zero of the times "after the list opened". Taken before the click, so they hold the
        // time the page took to show.
        const qint64 openedMs = wallMs();
        if (!hands.act(QStringLiteral("click"), QStringLiteral("home_tab_record")) || !hands.waitVisible(QStringLiteral("MaterialListView")))
            return fail(QStringLiteral("record list: ") + hands.failure(), &run);
        // The wait also ends with the program; the count is therefore compared again.
        const bool held = QTest::qWaitFor([&] { return cloud.listRequests(kind) > requestsBefore || !run.running(); }, kStepTimeoutMs)
            && cloud.listRequests(kind) > requestsBefore;
        const qint64 heldSeenMs = wallMs();
        QStringList presses;
        qint64 listedMs = -1;
        qint64 spinnerEndMs = -1;
        qint64 firstPressMs = -1;
        bool spinnerAtPress = false;
        // Starting values for a run without a press; the first press sets them anew.
        int checksAtPress = cloud.listRequests(QStringLiteral("check"));
        int listsAtPress = cloud.listRequests(QStringLiteral("list"));
        // A title counts once, however often it is shown, and not at all when the program gives no
        // answer.
        auto listedCount = [&] {
            int shown = 0;
            for (const QString &title : BenchCloud::ListedTitles)
                shown += hands.visible(QStringLiteral("MaterialListView>~") + title) > 0 ? 1 : 0;
            return shown;
        };
        // Each press: how ("F5" or "button") and when, in ms after the list opened.
        auto press = [&](bool useButton) {
            // Noted before the key or click is sent, so the time the program takes to answer is
            // not in it.
            const qint64 at = wallMs() - openedMs;
            // The first press alone sets the marks. A later one is listed in presses, but the
            // spans stay measured from the first.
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
            // Time already spent since the click on the tab is taken off: with 5000 asked and 1200
            // gone it waits 3800 ms, and with more gone than asked not at all.
            QTest::qWait(int(qMax<qint64>(0, options.pressAfterMs - (wallMs() - openedMs))));
            if (options.listPress == QLatin1String("button")) {
                // The button as soon as it shows, should it not yet.
                const bool shown = QTest::qWaitFor([&] { return hands.visible(button) == 1 || !run.running(); }, kButtonShowsWithinMs);
                // A button that stays hidden is told, and the click on it is tried all the same.
                if (!shown)
                    say(QStringLiteral("the refresh button did not show within %1 ms").arg(kButtonShowsWithinMs));
                press(true);
            } else {
                press(false);
            }
            // Goes on until both the full list and the spinner's end were seen, for 20 s after the
            // first press at most. Each is noted once, at its first sight, to within the 50 ms
            // between looks and the time the looks take.
            while (wallMs() - firstPressMs < kListWatchMs && run.running() && (listedMs < 0 || spinnerEndMs < 0)) {
                const qint64 sincePress = wallMs() - firstPressMs;
                if (listedMs < 0 && listedCount() == BenchCloud::ListedTitles.size())
                    listedMs = wallMs() - firstPressMs;
                // A hidden spinner alone is not enough, as it would be hidden on another page too.
                // The button back in view marks the end.
                if (spinnerEndMs < 0 && hands.visible(spinner) == 0 && hands.visible(button) == 1)
                    spinnerEndMs = wallMs() - firstPressMs;
                // The second press of "twice", 3 s after the first, falls away when list and
                // spinner are both done. It is F5 where the button is not shown.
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
            // The time runs from the list's opening, so the presses above have used some of it.
            // The two tails date from before the opening, so lines written meanwhile are still
            // found here.
            while (wallMs() - openedMs < kBackupWatchMs && run.running() && uploadAfterMs < 0) {
                // Takes all such lines that came since the last look; the loop ends with the
                // upload, so later passes are not counted.
                while (!heldPasses.find(QStringLiteral("in list updating, return")).isEmpty())
                    ++passesHeld;
                // Goes through the new "upload start" lines until one names the record; the upload
                // of another record is passed over.
                for (QString line = uploadOutput.find(QStringLiteral("upload start")); !line.isEmpty() && uploadLogAfterMs < 0;
                     line = uploadOutput.find(QStringLiteral("upload start"))) {
                    if (line.contains(backupId))
                        uploadLogAfterMs = (OutputTail::stampMs(line) > 0 ? OutputTail::stampMs(line) : wallMs()) - openedMs;
                }
                // The cloud noted this time itself, so the 50 ms between looks do not blur it.
                if (!cloud.uploadStarts().isEmpty())
                    uploadAfterMs = cloud.uploadStarts().first() - openedMs;
                QTest::qWait(50);
            }
        }
        // -1 in a time below stands for something not seen while it was watched for.
        // records_listed is asked anew here, so it also counts records that showed after the
        // watch.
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
        // Keys of their own for the backup case, so a result without them comes from a run that
        // did not ask for it.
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
        // Set before the list is opened, so that the first page is already late.
        cloud.serveRecords(options.listRecords, options.pageLateMs);
        // 50 records a page and one page more: 120 records need 3 pages, from 0, 50 and 100. For
        // 100 records it is 3 as well, the last of them empty.
        const int pagesNeeded = options.listRecords / 50 + 1;
        const qint64 openedMs = wallMs();
        if (!hands.act(QStringLiteral("click"), QStringLiteral("home_tab_record")) || !hands.waitVisible(QStringLiteral("MaterialListView")))
            return fail(QStringLiteral("record list: ") + hands.failure(), &run);
        // Sampled every 50 ms: the spinner's first end, and the refresh button pressed once
        // should it show while pages are still to come.
        qint64 spinnerEndMs = -1;
        qint64 buttonPressMs = -1;
        // Each page gets its delay and 5 s, and the whole 20 s more: 3 pages of 1500 ms make 3 *
        // 6500 + 20000 = 39500 ms.
        const qint64 watchMs = qint64(pagesNeeded) * (options.pageLateMs + 5000) + 20000;
        // When the request of the last page was answered; -1 while none was.
        auto lastAnswered = [&] {
            // The last page is the one that starts at (pagesNeeded - 1) * 50, which is 100 for 3
            // pages. If it was asked for more than once, the last answered request in the cloud's
            // list gives the time.
            qint64 answered = -1;
            for (const BenchCloud::PageRequest &page : cloud.pageRequests()) {
                if (page.from == (pagesNeeded - 1) * 50 && page.answeredMs > 0)
                    answered = page.answeredMs;
            }
            return answered;
        };
        while (wallMs() - openedMs < watchMs && run.running()) {
            const bool spinning = hands.visible(spinner) == 1;
            // The button must be there too, or a page not yet drawn would count as a spinner that
            // ended.
            if (!spinning && spinnerEndMs < 0 && hands.visible(button) == 1) {
                spinnerEndMs = wallMs() - openedMs;
                // The spinner stopped although the last page is still to come: the button is
                // pressed, once in the run, and the end just noted is forgotten, so
                // spinner_ended_ms gives an end after the press.
                if (lastAnswered() < 0 && buttonPressMs < 0) {
                    buttonPressMs = wallMs() - openedMs;
                    hands.act(QStringLiteral("click"), button);
                    spinnerEndMs = -1;
                    continue;
                }
            }
            // Both are needed, in whatever order they come.
            if (spinnerEndMs >= 0 && lastAnswered() > 0)
                break;
            QTest::qWait(50);
        }
        // A second for the program to store the last page's records, which are counted below.
        QTest::qWait(1000);
        const QList<BenchCloud::PageRequest> pages = cloud.pageRequests();
        QJsonArray asked;
        // Requests for each starting record, from which the repeats are worked out.
        QMap<int, int> times;
        qint64 lastPageMs = -1;
        for (const BenchCloud::PageRequest &page : pages) {
            // answered_ms is -1 for a page without an answer; both times count from the list's
            // opening.
            asked.append(QJsonObject{{QStringLiteral("from"), page.from},
                                     {QStringLiteral("asked_ms"), page.atMs - openedMs},
                                     {QStringLiteral("answered_ms"), page.answeredMs < 0 ? -1 : page.answeredMs - openedMs}});
            ++times[page.from];
            lastPageMs = qMax(lastPageMs, page.answeredMs < 0 ? -1 : page.answeredMs - openedMs);
        }
        // The first request of a page is no repeat: three requests for one page count as 2.
        int repeats = 0;
        for (int n : times)
            repeats += n - 1;
        // The cloud's records the program stored, and the newest shown in the list.
        int stored = -1;
        {
            // The block around this has the same reason as in recordRows(): connection and query
            // must be gone before removeDatabase().
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-list"));
            db.setDatabaseName(run.dataRoot() + QStringLiteral("/db/vorxdb.db"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                // The pattern takes in the served records alone, and rows marked as deleted are
                // left out. stored stays at -1 when the database cannot be read, which a 0 would
                // hide.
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
    // The cloud-only record exported as MP3 into the folder the export offers, the user's
    // download folder: what the program showed, how long after OK, and the file's bytes.
    QJsonObject exportResult;
    if (options.exportCloudRecord) {
        const QString row = QStringLiteral("recordList>bench-cloud-0");
        // The way a user takes: the record tab, the record's row, its export button, the first
        // export option. Each click waits for its widget, which the click before brings up; the
        // first failure ends the chain.
        if (!hands.act(QStringLiteral("click"), QStringLiteral("home_tab_record")) || !hands.waitVisible(row)
            || !hands.act(QStringLiteral("click"), row) || !hands.waitVisible(QStringLiteral("MaterialView>btn_export"))
            || !hands.act(QStringLiteral("click"), QStringLiteral("MaterialView>btn_export"))
            || !hands.waitVisible(QStringLiteral("ExportPopupDialog>exportOption1"))
            || !hands.act(QStringLiteral("click"), QStringLiteral("ExportPopupDialog>exportOption1")))
            return fail(QStringLiteral("export: ") + hands.failure(), &run);
        // Opened before the click on OK, so that the lines of this export are found and those of
        // earlier work are not. There are two, so the order in which the two lines come does not
        // matter.
        OutputTail stagingOutput(run);
        OutputTail downloadOutput(run);
        if (!hands.act(QStringLiteral("click"), QStringLiteral("ExportPopupDialog>ok")))
            return fail(QStringLiteral("export: ") + hands.failure(), &run);
        QElapsedTimer sinceOk;
        sinceOk.start();
        QString outcome;
        // One of the two dialogs ends the wait. When the time runs out or the program ends,
        // outcome stays empty and reads "none" in the result.
        while (outcome.isEmpty() && sinceOk.elapsed() < kExportWatchMs && run.running()) {
            if (hands.visible(QStringLiteral("ExportSuccessPopupDialog")) == 1)
                outcome = QStringLiteral("exported");
            else if (hands.visible(QStringLiteral("ExportFailPopupDialog")) == 1)
                outcome = QStringLiteral("failed: ") + hands.ui(QStringLiteral("text"), QStringLiteral("ExportFailPopupDialog>failReason")).toString();
            else
                QTest::qWait(20);
        }
        const qint64 outcomeMs = outcome.isEmpty() ? -1 : sinceOk.elapsed();
        // The file is looked for under the record's title. One that cannot be opened reads as
        // empty, and same_bytes asks for some content first, so an empty read cannot pass as
        // equal.
        QFile exported(downloads + QLatin1Char('/') + exportTitle + QStringLiteral(".mp3"));
        const QByteArray written = exported.open(QIODevice::ReadOnly) ? exported.readAll() : QByteArray();
        const QString staging = stagingOutput.find(QStringLiteral("staging folder"));
        const QString downloaded = downloadOutput.find(QStringLiteral("Downloaded "));
        exportResult = QJsonObject{{QStringLiteral("outcome"), outcome.isEmpty() ? QStringLiteral("none") : outcome},
                                   {QStringLiteral("after_ok_ms"), outcomeMs},
                                   {QStringLiteral("folder"), downloads},
                                   {QStringLiteral("temp_folder"), QDir::tempPath()},
                                   {QStringLiteral("audio_requests"), cloud.audioRequests()},
                                   {QStringLiteral("served_bytes"), exportBytes.size()},
                                   {QStringLiteral("written_bytes"), written.size()},
                                   {QStringLiteral("same_bytes"), !written.isEmpty() && written == exportBytes},
                                   {QStringLiteral("download_line"), downloaded},
                                   {QStringLiteral("staging_line"), staging}};
        say(QStringLiteral("export of the cloud-only record \"%1\" as MP3 into %2 (temporary folder %3): %4 %5 ms after OK; "
                           "%6 audio requests; %7 of %8 bytes written, %9")
                .arg(exportTitle, downloads, QDir::tempPath(), exportResult.value(QLatin1String("outcome")).toString())
                .arg(outcomeMs)
                .arg(cloud.audioRequests())
                .arg(written.size())
                .arg(exportBytes.size())
                .arg(exportResult.value(QLatin1String("same_bytes")).toBool() ? QStringLiteral("the cloud's bytes")
                                                                             : QStringLiteral("NOT the cloud's bytes")));
        if (!downloaded.isEmpty())
            say(QStringLiteral("  ") + downloaded);
        if (!staging.isEmpty())
            say(QStringLiteral("  ") + staging);
    }
    // Usage events waiting, none sent, as the recording starts.
    int usageWaiting = -1;
    qint64 usageSeededMs = -1;
    if (usage) {
        // The lower bound for "before the recording": uploads older than the storing of these
        // events do not count.
        usageSeededMs = wallMs();
        run.command(QStringLiteral("usage waiting %1").arg(options.usageWaiting));
        if (!run.waitForEvent(QStringLiteral("usage waiting "), kStepTimeoutMs))
            return fail(QStringLiteral("no usage events stored"), &run);
        // "usage waiting " is 14 characters long. The number behind it is the program's own
        // answer, and it is this one that the result gives, not the number asked for.
        usageWaiting = run.event(QStringLiteral("usage waiting ")).mid(14).toInt();
    }
    // The first of two marks: this one counts from the recording's start, connectionsBefore
    // further down from the stream's.
    const int connectionsBeforeRecording = cloud.speech().connectionCount();
    const int eventsBeforeRecording = run.events().size();
    // Opened before the click on the card, so even a recording that ends at once is found.
    OutputTail recordingEnd(run);
    // The program's lines since the recording's click.
    OutputTail sinceClick(run);
    qint64 recordingEndMs = -1;
    // Divides the usage uploads into those before the recording and those during it, on the
    // cloud's clock.
    const qint64 recordingClickMs = wallMs();
    if (recording) {
        // The live recording from its card; the engine connected before the first frame.
        run.command(QStringLiteral("reset probe"));
        if (!hands.act(QStringLiteral("click"), QStringLiteral("DeviceView>sceneCard"))
            || !hands.waitVisible(QStringLiteral("RecordingView")))
            return fail(QStringLiteral("recording: ") + hands.failure(), &run);
        if (!cloud.speech().waitForSessions(1, kStepTimeoutMs))
            return fail(QStringLiteral("no speech session opened"), &run);
        // Page mode needs nothing more, as the click has opened the live page; the two other modes
        // change the windows once the recording runs.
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
    // Asked in idle mode too; the answer is printed with the set-up time below.
    run.command(QStringLiteral("windows"));
    run.waitForEvent(QStringLiteral("windows "), kStepTimeoutMs);
    // What the switch set going settles first.
    QTest::qWait(2000);
    say(QStringLiteral("set up in %1 s; %2").arg(setUp.elapsed() / 1000.0, 0, 'f', 1).arg(run.event(QStringLiteral("windows "))));
    // From the click on the card to here: the recording's start and its first speech session.
    const QJsonObject statsAtStart = run.stats();
    QJsonObject tripsBefore;
    // The first chain, run on a link that carries no audio yet, as the comparison for the one in
    // the stream. One that does not end is told, and the run goes on with no figures for it.
    if (options.roundTrips > 0) {
        run.command(QStringLiteral("round trips %1").arg(options.roundTrips));
        if (!QTest::qWaitFor([&] { return !roundTripsOf(run.events(), 0).isEmpty() || !run.running(); }, kStepTimeoutMs))
            say(QStringLiteral("the round trips before the stream did not end"));
        tripsBefore = tripsFigures(roundTripsOf(run.events(), 0));
        say(QStringLiteral("round trips before the stream: ") + tripsText(tripsBefore));
    }

    BusyLoops busy;
    // The load starts after the set-up and the first chain, so neither is slowed by it. With the
    // default of three busy processes a program thread shares its core with three others, hence
    // the load's name "quarter" in the result.
    if (options.core >= 0) {
        if (!busy.start(options.busy, options.core))
            return fail(QStringLiteral("busy loops did not start"));
        // Pinned this late so that the threads a running recording has started are there to be
        // pinned.
        const QString pinError = pinProgram(run.pid(), options.core);
        if (!pinError.isEmpty())
            return fail(pinError, &run);
    }

    // 0 in idle mode: the "stream" command is still sent, and the window then ends by time.
    const int frames = recording ? options.seconds * 1000 / kFrameMs : 0;
    const qint64 pid = run.pid();
    // Readings at the window's start. Each has its partner taken right after the window, and the
    // CPU figures come from the differences, so the set-up is not in them.
    const QList<ProcTimes::Task> tasksBefore = ProcTimes::tasks(pid);
    const qint64 ticksBefore = ProcTimes::processTicks(pid);
    const qint64 serverTicksBefore = ProcTimes::processTicks(display.serverPid());
    QProcess attached;
    if (!options.attach.isEmpty()) {
        attached.setProcessChannelMode(QProcess::ForwardedChannels);
        // exec makes the command take the shell's place, so attached.processId() is the command
        // itself and the SIGINT at the end reaches it directly. options.attach is copied first
        // because replace() changes its string in place.
        attached.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("exec ") + QString(options.attach).replace(QStringLiteral("{pid}"), QString::number(pid))});
        // A command that does not start is let go, and the stream runs without it.
        attached.waitForStarted(10000);
    }
    // Marks for the stream alone, taken right before it.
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
    // With no chain wanted it counts as asked already.
    bool tripsAsked = options.roundTrips == 0;
    // The network's loss and return, in ms into the window: the link down, the program's
    // "network lost", the link up with the service answering again, its "network back", and
    // the first speech session after it.
    struct NetworkTimes
    {
        // -1 until the step has come. down, lost, up and back are reached in this order, each
        // looked for after the one before; firstSession is looked for from up on and can come
        // before back.
        qint64 down = -1, lost = -1, up = -1, back = -1, firstSession = -1;
        // The wall clock of the program's "network back" line and of the next session seen.
        qint64 backWallMs = -1, firstSessionWallMs = -1;
        // The speech sessions seen so far at each step. Their differences give the sessions while
        // the service dropped them, while the link was down, and up to "network back".
        int sessionsAtDown = 0, sessionsAtUp = 0, sessionsAtBack = 0;
        QString backLine;
        QString error;
    } net;
    // Opened anew at each change of the link, so that a like line from before the change is not
    // taken for its effect.
    std::unique_ptr<OutputTail> netOutput;
    // The looks at the live page for the network warning: how many, how many showed it, the
    // first that did (ms into the window).
    const bool lookWarning = options.lookWarningMs > 0;
    int looks = 0;
    int looksWarned = 0;
    qint64 firstWarnedMs = -1;
    // Not started here: isValid() is false until the first look, which is therefore made as soon
    // as the stream has started.
    QElapsedTimer sinceLook;
    // The zero of the times "into the stream". Started just before the command, so the command's
    // way to the program is part of them.
    QElapsedTimer window;
    window.start();
    run.command(QStringLiteral("stream %1").arg(frames));
    // SIGTERM into the stream: the run ends there.
    int termExitCode = -1;
    QStringList termThreads;
    // The stream's own thread keeps time; the window ends with its last frame.
    const bool streamed = QTest::qWaitFor(
        [&] {
            // qWaitFor() calls this again and again until it returns true. Each step below
            // therefore has a mark (a time that is -1, a flag) that it sets when done. A step that
            // takes long, such as the filling of the disk, holds up those after it.
            const QJsonObject stats = run.stats();
            // An ended program ends the wait as well; the code behind the wait tells this case by
            // running().
            if (!run.running())
                return true;
            // Stands ahead of the other steps, so they send nothing to a program that is being
            // ended. terminate() itself waits for the end.
            if (options.termAt >= 0 && window.elapsed() >= qint64(options.termAt * 1000)) {
                say(QStringLiteral("SIGTERM %1 ms into the stream").arg(window.elapsed()));
                termExitCode = terminate(run, &termThreads);
                return true;
            }
            if (!tripsAsked && window.elapsed() >= 1000) {
                run.command(QStringLiteral("round trips %1").arg(options.roundTrips));
                tripsAsked = true;
            }
            // Two conditions: the program said that the stream started, and the time has come.
            // With --fill-disk-at 0 the first one decides.
            if (fillDisk && filledAtMs < 0 && run.event(QStringLiteral("stream started")).size() > 0
                && window.elapsed() >= qint64(options.fillDiskAt * 1000)) {
                // Read before the filling, as the page may be gone after it.
                clockAtFill = hands.ui(QStringLiteral("text"), QStringLiteral("RecordingView>time")).toString();
                // Taken before the filling too: an event that comes while the disk fills up counts
                // as its effect.
                eventsAtFill = run.events().size();
                // The moment the filling begins, so the times "after fill" below include the
                // filling itself, which fill_took_ms gives apart.
                filledAtMs = window.elapsed();
                QElapsedTimer filling;
                filling.start();
                if (!disk.fill())
                    say(QStringLiteral("the disk is not full: %1 bytes free").arg(disk.freeBytes()));
                fillTookMs = filling.elapsed();
                say(QStringLiteral("disk filled %1 ms into the stream, in %2 ms (%3 bytes left); the page's clock then %4")
                        .arg(filledAtMs).arg(fillTookMs).arg(disk.freeBytes()).arg(clockAtFill));
                // From now on the page's clock is read about once a second.
                clockRead.start();
            }
            if (finish && finishClickMs < 0 && finishFailure.isEmpty() && run.event(QStringLiteral("stream started")).size() > 0
                && window.elapsed() >= qint64(options.finishAfter * 1000)) {
                // The watch is set before the click, so the work the click sets off lies inside
                // the watched 10 s.
                run.command(QStringLiteral("watch finish %1").arg(kFinishWatchMs));
                // Set whether or not the click succeeds, so it is tried once.
                finishClickMs = window.elapsed();
                if (!hands.act(QStringLiteral("click"), QStringLiteral("RecordingView>finish")))
                    finishFailure = hands.failure();
                else
                    say(QStringLiteral("\"Finish recording\" clicked %1 ms into the stream").arg(finishClickMs));
            }
            if (lookWarning && run.event(QStringLiteral("stream started")).size() > 0
                && (!sinceLook.isValid() || sinceLook.elapsed() >= options.lookWarningMs)) {
                // Restarted before the look, so the time a look takes is part of the interval and
                // not added to it.
                sinceLook.start();
                ++looks;
                if (hands.visible(kPoorNetworkShown) > 0) {
                    ++looksWarned;
                    if (firstWarnedMs < 0)
                        firstWarnedMs = window.elapsed();
                }
            }
            // A recording may end within the stream, after a click on "Finish recording" for one.
            // Otherwise the same tail is asked again after the stop.
            if (usage && recordingEndMs < 0) {
                const QString line = recordingEnd.find(kRecordingEnd);
                // The stamp in the line is preferred to the time of this look, which comes
                // somewhat later.
                if (!line.isEmpty())
                    recordingEndMs = OutputTail::stampMs(line) > 0 ? OutputTail::stampMs(line) : wallMs();
            }
            // One step at most in each pass: the link down, the loss seen by the program, the link
            // up, and then, looked for together, its "network back" and the next session.
            if (networkLoss && run.event(QStringLiteral("stream started")).size() > 0) {
                const qint64 now = window.elapsed();
                const int sessionsNow = cloud.speech().sessions().size();
                if (net.down < 0 && now >= kDropAtMs + qint64(options.networkLoss * 1000)) {
                    // The tail is opened before the link goes, or the program's line on the loss
                    // could slip in ahead of it.
                    netOutput = std::make_unique<OutputTail>(run);
                    if (!NetLink::setCarrier(false, &net.error))
                        say(QStringLiteral("the link did not go down: ") + net.error);
                    // Taken once setCarrier() has returned. A link that did not change is told,
                    // and the run goes on with the reason in the result's "error".
                    net.down = window.elapsed();
                    net.sessionsAtDown = sessionsNow;
                    say(QStringLiteral("link down %1 ms into the stream, %2 speech sessions so far").arg(net.down).arg(sessionsNow));
                } else if (net.down >= 0 && net.lost < 0 && !netOutput->find(kNetworkLost).isEmpty()) {
                    net.lost = now;
                } else if (net.lost >= 0 && net.up < 0 && now >= net.lost + kLinkDownMs) {
                    // The service answers again before the link is up, so that the dropping does
                    // not reach the first session over the returned link.
                    cloud.answerAgain();
                    netOutput = std::make_unique<OutputTail>(run);
                    if (!NetLink::setCarrier(true, &net.error))
                        say(QStringLiteral("the link did not come up: ") + net.error);
                    net.up = window.elapsed();
                    // Sessions beyond this number came after the link's return.
                    net.sessionsAtUp = cloud.speech().sessions().size();
                } else if (net.up >= 0) {
                    if (net.back < 0) {
                        net.backLine = netOutput->find(kNetworkBack);
                        if (!net.backLine.isEmpty()) {
                            net.back = now;
                            // The stamp says when the program saw the network back, while net.back
                            // is when the driver read the line.
                            net.backWallMs = OutputTail::stampMs(net.backLine) > 0 ? OutputTail::stampMs(net.backLine) : wallMs();
                            net.sessionsAtBack = sessionsNow;
                        }
                    }
                    // Not tied to net.back: a session may open before the program logs the return,
                    // and first_session_after_back_ms is then below 0.
                    if (net.firstSession < 0 && sessionsNow > net.sessionsAtUp) {
                        net.firstSession = now;
                        net.firstSessionWallMs = wallMs();
                    }
                }
            }
            if (filledAtMs >= 0) {
                const QStringList events = run.events();
                // The event "record status 0" after the filling is taken as the recording's end,
                // since nothing in the driver stops it at this point.
                if (endedAfterFillMs < 0 && countEvents(events, eventsAtFill, QStringLiteral("record status 0")) > 0) {
                    endedAfterFillMs = window.elapsed() - filledAtMs;
                    say(QStringLiteral("the recording ended by itself %1 ms after the disk filled").arg(endedAfterFillMs));
                }
                // The type, 2, and the beginning of the text must both fit. At the first hit the
                // texts on the screen are read at once, as a toast does not stay.
                if (toastAfterFillMs < 0 && countEvents(events, eventsAtFill, QStringLiteral("toast 2 ") + kDiskFullToast) > 0) {
                    toastAfterFillMs = window.elapsed() - filledAtMs;
                    toastOnScreen = hands.ui(QStringLiteral("texts"), QStringLiteral("toastText")).toVariant().toStringList().join(QStringLiteral(" | "));
                    say(QStringLiteral("the toast came %1 ms after the disk filled; on screen: '%2'").arg(toastAfterFillMs).arg(toastOnScreen));
                }
                // Read until the recording's end was seen, so lastClock holds the last time the
                // page showed, about a second old at most when the program answers promptly.
                if (endedAfterFillMs < 0 && clockRead.elapsed() >= 1000) {
                    lastClock = hands.ui(QStringLiteral("text"), QStringLiteral("RecordingView>time")).toString();
                    clockRead.restart();
                }
            }
            // After the click, until its watched span is over; a press the program never saw
            // is given up on a while after.
            if (finish && finishFailure.isEmpty()) {
                // The end of the frames does not end the window while the click is still due.
                if (finishClickMs < 0)
                    return false;
                // Three cases: -1 when the program gives no such figure, another value while the
                // watch runs, 0 when it is over. With no sign of it 30 s after the click the
                // failure is noted, and from then on the wait ends as in a run without a click.
                const double left = stats.value(QLatin1String("watch_left_ms")).toDouble(-1);
                if (left < 0 && window.elapsed() - finishClickMs > kStepTimeoutMs / 2)
                    finishFailure = QStringLiteral("the press on \"Finish recording\" was not seen");
                else if (left != 0)
                    return false;
            }
            // The figures must say that the stream is done and that the full number of frames was
            // delivered; the event keeps figures from before this stream from ending the wait.
            if (recording)
                return stats.value(QLatin1String("done")).toInt() == 1 && stats.value(QLatin1String("pushed")).toInt() == frames
                    && run.event(QStringLiteral("stream started")).size() > 0;
            // Idle mode has no frames to wait for, just the time.
            return window.elapsed() >= options.seconds * 1000;
        },
        options.seconds * 1000 + kStepTimeoutMs);
    // The true length of the window, and the divisor of the CPU figures in place of --seconds.
    // With --finish-after 55 and --seconds 60 the watched 10 s stretch it to about 65 s.
    const double seconds = window.elapsed() / 1000.0;
    // The readings from here on are taken before any further work, so the window's figures hold
    // neither the catch-up nor the stop.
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
    // 1 asks for the second chain; its figures are empty when it had not ended by the end of the
    // window.
    const QJsonObject tripsInStream = tripsFigures(roundTripsOf(windowEvents, 1));
    // Toasts of the stream alone, while toastTexts also takes in those that came as the recording
    // started.
    const int toasts = countEvents(windowEvents, eventsBefore, QStringLiteral("toast "));
    const QJsonObject toastTexts = toastsByText(windowEvents, eventsBeforeRecording);
    // SIGINT and not a kill at once, so that a tool such as perf can write its data out; it has
    // two minutes for that.
    if (attached.state() != QProcess::NotRunning) {
        ::kill(pid_t(attached.processId()), SIGINT);
        if (!attached.waitForFinished(120000))
            attached.kill();
    }
    // The early end by --term-at has a short RESULT of its own, since the figures of a full stream
    // do not apply. The driver gives 0 here whatever the program's own exit code was; that one is
    // in the result.
    if (options.termAt >= 0 && !run.running()) {
        const QJsonObject result{{QStringLiteral("end"), QStringLiteral("term")},
                                 {QStringLiteral("term_at_s"), options.termAt},
                                 {QStringLiteral("finish_clicked_at_ms"), finishClickMs},
                                 {QStringLiteral("exit_code"), termExitCode},
                                 {QStringLiteral("threads_at_end"), QJsonArray::fromStringList(termThreads)}};
        say(QStringLiteral("RESULT ") + QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
        return 0;
    }
    // streamed is true for a program that ended too, hence the second test.
    if (!streamed || !run.running())
        return fail(QStringLiteral("the stream did not end"), &run);

    // The program writes what it was sent, however late.
    QElapsedTimer catchUp;
    catchUp.start();
    qint64 written = writtenAtEnd;
    QElapsedTimer idle;
    idle.start();
    // Left out with a full disk or a click on "Finish recording", where the recording may end
    // before it has all the frames. Otherwise the wait ends with the last frame written, after 300
    // s, or after 15 s without growth.
    while (recording && !fillDisk && !finish && written < frames && catchUp.elapsed() < kCatchUpLimitMs && idle.elapsed() < kCatchUpIdleMs) {
        QTest::qWait(100);
        const qint64 now = framesWritten(run.dataRoot());
        // Any growth starts the 15 s anew, so a slow writer is not cut off while it still moves.
        if (now != written)
            idle.restart();
        written = now;
    }
    // How far the writing lagged behind the stream: near 0 for a program that kept up, -1 for one
    // that did not write all the frames in the time given.
    const qint64 catchUpMs = written >= frames ? catchUp.elapsed() : -1;
    // Read after the catch-up; it gives the two "until_caught_up" figures of the result.
    const QJsonObject statsAfter = run.stats();
    // The load ends once the catch-up is over, so the stop and what follows run without the busy
    // processes.
    busy.stop();

    // Starting values for a recording that has ended already; the stop below replaces both.
    qint64 writtenAtStop = written;
    qint64 engineFrames = framesToEngine(cloud.speech());
    // Taken as the sign that the recording is still there to be stopped.
    const bool stillRecording = hands.visible(QStringLiteral("RecordingView")) == 1;
    if (fillDisk)
        say(QStringLiteral("the live recording page is %1 at the stream's end; its clock last read %2")
                .arg(stillRecording ? QStringLiteral("still shown") : QStringLiteral("gone"), lastClock));
    QJsonObject finishResult;
    if (finish) {
        // A page still shown means that the click did not end the recording, so nothing is waited
        // for; otherwise the line gets its 60 s.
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
    // An ordinary recording is stopped here. After a full disk or a click on "Finish recording"
    // that is done just when the page is still shown, since the recording has otherwise ended by
    // itself.
    if (recording && (!(fillDisk || finish) || stillRecording)) {
        run.command(QStringLiteral("stop"));
        if (!run.waitForOutput(QStringLiteral("end recordtype=3 recordid="), kCatchUpLimitMs))
            say(QStringLiteral("the recording did not end"));
        // Counted again, as the stop may have brought more into the file and to the engine.
        writtenAtStop = framesWritten(run.dataRoot());
        engineFrames = framesToEngine(cloud.speech());
    }
    // The usage uploads: during the recording none; after it, the program's own first, or the
    // first after one more usage event.
    QJsonObject usageResult;
    if (usage) {
        // The line may have come after the stream's last look, with the stop above.
        if (recordingEndMs < 0) {
            const QString line = recordingEnd.find(kRecordingEnd);
            if (!line.isEmpty())
                recordingEndMs = OutputTail::stampMs(line) > 0 ? OutputTail::stampMs(line) : wallMs();
        }
        // The first in the cloud's list at or after from; an atMs of -1 says that there was none.
        auto firstAfter = [&](qint64 from) {
            for (const BenchCloud::Upload &upload : cloud.usageUploads())
                if (upload.atMs >= from)
                    return upload;
            return BenchCloud::Upload{-1, 0};
        };
        qint64 eventAddedMs = -1;
        // The program gets 3 s to send by itself. If it does not, one more event is added and up
        // to 15 s, a quarter of kStepTimeoutMs, are waited; eventAddedMs above 0 records that this
        // push was given.
        if (recordingEndMs > 0 && run.running() && !QTest::qWaitFor([&] { return firstAfter(recordingEndMs).atMs > 0; }, 3000)) {
            eventAddedMs = wallMs();
            run.command(QStringLiteral("usage event"));
            if (!QTest::qWaitFor([&] { return firstAfter(recordingEndMs).atMs > 0 || !run.running(); }, kStepTimeoutMs / 4))
                say(QStringLiteral("no usage upload after one more usage event"));
        }
        QJsonArray before;
        QJsonArray during;
        for (const BenchCloud::Upload &upload : cloud.usageUploads()) {
            // Sorted by the wall clock: between the storing and the click "before", between the
            // click and the recording's end "during". Without a known end, whatever came since the
            // click falls under "during".
            if (upload.atMs >= usageSeededMs && upload.atMs < recordingClickMs)
                before.append(QJsonObject{{QStringLiteral("before_click_ms"), recordingClickMs - upload.atMs}, {QStringLiteral("events"), upload.events}});
            else if (upload.atMs >= recordingClickMs && (recordingEndMs < 0 || upload.atMs < recordingEndMs))
                during.append(QJsonObject{{QStringLiteral("after_click_ms"), upload.atMs - recordingClickMs}, {QStringLiteral("events"), upload.events}});
        }
        const BenchCloud::Upload after = recordingEndMs > 0 ? firstAfter(recordingEndMs) : BenchCloud::Upload{-1, 0};
        // -1 stands for what could not be measured. An event_added_after_end_ms of -1 says that no
        // further event was added, so the first upload, if there is one, came from the program
        // unasked.
        usageResult = QJsonObject{{QStringLiteral("waiting_at_start"), usageWaiting},
                                  {QStringLiteral("recording_ms"), recordingEndMs > 0 ? recordingEndMs - recordingClickMs : -1},
                                  {QStringLiteral("uploads_before_recording"), before},
                                  {QStringLiteral("uploads_during_recording"), during},
                                  {QStringLiteral("first_after_end_ms"), after.atMs > 0 ? after.atMs - recordingEndMs : -1},
                                  {QStringLiteral("first_after_end_events"), after.events},
                                  {QStringLiteral("event_added_after_end_ms"), eventAddedMs > 0 ? eventAddedMs - recordingEndMs : -1},
                                  {QStringLiteral("first_after_event_ms"), eventAddedMs > 0 && after.atMs > 0 ? after.atMs - eventAddedMs : -1}};
    }
    QStringList threadsAtEnd;
    // The program is ended before its database is read below. Both ways give its exit code; the
    // SIGTERM one also fills threadsAtEnd.
    const int exitCode = options.end == QLatin1String("term") ? terminate(run, &threadsAtEnd) : run.stop(kStepTimeoutMs);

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
        // The space is given back first. The second start then uses the same data root and
        // environment, so it meets the row just as the first run left it.
        if (!rowsComplete(rows)) {
            disk.release();
            QString againError;
            const int againCode = startAgain(run, options.program, env, &againError);
            // Rows and marks are read again and stand beside the first ones in the result, so the
            // two states can be compared.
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

    // The process's ticks include the benchmark's own threads, whose part is taken off: 900 ticks
    // in the process less 100 of those threads leave 800.
    const qint64 programTicks = ticksAfter - ticksBefore - (benchTicks(tasksAfter) - benchTicks(tasksBefore));
    // The share of one core: 800 ticks at 100 a second are 8 s of work, which over a window of 60
    // s is 13.3 %. Several threads at work on several cores can bring it above 100.
    const double cpu = programTicks / ProcTimes::ticksPerSecond() / seconds * 100;
    // The X server draws for the program but is a process of its own, so its share is given apart.
    const double server = (serverTicksAfter - serverTicksBefore) / ProcTimes::ticksPerSecond() / seconds * 100;
    double gui = 0;
    // programTicks is already free of the benchmark's part, as threadShares() needs it for its
    // entry on the threads that ended.
    const QJsonArray threads = threadShares(tasksBefore, tasksAfter, programTicks, seconds, &gui, pid);
    // Figures from statsAtEnd belong to the window; those named "until_caught_up" come from
    // statsAfter, and those named "recording_start" from statsAtStart, read before the stream.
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
        {QStringLiteral("end"), options.end},
        {QStringLiteral("threads_at_end"), QJsonArray::fromStringList(threadsAtEnd)},
        {QStringLiteral("gui_turn_max_recording_start_ms"), statsAtStart.value(QLatin1String("turn_max_ms")).toDouble()},
        {QStringLiteral("queue_lag_max_recording_start_ms"), statsAtStart.value(QLatin1String("queue_lag_max_ms")).toDouble()},
        {QStringLiteral("round_trips_before_stream"), tripsBefore},
        {QStringLiteral("round_trips_in_stream"), tripsInStream},
        {QStringLiteral("speech"), options.speech},
        {QStringLiteral("stop_reply_ms"), options.speech == QLatin1String("stop-late") ? options.stopReplyMs : 0},
        {QStringLiteral("handshake_delay_ms"), options.handshakeDelayMs},
        {QStringLiteral("tls"), options.tls},
        {QStringLiteral("speech_connections"), connections},
        {QStringLiteral("speech_connections_since_recording_start"), recordingConnections},
        {QStringLiteral("speech_sessions"), sessions},
        {QStringLiteral("toasts"), toasts},
        {QStringLiteral("toasts_since_recording_start"), countEvents(windowEvents, eventsBeforeRecording, QStringLiteral("toast "))},
        {QStringLiteral("toast_texts_since_recording_start"), toastTexts},
    };
    // The parts from here on are put in for the runs that asked for them, so a reader of the
    // RESULT line must expect their keys to be absent.
    if (fillDisk)
        result.insert(QStringLiteral("disk"), diskResult);
    if (finish)
        result.insert(QStringLiteral("finish"), finishResult);
    result.insert(QStringLiteral("headset_code"), options.headsetCode);
    if (usage)
        result.insert(QStringLiteral("usage"), usageResult);
    if (!listResult.isEmpty())
        result.insert(QStringLiteral("list"), listResult);
    if (!exportResult.isEmpty())
        result.insert(QStringLiteral("export"), exportResult);
    if (refuseOpen)
        result.insert(QStringLiteral("refusal"), refusalResult);
    QJsonObject warningResult;
    if (lookWarning) {
        // Read once and counted three times: a second call of lines() would give just what came
        // since the first.
        const QStringList lines = sinceClick.lines();
        // Counts the lines that hold text. From the first of them it can also keep the piece that
        // begins with text and ends before the next double quote, which cuts off the rest of a
        // quoted log message.
        auto countOf = [&lines](const QString &text, QString *first) {
            int count = 0;
            for (const QString &line : lines) {
                if (!line.contains(text))
                    continue;
                if (count++ == 0 && first)
                    *first = line.mid(line.indexOf(text)).section(QLatin1Char('"'), 0, 0);
            }
            return count;
        };
        QString probe;
        // Called ahead of the object below, which already uses probe.
        const int probeLineCount = countOf(kProbeChosen, &probe);
        warningResult = QJsonObject{{QStringLiteral("look_every_ms"), options.lookWarningMs},
                                    {QStringLiteral("looks"), looks},
                                    {QStringLiteral("looks_warned"), looksWarned},
                                    {QStringLiteral("first_warned_at_ms"), firstWarnedMs},
                                    {QStringLiteral("probe"), probe},
                                    {QStringLiteral("probe_lines"), probeLineCount},
                                    {QStringLiteral("echo_refused_lines"), countOf(kEchoRefused, nullptr)},
                                    {QStringLiteral("fluctuating_lines"), countOf(kFluctuating, nullptr)}};
        result.insert(QStringLiteral("network_warning"), warningResult);
    }
    QJsonObject networkResult;
    if (networkLoss) {
        // Spans whose end was not reached are -1. With the link down at 8000 ms and the loss seen
        // at 9500, lost_after_down_ms is 1500. The first session's span is taken on the wall
        // clock, since its start is the program's own stamp.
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
    // threadShares() put the busiest first, so these are the top six, or fewer when there are not
    // as many.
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
    if (lookWarning)
        say(QStringLiteral("  network warning: shown in %1 of %2 looks (every %3 ms, the first showing it %4 ms into the stream); "
                           "the program's probe \"%5\" (%6 such lines), %7 \"%8\" lines, %9 \"%10\" lines since the recording's click")
                .arg(looksWarned)
                .arg(looks)
                .arg(options.lookWarningMs)
                .arg(firstWarnedMs)
                .arg(warningResult.value(QLatin1String("probe")).toString())
                .arg(warningResult.value(QLatin1String("probe_lines")).toInt())
                .arg(warningResult.value(QLatin1String("echo_refused_lines")).toInt())
                .arg(kEchoRefused)
                .arg(warningResult.value(QLatin1String("fluctuating_lines")).toInt())
                .arg(kFluctuating));
    // Compact JSON keeps the result on one line, the last one printed, so a script can pick it out
    // by its prefix.
    say(QStringLiteral("RESULT ") + QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Searched for in the raw arguments because the guard needs it before its fork, when no parser
    // exists yet. parse() knows the option as well, and work() goes by that one for the copy of
    // the small disk.
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || std::strcmp(argv[i], "--keep") == 0;
    // The driver's exit code is the child's own or, after a signal, 128 + its number.
    return RunGuard::run(&work, argc, argv, keep);
}
