// The problem report of the settings page against the test cloud and its object store:
// the zip of the log folder, its upload, the report, what is deleted and what stays.

#include "account/UserAccount.h"
#include "core/log/LogLine.h"
#include "core/toast/ToastSink.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "platform/log/LogAppender.h"
#include "platform/oss/Vorx_oss.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/cloud/FakeObjectStore.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/FeedbackLogSender.h"
#include "ui/TechSupportDialog.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/UpgradeWebView.h"
#include "ui/setting/SettingView.h"
#include "usage/OpcodeManager.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTextEdit>
#include <QtGui/private/qzipwriter_p.h>

namespace {

// The paths are used both to set the test cloud's reply and to count the requests that came in.
// They must equal what the sender calls, or the counts below stay at zero.
const QString kFeedbackTestPermission = QStringLiteral("clientbizservice/file/permission/apply");
const QString kFeedbackTestReport = QStringLiteral("clientbizservice/user/feedback/v2");
// Shown before each test as a marker, because the toast dialog keeps its last text. Without it, a
// toast left by an earlier test could pass for a new one.
const char kFeedbackTestNoToast[] = "(no toast)";

// Reduces the toast to one comparable string such as "red Sent fail", so a test checks colour and
// text together. No dialog yet, or the marker still in it, both read as "none".
QString feedbackToast()
{
    ToastDlg *box = Toast::instance()->dialog();
    if (!box || box->text() == QLatin1String(kFeedbackTestNoToast))
        return QStringLiteral("none");
    const QString style = box->findChild<QWidget *>(QStringLiteral("container"))->styleSheet();
    // The colour is read from the style sheet: the RGB text 0, 162, 67 means green, and a style
    // without it counts as red.
    return (style.contains(QLatin1String("0, 162, 67")) ? QStringLiteral("green ") : QStringLiteral("red "))
           + box->text();
}

// Event ids in the order they were inserted, by rowid. init() empties the table, so the list holds
// what the running test recorded.
QStringList feedbackEvents()
{
    QStringList ids;
    for (const RowMap &row : StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code ORDER BY rowid")))
        ids << row.value(QStringLiteral("EVENTID"));
    return ids;
}

// A file that cannot be opened gives the same empty result as an empty file, so compare against
// content that is known not to be empty.
QByteArray feedbackRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders first, which is how sub/inner.log can be written after init() has
// removed the sub-folder. A short write counts as a failure too.
bool feedbackWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// name -> bytes of every entry, as Python's zipfile reads the archive; "error: ..." on failure.
QMap<QString, QByteArray> feedbackUnzip(const QByteArray &zip, QString *error)
{
    // The archive goes to a file because the Python script takes a path. Reading it with Python
    // keeps the check independent of the Qt zip code that wrote it.
    const QString path = TestEnvironment::freshFolder(QStringLiteral("unzip")) + QStringLiteral("/z.zip");
    feedbackWrite(path, zip);
    QProcess python;
    // testzip() reads the entries and checks their CRCs, and a bad one trips the assert, so Python
    // exits non-zero with a traceback. Contents are printed as hex, so line breaks or zero bytes
    // inside a log cannot upset the split into lines below.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,zipfile,binascii\n"
                                 "z=zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "for i in z.infolist(): print(i.filename+'\\t'+binascii.hexlify(z.read(i)).decode())\n"),
                  path});
    python.waitForFinished(20000);
    QMap<QString, QByteArray> entries;
    // The traceback becomes the error text and the map stays empty. An empty map alone therefore
    // does not tell a broken archive from an empty one; callers have to look at the error as well.
    if (python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return entries;
    }
    // The output ends with a line break, so the split leaves an empty last piece, which is
    // skipped.
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const int tab = line.indexOf('\t');
        // A line "old.xlog", tab, "6f6c64" becomes the entry old.xlog with the bytes "old". The
        // map sorts by name, and a repeated name would keep its last content.
        entries.insert(QString::fromUtf8(line.left(tab)), QByteArray::fromHex(line.mid(tab + 1)));
    }
    return entries;
}

} // namespace

