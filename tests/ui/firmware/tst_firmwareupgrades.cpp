// The firmware upgrade page on scripted firmware modules, the test cloud and the simulated
// dongle: its panels, the checked download, the module's progress and its end.

#include "../../device/controller/ControllerFixture.h"

#include "cloud/http/HttpService.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/firmware/FirmwareUpgrades.h"
#include "usage/OpcodeManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLibrary>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <thread>

using E = EquipmentNamespace;

namespace {

// Relative to the cloud's root address. The same string serves as the key of the scripted reply,
// as the end of the announced address and as the filter for counting requests.
const QString kFirmwareFile = QStringLiteral("files/firmware-2.3.bin");

// The texts and picture of one panel.
struct FirmwarePanelLook
{
    QString image;
    QString title;
    QString hint;
    QString button; // empty: hidden
    bool bar;
};

// Panel 0 is upgrading, 1 done, 2 failed, and the default stands for 3, dongle removed. Panels 2
// and 3 share picture, title and button, so the hint alone tells them apart.
FirmwarePanelLook firmwarePanelLook(int panel)
{
    const QString base = QStringLiteral(":/img/Resources/image/firmwareupgrades/");
    switch (panel) {
    case 0:
        return {base + "upgrades_doing.png", "Upgrading firmware...",
                "The upgrade may take 1 to 2 minutes. If the progress bar does not change for over 30 seconds, "
                "remove Quillor and insert it again.",
                QString(), true};
    case 1:
        return {base + "upgrades_ok.png", "Firmware upgraded", "Quillor firmware upgraded to the latest version", "Done",
                false};
    case 2:
        return {base + "upgrades_err.png", "Firmware upgrade failed",
                "Some issues occur. Remove Quillor and insert it again before retrying the upgrade", "Exit", false};
    default:
        return {base + "upgrades_err.png", "Firmware upgrade failed",
                "Quillor removed. Insert it again and then try the upgrade", "Exit", false};
    }
}

// Each script is built into a folder of its own under the same file name, so choosing a variant
// means choosing a folder.
QString firmwareVariant(const QString &name)
{
    return QStringLiteral(NERBO_SCRIPTED_OTA_FOLDER "/") + name;
}

// Whether a log line carries the whole message, or one starting with it when it ends in "*".
bool firmwareLogged(const LogCapture &log, const QString &message)
{
    // Messages stand in quotes in the log. Keeping the opening quote ties the match to the start
    // of the message, and leaving out the closing one lets it go on: "load failed*" would look for
    // the quote followed by load failed.
    if (message.endsWith(QLatin1Char('*')))
        return log.contains(QLatin1Char('"') + message.chopped(1));
    // With both quotes a longer message that merely contains this text does not match.
    return log.contains(QLatin1Char('"') + message + QLatin1Char('"'));
}

// The scripted module of a folder, loaded a second time beside the page (the same handle).
class ScriptedModule
{
public:
    // When the library cannot be loaded the three pointers stay null, which the "absent" variant
    // relies on. The "noexports" variant still resolves them, because it renames the functions the
    // page needs and not these.
    explicit ScriptedModule(const QString &variant) : m_library(firmwareVariant(variant) + "/libvorx_ota.so")
    {
        if (m_library.load()) {
            m_count = reinterpret_cast<int (*)(const char *)>(m_library.resolve("scriptedOta_count"));
            m_release = reinterpret_cast<void (*)(int)>(m_library.resolve("scriptedOta_release"));
            m_lastPath = reinterpret_cast<int (*)(char *, int)>(m_library.resolve("scriptedOta_lastPath"));
        }
    }
    bool isLoaded() const { return m_count; }
    // Gives -1 without a module. Tests that subtract an earlier count then get -1 - (-1) = 0,
    // which reads correctly as "nothing happened".
    int count(const char *what) const { return m_count ? m_count(what) : -1; }
    void release(int reports) const
    {
        if (m_release)
            m_release(reports);
    }
    QString lastPath() const
    {
        // Zeroed, so the result is an empty string when there is no module to fill it.
        char buffer[4096] = {};
        if (m_lastPath)
            m_lastPath(buffer, sizeof buffer);
        return QString::fromLocal8Bit(buffer);
    }

private:
    // QLibrary does not unload in its destructor, so the module and its counters live on from one
    // test to the next. That is why tests note the counts first and compare against them.
    QLibrary m_library;
    int (*m_count)(const char *) = nullptr;
    void (*m_release)(int) = nullptr;
    int (*m_lastPath)(char *, int) = nullptr;
};

} // namespace

