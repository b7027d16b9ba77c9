/*
 * Runs HttpDownload against a local test server and checks what it signals, what it leaves on disk
 * and how many requests it makes. Most tests register replies with serve(), call download(), which
 * drives one job to its first outcome, and compare the returned Run with the folder and the
 * server's count. The server is shared, so init() resets it before each test or data row, and
 * replies have to be registered inside the test. A body is first written to a file ending in .part
 * beside the target, which is why many tests list the folder: an older file must survive a failure
 * and no part may stay behind.
 */
#include "cloud/http/HttpDownload.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison tells it from an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file is closed, and so flushed, when it goes out
    // of scope, before the caller goes on to use the path.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One download run to its end, with what it said.
struct Run
{
    QStringList finished;
    QStringList errors;
    // The ratio is reduced to its sign so that steps compare exactly: {100000, 100000, 0} is a
    // step with a known total, {1000, -1, 1} one without.
    QList<QList<qint64>> progress; // bytesRead, totalBytes, progress < 0 (1 or 0)
    // A job counts as finished until it is started. {true, false, true} is a run that worked after
    // startDownload() returned; {true, true, true} is one that ended inside that call.
    QList<bool> finishedStates;    // isFinished after construction, after start, at the end
};

// A null targetName leaves the naming to the job, while an empty one that is not null is handed
// over as it is. setUp runs before the start, so options set there hold for the first request.
Run download(const QString &url, const QString &folder, const QString &targetName = QString(),
             const std::function<void(HttpDownload &)> &setUp = {})
{
    // Declared before the job so that it outlives it: the lambdas below write to it by reference.
    Run run;
    HttpDownload job(url, folder);
    if (!targetName.isNull())
        job.setTargetName(targetName);
    if (setUp)
        setUp(job);
    // Connected before the start because a job can end within startDownload(), and an outcome
    // signalled there would otherwise be lost.
    QObject::connect(&job, &HttpDownload::sigDownloadFinished, [&](QString path) { run.finished << path; });
    QObject::connect(&job, &HttpDownload::sigDownloadError, [&](QString err) { run.errors << err; });
    QObject::connect(&job, &HttpDownload::sigProgress, [&](qint64 read, qint64 total, double progress) {
        run.progress.append({read, total, progress < 0 ? 1 : 0});
    });
    run.finishedStates << job.isFinished();
    job.startDownload();
    run.finishedStates << job.isFinished();
    // The wait runs the event loop that the transfer needs. After ten seconds an error entry
    // stands in for the outcome, so a hanging job fails the comparisons instead of looking like a
    // run without errors.
    if (!QTest::qWaitFor([&] { return !run.finished.isEmpty() || !run.errors.isEmpty(); }, 10000))
        run.errors << QStringLiteral("<no outcome>");
    run.finishedStates << job.isFinished();
    // The lambdas are still connected here, so a second outcome adds an entry and breaks the
    // tests' checks on the list sizes.
    QTest::qWait(20); // nothing more may come
    return run;
}

} // namespace

// Lets a CloudReply be stored in a QVariant, which addColumn and QFETCH need for the tests that
// have a reply as a column.
Q_DECLARE_METATYPE(CloudReply)

class TestHttpDownload : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;

    // The path comes without a leading slash, since the root URL ends in one.
    QString fileUrl(const QString &path) const { return m_cloud.rootUrl() + path; }
    void serve(const QString &path, const CloudReply &reply) { m_cloud.reply(path, reply, TestCloud::Route::Raw); }