// Drives the settings page from the click to the end of a report. init() gives each test the same
// log files, an empty event table and a new page, so tests do not depend on their order.
class TestFeedbackLog : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Built from m_cloud, so it has to stay declared after it: members are constructed in the
    // order of declaration.
    FakeObjectStore m_store{m_cloud};
    HeldUsageUploads m_gate;
    // Owns the page through Qt's parent and child relation. Resetting it deletes m_view as well,
    // so m_view must not be used between cleanup() and the next init().
    std::unique_ptr<QWidget> m_host;
    SettingView *m_view = nullptr;
    // Has to end in a slash, since file names are appended to it directly and logFiles() cuts off
    // exactly this many characters.
    QString m_logs;
    // Canonical path of the file the appender is writing to. init() spares it and the upload test
    // expects it to survive; comparisons must use canonical paths, or a symbolic link in the
    // folder's path would hide the match.
    QString m_current;

    // Paths relative to the log folder, sub-folders included: the folder plus "sub/inner.log"
    // gives "sub/inner.log". Sorting makes two snapshots comparable, because the iterator promises
    // no order.
    QStringList logFiles() const
    {
        QStringList names;
        QDirIterator it(m_logs, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next().mid(m_logs.size());
        names.sort();
        return names;
    }
    // Names of the zips still in the sender's folder. An empty list after a report means its
    // temporary archive has been deleted.
    QStringList zipsLeft() const { return QDir(FeedbackLogSender::zipFolder()).entryList(QDir::Files); }
    // The page's sender: how a report ended, "sent" or "failed" once per report.
    FeedbackLogSender *sender() const { return m_view->findChild<FeedbackLogSender *>(QString(), Qt::FindDirectChildrenOnly); }
    // Turns the recorded signals into words by their first argument. Comparing the whole list also
    // catches a report that ends twice.
    static QStringList ends(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &call : spy)
            out << (call.first().toBool() ? QStringLiteral("sent") : QStringLiteral("failed"));
        return out;
    }
    // The handler runs for each permission request and builds the object key from the file name
    // asked for, so a zip a.zip is stored as feedback/a.zip. The upload test looks the object up
    // by that same key.
    void grantOnRequest()
    {
        m_cloud.on(kFeedbackTestPermission, [this](const CloudRequest &request) {
            return CloudReply::envelope(
                    QStringLiteral("000000"),
                    m_store.grant(QStringLiteral("feedback/") + request.param().value(QLatin1String("file_name")).toString()));
        });
    }
    // "Contact us", a description, a contact and the log box as given, Send.
    void sendFromThePage(bool withLogs)
    {
        QPushButton *contact = nullptr;
        for (QPushButton *b : m_view->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Contact us"))
                contact = b;
        // In a helper a failing QVERIFY leaves just the helper. The failure is recorded, but the
        // calling test goes on to its next line.
        QVERIFY(contact);
        QTest::mouseClick(contact, Qt::LeftButton);
        auto *dialog = m_view->findChild<TechSupportDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        // The click toggles the box, so this relies on it being ticked when the dialog opens.
        if (!withLogs)
            QTest::mouseClick(dialog->findChild<QCheckBox *>(QStringLiteral("sendLog")), Qt::LeftButton);
        dialog->findChild<QTextEdit *>(QStringLiteral("description"))->setPlainText(QStringLiteral("It hangs"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("contact")), QStringLiteral("ann@example.com"));
        // No release follows the press: the report has to start on the press alone.
        QTest::mousePress(dialog->findChild<ClickLabel *>(QStringLiteral("send")), Qt::LeftButton);
    }

private slots:
    // Runs once, and its order matters: the cloud and the loopback permissions come before any
    // request, the database before events are recorded, and the appender is started before its
    // current file is asked for.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(true);
        UserAccount::install();
        QVERIFY(Dbmanager::instance()->init());
        // The gate is a member of this object and is handed over by address, so cleanupTestCase()
        // removes it before the object is destroyed.
        OpcodeManager::setUploadGate(&m_gate);
        m_logs = SystemConfig::logPath();
        XLogImp::instance()->init(SystemConfig::cachePath(), m_logs);
        LOG_LINE(QStringLiteral("feedback test started"));
        // The line logged above is forced out first, so that the appender's file exists on disk:
        // canonicalFilePath() returns an empty string for a file that does not.
        xlog::Appender::global().flushSync();
        m_current = QFileInfo(xlog::Appender::global().currentFilePath()).canonicalFilePath();
        // The tests expect the appender's own file among the zipped logs, so it must lie inside
        // the log folder. An empty path fails here as well.
        QVERIFY(m_current.startsWith(QFileInfo(m_logs).canonicalFilePath()));
    }
    void cleanupTestCase()
    {
        OpcodeManager::setUploadGate(nullptr);
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(false);
    }
    void init()
    {
        m_cloud.reset();
        m_store.setMode(FakeObjectStore::Mode::Store);
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        // A value distinctive enough to be searched for in the captured log lines at the end of
        // the upload test.
        UserManager::instance()->setToken(QStringLiteral("token-feedback-7f3a"));
        UserManager::instance()->setTokenValidTime(30 * 86400);
        // the log folder: two top-level files, a sub-folder and the appender's own file
        QDir(m_logs + QStringLiteral("sub")).removeRecursively();
        for (const QFileInfo &f : QDir(m_logs).entryInfoList(QDir::Files))
            if (f.canonicalFilePath() != m_current)
                QFile::remove(f.filePath());
        // The length is given because the bytes contain a zero: 7 for "old log", 1 for the zero
        // and 5 for "bytes" make 13. Without it the array would stop after 7 bytes.
        QVERIFY(feedbackWrite(m_logs + QStringLiteral("old.xlog"), QByteArray("old log\0bytes", 13)));
        // 70000 bytes are more than 64 KiB (65536), so copying a single block of that size would
        // not pass the content check.
        QVERIFY(feedbackWrite(m_logs + QStringLiteral("crash.txt"), QByteArray(70000, 'c')));
        QVERIFY(feedbackWrite(m_logs + QStringLiteral("sub/inner.log"), QByteArray("inner")));
        for (const QString &zip : zipsLeft())
            QFile::remove(FeedbackLogSender::zipFolder() + zip);

        m_host.reset(new QWidget);
        m_host->resize(1000, 760);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        ToastSink::install(Toast::instance(m_host.get()));
        // Puts the marker into the new toast dialog before the page can show anything, which makes
        // feedbackToast() start at "none".
        Toast::instance()->show(0, QString::fromLatin1(kFeedbackTestNoToast));
        m_view = new SettingView(m_host.get());
        m_view->setGeometry(m_host->rect());
        m_view->show();
    }
    // The sink is taken out before the host goes, so no late message reaches a toast whose window
    // is being destroyed. The cloud is settled last, once the page that sends requests is gone.
    void cleanup()
    {
        ToastSink::install(nullptr);
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }

    // Follows one successful report through permission, upload and report, then checks the log
    // folder. The replies are set before the click, since the requests follow from it.
    void reportWithLogsUploadsTheZipAndDeletesWhatItHeld()
    {
        grantOnRequest();
        m_cloud.reply(kFeedbackTestReport, CloudReply::envelope(QStringLiteral("000000")));
        LogCapture log;
        // The size is taken before another line is logged, and that line is not flushed here. The
        // zipped copy must still be larger, so the sender has to bring the appender's buffered
        // lines to disk before it reads the file.
        const qint64 before = QFileInfo(m_current).size();
        LOG_LINE(QStringLiteral("a line just before the send"));
        // Attached before the send, because a spy records just the signals emitted after its
        // creation.
        QSignalSpy ended(sender(), &FeedbackLogSender::sg_reportEnded);
        sendFromThePage(true);
        QTRY_COMPARE_WITH_TIMEOUT(feedbackToast(), QStringLiteral("green Sent successfully. We will reply soon"), 20000);
        // Compared without waiting, so the end signal must have been emitted by the time the toast
        // is seen.
        QCOMPARE(ends(ended), QStringList{QStringLiteral("sent")});
        QCOMPARE(feedbackEvents(), QStringList{QStringLiteral("K0047")});

        const QList<CloudRequest> permissions = m_cloud.requests(kFeedbackTestPermission);
        QCOMPARE(permissions.size(), 1);
        const QString zipName = permissions.first().param().value(QLatin1String("file_name")).toString();
        // Fourteen digits between the prefix and the extension, as in 20260101120000.
        QVERIFY2(QRegularExpression(QStringLiteral("^Vorx_Log_Win_\\d{14}\\.zip$")).match(zipName).hasMatch(),
                 qPrintable(zipName));
        // The whole object is compared, so an extra field fails the test just as a missing or
        // changed one does.
        QCOMPARE(permissions.first().param(),
                 (QJsonObject{{"file_name", zipName}, {"biz_type", "app_feedback_log"}, {"permission", QJsonArray{"write"}}}));

        // the store holds the zip, signed correctly; it lists exactly the folder's files
        QVERIFY2(m_store.rejections().isEmpty(), qPrintable(m_store.rejections().join(',')));
        QString error;
        const QMap<QString, QByteArray> entries = feedbackUnzip(m_store.object(QStringLiteral("feedback/") + zipName), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString currentName = QFileInfo(m_current).fileName();
        QStringList expected{"crash.txt", currentName, "old.xlog", "sub/inner.log"};
        // The place of the appender's file in the order depends on its name, so the list is sorted
        // at run time to match the sorted keys of the map.
        expected.sort();
        QCOMPARE(QStringList(entries.keys()).join(','), expected.join(','));
        QCOMPARE(entries.value("old.xlog"), QByteArray("old log\0bytes", 13));
        QCOMPARE(entries.value("crash.txt"), QByteArray(70000, 'c'));
        QCOMPARE(entries.value("sub/inner.log"), QByteArray("inner"));
        const QByteArray zippedCurrent = entries.value(currentName);
        QVERIFY2(zippedCurrent.size() > before, "the line logged before the send is missing");
        // The appender may have written more since the zip was made, so the archived copy only has
        // to be a prefix of the file: with 900 bytes zipped and 1100 there now, the first 900 are
        // compared.
        QCOMPARE(feedbackRead(m_current).left(zippedCurrent.size()), zippedCurrent);

        const QList<CloudRequest> reports = m_cloud.requests(kFeedbackTestReport);
        QCOMPARE(reports.size(), 1);
        const QJsonObject body = reports.first().param();
        QVERIFY(body.value(QLatin1String("feedback_time")).isDouble());
        // The time is in milliseconds and has to lie within 60000 of now, one minute either way.
        QVERIFY(qAbs(qint64(body.value(QLatin1String("feedback_time")).toDouble()) - QDateTime::currentMSecsSinceEpoch())
                < 60000);
        // The time and the endpoint's port differ from run to run. They are checked loosely and
        // removed from a copy, so that everything else can be compared exactly.
        QJsonObject rest = body;
        rest.remove(QStringLiteral("feedback_time"));
        QCOMPARE(rest.value("oss_bucket").toString(), QString::fromLatin1(FakeObjectStore::Bucket));
        QVERIFY(rest.value("oss_endpoint").toString().startsWith(QLatin1String("http://127.0.0.1:")));
        rest.remove(QStringLiteral("oss_endpoint"));
        QCOMPARE(rest, (QJsonObject{{"content", "It hangs"}, {"contact", "ann@example.com"},
                                    {"oss_bucket", FakeObjectStore::Bucket}, {"oss_object_key", "feedback/" + zipName}}));

        // only the zipped top-level files went; the sub-folder and the appender's file stay, the zip too is gone
        QCOMPARE(logFiles().join(','), QStringList({"sub/inner.log", currentName}).join(','));
        QVERIFY(zipsLeft().isEmpty());
        // Neither the secrets handed out with the grant nor the session token may appear in a line
        // logged since the capture began at the top of the test.
        for (const QString &secret : m_store.secretsGranted() + QStringList{QStringLiteral("token-feedback-7f3a")})
            for (const QString &line : log.messages())
                QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    // One row per step that can fail. The last column counts the reports that reach the cloud: 0
    // when the permission or the upload already failed, 1 when the report itself did, so a retry
    // would show.
    void failedStepsKeepEveryLog_data()
    {
        QTest::addColumn<bool>("grant");
        QTest::addColumn<int>("storeMode");
        QTest::addColumn<int>("report"); // 0 accepted, 1 refused, 2 HTTP 500
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("reports");
        // The mode travels as an int and is cast back in the test, which spares registering the
        // enum as a meta type for the data column.
        const int store = int(FakeObjectStore::Mode::Store);
        // A refused permission is expected to end the report without a toast, unlike a refused
        // upload or report.
        QTest::newRow("permission refused") << false << store << 0 << "none" << 0;
        QTest::newRow("store refuses") << true << int(FakeObjectStore::Mode::Refuse) << 0 << "red Sent fail" << 0;
        QTest::newRow("report refused") << true << store
<< 1 << "red Sent fail" << 1;
        QTest::newRow("report lost in transport")
                << true << store << 2 << "red Network error, please check your connection" << 1;
    }
    void failedStepsKeepEveryLog()
    {
        QFETCH(bool, grant);
        QFETCH(int, storeMode);
        QFETCH(int, report);
        QFETCH(QString, toast);
        QFETCH(int, reports);
        if (grant)
            grantOnRequest();
        else
            m_cloud.reply(kFeedbackTestPermission, CloudReply::envelope(QStringLiteral("010500"), {}, QStringLiteral("no")));
        m_store.setMode(FakeObjectStore::Mode(storeMode));
        m_cloud.reply(kFeedbackTestReport, report == 0   ? CloudReply::envelope(QStringLiteral("000000"))
                                           : report == 1 ? CloudReply::envelope(QStringLiteral("010500"), {}, QStringLiteral("no"))
                                                         : CloudReply::httpStatus(500));
        // Snapshot before the send; whichever step fails, the same files have to be there at the
        // end.
        const QStringList files = logFiles();
        QSignalSpy ended(sender(), &FeedbackLogSender::sg_reportEnded);
        sendFromThePage(true);
        QTRY_VERIFY_WITH_TIMEOUT(zipsLeft().isEmpty(), 20000);
        QTRY_COMPARE(feedbackToast(), toast);
        // In the row with the refused permission the toast is "none" from the start, so the check
        // above passes at once and this is the wait that sees the report end.
        QTRY_COMPARE(ends(ended), QStringList{QStringLiteral("failed")});
        // Leaves time for a late second toast or a second end signal, then both are compared
        // again.
        QTest::qWait(200);
        QCOMPARE(feedbackToast(), toast);
        QCOMPARE(ends(ended), QStringList{QStringLiteral("failed")});
        QCOMPARE(m_cloud.requests(kFeedbackTestReport).size(), reports);
        QCOMPARE(logFiles().join(','), files.join(','));
    }

    void reportWithoutLogsSendsAtOnceAndDeletesNothing()
    {
        m_cloud.reply(kFeedbackTestReport, CloudReply::envelope(QStringLiteral("000000")));
        const QStringList files = logFiles();
        // The count is compared with its earlier value, so objects stored by other tests do not
        // matter.
        const int stored = m_store.storedCount();
        QSignalSpy ended(sender(), &FeedbackLogSender::sg_reportEnded);
        sendFromThePage(false);
        QTRY_COMPARE(feedbackToast(), QStringLiteral("green Sent successfully. We will reply soon"));
        QCOMPARE(ends(ended), QStringList{QStringLiteral("sent")});
        QCOMPARE(m_cloud.requests(kFeedbackTestPermission).size(), 0);
        // value(0) yields a default request when none arrived, so the test fails on the next check
        // instead of reading past the end of the list.
        QJsonObject body = m_cloud.requests(kFeedbackTestReport).value(0).param();
        QVERIFY(body.take(QStringLiteral("feedback_time")).isDouble());
        // The three oss fields must be present even without an upload, since a missing key makes
        // the objects unequal.
        QCOMPARE(body, (QJsonObject{{"content", "It hangs"}, {"contact", "ann@example.com"},
                                    {"oss_bucket", ""}, {"oss_object_key", ""}, {"oss_endpoint", ""}}));
        QVERIFY(feedbackEvents().isEmpty());
        QCOMPARE(logFiles().join(','), files.join(','));
        QCOMPARE(m_store.storedCount(), stored);
    }

    // A large log folder is read and compressed off the GUI thread: the send returns at once
    // and the window keeps its events going until the zip is ready for the permission request.
    void aLargeFolderIsZippedOffTheGuiThread()
    {
        QByteArray noise(48 * 1024 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run. Random data hardly compresses, so the zip
        // has real work to do: 48 MiB are 50331648 bytes, filled as 12582912 numbers of 4 bytes.
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / int(sizeof(quint32)));
        QVERIFY(feedbackWrite(m_logs + QStringLiteral("large.xlog"), noise));
        noise.clear();
        // Refusing the permission ends the run right after the zip is written, so no large upload
        // follows.
        m_cloud.reply(kFeedbackTestPermission, CloudReply::envelope(QStringLiteral("010500"), {}, QStringLiteral("no")));
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        // The slot is called directly, without the dialog, so the clock measures the send alone.
        m_view->onSendLog(true, QStringLiteral("It hangs"), QStringLiteral("ann@example.com"));
        const qint64 returned = clock.elapsed();
        // Read straight after the return. The ticker needs the event loop, so later ticks show
        // that events were handled while the zip was being written.
        const int ticksBefore = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(!m_cloud.requests(kFeedbackTestPermission).isEmpty(), 60000);
        const qint64 zipped = clock.elapsed();
        // Returning in 40 ms with the zip ready at 900 passes, as 80 is below 900. A send that
        // blocks for 900 ms with the request at 910 fails, as 1800 is not.
        QVERIFY2(returned * 2 < zipped, qPrintable(QStringLiteral("%1 ms to return, %2 ms to zip").arg(returned).arg(zipped)));
        QVERIFY2(ticks > ticksBefore, "the window handled no event while the zip was written");
        QTRY_VERIFY(zipsLeft().isEmpty());
        QFile::remove(m_logs + QStringLiteral("large.xlog"));
    }

    // The package pop-up carries a report with logs through its own upload-end signal: relayed
    // once, handled by the pop-up, one report.
    void thePackagePopupGoesOnThroughItsOwnUploadEnd()
    {
        grantOnRequest();
        m_cloud.reply(kFeedbackTestReport, CloudReply::envelope(QStringLiteral("000000")));
        // A guarded pointer turns null if the pop-up goes away by itself, and the delete at the
        // end does nothing then.
        QPointer<UpgradeWebView> popup = new UpgradeWebView(m_host.get());
        QSignalSpy ended(popup.data(), &UpgradeWebView::sg_uploadFileAsyncEnd);
        popup->onSendLog(true, QStringLiteral("Paid twice"), QStringLiteral("ann@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(feedbackToast(), QStringLiteral("green Sent successfully. We will reply soon"), 20000);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(0).toString(), QString());
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests(kFeedbackTestReport).size(), 1);
        QCOMPARE(m_cloud.requests(kFeedbackTestReport).first().param().value(QLatin1String("content")).toString(),
                 QStringLiteral("Paid twice"));
        QVERIFY(zipsLeft().isEmpty());

        // the pop-up's own handler answers its signal
        Toast::instance()->show(0, QString::fromLatin1(kFeedbackTestNoToast));
        // Emitted by hand with an error text as first argument. The handler must show the failure
        // before emit returns, because the toast is compared without waiting, and it must not send
        // a second report.
        emit popup->sg_uploadFileAsyncEnd(QStringLiteral("upload refused"), QStringLiteral("x"), QStringLiteral("y"),
                                          OSSPermissionApplyBean(), QString());
        QCOMPARE(feedbackToast(), QStringLiteral("red Sent fail"));
        QCOMPARE(m_cloud.requests(kFeedbackTestReport).size(), 1);
        delete popup;
    }

    // Two zips with the same time stamp must get different names. The second can only see that the
    // first name is taken if createZipFile() creates the file before it returns.
    void zipsAreOwnAndNeverShared()
    {
        const QString first = FeedbackLogSender::createZipFile(QStringLiteral("20260101120000"));
        const QString second = FeedbackLogSender::createZipFile(QStringLiteral("20260101120000"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(first != second);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Vorx_Log_Win_20260101120000.zip"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Vorx_Log_Win_20260101120000_1.zip"));
        const QFileInfo folder(QFileInfo(first).path());
        QVERIFY(!folder.isSymLink());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        // The mask holds the six group and other bits, and none may be set on the folder: the
        // archives contain logs and are for the owner's account alone.
        QCOMPARE(int(folder.permissions() & others), 0);
        QVERIFY(folder.permissions().testFlag(QFile::WriteOwner));
        QFile::remove(first);
        QFile::remove(second);
    }

    void emptyFolderGivesAValidEmptyZip()
    {
        const QString empty = TestEnvironment::freshFolder(QStringLiteral("emptylogs")) + QLatin1Char('/');
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QZipWriter writer(&buffer);
            QVERIFY(FeedbackLogSender::addDirectoryToZip(writer, empty, empty));
            // Closing writes the zip's directory of entries, which a reader needs even when there
            // are none. The block then ends, so writer and buffer are gone before the bytes are
            // used.
            writer.close();
        }
        QString error;
        // A failed read gives an empty map too, so the error text on the next line is what proves
        // the archive valid.
        QVERIFY(feedbackUnzip(bytes, &error).isEmpty());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

NERBO_UI_TEST_MAIN(TestFeedbackLog)
#include "tst_feedbacklog.moc"