// Each test picks a module variant, builds a page beside it and calls load(). What happened is
// then read from three places: the panel on the page, the requests the test cloud received and the
// counters in the module. The dongle fixture is shared by all tests, while cloud replies,
// announcement and host window are renewed in init().
class TestFirmwareUpgrades : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // OpcodeManager is given the address of this member, so it is taken out again in
    // cleanupTestCase() while the object still exists.
    HeldUsageUploads m_gate;
    std::unique_ptr<ControllerFixture> m_fixture;
    // Owns the page as its parent widget, so resetting it deletes the page as well.
    std::unique_ptr<QWidget> m_host;
    // Not owning. It dangles once m_host is reset, so cleanup() sets it to null right after that.
    FirmwareUpgrades *m_page = nullptr;
    // The body served for the firmware file, and what the stored file must equal byte for byte.
    QByteArray m_firmware;

    // Takes the object name of the label. Callers use the result without a null check, so renaming
    // a label in the page means renaming it here too.
    QLabel *label(const char *name) const { return m_page->findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *button() const { return m_page->findChild<QPushButton *>(QStringLiteral("upgradesBtn")); }
    QProgressBar *bar() const { return m_page->findChild<QProgressBar *>(QStringLiteral("upgradesProgress")); }
    // Compared with absolute numbers, unlike the module's counters, because init() resets the
    // cloud before each test.
    int fileRequests() const { return m_cloud.requests(kFirmwareFile).size(); }

    // Stores an announcement of version 2.3. An empty url means the scripted firmware file on the
    // test cloud.
    void announce(const QJsonObject &extra = QJsonObject(), const QString &url = QString())
    {
        QJsonObject announcement{{"version", "2.3"}, {"remark", "Steadier link"},
                                 {"url", url.isEmpty() ? m_cloud.rootUrl() + kFirmwareFile : url}};
        // insert() replaces an existing key, so extra can override the defaults as well as add
        // "size" or "sha256".
        for (auto it = extra.begin(); it != extra.end(); ++it)
            announcement.insert(it.key(), it.value());
        announceText(QString::fromUtf8(QJsonDocument(announcement).toJson(QJsonDocument::Compact)));
    }
    // Writes the setting as it stands, which lets a test store text that is not JSON. The setting
    // holds the whole announcement and not just an address.
    static void announceText(const QString &text)
    {
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::UpdateProgressDownLoadUrl), text);
    }
    // A page beside the module of the variant folder.
    void makePage(const QString &variant)
    {
        // The page creates its module instance in the constructor, so the folder has to be in
        // place before it and can be given back right after.
        SystemConfig::setAppDirPathForTests(firmwareVariant(variant));
        m_page = new FirmwareUpgrades(m_host.get());
        m_page->setGeometry(m_host->rect());
        // Short enough for the tests and long enough to measure: theStoredFlagDelaysTheStart()
        // tells a delayed start from an immediate one by it.
        m_page->setStartDelayMs(300);
        SystemConfig::setAppDirPathForTests(QString());
    }
    // Whether the page shows the panel exactly.
    bool showsPanel(int panel) const
    {
        const FirmwarePanelLook look = firmwarePanelLook(panel);
        // The expected picture goes through QPixmap like the one in the label, so that a
        // conversion on the way does not make equal pictures differ.
        const QImage expected = QPixmap(look.image).toImage();
        const QImage shown = label("upgradesImage")->pixmap(Qt::ReturnByValue).toImage();
        // The number from panel() is not enough, so all that the user sees is compared too.
        // isVisible() also needs visible parents, which is why init() shows the host. A hidden
        // button may keep an old text, so its text counts only where a button is expected.
        return m_page->panel() == panel && shown == expected && label("upgradesTitle")->text() == look.title
               && label("upgradesHint")->text() == look.hint && button()->isVisible() == !look.button.isEmpty()
               && (look.button.isEmpty() || button()->text() == look.button) && bar()->isVisible() == look.bar;
    }
    // Message for failed checks. It gives each part that showsPanel() compares except the picture.
    QString describe() const
    {
        return QStringLiteral("panel %1 \"%2\" \"%3\" button %4 \"%5\" bar %6")
                .arg(m_page->panel())
                .arg(label("upgradesTitle")->text(), label("upgradesHint")->text())
                .arg(button()->isVisible())
                .arg(button()->text())
                .arg(bar()->isVisible());
    }
    // The page's picture once its layout followed the last panel change.
    QImage grabPage(const QString &name) const
    {
        // Changes to texts and visibility reach the geometry with the next layout pass. Forcing it
        // here keeps the grab and the label positions read after it in step.
        m_page->layout()->activate();
        return WidgetGrab::grab(m_page, name);
    }
    // The colour of the picture's badge, left of its glyph.
    QColor badge(const QImage &grab) const
    {
        return WidgetGrab::pixel(grab, label("upgradesImage")->geometry().topLeft() + QPoint(82, 94));
    }
    static QString firmwareTarget()
    {
        // Where the page stores its download. The same path must reach the module, and the file
        // must be gone after a refused one.
        return QDir(TestEnvironment::dataRoot()).absoluteFilePath(QStringLiteral("firmware/firmware.bin"));
    }

    // The simulated dongle goes first and the event follows, so the device is already missing when
    // the event is handled. A failing QVERIFY leaves just this helper, not the calling test,
    // although the test is still marked as failed.
    void unplug()
    {
        m_fixture->dongle()->unplug();
        m_fixture->feed(QStringLiteral("remove"));
        QVERIFY(m_fixture->waitForStatus(E::PLUGOUT, 3000));
    }
    // Same order as in unplug(): the device is back before its event is fed, and the helper
    // returns when the model reports it opened.
    void replug()
    {
        m_fixture->dongle()->replug();
        m_fixture->feed(QStringLiteral("add"));
        QVERIFY(m_fixture->waitForStatus(E::OPENED));
    }

