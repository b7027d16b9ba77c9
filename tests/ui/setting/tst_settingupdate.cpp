// The settings page's version row against the test cloud: the version check, the installer
// download into the program's own folder, and the start of the installer.

#include "account/UserAccount.h"
#include "cloud/client/ClientInformationManager.h"
#include "cloud/http/HttpService.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "platform/process/InstallerLauncher.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/CheckedDownload.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/setting/SettingAppUpdateDialog.h"
#include "ui/setting/SettingView.h"
#include "usage/OpcodeManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Both the button's query and a direct queryVersion() are answered from this path, which is why
// tests can script it for either.
const QString kUpdateVersionPath = QStringLiteral("clientbizservice/demo/config");
const char kUpdateLatest[] = "The current version is the latest version";

// Hands out what a test says instead of starting anything, and records each start.
class RecordingLauncher : public InstallerLauncher
{
public:
    // One entry for each start, as "elevated" or "detached" followed by the path. It shows both
    // which way was chosen and how often.
    QStringList calls;
    QString answer; // empty: started
    // What hasRaisedRights() answers. A test sets it to play a program that already has the
    // rights.
    bool raised = false;

    // A returned text that isn't empty means the start failed, and the page is expected to show it
    // as its error.
    QString startElevated(const QString &path) override
    {
        calls << QStringLiteral("elevated ") + path;
        return answer;
    }
    QString startDetached(const QString &path) override
    {
        calls << QStringLiteral("detached ") + path;
        return answer;
    }
    bool hasRaisedRights() const override { return raised; }
};

// Ids come in the order they were inserted, so tests can compare the sequence of events and not
// just their presence.
QStringList updateEvents()
{
    QStringList ids;
    for (const RowMap &row : StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code ORDER BY rowid")))
        ids << row.value(QStringLiteral("EVENTID"));
    return ids;
}

// Hidden entries are included so that a leftover temporary file with a leading dot is noticed. A
// folder that doesn't exist gives an empty list.
QStringList updateFolderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The toast on show, as "<type> <text>" (0 dark, 1 green, 2 red), or empty.
QString shownToast()
{
    ToastDlg *box = Toast::instance()->dialog();
    if (!box || !box->isVisible())
        return QString();
    // The toast's type is recognised by the colour written in its container's style sheet.
    // Changing how those colours are spelt there would make every toast read as type 0.
    const QString style = box->findChild<QWidget *>(QStringLiteral("container"))->styleSheet();
    const char *type = style.contains(QLatin1String("223, 59, 59")) ? "2 " : style.contains(QLatin1String("0, 162, 67")) ? "1 " : "0 ";
    return QLatin1String(type) + box->text();
}

// Hides any toast, so that shownToast() sees only what comes next.
void hideToast()
{
    if (ToastDlg *box = Toast::instance()->dialog())
        box->hide();
}

// The path a finished download is expected at, whatever the file was called on the server.
QString installerPath()
{
    return QDir(TestEnvironment::dataRoot()).absoluteFilePath(QStringLiteral("update/nerbo-installer"));
}

} // namespace

