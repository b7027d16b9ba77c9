/*
 * Checks the logging path from the facade and its macros down to encrypted files, along with the
 * debug output, the Qt message handler and the time stamps. File cases open the one process-wide
 * appender in a fresh folder, log, flush or close it, and then decode the single file found there
 * with the test's private key. Debug output is caught by a LogCapture while one is alive. The
 * handler cases swap Qt's global message handler and put the old one back, so their order of calls
 * matters.
 */
#include "core/log/LogLine.h"
#include "core/log/LogMessageHandler.h"
#include "core/log/LogPublicKey.h"
#include "platform/log/LocalClock.h"
#include "platform/log/LogAppender.h"
#include "platform/log/LogCipher.h"
#include "platform/log/LogTestKey.h"
#include "platform/log/decoder/LogDecoder.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

namespace {

// The position is that of the facade's own call and the same for every caller; the caller's file,
// function and line come in the text after it.
const QByteArray kFacadePosition = QByteArrayLiteral("[Core\\Log\\XLog\\xlogimp.cpp, XLogImp::i, 49][");

// Empty when the folder holds no file or more than one, so a second log file makes the cases fail
// instead of being overlooked.
QString onlyFile(const QString &dir)
{
    const QStringList files = QDir(dir).entryList(QDir::Files);
    return files.size() == 1 ? QDir(dir).filePath(files.first()) : QString();
}

// Without exactly one file the text is empty. Checks that something is absent therefore also pass
// before the appender has made its file.
QByteArray decoded(const QString &dir)
{
    const QString file = onlyFile(dir);
    return file.isEmpty() ? QByteArray() : xlog::LogDecoder(logtestkey::privateHex()).decodeFile(file).text;
}

// What a call writes to standard error, read back from a file standing in for it.
template <typename Call>
QByteArray stderrOf(Call call)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArrayLiteral("<no temporary file>");
    // Flushed before the switch so that older output does not land in the file, and again after
    // the call so that its output does not go to the real standard error.
    std::fflush(stderr);
    // Keeps the real standard error open under another number; without it there would be nothing
    // to return to.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    call();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its offset with the file, so after the call it stands at
    // the end of what was written.
    file.seek(0);
    return file.readAll();
}

// The handler in place now; Qt's default one when none is installed.
QtMessageHandler currentHandler()
{
    // The current handler is only returned when another is installed, so the default one goes in
    // for a moment and the old one straight back.
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(current);
    return current;
}

// A category other than the default one, for the row where the message must be left to Qt's own
// handler.
Q_LOGGING_CATEGORY(lcStoreTest, "store")

} // namespace

// The facade runs over the process-wide appender. After the first case has opened it
// the way the program does, each case opens it with the test key in a fresh folder.
class TestXLogImp : public QObject
{
    Q_OBJECT
private:
    QString m_dir;