private slots:
    // If the server does not start, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(m_cloud.start()); }
    void init() { m_cloud.reset(); }
    void cleanup()
    {
        m_cloud.releaseHeld();
        // Runs after each data row, even one that left early at a failed check, so a host rule set
        // by a test does not reach the next.
        CloudUrlPolicy::resetForTesting();
        QVERIFY(m_cloud.settle());
    }

    void fileNameOfUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://h.example/a/report.mp3?x=1" << "report.mp3";
        QTest::newRow("decoded") << "https://h.example/a/my%20file%E2%82%AC.bin" << QString::fromUtf8("my file€.bin");
        // An empty name is no error for a download: savesUnderTheUrlsName shows that the file is
        // then called "tmp".
        QTest::newRow("trailing slash") << "https://h.example/a/" << "";
        QTest::newRow("no path") << "https://h.example" << "";
        // The dots are percent-encoded, so they only turn into ".." on decoding. As a file name
        // that would mean the parent folder, so the result is empty.
        QTest::newRow("dot dot") << "https://h.example/a/%2E%2E" << "";
        QTest::newRow("dot") << "https://h.example/a/%2E" << "";
        // Decodes to "../../evil". The name is cut after the last slash of the decoded text, which
        // leaves no folder part.
        QTest::newRow("encoded slash keeps the last part") << "https://h.example/a/..%2F..%2Fevil" << "evil";
        // A decoded backslash is not a separator to cut at; it makes the whole name empty.
        QTest::newRow("backslash") << "https://h.example/a/..%5C..%5Cevil" << "";
        QTest::newRow("line feed") << "https://h.example/a/x%0Ay" << "";
        QTest::newRow("nul") << "https://h.example/a/x%00y" << "";
    }
    void fileNameOfUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(HttpDownload::fileNameOf(QUrl(url)), name);
    }

    void redirectRefusal_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("refusal"); // the start of the reason; empty when followed
        QTest::newRow("https to https") << "https://a.example/x" << "https://b.example/y" << 1 << "";
        QTest::newRow("http to https") << "http://a.example/x" << "https://b.example/y" << 1 << "";
        // count is the number of this redirection in a row. Five is the last that is followed; the
        // row with six below is the first refused.
        QTest::newRow("http to http") << "http://a.example/x" << "http://b.example/y" << 5 << "";
        // The host is the same, so it is the step down from https alone that is refused.
        QTest::newRow("https to http") << "https://a.example/x" << "http://a.example/x" << 1
                                       << "redirection from https to http refused";
        QTest::newRow("to a file") << "http://a.example/x" << "file:///etc/passwd" << 1 << "redirection to file";
        QTest::newRow("sixth in a row") << "https://a.example/x" << "https://a.example/y" << 6
                                        << "more than 5 redirections";
    }
    void redirectRefusal()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, count);
        QFETCH(QString, refusal);
        const QString reason = HttpDownload::redirectRefusal(QUrl(from), QUrl(to), count);
        // Every text starts with an empty string, so a row that expects no refusal has to check
        // for an empty reason instead of a prefix.
        QVERIFY2(refusal.isEmpty() ? reason.isEmpty() : reason.startsWith(refusal), qPrintable(reason));
    }

    void savesUnderTheUrlsName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << "files/report.bin" << "report.bin";
        QTest::newRow("trailing slash") << "files/dir/" << "tmp";
        QTest::newRow("backslash in the name") << "files/..%5Cevil" << "tmp";
    }
    void savesUnderTheUrlsName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        // The reply is registered under the decoded path while the request carries the encoded
        // one: "files/..%5Cevil" is served as "files/..\evil".
        serve(QUrl::fromPercentEncoding(path.toLatin1()), CloudReply::file(100000));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("named"));
        const Run run = download(fileUrl(path), folder);
        QCOMPARE(run.errors, QStringList());
        QCOMPARE(run.finished, QStringList{folder + QLatin1Char('/') + name});
        QCOMPARE(readFile(run.finished.value(0)), CloudReply::fileBytes(100000));
        // The target is the only file, so the part file has been renamed or removed by the time of
        // the signal.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
        QCOMPARE(run.finishedStates, (QList<bool>{true, false, true}));
        QVERIFY(!run.progress.isEmpty());
        QCOMPARE(run.progress.last(), (QList<qint64>{100000, 100000, 0}));
    }

    // The data folders come with their trailing separator, Qt's locations without.
    void aFolderJoinsWithOneSeparator_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("folder without a trailing separator") << "";
        QTest::newRow("folder with a trailing separator") << "/";
    }
    void aFolderJoinsWithOneSeparator()
    {
        QFETCH(QString, suffix);
        serve(QStringLiteral("files/joined.bin"), CloudReply::file(300));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("joined"));
        LogCapture log;
        // Both rows expect the same path: the separator that comes with the folder must not be
        // doubled.
        const Run run = download(fileUrl(QStringLiteral("files/joined.bin")), folder + suffix);
        const QString file = folder + QStringLiteral("/joined.bin");
        QCOMPARE(run.errors, QStringList());
        QCOMPARE(run.finished, QStringList{file});
        const QStringList saved = log.messages().filter(QStringLiteral("Downloaded 300 bytes to "));
        QCOMPARE(saved.size(), 1);
        // The closing quote pins the end of the message, so a folder logged with its trailing
        // separator would not match.
        QVERIFY2(saved.first().contains(QStringLiteral("to %1 in %2\"").arg(file, folder)), qPrintable(saved.first()));
    }

    void targetNameReplacesTheUrlsName_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error"); // empty when saved under target
        QTest::newRow("own name") << "r1.mp3" << "";
        QTest::newRow("a path") << "../r1.mp3" << "Invalid Write File: ";
        // Empty but not null, so download() passes it on, and the job refuses it instead of
        // falling back to the URL's name.
        QTest::newRow("empty") << "" << "Invalid Write File: ";
    }
    void targetNameReplacesTheUrlsName()
    {
        QFETCH(QString, target);
        QFETCH(QString, error);
        serve(QStringLiteral("files/r2_mic.pcm"), CloudReply::file(2000));
        // The extra level "in" puts the parent inside the fresh folder too, so a file written to
        // "../r1.mp3" would be found by the check on the parent below.
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("target")) + QStringLiteral("/in");
        QVERIFY(QDir().mkpath(folder));
        // Already holds the name that the URL would give. Whether the download is saved or
        // refused, this file must stay as it is.
        QVERIFY(writeFile(folder + QStringLiteral("/r2_mic.pcm"), "another record's track"));
        const Run run = download(fileUrl(QStringLiteral("files/r2_mic.pcm")), folder, target);
        QCOMPARE(readFile(folder + QStringLiteral("/r2_mic.pcm")), QByteArray("another record's track"));
        if (error.isEmpty()) {
            QCOMPARE(run.errors, QStringList());
            QCOMPARE(run.finished, QStringList{folder + QLatin1Char('/') + target});
            QCOMPARE(readFile(folder + QLatin1Char('/') + target), CloudReply::fileBytes(2000));
        } else {
            QCOMPARE(run.finished, QStringList());
            QCOMPARE(run.errors.size(), 1);
            QVERIFY2(run.errors.first().startsWith(error), qPrintable(run.errors.first()));
            // A bad target name ends the job before anything is asked of the server.
            QCOMPARE(m_cloud.requestCount(), 0);
            QCOMPARE(QDir(folder + QStringLiteral("/..")).entryList(QDir::Files), QStringList());
        }
        // When saved, the older file and the target; when refused, the older file alone, without a
        // part.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), error.isEmpty() ? 2 : 1);
    }

    void emptyFolderMeansTheProgramsTmpFolder()
    {
        const QString program = TestEnvironment::freshFolder(QStringLiteral("program"));
        SystemConfig::setAppDirPathForTests(program);
        serve(QStringLiteral("files/fw.img"), CloudReply::file(3000));
        const Run run = download(fileUrl(QStringLiteral("files/fw.img")), QString());
        // Put back before the checks, because a failing one returns from the test and would leave
        // the folder set for the tests that follow.
        SystemConfig::setAppDirPathForTests(QString());
        QCOMPARE(run.finished, QStringList{program + QStringLiteral("/tmp/fw.img")});
        QCOMPARE(readFile(program + QStringLiteral("/tmp/fw.img")), CloudReply::fileBytes(3000));
    }

    void redirectionContinuesIntoAnEmptiedFile_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("relative location") << true;
        QTest::newRow("absolute location") << false;
    }
    void redirectionContinuesIntoAnEmptiedFile()
    {
        QFETCH(bool, relative);
        // The relative form resolves against the address that was asked for: from
        // "files/old/a.bin" it leads to "files/new/a.bin".
        const QByteArray location =
            relative ? QByteArray("../new/a.bin?sig=1") : fileUrl(QStringLiteral("files/new/a.bin")).toLatin1();
        // The redirection has a body of its own, longer than the file. If it stayed in the part
        // file, 1200 bytes written over its 5000 would leave 3800 bytes of "R" at the end.
        serve(QStringLiteral("files/old/a.bin"),
              CloudReply::httpStatus(302, QByteArray(5000, 'R')).withHeader("Location", location));
        serve(QStringLiteral("files/new/a.bin"), CloudReply::file(1200));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("redirect"));
        const Run run = download(fileUrl(QStringLiteral("files/old/a.bin")), folder);
        QCOMPARE(run.errors, QStringList());
        QCOMPARE(run.finished, QStringList{folder + QStringLiteral("/a.bin")});
        QCOMPARE(readFile(folder + QStringLiteral("/a.bin")), CloudReply::fileBytes(1200));
        QCOMPARE(m_cloud.requests(QStringLiteral("files/new/a.bin")).size(), 1);
    }

    void noLengthReportsMinusOneTotals_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("chunked") << true;
        QTest::newRow("ended by closing") << false;
    }
    void noLengthReportsMinusOneTotals()
    {
        QFETCH(bool, chunked);
        const QByteArray bytes = CloudReply::fileBytes(3000);
        // Neither form announces a length: a chunked body marks its own end, the other ends with
        // the connection.
        serve(QStringLiteral("files/live.bin"),
              CloudReply::streamed({bytes.left(1000), bytes.mid(1000, 1000), bytes.mid(2000)}, 200, chunked));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("nolength"));
        const Run run = download(fileUrl(QStringLiteral("files/live.bin")), folder);
        QCOMPARE(run.errors, QStringList());
        QCOMPARE(readFile(folder + QStringLiteral("/live.bin")), bytes);
        // Qt reports the received size as the total once the reply has ended.
        QVERIFY(run.progress.size() >= 2);
        QCOMPARE(run.progress.last(), (QList<qint64>{3000, 3000, 0}));
        // The size check above makes sure that there is at least one step before the last. With a
        // total of -1 the ratio turns negative, by which a receiver can tell that the length is
        // unknown.
        for (const QList<qint64> &step : run.progress.mid(0, run.progress.size() - 1)) {
            QCOMPARE(step.at(1), qint64(-1));
            QVERIFY(step.at(0) > 0);
            QCOMPARE(step.at(2), qint64(1)); // a negative ratio
        }
    }

    void failureKeepsTheOlderFile_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("reason"); // in the error text
        QTest::newRow("not found") << CloudReply::httpStatus(404, "gone") << "Not Found";
        // Some of the body arrives before the failure, so there is a partial file to clear away.
        // The empty reason matches any text, which leaves only the "Download failed: " prefix to
        // check here.
        QTest::newRow("cut off midway") << CloudReply::cutOff(CloudReply::fileBytes(200000), 70000) << "";
    }
    void failureKeepsTheOlderFile()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, reason);
        serve(QStringLiteral("files/rec.mp3"), reply);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("failed"));
        QVERIFY(writeFile(folder + QStringLiteral("/rec.mp3"), "the older recording"));
        const Run run = download(fileUrl(QStringLiteral("files/rec.mp3")), folder);
        QCOMPARE(run.finished, QStringList());
        QCOMPARE(run.errors.size(), 1);
        QVERIFY2(run.errors.first().startsWith(QStringLiteral("Download failed: ")), qPrintable(run.errors.first()));
        QVERIFY2(run.errors.first().contains(reason), qPrintable(run.errors.first()));
        // The older file shares the target's name. It can only survive because the new bytes go
        // elsewhere until the download is complete.
        QCOMPARE(readFile(folder + QStringLiteral("/rec.mp3")), QByteArray("the older recording"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("rec.mp3")});
        QCOMPARE(run.finishedStates, (QList<bool>{true, false, true}));
    }

    // Opening the part file follows the link to /dev/full, where Linux accepts the opening but
    // fails the writes for lack of space. So the error comes in the middle of a transfer that the
    // server would have completed.
    void failedWriteAbortsAndRemovesThePart()
    {
        serve(QStringLiteral("files/big.bin"), CloudReply::file(300000));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("diskfull"));
        QVERIFY(writeFile(folder + QStringLiteral("/big.bin"), "older"));
        // The part file lands on a device that is always full.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder + QStringLiteral("/big.bin.part")));
        const Run run = download(fileUrl(QStringLiteral("files/big.bin")), folder);
        QCOMPARE(run.finished, QStringList());
        QCOMPARE(run.errors.size(), 1);
        QVERIFY2(run.errors.first().startsWith(QStringLiteral("Download failed: ")), qPrintable(run.errors.first()));
        QCOMPARE(readFile(folder + QStringLiteral("/big.bin")), QByteArray("older"));
        // Both checks are needed: exists() follows a link and would call a dangling one absent,
        // while isSymLink() looks at the link itself.
        QVERIFY(!QFileInfo(folder + QStringLiteral("/big.bin.part")).isSymLink());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/big.bin.part")));
    }

    void clearErrors_data()
    {
        QTest::addColumn<QString>("url"); // "{root}" stands for the cloud's root URL
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        QTest::newRow("invalid URL") << "" << "Invalid URL: " << 0; // Qt reads nearly all else as some URL
        // "{program}" stands for this test program's path: a file that exists outside the folder.
        QTest::newRow("local path") << "{program}" << "Invalid URL: {program}: " << 0;
        QTest::newRow("file URL") << "file://{program}" << "Invalid URL: file://{program}: " << 0;
        // The expected text ends the address before its query, so the signature is left out of the
        // message.
        QTest::newRow("ftp") << "ftp://127.0.0.1:9/x.bin?sig=SECRETSIG" << "Invalid URL: ftp://127.0.0.1:9/x.bin: "
                             << 0;
        // Six requests are the first one and the five redirections followed; the sixth redirection
        // is refused without a request.
        QTest::newRow("redirect loop") << "{root}files/loop?sig=SECRETSIG"
                                       << "Download failed: more than 5 redirections in a row" << 6;
        QTest::newRow("redirect to another scheme") << "{root}files/toftp?sig=SECRETSIG"
                                                    << "Download failed: redirection to ftp" << 1;
    }
    void clearErrors()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        QFETCH(int, requests);
        error.replace(QStringLiteral("{program}"), QCoreApplication::applicationFilePath());
        url.replace(QStringLiteral("{program}"), QCoreApplication::applicationFilePath());
        // A relative location without a folder, so it resolves to the same address again and never
        // ends by itself.
        serve(QStringLiteral("files/loop"), CloudReply::redirect("loop?sig=SECRETSIG"));
        serve(QStringLiteral("files/toftp"), CloudReply::redirect("ftp://127.0.0.1/x?sig=SECRETSIG"));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("errors"));
        // Has to exist before the download, or the check for the signature in the log would miss
        // its messages.
        LogCapture log;
        const Run run = download(url.replace(QStringLiteral("{root}"), m_cloud.rootUrl()), folder);
        QCOMPARE(run.finished, QStringList());
        QCOMPARE(run.errors.size(), 1);
        // Only the start is compared, as some messages go on with further detail; the whole text
        // is still searched for the signature.
        QVERIFY2(run.errors.first().startsWith(error), qPrintable(run.errors.first()));
        QVERIFY(!run.errors.first().contains(QStringLiteral("SECRETSIG")));
        QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(QStringLiteral("SECRETSIG")));
        QCOMPARE(m_cloud.requestCount(), requests);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    // A request that receives nothing for the time-out fails like any failed download; one
    // whose bytes keep coming may take longer than that.
    void aStalledRequestFailsAfterItsTimeOut_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<bool>("fails");
        const QByteArray bytes = CloudReply::fileBytes(4000);
        QTest::newRow("no answer at all") << CloudReply::noReply() << true;
        // The answer has begun here, so the time-out must go on watching after the first bytes.
        QTest::newRow("part of the body, then nothing")
            << CloudReply::streamed({bytes.left(1000)}, 0).endingWith(CloudReply::StreamEnd::Stall) << true;
        // Each pause of 300 ms is shorter than the time-out of 700 ms, but the three between the
        // four pieces add up to 900 ms. A limit on the whole transfer would fail this row.
        QTest::newRow("a slow body that keeps coming")
            << CloudReply::streamed({bytes.left(1000), bytes.mid(1000, 1000), bytes.mid(2000, 1000), bytes.mid(3000)}, 300)
            << false;
    }
    void aStalledRequestFailsAfterItsTimeOut()
    {
        QFETCH(CloudReply, reply);
        QFETCH(bool, fails);
        constexpr int kStallMs = 700;
        serve(QStringLiteral("files/slow.bin"), reply);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("stalled"));
        QVERIFY(writeFile(folder + QStringLiteral("/slow.bin"), "the older file"));
        QElapsedTimer clock;
        clock.start();
        const Run run = download(fileUrl(QStringLiteral("files/slow.bin")), folder, QString(),
                                 [](HttpDownload &job) { job.setStallTimeoutMs(kStallMs); });
        if (!fails) {
            QCOMPARE(run.errors, QStringList());
            // Proves that the transfer did last longer than the time-out; otherwise the row would
            // show nothing.
            QVERIFY(clock.elapsed() > kStallMs);
            QCOMPARE(readFile(folder + QStringLiteral("/slow.bin")), CloudReply::fileBytes(4000));
            return;
        }
        QCOMPARE(run.finished, QStringList());
        QCOMPARE(run.errors, QStringList{QStringLiteral("Download failed: nothing received for 0.7 s")});
        // Qt's default coarse timers may fire up to 5% early, which is 35 ms of 700, so the lower
        // bound leaves 50 ms of room.
        QVERIFY2(clock.elapsed() >= kStallMs - 50, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(run.finishedStates, (QList<bool>{true, false, true}));
        QCOMPARE(readFile(folder + QStringLiteral("/slow.bin")), QByteArray("the older file"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("slow.bin")});
    }

    // Left with its defaults, a request that received part of the body and then nothing fails
    // once a minute has passed on its clock since the last byte, and not before. The test
    // moves the clock and wakes the stall timer itself; the timer's own minute never passes,
    // so what it is set to is checked: a minute from the last byte, and after an early wake
    // what is left of that minute.
    void withItsDefaultsAStalledRequestFailsAfterAMinute()
    {
        const QByteArray bytes = CloudReply::fileBytes(4000);
        serve(QStringLiteral("files/stalls.bin"),
              CloudReply::streamed({bytes.left(1000)}, 0).endingWith(CloudReply::StreamEnd::Stall));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("stalls"));
        const QString part = folder + QStringLiteral("/stalls.bin.part");
        constexpr qint64 kLastByteAt = 5000;
        // Declared before the job, which reads it by reference through the clock function.
        qint64 now = kLastByteAt;
        HttpDownload job(fileUrl(QStringLiteral("files/stalls.bin")), folder);
        // Set before the start, so that the arrival of bytes is timed by this clock as well.
        job.setClockForTesting([&now] { return now; });
        QSignalSpy errors(&job, &HttpDownload::sigDownloadError);
        QSignalSpy finished(&job, &HttpDownload::sigDownloadFinished);
        LogCapture log;
        job.startDownload();
        // The clock must stand still until all 1000 bytes are in the part file; moved earlier, it
        // would give the last of them a later time and shift the minute that follows.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(part).size(), qint64(1000), 10000);
        // Found by its object name, so the timer has to stay a child of the job and keep that
        // name.
        auto *stallTimer = job.findChild<QTimer *>(QStringLiteral("stallTimer"));
        QVERIFY(stallTimer);
        QVERIFY(stallTimer->isActive());
        QVERIFY(stallTimer->isSingleShot());
        QCOMPARE(stallTimer->interval(), HttpDownload::StallTimeoutMs);
        QCOMPARE(HttpDownload::StallTimeoutMs, 60000);

        // Just after the last byte, halfway, and the last millisecond before the limit.
        for (const qint64 quietMs : {qint64(1), qint64(30000), qint64(59999)}) {
            now = kLastByteAt + quietMs;
            // Emits the timer's signal by name through the meta object, so the job reacts as to a
            // real wake-up without the time having passed.
            QVERIFY(QMetaObject::invokeMethod(stallTimer, "timeout"));
            QVERIFY2(!log.contains(QStringLiteral("stalled")), qPrintable(QString::number(quietMs)));
            QVERIFY2(!job.isFinished() && errors.isEmpty(), qPrintable(QString::number(quietMs)));
            // woken early, it waits for the rest of the minute
            QVERIFY(stallTimer->isActive());
            // After 30000 ms of quiet the timer is set to 30000, after 59999 to 1. That last
            // millisecond cannot fire by itself here, as no event loop runs before the next forced
            // wake-up.
            QCOMPARE(qint64(stallTimer->interval()), 60000 - quietMs);
        }
        // The limit itself counts as stalled: 65000 - 5000 is exactly 60000.
        now = kLastByteAt + 60000;
        QVERIFY(QMetaObject::invokeMethod(stallTimer, "timeout"));
        QVERIFY(log.contains(QStringLiteral("stalled: nothing received for 60000 ms")));
        // The log line is there as soon as the wake-up returns, but the error may need the event
        // loop, so it is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Download failed: nothing received for 60 s"));
        QVERIFY(finished.isEmpty());
        QVERIFY(job.isFinished());
        QVERIFY(!QFileInfo::exists(part));
    }

    // With the cloud's hosts only, the start address and every redirection stay on them.
    void acceptedHostsHoldForRedirections_data()
    {
        QTest::addColumn<bool>("acceptedOnly");
        QTest::addColumn<QString>("start"); // below the root URL; "{other}" is the root under another host
        QTest::addColumn<QString>("error"); // the start of the error; empty when saved
        QTest::addColumn<int>("requests");
        QTest::newRow("redirection on the same host") << true << "{root}files/here" << "" << 2;
        // The one request is for the start address: the new host is refused before it is
        // contacted. The message names the refused address without its query.
        QTest::newRow("redirection to another host") << true << "{root}files/away"
                                                     << "Download failed: redirection to {other}files/b.bin refused" << 1;
        // The rule covers the start address too, and ends the job as an invalid URL with no
        // request made.
        QTest::newRow("start on another host") << true << "{other}files/b.bin" << "Invalid URL: " << 0;
        QTest::newRow("any host without the rule") << false << "{root}files/away" << "" << 2;
    }
    void acceptedHostsHoldForRedirections()
    {
        QFETCH(bool, acceptedOnly);
        QFETCH(QString, start);
        QFETCH(QString, error);
        QFETCH(int, requests);
        // plain http on 127.0.0.1 is the cloud here; "localhost" is the same server under another name
        CloudUrlPolicy::setAllowedForTesting({}, true);
        // The host differs only as text; the port leads to the same server. So the request count
        // also includes what is asked under this name, and a forbidden request could not go
        // unnoticed.
        const QString other = QStringLiteral("http://localhost:%1/").arg(m_cloud.port());
        serve(QStringLiteral("files/here"), CloudReply::redirect("b.bin?sig=1"));
        serve(QStringLiteral("files/away"), CloudReply::redirect((other + QStringLiteral("files/b.bin?sig=1")).toLatin1()));
        serve(QStringLiteral("files/b.bin"), CloudReply::file(1500));
        start.replace(QStringLiteral("{root}"), m_cloud.rootUrl()).replace(QStringLiteral("{other}"), other);
        error.replace(QStringLiteral("{other}"), other);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("hosts"));
        // The fixed target name gives the rows one file to look for, as the start addresses end in
        // "here", "away" or "b.bin".
        const Run run = download(start, folder, QStringLiteral("b.bin"),
                                 [acceptedOnly](HttpDownload &job) { job.setAcceptedHostsOnly(acceptedOnly); });
        QCOMPARE(m_cloud.requestCount(), requests);
        if (error.isEmpty()) {
            QCOMPARE(run.errors, QStringList());
            QCOMPARE(readFile(folder + QStringLiteral("/b.bin")), CloudReply::fileBytes(1500));
            return;
        }
        QCOMPARE(run.finished, QStringList());
        QCOMPARE(run.errors.size(), 1);
        QVERIFY2(run.errors.first().startsWith(error), qPrintable(run.errors.first()));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    void unwritableFolderEndsBeforeAnyRequest()
    {
        // No folder can be made below a regular file, whatever rights the user running the test
        // has, which would not hold for a folder that is merely read-only.
        const QString blocker = TestEnvironment::freshFolder(QStringLiteral("blocked")) + QStringLiteral("/file");
        QVERIFY(writeFile(blocker, "a file where the folder should be"));
        const Run run = download(fileUrl(QStringLiteral("files/x.bin?sig=SECRETSIG")), blocker + QStringLiteral("/sub"));
        QCOMPARE(run.errors, QStringList{QStringLiteral("Invalid Write File: %1files/x.bin").arg(m_cloud.rootUrl())});
        // The second state is already true: the job ended inside startDownload(), before any
        // request.
        QCOMPARE(run.finishedStates, (QList<bool>{true, true, true}));
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    void signedUrlsStayOutOfLogsAndErrors()
    {
        serve(QStringLiteral("files/signed.mp3"), CloudReply::httpStatus(403, "denied"));
        serve(QStringLiteral("files/ok.mp3"), CloudReply::file(10));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("signed"));
        // One capture spans both runs, so the messages of a failed and of a successful download
        // are searched together.
        LogCapture log;
        // Has a query and a fragment; neither may appear, though the address in front of them may.
        const QString query = QStringLiteral("?OSSAccessKeyId=KEYID&Signature=SECRETSIG&security-token=STS#frag");
        const Run failed = download(fileUrl(QStringLiteral("files/signed.mp3")) + query, folder);
        const Run saved = download(fileUrl(QStringLiteral("files/ok.mp3")) + query, folder);
        QCOMPARE(saved.errors, QStringList());
        QCOMPARE(failed.errors.size(), 1);
        const QString all = log.messages().join(QLatin1Char('\n')) + failed.errors.first();
        // Shows that the capture did receive the job's messages. With an empty log the checks for
        // absent texts below would pass without proving anything.
        QVERIFY(all.contains(QStringLiteral("Downloading %1files/signed.mp3...").arg(m_cloud.rootUrl())));
        for (const char *secret : {"KEYID", "SECRETSIG", "STS", "frag"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    }
};

// The class is declared in a source file, so the moc output for its Q_OBJECT has to be included
// here, after the class.
NERBO_TEST_MAIN(TestHttpDownload)
#include "tst_httpdownload.moc"