// Clicks walk the version row through its states: the update button queries, then opens the dialog
// once an update is known, "Upgrade now" starts the download, and the restart button launches the
// installer. The helpers below each cover one stretch of that path. Cloud, launcher and quit
// handler are substitutes under the test's control, registered once for the run and reset for each
// row.
class TestSettingUpdate : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Registered by address in initTestCase(), as is the launcher below, so both must live until
    // cleanupTestCase() has withdrawn them.
    HeldUsageUploads m_gate;
    RecordingLauncher m_launcher;
    std::unique_ptr<QWidget> m_host;
    // A child of m_host and deleted with it. Resetting the host without building a new view leaves
    // this pointer dangling.
    SettingView *m_view = nullptr;
    // Counts calls of the quit handler, which replaces a real quit that would end the test run.
    int m_quits = 0;

    // These helpers search on each call instead of keeping pointers, since a test may replace the
    // view halfway.
    QPushButton *updateButton() const { return m_view->findChild<QPushButton *>(QStringLiteral("setting_update_btn")); }
    QLabel *dot() const { return m_view->findChild<QLabel *>(QStringLiteral("setting_update_dot")); }
    QProgressBar *bar() const { return m_view->findChild<QProgressBar *>(QStringLiteral("setting_progress")); }
    QPushButton *restartButton() const { return m_view->findChild<QPushButton *>(QStringLiteral("setting_restart_btn")); }
    // The button's parent is what disappears during a download, so visibility is checked here and
    // not on the button alone.
    QWidget *updateBox() const { return updateButton()->parentWidget(); }

    void scriptVersion(const QString &version, const QString &url)
    {
        QJsonObject result;
        // Without a version the reply is still a success, but with an empty result. That is how
        // the cloud says there is no update.
        if (!version.isEmpty())
            result = {{"version", version}, {"description", "Faster start"}, {"url", url}};
        m_cloud.reply(kUpdateVersionPath, CloudReply::envelope(QStringLiteral("000000"), result));
    }
    // Has to lead to the same "files/" path that serve() scripts, or the download finds nothing
    // there.
    QString fileUrl(const QString &name) const { return m_cloud.rootUrl() + QStringLiteral("files/") + name; }
    void serve(const QString &name, const CloudReply &reply)
    {
        m_cloud.reply(QStringLiteral("files/") + name, reply, TestCloud::Route::Raw);
    }
    // The update button asks, the cloud answers with a version: the update is known.
    bool knowUpdate(const QString &url)
    {
        scriptVersion(QStringLiteral("9.1.0"), url);
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        // The changed caption is the sign that the reply has been handled. A timeout gives false,
        // and the caller has to stop there, as the next click would not open the dialog.
        return QTest::qWaitFor([&] { return updateButton()->text() == QLatin1String("New version available"); });
    }
    // Works only once an update is known, because the same button would otherwise start a query.
    // The dialog is looked up right after the click, so the click itself has to create it. Null
    // means it was missing or never exposed.
    SettingAppUpdateDialog *openDialog()
    {
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        SettingAppUpdateDialog *dialog = m_view->findChild<SettingAppUpdateDialog *>();
        if (dialog && QTest::qWaitForWindowExposed(dialog))
            return dialog;
        return nullptr;
    }
    void upgradeNow(SettingAppUpdateDialog *dialog)
    {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
    }
    // Known update, its dialog and "Upgrade now", then the download's end.
    bool downloadInstaller(const QString &name, const CloudReply &reply)
    {
        // Scripted first, so the file is there by the time the dialog's answer asks for it.
        serve(name, reply);
        if (!knowUpdate(fileUrl(name)))
            return false;
        SettingAppUpdateDialog *dialog = openDialog();
        if (!dialog)
            return false;
        upgradeNow(dialog);
        // The restart button appears only after a successful download, so a failed one runs into
        // the 10 second limit and gives false.
        return QTest::qWaitFor([&] { return restartButton()->isVisible(); }, 10000);
    }
    static QByteArray installerScript(const QString &marker)
    {
        // The script appends to the marker file. Running it twice would leave two lines, which is
        // how a double start is detected.
        return "#!/bin/sh\necho started >> \"" + QFile::encodeName(marker) + "\"\n";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        // The account and the database are set up before the first view exists. The event checks
        // read the database directly.
        UserAccount::install();
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        InstallerLauncher::setForTests(&m_launcher);
        SettingView::setQuitHandlerForTests([this] { ++m_quits; });
    }
    void cleanupTestCase()
    {
        SettingView::setQuitHandlerForTests(nullptr);
        InstallerLauncher::setForTests(nullptr);
        OpcodeManager::setUploadGate(nullptr);
        // Replies still open belong to HttpService and would outlive the tests. They have to be
        // gone before the address policy is put back.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        CloudUrlPolicy::resetForTesting();
    }
    void init()
    {
        m_cloud.reset();
        m_cloud.reply(QStringLiteral("clientbizservice/user/info"), CloudReply::envelope(QStringLiteral("000000")));
        // The launcher is shared by all rows, so its record and its scripted answers are put back
        // to a plain, successful start.
        m_launcher.calls.clear();
        m_launcher.answer.clear();
        m_launcher.raised = false;
        m_quits = 0;
        // Some rows store a first run type, which would otherwise decide how a later row starts
        // its installer.
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::FirstRunType),
                                          QString());
        // Several tests compare the complete list of events, so the table has to start empty.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        // Removes an installer left by an earlier row, so that a file found later must come from
        // the current one. The name is appended without a separator, so dataRoot() has to end with
        // one.
        QDir(TestEnvironment::dataRoot() + QStringLiteral("update")).removeRecursively();
        m_host.reset(new QWidget);
        m_host->resize(1000, 760);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        // The previous row's host is deleted, so the toast is given the new one before the page
        // can show a message.
        Toast::instance(m_host.get());
        // The view is shown without load(), so a row starts with no version looked up on opening.
        // One test below calls load() on purpose.
        m_view = new SettingView(m_host.get());
        m_view->setGeometry(m_host->rect());
        m_view->show();
    }
    void cleanup()
    {
        // The page goes first. Replies released afterwards then find no view that could react to
        // them.
        m_host.reset();
        m_cloud.releaseHeld();
        QVERIFY(m_cloud.settle());
    }

    void theVersionReplyDecidesTheButton_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dotShown");
        QTest::addColumn<QString>("toast");
        QTest::newRow("a newer version") << "9.1.0" << 200 << "New version available" << true << QString();
        QTest::newRow("no newer version") << "" << 200 << "Check for updates" << false
                                          << QStringLiteral("0 ") + kUpdateLatest;
        // A server error is expected to look exactly like "no newer version", with the same dark
        // toast and not a red one.
        QTest::newRow("a failed query") << "" << 500 << "Check for updates" << false
                                        << QStringLiteral("0 ") + kUpdateLatest;
    }
    void theVersionReplyDecidesTheButton()
    {
        QFETCH(QString, version);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(bool, dotShown);
        QFETCH(QString, toast);
        hideToast();
        QJsonObject result;
        if (!version.isEmpty())
            result = {{"version", version}, {"url", fileUrl(QStringLiteral("setup.run"))}};
        // The failing row has no envelope at all, just the HTTP status.
        const CloudReply scripted = status == 200 ? CloudReply::envelope(QStringLiteral("000000"), result)
                                                  : CloudReply::httpStatus(status);
        // held back, so that the checking state can be seen
        m_cloud.reply(kUpdateVersionPath, CloudReply::heldBackUntilReleased(scripted));

        QTest::mouseClick(updateButton(), Qt::LeftButton);
        // Checked without waiting: the click itself has to change the caption and disable the
        // button, before a reply can arrive.
        QCOMPARE(updateButton()->text(), QStringLiteral("Checking for updates..."));
        QVERIFY(!updateButton()->isEnabled());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(updateBox(), QStringLiteral("checking"))));
        // a second click finds the button disabled: one query only
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        // The query must have reached the cloud before it is released, otherwise there would be
        // nothing to release yet.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        m_cloud.releaseHeld();

        QTRY_COMPARE(updateButton()->text(), text);
        QVERIFY(updateButton()->isEnabled());
        QCOMPARE(dot()->isVisible(), dotShown);
        // A found update is announced by the caption and the dot alone, so that row expects no
        // toast.
        QCOMPARE(shownToast(), toast);
        QCOMPARE(m_cloud.requests(kUpdateVersionPath).size(), 1);
        // The click on the disabled button must not be recorded either, which leaves a single
        // event.
        QCOMPARE(updateEvents(), QStringList{QStringLiteral("K0048")});
    }

    void theStoredRecordShowsOnLoadWithoutAToast()
    {
        // The manager keeps the last record that named a version.
        scriptVersion(QStringLiteral("9.2.0"), fileUrl(QStringLiteral("setup.run")));
        QSignalSpy answered(ClientInformationManager::instance(), &ClientInformationManager::sg_newVersionInfo);
        // Asked straight from the manager and not through the button, so no toast is expected for
        // the answer.
        ClientInformationManager::instance()->queryVersion(false);
        QVERIFY(answered.wait());
        // Deletes the old view together with its host. The new view hasn't seen the reply, so an
        // update it shows can only come from the manager's record.
        m_host.reset(new QWidget);
        m_host->resize(1000, 760);
        m_view = new SettingView(m_host.get());
        m_view->setGeometry(m_host->rect());
        // Clears what an earlier step may have shown, so the empty toast below says something
        // about load().
        hideToast();
        m_view->load();
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QCOMPARE(updateButton()->text(), QStringLiteral("New version available"));
        QVERIFY(dot()->isVisible());
        QCOMPARE(shownToast(), QString());
        // flush with the box's top-right corner
        QCOMPARE(dot()->geometry(), QRect(updateBox()->width() - 9, 0, 8, 8));
        const QImage grab = WidgetGrab::grab(updateBox(), QStringLiteral("update-known"));
        const QColor centre = WidgetGrab::pixel(grab, dot()->geometry().center());
        // Ranges instead of an exact colour: the dot must be clearly red, whatever its precise
        // shade.
        QVERIFY2(centre.red() > 180 && centre.green() < 120 && centre.blue() < 120, qPrintable(centre.name()));
        QVERIFY(WidgetGrab::near(grab, QPoint(6, updateBox()->height() / 2), QColor(0x08, 0x6D, 0xE6)));

        // a later reply without a version clears the update and the dot
        scriptVersion(QString(), QString());
        ClientInformationManager::instance()->queryVersion(false);
        // Each wait() needs a further signal, so the one from the first query doesn't satisfy it.
        QVERIFY(answered.wait());
        QCOMPARE(updateButton()->text(), QStringLiteral("Check for updates"));
        QVERIFY(!dot()->isVisible());
        // The "latest version" message belongs to a check started with the button. A reply nobody
        // clicked for stays quiet.
        QCOMPARE(shownToast(), QString());
        WidgetGrab::grab(updateBox(), QStringLiteral("no-update-known"));
    }

    void theBarStaysEmptyBelowSevenPercent()
    {
        // 100 bytes announced, arriving as 6, then 1, then 93 of them
        const QByteArray body = CloudReply::fileBytes(100);
        // The three pieces bring the running total to 6, 7 and 100, which are the keys looked up
        // in the map below.
        CloudReply reply = CloudReply::streamed({body.left(6), body.mid(6, 1), body.mid(7)}, 300, false);
        // The announced length is what allows a percentage. Without it the bar can only show that
        // it is busy, as the next test does.
        reply = reply.withHeader("Content-Length", "100");
        serve(QStringLiteral("setup.run"), reply);
        QVERIFY(knowUpdate(fileUrl(QStringLiteral("setup.run"))));
        SettingAppUpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        upgradeNow(dialog);
        // the bar's value after each progress report, by the bytes received
        auto *download = m_view->findChild<CheckedDownload *>();
        // The download object must already exist when the click returns. Waiting for it here could
        // miss the first progress report.
        QVERIFY(download);
        QMap<qint64, int> values;
        // Direct slots run in the order they were connected. The page connected its own handler
        // when the download started, so the bar has been updated by the time this one reads it.
        connect(download, &CheckedDownload::progress, this, [&](qint64 received, qint64) { values[received] = bar()->value(); });
        // The swap from button box to progress bar is expected at once, before the first byte has
        // arrived.
        QVERIFY(!updateBox()->isVisible());
        QVERIFY(bar()->isVisible());
        QVERIFY(m_view->findChild<QLabel *>(QStringLiteral("setting_progress_tip"))->isVisible());
        // At this moment 93 bytes are still to come, so the bar can be grabbed in its nearly empty
        // state.
        QTRY_VERIFY(values.contains(7));
        const QImage downloading = WidgetGrab::grab(bar(), QStringLiteral("downloading"));
        // 7 of the 200 pixels are blue, the rest is the grey track
        QVERIFY(WidgetGrab::near(downloading, QPoint(5, 5), QColor(0x08, 0x6D, 0xE6), 40));
        QVERIFY(!WidgetGrab::near(downloading, QPoint(100, 5), QColor(0x08, 0x6D, 0xE6), 40));
        QTRY_VERIFY_WITH_TIMEOUT(restartButton()->isVisible(), 10000);
        // The fallback of -1 tells a missing report from a bar at 0. At 6 of 100 bytes the bar
        // still stands at 0, and at 7 it jumps to 7.
        QCOMPARE(values.value(6, -1), 0);
        QCOMPARE(values.value(7, -1), 7);
        QCOMPARE(values.value(100, -1), 100);
        QVERIFY(!bar()->isVisible());
        // Two events for three clicks: the query, the opening of the dialog and "Upgrade now".
        QCOMPARE(updateEvents(), (QStringList{QStringLiteral("K0048"), QStringLiteral("K0048")}));
        const QImage grab = WidgetGrab::grab(m_view, QStringLiteral("downloaded"));
        QVERIFY(WidgetGrab::hasContent(grab));
    }

    void aBodyWithoutLengthShowsABusyBar()
    {
        const QByteArray body = CloudReply::fileBytes(3000);
        // No Content-Length header is added here, so the page can't know the total.
        serve(QStringLiteral("setup.run"), CloudReply::streamed({body.left(1000), body.mid(1000)}, 400));
        QVERIFY(knowUpdate(fileUrl(QStringLiteral("setup.run"))));
        SettingAppUpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        upgradeNow(dialog);
        QTRY_VERIFY(m_cloud.requests(QStringLiteral("files/setup.run")).size() == 1);
        // Gives the first part time to arrive, so the bar is judged while data is flowing and not
        // just before it.
        QTest::qWait(150);
        QVERIFY(bar()->isVisible());
        // A QProgressBar whose minimum and maximum are both 0 shows a busy animation instead of a
        // percentage.
        QCOMPARE(bar()->maximum(), 0);
        const QImage grab = WidgetGrab::grab(bar(), QStringLiteral("busy"));
        QVERIFY(WidgetGrab::hasContent(grab));
        QTRY_VERIFY_WITH_TIMEOUT(restartButton()->isVisible(), 10000);
        QFile file(installerPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The parts of 1000 and 2000 bytes must be joined in order, with nothing lost between
        // them.
        QCOMPARE(file.readAll(), body);
    }

    void aVersionlessReplyWhileTheDialogIsOpenLeavesNothingToDownload()
    {
        serve(QStringLiteral("setup.run"), CloudReply::file(100));
        QVERIFY(knowUpdate(fileUrl(QStringLiteral("setup.run"))));
        SettingAppUpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        // The update is withdrawn while the dialog still offers it. "Upgrade now" then has to go
        // by the current state and not by what held when the dialog was opened.
        scriptVersion(QString(), QString());
        QSignalSpy answered(ClientInformationManager::instance(), &ClientInformationManager::sg_newVersionInfo);
        ClientInformationManager::instance()->queryVersion(false);
        QVERIFY(answered.wait());
        LogCapture log;
        upgradeNow(dialog);
        // Time for an unwanted request to arrive, since an empty list right after the click would
        // prove little.
        QTest::qWait(300);
        QVERIFY(m_cloud.requests(QStringLiteral("files/setup.run")).isEmpty());
        QVERIFY(!bar()->isVisible());
        // The box has to stay in view, otherwise the user would be left with neither a button nor
        // a progress bar.
        QVERIFY(updateBox()->isVisible());
        QCOMPARE(updateButton()->text(), QStringLiteral("Check for updates"));
        QVERIFY(log.contains(QStringLiteral("\"download: no update pending, nothing downloaded\"")));
    }

    // A version reply during the download changes the pending update and the button's text,
    // never the box's visibility: the download stays the only thing shown.
    void aVersionReplyDuringTheDownloadLeavesTheBoxHidden()
    {
        // Holding the file back keeps the download running for as long as the two version replies
        // below take.
        serve(QStringLiteral("setup.run"), CloudReply::heldBackUntilReleased(CloudReply::file(4096)));
        QVERIFY(knowUpdate(fileUrl(QStringLiteral("setup.run"))));
        SettingAppUpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        upgradeNow(dialog);
        // Makes sure the download has really started before the replies arrive.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QVERIFY(!updateBox()->isVisible());
        QVERIFY(bar()->isVisible());

        QSignalSpy answered(ClientInformationManager::instance(), &ClientInformationManager::sg_newVersionInfo);
        scriptVersion(QString(), QString());
        ClientInformationManager::instance()->queryVersion(false);
        QVERIFY(answered.wait());
        QCOMPARE(updateButton()->text(), QStringLiteral("Check for updates"));
        // The other direction: an update turns up again while the file is still loading. Its
        // caption changes, but the box must not come back beside the bar.
        scriptVersion(QStringLiteral("9.3.0"), fileUrl(QStringLiteral("setup.run")));
        ClientInformationManager::instance()->queryVersion(false);
        QVERIFY(answered.wait());
        QCOMPARE(updateButton()->text(), QStringLiteral("New version available"));
        QVERIFY(!updateBox()->isVisible());
        QVERIFY(bar()->isVisible());

        m_cloud.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(restartButton()->isVisible(), 10000);
        // Even with 9.3.0 pending, the finished download has priority and the restart button
        // stands in the box's place.
        QVERIFY(!updateBox()->isVisible());
    }

    void theInstallerStartsFromItsPrivatePath_data()
    {
        QTest::addColumn<QString>("firstRun");
        QTest::addColumn<bool>("raised"); // the program already has the rights
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("how");
        QTest::newRow("no first run type, started") << "" << false << "" << "detached";
        QTest::newRow("first run type 0, started") << "0" << false << "" << "detached";
        // Elevation is asked for only when the first run type is "1" and the program lacks the
        // rights itself. The last two rows show that with the rights the type no longer matters.
        QTest::newRow("first run type 1, started") << "1" << false << "" << "elevated";
        QTest::newRow("start refused") << "0" << false << "exec format error" << "detached";
        QTest::newRow("elevation refused") << "1" << false << "no elevation on this platform" << "elevated";
        QTest::newRow("first run type 1 with the rights, started directly") << "1" << true << "" << "detached";
        QTest::newRow("first run type 0 with the rights, started directly") << "0" << true << "" << "detached";
    }
    void theInstallerStartsFromItsPrivatePath()
    {
        QFETCH(QString, firstRun);
        QFETCH(bool, raised);
        QFETCH(QString, refusal);
        QFETCH(QString, how);
        // Stored before the restart click, where the choice between the two kinds of start shows.
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::FirstRunType),
                                          firstRun);
        m_launcher.answer = refusal;
        m_launcher.raised = raised;
        QVERIFY(downloadInstaller(QStringLiteral("setup.run"), CloudReply::file(4096)));
        hideToast();
        LogCapture log;
        QTest::mouseClick(restartButton(), Qt::LeftButton);

        // One entry exactly, with the fixed local path although the file was served as setup.run.
        QCOMPARE(m_launcher.calls, QStringList{how + QLatin1Char(' ') + installerPath()});
        // The line logs the stored first run type as text, not whether rights are held: with type
        // "1" and raised rights it still reads isadmin=1.
        QVERIFY(log.contains(QStringLiteral("\"isadmin=%1 downloadPath=%2\"").arg(firstRun, installerPath())));
        // Only the end is compared, because fetching the update has already recorded events of its
        // own.
        QVERIFY(updateEvents().endsWith(QStringLiteral("K0049")));
        if (refusal.isEmpty()) {
            // The program quits only after the installer was started. Quitting after a refusal
            // would leave the user with neither of them running.
            QCOMPARE(m_quits, 1);
            QCOMPARE(shownToast(), QString());
        } else {
            // the program stays, with the button to try again
            QCOMPARE(m_quits, 0);
            QCOMPARE(shownToast(), QStringLiteral("2 ") + refusal);
            QVERIFY(restartButton()->isVisible());
        }
    }

    void theRestartButtonDoesNothingWithoutADownload()
    {
        // Without a download the button is hidden, so the test shows it by hand to reach its
        // handler.
        restartButton()->show();
        QTest::mouseClick(restartButton(), Qt::LeftButton);
        QVERIFY(m_launcher.calls.isEmpty());
        QCOMPARE(m_quits, 0);
        // The click is recorded even though nothing starts, so recording comes before the check
        // for a download.
        QCOMPARE(updateEvents(), QStringList{QStringLiteral("K0049")});
    }

    void refusedAddressesAndFilesStartNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("requested");
        QTest::newRow("foreign host over https") << "https://downloads.example.org/setup.run" << false;
        // The placeholder takes the test cloud's own port. A request that slipped through would
        // thus arrive there and be counted.
        QTest::newRow("plain http to another host") << "http://localhost:%1/files/setup.run" << false;
        QTest::newRow("cut-off body") << "cut" << true;
        QTest::newRow("missing file") << "missing" << true;
    }
    void refusedAddressesAndFilesStartNothing()
    {
        QFETCH(QString, url);
        QFETCH(bool, requested);
        // Announces 5000 bytes of content but ends after 1200. Nothing is scripted for
        // missing.run, which makes that row's failure.
        serve(QStringLiteral("cut.run"), CloudReply::cutOff(CloudReply::fileBytes(5000), 1200));
        if (url == QLatin1String("cut"))
            url = fileUrl(QStringLiteral("cut.run"));
        else if (url == QLatin1String("missing"))
            url = fileUrl(QStringLiteral("missing.run"));
        else
            url = url.arg(m_cloud.port());
        // An address that will be refused still counts as an update. The refusal comes only when
        // the download is asked for.
        QVERIFY(knowUpdate(url));
        hideToast();
        SettingAppUpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        upgradeNow(dialog);
        // After a failure the page returns to the state before the download, with the update still
        // known, so the user can try again.
        QTRY_VERIFY(updateBox()->isVisible());
        QCOMPARE(updateButton()->text(), QStringLiteral("New version available"));
        QVERIFY(updateButton()->isEnabled());
        QVERIFY(dot()->isVisible());
        QVERIFY(!bar()->isVisible());
        QVERIFY(!restartButton()->isVisible());
        // The version query is one request. A second one means the file was really asked for,
        // which the two refused addresses must avoid.
        QCOMPARE(m_cloud.requestCount() > 1, requested);
        QCOMPARE(shownToast(), QStringLiteral("2 The upgrade package could not be downloaded"));
        // The 1200 bytes that did arrive must not stay behind as a partial installer.
        QCOMPARE(updateFolderEntries(TestEnvironment::dataRoot() + QStringLiteral("update")), QStringList());
        QTest::mouseClick(restartButton(), Qt::LeftButton);
        QVERIFY(m_launcher.calls.isEmpty());
    }

    void anInstallerNamedLikeALibraryLandsUnderTheFixedName()
    {
        const QString programFolder = TestEnvironment::freshFolder(QStringLiteral("program"));
        // The served file has the same name as this one, so a download saved under its own name in
        // the program folder would overwrite it.
        QFile module(programFolder + QStringLiteral("/libvorx_ota.so"));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write("the program's own module");
        module.close();
        SystemConfig::setAppDirPathForTests(programFolder);
        const QByteArray body = CloudReply::fileBytes(2048);
        // The outcome is kept in a variable because a failing QVERIFY returns at once and would
        // skip the next line, leaving the folder override in place for later tests.
        const bool downloaded = downloadInstaller(QStringLiteral("libvorx_ota.so"), CloudReply::json(body));
        SystemConfig::setAppDirPathForTests(QString());
        QVERIFY(downloaded);
        QCOMPARE(updateFolderEntries(programFolder), QStringList{QStringLiteral("libvorx_ota.so")});
        QVERIFY(module.open(QIODevice::ReadOnly));
        // The name alone would not reveal an overwritten module, so its content is compared as
        // well.
        QCOMPARE(module.readAll(), QByteArray("the program's own module"));
        QFile installer(installerPath());
        QVERIFY(installer.open(QIODevice::ReadOnly));
        QCOMPARE(installer.readAll(), body);
        // The installer must be the only file, which also rules out a leftover temporary file from
        // the download.
        QCOMPARE(QFileInfo(installerPath()).dir().entryList(QDir::Files | QDir::Hidden), QStringList{"nerbo-installer"});
        // The folder has to be open to its owner alone, mode 0700. Masking with the two sets
        // ignores the separate bits Qt may report for the current user.
        const QFileDevice::Permissions folder = QFile::permissions(QFileInfo(installerPath()).absolutePath());
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(folder & owner, owner);
        QCOMPARE(folder & others, QFileDevice::Permissions());
    }

    // The platform's launcher: a first run as root leaves an installer that starts here when
    // the program runs as root again, and a clear refusal when it does not.
    void theRealDetachedStartRunsTheServedScriptOnce_data()
    {
        QTest::addColumn<QString>("firstRun");
        QTest::newRow("no first run type") << "";
        QTest::newRow("first run type 1") << "1";
    }
    void theRealDetachedStartRunsTheServedScriptOnce()
    {
        QFETCH(QString, firstRun);
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::FirstRunType),
                                          firstRun);
        // A fresh folder, so a marker found later can only come from this row's script.
        const QString marker = TestEnvironment::freshFolder(QStringLiteral("installer-run")) + QStringLiteral("/marker");
        QVERIFY(downloadInstaller(QStringLiteral("setup.sh"), CloudReply::json(installerScript(marker))));
        hideToast();
        // The real launcher is in place just for the click. The recording one returns before the
        // first check, as a failing check would leave the function early.
        InstallerLauncher::setForTests(nullptr);
        // The expected outcome depends on the account the tests run under, so it is asked of the
        // real launcher and not assumed.
        const bool raised = InstallerLauncher::instance()->hasRaisedRights();
        QTest::mouseClick(restartButton(), Qt::LeftButton);
        InstallerLauncher::setForTests(&m_launcher);
        if (firstRun == QLatin1String("1") && !raised) {
            QCOMPARE(m_quits, 0);
            QCOMPARE(shownToast(), QStringLiteral("2 no elevation on this platform"));
            // Absence can only be judged after a delay, since a script started by mistake would
            // need a moment to write.
            QTest::qWait(300);
            QVERIFY(!QFileInfo::exists(marker));
            return;
        }
        QCOMPARE(m_quits, 1);
        QFile file(marker);
        // A detached process runs at its own pace, so the marker may appear some time after the
        // click has returned.
        QTRY_VERIFY(file.exists());
        // The shell creates the file before echo writes to it, so the content may lag behind. The
        // pause also gives a second start time to add its line.
        QTest::qWait(300);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("started\n"));
    }
};

// This main function is the variant for tests with widgets, as the page and its dialogs have to be
// shown on a screen.
NERBO_UI_TEST_MAIN(TestSettingUpdate)
#include "tst_settingupdate.moc"