    void openWithTestKey(int maxDelayMs = 1000)
    {
        // A fresh folder for each opening, since onlyFile() accepts just one file.
        m_dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::AppenderConfig config;
        config.logDir = m_dir;
        config.namePrefix = QStringLiteral("vorx");
        // The public half of the test pair; decoded() holds the private half, so these files can
        // be read back.
        config.publicKeyHex = logtestkey::publicHex();
        config.maxDelayMs = maxDelayMs;
        QVERIFY(xlog::Appender::global().open(config));
    }

private slots:
    void initOpensEncryptedVorxFiles()
    {
        // The key built into the program has to parse, or the rest of the case would say nothing
        // about encryption.
        QVERIFY(!xlog::LogCipher::publicKeyFromHex(logPublicKeyHex()).isEmpty());
        const QString cache = TestEnvironment::freshFolder(QStringLiteral("cache"));
        const QString logs = TestEnvironment::root() + QStringLiteral("/first/log"); // made by the appender
        // In place before init(), because init() itself writes the line that is looked for.
        LogCapture capture;
        XLogImp::instance()->init(cache, logs);
        QVERIFY(capture.contains(QStringLiteral("XLogImp::init \"%1\" \"%2\"").arg(cache, logs)));

        logLine("app.cpp", 1, "Run", QStringLiteral("started"));
        XLogImp::instance()->flush();
        // flush() does not wait for the writing, so the size is polled. Until the file appears
        // onlyFile() is empty and the size is 0.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(onlyFile(logs)).size() > 0, 5000);
        QVERIFY(QFileInfo(onlyFile(logs)).fileName().startsWith(QLatin1String("vorx")));
        QCOMPARE(QDir(cache).entryList(QDir::Files), QStringList{QStringLiteral("vorx.buffer")});
        // Encrypted to the build's key, which is not the test key.
        const xlog::LogDecoder::Result r = xlog::LogDecoder(logtestkey::privateHex()).decodeFile(onlyFile(logs));
        QCOMPARE(r.blocks, 0);
        QCOMPARE(r.damaged, 1);
        // The appender must be closed here, since the following cases open the same global one
        // with another folder and key.
        XLogImp::instance()->close();
        QVERIFY(!xlog::Appender::global().isOpen());
    }