private slots:
    void initTestCase()
    {
        // The cloud has to be running and scripted before the fixture plugs the dongle in, so that
        // requests made on the way find their replies.
        QVERIFY(m_cloud.startAsBuiltIn());
        ControllerFixture::scriptCloud(m_cloud);
        CloudUrlPolicy::setAllowedForTesting({}, true);
        QVERIFY(Dbmanager::instance()->init());
        // Installed before the fixture starts, so that usage uploads caused by plugging in already
        // meet the gate.
        OpcodeManager::setUploadGate(&m_gate);
        m_fixture = std::make_unique<ControllerFixture>(ControllerFixture::Instance::ProcessWide);
        QVERIFY(m_fixture->plugInAndReadOut());
        // A precondition of nearly all tests here: with a dongle of the first generation load()
        // goes straight to the failed panel.
        QVERIFY(VorxManager::instance()->isVorx2());
        // The table of failures computes its digest from fileBytes(3000) and announces a size of
        // 3000, so this length has to change together with those rows.
        m_firmware = CloudReply::fileBytes(3000);
    }
    void cleanupTestCase()
    {
        // Replies still under way are children of the service. They are waited for before the
        // gate, the fixture and the address policy they may depend on are taken away.
        QTRY_VERIFY(HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        OpcodeManager::setUploadGate(nullptr);
        // finish() lists what the fixture found amiss, and an empty list is the pass. It is called
        // while the fixture still exists, hence the reset after it.
        QCOMPARE(m_fixture->finish(), QStringList());
        m_fixture.reset();
        CloudUrlPolicy::resetForTesting();
    }
    void init()
    {
        // The reset also drops the replies the fixture needs, so they are scripted again before
        // those for the firmware are added.
        m_cloud.reset();
        ControllerFixture::scriptCloud(m_cloud);
        m_cloud.reply(kFirmwareFile, CloudReply::json(m_firmware), TestCloud::Route::Raw);
        // the same server under another host name, which the cloud's hosts do not include
        m_cloud.reply(QStringLiteral("files/moved.bin"),
                      CloudReply::redirect(QStringLiteral("http://localhost:%1/%2").arg(m_cloud.port()).arg(kFirmwareFile).toLatin1()),
                      TestCloud::Route::Raw);
        // An empty flag means no start delay. A test that wants the delay stores "1" itself.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::UpdateProgressFromHeadDisconnected),
                                                QString());
        announce();
        // A file left by the previous test would spoil the checks that nothing was stored.
        QFile::remove(firmwareTarget());
        m_host.reset(new QWidget);
        m_host->resize(964, 724);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }
    void cleanup()
    {
        // Held replies are let go before the page is destroyed, so that none is still waiting when
        // the cloud is asked to settle at the end.
        m_cloud.releaseHeld();
        // Deletes the page with its host. With an upgrade still running this blocks until the
        // module returns.
        m_host.reset();
        m_page = nullptr;
        // Runs after failed tests as well, so a test that stopped between unplugging and plugging
        // in does not leave the next one without a dongle.
        if (m_fixture->model().status() == E::PLUGOUT) {
            m_fixture->dongle()->replug();
            m_fixture->feed(QStringLiteral("add"));
            QVERIFY(m_fixture->waitForStatus(E::OPENED));
        }
        // Undoes the type set by aFirstGenerationDongleFetchesNothing().
        m_fixture->model().setEquipmentType(E::W12);
        QVERIFY(m_cloud.settle());
    }

    // The upgrading hint is one line in the usual window and wraps in a narrower one rather
    // than being cut (the layout check of the grab holds it to its box).
    void theHintWrapsWhereTheWindowIsNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("usual window") << 964 << false;
        QTest::newRow("narrow window") << 640 << true;
    }
    void theHintWrapsWhereTheWindowIsNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, wraps);
        m_host->resize(width, 724);
        makePage(QStringLiteral("stepped"));
        m_page->show();
        // Switches the panel directly, without load(), so neither a download nor the module is
        // involved in this layout test.
        m_page->updatePanel(0);
        QLabel *hint = label("upgradesHint");
        grabPage(QStringLiteral("hint"));
        const int line = hint->fontMetrics().height();
        // More than one and a half line heights counts as wrapped. With a line of 16 pixels the
        // limit is 24: one line of 16 stays under it, two lines of 32 exceed it.
        QCOMPARE(hint->height() > line + line / 2, wraps);
        QVERIFY(hint->geometry().right() < m_page->width());
        QVERIFY(hint->geometry().bottom() < label("upgradesTitle")->geometry().top() + 200);
    }

    void theProgressFillsTheBarFromSevenPercent()
    {
        ScriptedModule module(QStringLiteral("stepped"));
        QVERIFY(module.isLoaded());
        const int created = module.count("created");
        const int runs = module.count("runs");
        makePage(QStringLiteral("stepped"));
        // The instance is created with the page, before load() is called.
        QCOMPARE(module.count("created"), created + 1);
        m_page->load();
        QVERIFY2(showsPanel(0), qPrintable(describe()));
        // A new run means the file was downloaded, checked and accepted. The gated module now
        // waits for its first release, so the stored file can be read in peace.
        QTRY_COMPARE(module.count("runs"), runs + 1);
        QCOMPARE(module.lastPath(), firmwareTarget());
        QFile flashed(firmwareTarget());
        QVERIFY(flashed.open(QIODevice::ReadOnly));
        QCOMPARE(flashed.readAll(), m_firmware);

        // Reported percentage and expected bar value. 5 leaves the bar at 0, while 7 is the first
        // value it shows.
        const QList<QPair<int, int>> steps{{5, 0}, {7, 7}};
        for (const auto &step : steps) {
            module.release(1);
            // For the report of 5 the bar is at 0 already and this passes at once. The wait and
            // the second comparison catch a late change to 5.
            QTRY_COMPARE(m_page->findChildren<QProgressBar *>().first()->value(), step.second);
            QTest::qWait(50);
            QCOMPARE(bar()->value(), step.second);
            QVERIFY2(showsPanel(0), qPrintable(QString::number(step.first)));
        }
        const QImage upgrading = grabPage(QStringLiteral("panel-0-upgrading"));
        // At 7 percent the fill has reached a point 6 pixels from the left edge, but not one 200
        // pixels in.
        const QPoint barLeft = bar()->geometry().topLeft() + QPoint(6, 5);
        const QPoint barMiddle = bar()->geometry().topLeft() + QPoint(200, 5);
        QVERIFY(WidgetGrab::near(upgrading, barLeft, QColor(0x08, 0x6D, 0xE6), 40));
        QVERIFY(!WidgetGrab::near(upgrading, barMiddle, QColor(0x08, 0x6D, 0xE6), 40));

        // The third release lets the last report go, which ends the upgrade.
        module.release(1);
        QTRY_VERIFY2(showsPanel(1), qPrintable(describe()));
        // The module raises this count after its last report, so the done panel can show slightly
        // earlier. Hence the waiting comparison.
        QTRY_COMPARE(module.count("ended"), runs + 1);
        QVERIFY(!m_page->isRunning());
        const QImage done = grabPage(QStringLiteral("panel-1-done"));
        QVERIFY(WidgetGrab::hasContent(done));
        // the badge of the done picture is green
        QVERIFY2(badge(done).green() > 120 && badge(done).red() < 80, qPrintable(badge(done).name()));

        QSignalSpy switched(m_page, SIGNAL(onSwitch(QString, QString)));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(switched.size(), 1);
        // The button leads back to the main device page; the page itself only asks for the switch
        // by signal.
        QCOMPARE(switched.first(), (QVariantList{QStringLiteral("DEVICE"), QStringLiteral("MAIN")}));
    }

    // Just the exact value "1" delays the start, so "0" behaves like an empty flag.
    void theStoredFlagDelaysTheStart_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("delayed");
        QTest::newRow("earbuds disconnected for the upgrade") << "1" << true;
        QTest::newRow("no earbuds were disconnected") << "" << false;
        QTest::newRow("another value") << "0" << false;
    }
    void theStoredFlagDelaysTheStart()
    {
        QFETCH(QString, flag);
        QFETCH(bool, delayed);
        const QString key = QLatin1String(SettingKeys::UpdateProgressFromHeadDisconnected);
        VorxSetting::instance()->setCommonValue(key, flag);
        ScriptedModule module(QStringLiteral("quick"));
        makePage(QStringLiteral("quick"));
        QElapsedTimer clock;
        clock.start();
        m_page->load();
        QVERIFY2(showsPanel(0), qPrintable(describe()));
        // load() uses up a "1" by clearing it, so the next attempt is not delayed again. Other
        // values are left as they are.
        QCOMPARE(VorxSetting::instance()->getCommonValue(key), delayed ? QString() : flag);
        // The first request for the file marks the end of the delay, so the clock is read right
        // after it.
        QTRY_COMPARE(fileRequests(), 1);
        // The limit of 290 ms lies 10 ms under the delay set in makePage(), which leaves room for
        // a timer that fires a little early.
        if (delayed)
            QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        else
            QVERIFY2(clock.elapsed() < 290, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY2(showsPanel(1), qPrintable(describe()));
    }

    // The three numbers say how far an attempt got: file requested, file handed to the module,
    // module run. A size mismatch has 1, 0, 0, since the file must arrive before it can be
    // measured. A malformed size has 0, 0, 0, since the announcement is refused before a request
    // is made.
    void failuresEndOnTheFailedPanel_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("announcement"); // "" keeps the scripted one
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QStringList>("logged"); // whole messages; "*" at the end: the start of one
        // Digest of the bytes init() serves, needed by the matching row at the end.
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(CloudReply::fileBytes(3000), QCryptographicHash::Sha256).toHex());
        QTest::newRow("upgrade ends at 60") << "endsat60" << "" << 1 << 1 << 1 << QStringList{"firmware upgrade ended at 60"};
        // The module was asked to take the file but never ran, hence 1 added and 0 runs.
        QTest::newRow("file refused by the module") << "refuses" << "" << 1 << 1 << 0
                                                   << QStringList{"firmware file refused by the module"};
        // The file is requested although the module cannot be used: the missing functions end the
        // attempt after the download. The error texts come from the system's loader, so only the
        // start of those messages is compared.
        QTest::newRow("module without its functions")
                << "noexports" << "" << 1 << 0 << 0
                << QStringList{"resolve m_otaAddFilePathFunc err=*", "resolve m_otaprogressUpdateFunc err=*",
                               "resolve createMicroInst err=*", "firmware module missing"};
        QTest::newRow("no module file") << "absent" << "" << 1 << 0 << 0
                                        << QStringList{"load micro dll path=" + firmwareVariant("absent") + "/libvorx_ota.so",
                                                       "firmware module missing"};
        QTest::newRow("announcement not JSON") << "quick" << "not json" << 0 << 0 << 0
                                               << QStringList{"download err: download address refused: "};
        QTest::newRow("announcement without url") << "quick" << R"({"version":"2.3"})" << 0 << 0 << 0
                                                  << QStringList{"download err: download address refused: "};
        QTest::newRow("address on a foreign host") << "quick" << "foreign" << 0 << 0 << 0
                                                   << QStringList{"download err: download address refused: https://firmware.example.org/f.bin"};
        // 64 hexadecimal digits are well formed, so this row passes the check of the announcement
        // and fails on the file itself.
        QTest::newRow("digest mismatch")
                << "quick" << "sha256:" + QString(64, QLatin1Char('a')) << 1 << 0 << 0
                << QStringList{"download err: downloaded file refused: its SHA-256 digest differs from the announced one"};
        QTest::newRow("size mismatch") << "quick" << "size:2999" << 1 << 0 << 0
                                       << QStringList{"download err: downloaded file refused: 3000 bytes received, 2999 announced"};
        QTest::newRow("malformed digest") << "quick" << "sha256:abc" << 0 << 0 << 0
                                          << QStringList{"download err: the announced sha256 is not 64 hexadecimal digits"};
        // "size:" is followed by the announced value as JSON.
        for (const char *size : {R"("3000")", "-1", "1.5", "true", "[3000]", "1e17"})
            QTest::newRow(qPrintable(QStringLiteral("malformed size %1").arg(QLatin1String(size))))
                    << "quick" << QStringLiteral("size:") + QLatin1String(size) << 0 << 0 << 0
                    << QStringList{"download err: the announced size is not a byte count"};
        QTest::newRow("file missing on the server") << "quick" << "missing" << 1 << 0 << 0
                                                    << QStringList{"download err: Download failed: *"};
        // The target is on the same test server under another host name. Following the redirection
        // would therefore show up as a second request, and 1 proves that it was refused.
        QTest::newRow("redirected to another host")
                << "quick" << "redirected" << 1 << 0 << 0
                << QStringList{QStringLiteral("download err: Download failed: redirection to http://localhost:%1/%2 refused*")
                                       .arg(m_cloud.port())
                                       .arg(kFirmwareFile)};
        // The one row that succeeds. It shows that the checks let a correct file through and do
        // not simply refuse every announcement with a digest.
        QTest::newRow("matching digest and size") << "quick" << "sha256:" + sha << 1 << 1 << 1
                                                  << QStringList{"firmware upgrade ended at 100"};
    }
    void failuresEndOnTheFailedPanel()
    {
        QFETCH(QString, variant);
        QFETCH(QString, announcement);
        QFETCH(int, requests);
        QFETCH(int, added);
        QFETCH(int, runs);
        QFETCH(QStringList, logged);
        // The short words in the table stand for announcements that need the cloud's address. For
        // "sha256:" the size is always the right one, so the digest alone decides. For "size:" the
        // value is wrapped in brackets to make a parsable document: "size:-1" becomes [-1], whose
        // first element is -1. Other text is stored unchanged.
        if (announcement == QLatin1String("foreign"))
            announce({}, QStringLiteral("https://firmware.example.org/f.bin"));
        else if (announcement == QLatin1String("missing"))
            announce({}, m_cloud.rootUrl() + QStringLiteral("files/gone.bin"));
        else if (announcement == QLatin1String("redirected"))
            announce({}, m_cloud.rootUrl() + QStringLiteral("files/moved.bin"));
        else if (announcement.startsWith(QLatin1String("sha256:")))
            announce({{"sha256", announcement.mid(7)}, {"size", 3000}});
        else if (announcement.startsWith(QLatin1String("size:")))
            announce({{"size", QJsonDocument::fromJson("[" + announcement.mid(5).toUtf8() + "]").array().first()}});
        else if (!announcement.isEmpty())
            announceText(announcement);
        // Derived from the expected log line, so the row that succeeds has to keep a message
        // ending in 100 in first place.
        const bool succeeds = logged.first().endsWith(QLatin1String("100"));
        // Starts before the page is made, so that messages written while the module is being
        // loaded are captured too.
        LogCapture log;
        ScriptedModule module(variant);
        const int addedBefore = module.count("added");
        const int runsBefore = module.count("runs");
        makePage(variant);
        m_page->load();
        QTRY_VERIFY_WITH_TIMEOUT(showsPanel(succeeds ? 1 : 2), 10000);
        // The panel can change before the attempt has wound up. The panel is checked once more
        // after that, in case the end of the attempt replaced it.
        QTRY_VERIFY(!m_page->isRunning());
        QVERIFY2(showsPanel(succeeds ? 1 : 2), qPrintable(describe()));
        // Summed over the three addresses a row can lead to, so a request to the wrong one is
        // counted as well.
        QCOMPARE(m_cloud.requests(kFirmwareFile).size() + m_cloud.requests(QStringLiteral("files/gone.bin")).size()
                         + m_cloud.requests(QStringLiteral("files/moved.bin")).size(),
                 requests);
        QCOMPARE(module.count("added") - addedBefore, added);
        QCOMPARE(module.count("runs") - runsBefore, runs);
        for (const QString &line : logged)
            QVERIFY2(firmwareLogged(log, line), qPrintable(line));
        // a refused file does not stay behind
        if (variant == QLatin1String("quick") && !succeeds)
            QVERIFY(!QFileInfo::exists(firmwareTarget()));
        if (!succeeds) {
            const QImage failed = grabPage(QStringLiteral("panel-2-failed"));
            QVERIFY2(badge(failed).red() > 180 && badge(failed).green() < 120, qPrintable(badge(failed).name()));
        }
    }

    // A finished upgrade stays announced as done when the dongle is pulled out. A failed one
    // changes to the removed panel, because its hint asks for the dongle.
    void unpluggingLeavesOnlyTheDonePanel_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("on the done panel") << "quick" << 1 << 1;
        QTest::newRow("on the failed panel") << "endsat60" << 2 << 3;
    }
    void unpluggingLeavesOnlyTheDonePanel()
    {
        QFETCH(QString, variant);
        QFETCH(int, before);
        QFETCH(int, after);
        makePage(variant);
        m_page->load();
        // Waits for the end of the attempt too, so that the removal meets an idle page and not one
        // still finishing.
        QTRY_VERIFY_WITH_TIMEOUT(showsPanel(before) && !m_page->isRunning(), 10000);
        m_fixture->dongle()->unplug();
        m_fixture->feed(QStringLiteral("remove"));
        QVERIFY(m_fixture->waitForStatus(E::PLUGOUT, 3000));
        // Compared without waiting: the page must have switched by the time the model reports the
        // removal.
        QVERIFY2(showsPanel(after), qPrintable(describe()));
        if (after == 3)
        {
            const QImage removed = grabPage(QStringLiteral("panel-3-removed"));
            QVERIFY2(badge(removed).red() > 180 && badge(removed).green() < 120, qPrintable(badge(removed).name()));
        }
    }

    // Pulled out while the attempt waits or downloads: the attempt ends there, and the
    // dongle plugged in again is not flashed by it later; a new load starts a new one.
    void aRemovalBeforeTheFlashEndsTheAttempt_data()
    {
        QTest::addColumn<bool>("duringTheDelay");
        QTest::newRow("during the start delay") << true;
        QTest::newRow("during the download") << false;
    }
    void aRemovalBeforeTheFlashEndsTheAttempt()
    {
        QFETCH(bool, duringTheDelay);
        // Much longer than the 300 ms of makePage(), which gives the test time to pull the dongle
        // out while the page is still waiting.
        constexpr int kDelayMs = 2000;
        ScriptedModule module(QStringLiteral("quick"));
        const int added = module.count("added");
        const int runs = module.count("runs");
        makePage(QStringLiteral("quick"));
        if (duringTheDelay) {
            // Without the flag the start delay would not apply at all, however long it is.
            VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::UpdateProgressFromHeadDisconnected),
                                                    QStringLiteral("1"));
            m_page->setStartDelayMs(kDelayMs);
        } else {
            // The server takes the request but keeps the answer, which holds the page in the
            // downloading stage until releaseHeld().
            m_cloud.reply(kFirmwareFile, CloudReply::heldBackUntilReleased(CloudReply::json(m_firmware)),
                          TestCloud::Route::Raw);
        }
        m_page->load();
        if (duringTheDelay) {
            QCOMPARE(m_page->stage(), FirmwareUpgrades::Stage::Waiting);
        } else {
            // A held reply shows that the request reached the server, so the removal falls into
            // the download and not before it.
            QTRY_COMPARE(m_cloud.heldCount(), 1);
            QCOMPARE(m_page->stage(), FirmwareUpgrades::Stage::Downloading);
        }
        unplug();
        QVERIFY2(showsPanel(3), qPrintable(describe()));
        // Before the flash an attempt can be dropped at once, so the page is idle again without
        // waiting.
        QCOMPARE(m_page->stage(), FirmwareUpgrades::Stage::Idle);
        QVERIFY(!m_page->isRunning());

        replug();
        // The answer is let go only after the dongle is back, which is the moment a forgotten
        // attempt would go on and flash it.
        m_cloud.releaseHeld();
        // Waits beyond the point where the dropped attempt would have continued: 2300 ms against a
        // delay of 2000, or 500 ms for the released download.
        QTest::qWait(duringTheDelay ? kDelayMs + 300 : 500);
        // During the delay nothing was requested yet; during the download the one request had
        // already been made.
        QCOMPARE(fileRequests(), duringTheDelay ? 0 : 1);
        QCOMPARE(module.count("added"), added);
        QCOMPARE(module.count("runs"), runs);
        QVERIFY(!QFileInfo::exists(firmwareTarget()));
        QVERIFY2(showsPanel(3), qPrintable(describe()));

        // Replaces the held-back reply, so that the new attempt gets the file straight away.
        m_cloud.reply(kFirmwareFile, CloudReply::json(m_firmware), TestCloud::Route::Raw);
        m_page->load();
        QTRY_VERIFY2_WITH_TIMEOUT(showsPanel(1), qPrintable(describe()), 10000);
        QTRY_VERIFY(!m_page->isRunning());
        // One more run in the whole test, and it belongs to the second load.
        QCOMPARE(module.count("runs"), runs + 1);
    }

    // A flash cannot be stopped: the removed panel shows, and until the module returns a
    // re-plugged dongle and a new load start no second run beside it.
    void aRemovalDuringTheFlashShowsTheRemovedPanelAndStartsNoSecondRun()
    {
        ScriptedModule module(QStringLiteral("stepped"));
        const int runs = module.count("runs");
        makePage(QStringLiteral("stepped"));
        m_page->load();
        // The module has started and waits for its first release, so the removal below falls into
        // the flash.
        QTRY_COMPARE(module.count("runs"), runs + 1);
        QVERIFY2(showsPanel(0), qPrintable(describe()));

        unplug();
        QVERIFY2(showsPanel(3), qPrintable(describe()));
        // Unlike a removal before the flash, the panel changes but the attempt stays alive until
        // the module returns.
        QVERIFY(m_page->isRunning());
        QCOMPARE(m_page->stage(), FirmwareUpgrades::Stage::Flashing);
        replug();
        LogCapture log;
        m_page->load();
        QVERIFY(firmwareLogged(log, QStringLiteral("firmware upgrade already running: nothing new started")));
        // Gives a wrongly started second attempt time to show up in the counts below.
        QTest::qWait(200);
        QCOMPARE(fileRequests(), 1);
        QCOMPARE(module.count("runs"), runs + 1);
        // The refused load must not bring the upgrading panel back either.
        QVERIFY2(showsPanel(3), qPrintable(describe()));

        // the flash that went on reports its end as ever
        module.release(3);
        // The three permits cover the whole script, and its last report replaces the removed panel
        // by the done panel.
        QTRY_VERIFY2(showsPanel(1), qPrintable(describe()));
        QTRY_VERIFY(!m_page->isRunning());
        QCOMPARE(module.count("runs"), runs + 1);
    }

    // A download that receives nothing ends on the failed panel; the next load starts anew.
    void aStalledDownloadFailsAndTheNextLoadStartsAgain()
    {
        m_cloud.reply(kFirmwareFile, CloudReply::noReply(), TestCloud::Route::Raw);
        ScriptedModule module(QStringLiteral("quick"));
        const int runs = module.count("runs");
        makePage(QStringLiteral("quick"));
        // Shortens the wait for the test. The log message further down carries this value in
        // seconds, 600 ms as 0.6 s, so the two have to change together.
        m_page->setDownloadStallTimeoutMs(600);
        LogCapture log;
        m_page->load();
        // The request has arrived, so the failure that follows comes from the missing answer and
        // not from a failed connection.
        QTRY_COMPARE(fileRequests(), 1);
        QTRY_VERIFY2_WITH_TIMEOUT(showsPanel(2), qPrintable(describe()), 10000);
        QVERIFY(!m_page->isRunning());
        QVERIFY(firmwareLogged(log, QStringLiteral("download err: Download failed: nothing received for 0.6 s")));
        QCOMPARE(module.count("runs"), runs);

        // Lets go of the unanswered request before the address gets a working reply for the next
        // attempt.
        m_cloud.releaseHeld();
        m_cloud.reply(kFirmwareFile, CloudReply::json(m_firmware), TestCloud::Route::Raw);
        m_page->load();
        QTRY_VERIFY2_WITH_TIMEOUT(showsPanel(1), qPrintable(describe()), 10000);
        QCOMPARE(module.count("runs"), runs + 1);
    }

    void aSecondLoadWhileRunningStartsNothing()
    {
        ScriptedModule module(QStringLiteral("stepped"));
        const int runs = module.count("runs");
        const int added = module.count("added");
        makePage(QStringLiteral("stepped"));
        m_page->load();
        QTRY_COMPARE(module.count("runs"), runs + 1);
        // Two permits let the reports 5 and 7 through, which leaves the bar at 7 and the module
        // waiting for the third.
        module.release(2);
        QTRY_COMPARE(bar()->value(), 7);
        LogCapture log;
        m_page->load();
        QVERIFY(firmwareLogged(log, QStringLiteral("firmware upgrade already running: nothing new started")));
        QTest::qWait(200);
        QCOMPARE(fileRequests(), 1);
        QCOMPARE(module.count("added"), added + 1);
        QCOMPARE(module.count("runs"), runs + 1);
        // The refused load must leave the display of the running upgrade alone, so the bar does
        // not fall back to 0.
        QCOMPARE(bar()->value(), 7);
        module.release(1);
        QTRY_VERIFY2(showsPanel(1), qPrintable(describe()));
        // once it ended, a new load starts a new upgrade
        m_page->load();
        // Runs and requests both count from the start of the test: the first upgrade and this one
        // make two.
        QTRY_COMPARE(module.count("runs"), runs + 2);
        QCOMPARE(fileRequests(), 2);
        module.release(3);
        QTRY_VERIFY(showsPanel(1));
    }

    void aFirstGenerationDongleFetchesNothing()
    {
        // Changes the type in the shared model, which cleanup() sets back to W12.
        m_fixture->model().setEquipmentType(E::W11);
        QVERIFY(!VorxManager::instance()->isVorx2());
        ScriptedModule module(QStringLiteral("quick"));
        const int added = module.count("added");
        const int runs = module.count("runs");
        makePage(QStringLiteral("quick"));
        m_page->load();
        // Shown by load() itself, so there is nothing to wait for.
        QVERIFY2(showsPanel(2), qPrintable(describe()));
        QTest::qWait(200);
        QCOMPARE(fileRequests(), 0);
        QCOMPARE(module.count("added"), added);
        QCOMPARE(module.count("runs"), runs);
    }

    void closingWaitsForTheRunningUpgrade()
    {
        ScriptedModule module(QStringLiteral("stepped"));
        const int runs = module.count("runs");
        makePage(QStringLiteral("stepped"));
        m_page->load();
        QTRY_COMPARE(module.count("runs"), runs + 1);
        // Read while the module is held at its first step, so this run cannot be in the count yet.
        const int endedBefore = module.count("ended");
        // Deleting the page blocks this thread until the module returns, so the release has to
        // come from another one. Without it the gated module would sit out its own time limit.
        std::thread releaser([&module] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            module.release(3);
        });
        QElapsedTimer clock;
        clock.start();
        // Deleted directly so that the time can be measured. A child widget takes itself out of
        // its parent, so m_host does not delete it again.
        delete m_page;
        m_page = nullptr;
        const qint64 waited = clock.elapsed();
        // Joined before the checks: a failing check returns from the test, and destroying a thread
        // that was not joined ends the program. The thread also uses the module by reference.
        releaser.join();
        // The run had ended by the time the destructor returned, so no call into the page can
        // follow its deletion.
        QCOMPARE(module.count("ended"), endedBefore + 1);
        // The release comes 400 ms after the thread starts, a little before the clock does, and
        // the limit of 350 allows for that gap.
        QVERIFY2(waited >= 350, qPrintable(QString::number(waited)));
    }
};

NERBO_UI_TEST_MAIN(TestFirmwareUpgrades)
#include "tst_firmwareupgrades.moc"