    void facadeText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("base");
        QTest::newRow("windows path") << QByteArray("Model\\app.cpp") << 77 << QByteArray("Run")
                                      << QStringLiteral("M") << QStringLiteral("app.cpp");
        QTest::newRow("linux path") << QByteArray("/src/app/core/Foo.cpp") << 12 << QByteArray("init")
                                    << QStringLiteral("ready") << QStringLiteral("Foo.cpp");
        QTest::newRow("mixed, backslash last") << QByteArray("a/b\\c.cpp") << 3 << QByteArray("f")
                                               << QStringLiteral("x") << QStringLiteral("c.cpp");
        QTest::newRow("mixed, slash last") << QByteArray("a\\b/d.cpp") << 4 << QByteArray("g")
                                           << QStringLiteral("y") << QStringLiteral("d.cpp");
        QTest::newRow("no folder") << QByteArray("plain.cpp") << 5 << QByteArray("operator()")
                                   << QStringLiteral("z") << QStringLiteral("plain.cpp");
        QTest::newRow("chinese message") << QByteArray("Common\\vorxsetting.cpp") << 200 << QByteArray("setValue")
                                         << QStringLiteral("中文 设置") << QStringLiteral("vorxsetting.cpp");
    }

    void facadeText()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QByteArray, function);
        QFETCH(QString, message);
        QFETCH(QString, base);
        openWithTestKey();
        LogCapture capture;
        logLine(file.constData(), line, function.constData(), message);
        // Closing brings the record into the file before decoding; flush() would need polling.
        xlog::Appender::global().close();

        // Function before line here, while the debug message has line before function. The first
        // row gives " app.cpp Run 77 M".
        const QString text = QLatin1Char(' ') + base + QLatin1Char(' ') + QString::fromLatin1(function)
                             + QLatin1Char(' ') + QString::number(line) + QLatin1Char(' ') + message;
        // Compared from the end, so whatever stands before the position in the record is not
        // checked.
        QVERIFY2(decoded(m_dir).endsWith(kFacadePosition + text.toUtf8() + "]\n"), decoded(m_dir).constData());

        // The debug message: base, line, function, time stamp, message.
        QCOMPARE(capture.messages().size(), 1);
        // For the first row this is "app.cpp" 77 Run, a quoted stamp and "M": a debug stream
        // quotes a QString but writes a char pointer bare. The values are escaped because dots and
        // brackets, as in operator(), mean something in a pattern.
        const QString pattern = QStringLiteral("^\"%1\" %2 %3 \"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\" \"%4\"$")
                                    .arg(QRegularExpression::escape(base), QString::number(line),
                                         QRegularExpression::escape(QString::fromLatin1(function)),
                                         QRegularExpression::escape(message));
        QVERIFY2(QRegularExpression(pattern).match(capture.messages().first()).hasMatch(),
                 qPrintable(capture.messages().first()));
    }

    void debugMessageAsTheDebugStreamWritesIt_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << QStringLiteral("INSERT INTO t_item (ID) VALUES (?)");
        QTest::newRow("quotes and backslashes") << QStringLiteral("a \"b\" c:\\d 'e'");
        QTest::newRow("empty") << QString();
        QTest::newRow("control characters") << QStringLiteral("tab\there\nnew line \x01");
        QTest::newRow("chinese") << QStringLiteral("中文 \"设置\"");
    }
    void debugMessageAsTheDebugStreamWritesIt()
    {
        QFETCH(QString, message);
        LogCapture capture;
        // The quote in the file name checks that the base name is escaped like the message.
        debugLine("Core\\Fo\"o.cpp", 9, "run", message);
        QCOMPARE(capture.messages().size(), 1);
        const QString got = capture.messages().first();
        QString head;
        QDebug(&head) << QStringLiteral("Fo\"o.cpp") << 9 << "run";
        QString tail;
        QDebug(&tail) << message;
        // A debug stream on a string keeps the blank after its last item.
        head.chop(1);
        tail.chop(1);
        QVERIFY2(got.startsWith(head + QLatin1Char(' ')) && got.endsWith(QLatin1Char(' ') + tail), qPrintable(got));
        // What lies between head and tail without the two blanks. With the empty message, 46
        // characters less 17 for the head, 2 for the tail and 2 blanks leave 25: the 23 of the
        // stamp and its quotes.
        const QString stamp = got.mid(head.size() + 1, got.size() - head.size() - tail.size() - 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\"$"))
                     .match(stamp).hasMatch(),
                 qPrintable(stamp));
    }

    void macrosUseTheCallSite()
    {
        openWithTestKey();
        LogCapture capture;
        // Holds only while the LOG_LINE call stands on the very next line; anything put between
        // the two makes the number wrong.
        const int line = __LINE__ + 1;
        LOG_LINE(QStringLiteral("from the macro"));
        DEBUG_LINE(QStringLiteral("debug only"));
        xlog::Appender::global().close();

        const QByteArray text = decoded(m_dir);
        // The macros pass the full path and the enclosing function; the base name of this source
        // must come out.
        QVERIFY2(text.contains(" tst_xlogimp.cpp macrosUseTheCallSite " + QByteArray::number(line)
                               + " from the macro]\n"),
                 text.constData());
        // DEBUG_LINE reaches the debug stream but not the log file.
        QVERIFY(!text.contains("debug only"));
        QVERIFY(capture.contains(QStringLiteral("\"tst_xlogimp.cpp\" %1 macrosUseTheCallSite").arg(line)));
        QVERIFY(capture.contains(QStringLiteral("\"debug only\"")));
    }

    void flushMakesRecordsReachTheFile()
    {
        // With a delay of one hour the timed write cannot come during the case, so only flush()
        // can bring the record out.
        openWithTestKey(3600 * 1000);
        logLine("a.cpp", 1, "f", QStringLiteral("buffered"));
        QTest::qWait(100);
        // Without this check a record written at once would let the case pass even if flush() did
        // nothing.
        QVERIFY(!decoded(m_dir).contains("buffered"));
        XLogImp::instance()->flush();
        QTRY_VERIFY_WITH_TIMEOUT(decoded(m_dir).contains("buffered"), 5000);
        XLogImp::instance()->close();
    }

    void afterCloseOnlyTheDebugStream()
    {
        openWithTestKey(3600 * 1000);
        logLine("a.cpp", 1, "f", QStringLiteral("kept"));
        // Close also writes what was still buffered: "kept" is expected in the file although no
        // flush came before.
        XLogImp::instance()->close();
        LogCapture capture;
        logLine("a.cpp", 2, "f", QStringLiteral("after close"));
        // Goes to the facade directly, without the debug line that logLine() adds.
        XLogImp::instance()->i(QStringLiteral("direct after close"));
        QVERIFY(capture.contains(QStringLiteral("after close")));

        // Reopening the same folder must not bring back what was written while closed.
        xlog::AppenderConfig config;
        config.logDir = m_dir;
        config.namePrefix = QStringLiteral("vorx");
        config.publicKeyHex = logtestkey::publicHex();
        QVERIFY(xlog::Appender::global().open(config));
        XLogImp::instance()->close();
        const QByteArray text = decoded(m_dir);
        QVERIFY(text.contains(" a.cpp f 1 kept]"));
        // Covers both late messages, since "direct after close" contains the same words.
        QVERIFY(!text.contains("after close"));
    }

    void messageHandlerWritesWhatQtsDefaultHandlerWrites_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("storeCategory");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("writtenByItself");
        // Has the shape of a debug line as the program writes it: base name, line, function,
        // quoted stamp, quoted message.
        const QString statement = QStringLiteral("\"SqlUtil.cpp\" 412 run \"2026-01-02 03:04:05.006\" "
                                                 "\"INSERT INTO t_sentence (ID, CONTENT) VALUES (?, ?)\"");
        QTest::newRow("log line") << int(QtDebugMsg) << false << statement << true;
        QTest::newRow("warning") << int(QtWarningMsg) << false << QStringLiteral("db open failed") << true;
        QTest::newRow("control characters") << int(QtDebugMsg) << false << QStringLiteral("a\tb\nc \x01") << true;
        QTest::newRow("long line") << int(QtDebugMsg) << false << statement.repeated(20) << true;
        // A null string here and an empty but non-null one in the next row; both are left to Qt's
        // handler.
        QTest::newRow("empty") << int(QtDebugMsg) << false << QString() << false;
        QTest::newRow("empty text") << int(QtDebugMsg) << false << QStringLiteral("") << false;
        // Printable ASCII and control characters take the short way in the rows above; text beyond
        // ASCII does not, down to a single accented letter.
        QTest::newRow("chinese") << int(QtDebugMsg) << false << QStringLiteral("启动App userId: u-1") << false;
        QTest::newRow("latin-1") << int(QtDebugMsg) << false << QStringLiteral("caf\u00e9") << false;
        // The length is given because the text would otherwise end at the zero: 6 characters, the
        // zero and 5 more make 12.
        QTest::newRow("nul inside") << int(QtDebugMsg) << false << QString::fromLatin1("before\0after", 12) << false;
        QTest::newRow("own category") << int(QtDebugMsg) << true << QStringLiteral("opened main") << false;
    }
    void messageHandlerWritesWhatQtsDefaultHandlerWrites()
    {
        QFETCH(int, type);
        QFETCH(bool, storeCategory);
        QFETCH(QString, message);
        QFETCH(bool, writtenByItself);
        // Qt's default handler sits under the test framework's; the program's handler
        // installs itself over the default one only.
        const QtMessageHandler testLog = qInstallMessageHandler(nullptr);
        const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
        LogMessageHandler::install();
        // The framework's handler goes back before the first check, so a failure below is still
        // reported through it.
        const QtMessageHandler programs = qInstallMessageHandler(testLog);
        QVERIFY(programs != qtDefault);
        const QMessageLogContext context("a.cpp", 3, "f", storeCategory ? lcStoreTest().categoryName() : "default");
        const QtMsgType msgType = QtMsgType(type);

        // Both sides are recorded through the same redirection, so the comparison holds whatever
        // format Qt uses for its messages.
        const QByteArray expected = stderrOf([&] { qtDefault(msgType, context, message); });
        QCOMPARE(stderrOf([&] { programs(msgType, context, message); }), expected);
        // The program's log lines take the short way.
        bool written = false;
        const QByteArray alone = stderrOf([&] { written = LogMessageHandler::writeAsQtDefault(msgType, context, message); });
        QCOMPARE(written, writtenByItself);
        // A refused message must leave no output of its own; if it did, handing it on to Qt would
        // print it in part twice.
        QCOMPARE(alone, written ? expected : QByteArray());
    }

    void messageHandlerLeavesAnotherHandlerInPlace()
    {
        const QtMessageHandler before = currentHandler();
        LogMessageHandler::install();
        // Under the test framework a handler is already in place, so install() must change
        // nothing; the same is tried below with a LogCapture on top.
        QVERIFY(currentHandler() == before);
        LogCapture capture;
        LogMessageHandler::install();
        qDebug("still captured");
        QVERIFY(capture.contains(QStringLiteral("still captured")));
    }

    void timeString_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded fields") << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45))
                                       << QStringLiteral("2024-03-05 07:08:09.045");
        QTest::newRow("widest fields") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999))
                                       << QStringLiteral("2024-12-31 23:59:59.999");
        // Each stamp after one that differs only in its last field.
        QTest::newRow("one millisecond before") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 998))
                                                << QStringLiteral("2024-12-31 23:59:59.998");
        QTest::newRow("same again") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 998))
                                    << QStringLiteral("2024-12-31 23:59:59.998");
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 0))
                                  << QStringLiteral("2025-01-01 00:00:00.000");
        // The year is the one field without leading zeros: 987, not 0987, while month and day are
        // padded.
        QTest::newRow("year unpadded") << QDateTime(QDate(987, 6, 7), QTime(1, 2, 3, 4))
                                       << QStringLiteral("987-06-07 01:02:03.004");
    }

    void timeString()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(logTimeString(time), expected);
    }

    void localTimeFromUtc_data()
    {
        QTest::addColumn<qint64>("utcMsecs");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("epoch") << qint64(0) << 0 << QStringLiteral("1970-01-01 00:00:00.000");
        // Needs rounding down and not towards zero: -1 ms belongs to the last second of 1969, with
        // 999 as its milliseconds.
        QTest::newRow("before the epoch") << qint64(-1) << 0 << QStringLiteral("1969-12-31 23:59:59.999");
        QTest::newRow("leap day") << qint64(1709208000123) << 0 << QStringLiteral("2024-02-29 12:00:00.123");
        // The instant is 2024-12-31 16:00 UTC: eight hours east make it midnight of the new year,
        // five hours west 11:00 of the same day.
        QTest::newRow("east into the next day") << qint64(1735660800000) << 8 * 3600
                                                << QStringLiteral("2025-01-01 00:00:00.000");
        QTest::newRow("west into the last year") << qint64(1735660800000) << -5 * 3600
                                                 << QStringLiteral("2024-12-31 11:00:00.000");
        QTest::newRow("quarter-hour zone") << qint64(1709208000000) << 5 * 3600 + 45 * 60
                                           << QStringLiteral("2024-02-29 17:45:00.000");
    }
    void localTimeFromUtc()
    {
        QFETCH(qint64, utcMsecs);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        char stamp[xlog::kStampSize];
        // formatStamp() returns the length, which is passed on, so the buffer needs no terminating
        // zero.
        QCOMPARE(QString::fromLatin1(stamp, xlog::formatStamp(xlog::localTimeOf(utcMsecs, offset), stamp)), expected);
        // The same as Qt's own conversion.
        const QDateTime qt = QDateTime::fromMSecsSinceEpoch(utcMsecs, Qt::OffsetFromUTC, offset);
        QCOMPARE(logTimeString(qt), expected);
    }

    void currentTimeIsLocalNow()
    {
        // One millisecond of slack on both sides, since the three times come from separate
        // readings of the clock.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const QString text = currentTimeString();
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
        // The text carries no zone, so it is parsed as local time; a stamp in UTC would fall
        // outside the range wherever the two differ.
        const QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        QVERIFY2(parsed.isValid(), qPrintable(text));
        QVERIFY(parsed >= before && parsed <= after);
    }
};

NERBO_TEST_MAIN(TestXLogImp)
#include "tst_xlogimp.moc"
