/*
 * Drives the live recording page against real process-wide parts: a device controller reading a
 * simulated dongle, the recording manager, a database and a scripted cloud. Audio enters either
 * straight at the device model or through the fake HID bus and its reader, then passes the manager
 * on its way to files, engines and waveform. Other cases emit the manager's signals directly and
 * check what the page makes of them. Because the controller, manager, settings and toast outlive
 * each case, init() puts the page's settings back to known values and cleanup() ends the recording
 * before it deletes the page. Device and cloud are connected once, in initTestCase(), and the
 * cases depend on that connection.
 */
#include "cloud/http/HttpService.h"
#include "config/ConfigModel.h"
#include "device/controller/ControllerFixture.h"
#include "support/cloud/TestCloud.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "hidImp.h"
#include "platform/udev/HidrawWatcher.h"
#include "recording/RecordManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/OpCodeDAO.h"
#include "store/db/RecordDAO.h"
#include "support/LogCapture.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimDongle.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"
#include "support/recording/RecordingEngine.h"
#include "support/recording/ToneFrames.h"
#include "support/udev/HidrawFixtures.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickWidget.h"
#include "ui/FormatDateTime.h"
#include "ui/HLabel.h"
#include "ui/LanguageScroll.h"
#include "ui/MaterialDetailMoreMenuChild.h"
#include "ui/RecordSettingDialog.h"
#include "ui/ToastDlg.h"
#include "ui/Toast.h"
#include "ui/TranslationSettingDialog.h"
#include "ui/WheelListWidget.h"
#include "ui/recording/RecordLiveShareDialog.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"
#include "ui/recording/RecordMoreMenu.h"
#include "ui/recording/RecordingPainter.h"
#include "ui/recording/RecordingView.h"
#include "ui/transClick.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

using E = EquipmentNamespace;

namespace {

// Gives each stored event as its id, a space and its value. Cases compare the whole list, so a
// surplus event or a wrong order fails just as a missing one does.
QStringList usageEvents()
{
    QStringList lines;
    for (const OpCodeEntity &e : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
        lines << e.EVENTID + QLatin1Char(' ') + e.EVENTVALUE;
    return lines;
}

// Called right before the action under test, so that events stored while the page opened or the
// recording started cannot enter the exact comparison with usageEvents().
void clearUsageEvents()
{
    Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll();
}

// Sends a press in the widget's middle without a release, so a widget passes only if it acts on
// the press. The event is handled before this returns: when the press opens a menu that runs its
// own event loop, the call comes back only after that menu has closed.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

void hover(QWidget *widget, bool in)
{
    // Enter and Leave are made by hand because the real pointer never moves in these tests.
    // sendEvent() delivers at once and does not take ownership, so an event on the stack is fine
    // here.
    QEvent event(in ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Fills in the name alone and leaves the other fields at their defaults, which is enough for the
// list and its labels in these cases.
MoreLanguageInfo language(const QString &name)
{
    MoreLanguageInfo info;
    info.name = name;
    return info;
}

// An empty name stands for no translation target. init() uses that to undo the target of an
// earlier case, and the chip's close icon depends on it.
void setTranslation(const QString &name)
{
    LanguageListEntiy target;
    target.name = name;
    ConfigModel::instance()->setTranslateLanguage(target);
}

// The page's requests to the shell, as lines.
class Requests : public QObject
{
public:
    // The connections have this object as their context, so they end with it. That matters because
    // a case keeps it on its stack while the page usually lives on until cleanup().
    explicit Requests(RecordingView *view)
    {
        // The signal can also be emitted with the name alone, so the two-argument form is named
        // explicitly. With an empty parent the recorded line ends in a space, as in "switch
        // SETTING ".
        connect(view, qOverload<QString, QString>(&RecordingView::onSwitch), this,
                [this](const QString &name, const QString &parent) { lines << QStringLiteral("switch %1 %2").arg(name, parent); });
        connect(view, &RecordingView::onClose, this, [this](const QString &name) { lines << QStringLiteral("close ") + name; });
        connect(view, &RecordingView::sg_updateAPPminWidth, this,
                [this](int width) { lines << QStringLiteral("minWidth %1").arg(width); });
    }
    // Requests in the order they were emitted, of all kinds mixed. Cases compare the full list,
    // which also proves that nothing else was asked for.
    QStringList lines;
};

// Counts a widget's paints; a delay makes each slow, as on a machine far slower than this one.
class PaintCount : public QObject
{
public:
    // Without an argument the delay is zero and the filter only counts.
    explicit PaintCount(std::chrono::milliseconds delay = {}) : m_delay(delay) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The filter runs on the GUI thread before the widget handles the event, so this sleep
            // blocks the whole event loop, as a slow paint would.
            std::this_thread::sleep_for(m_delay);
            ++paints;
        }
        // The event is passed on. Returning true would swallow the paint, and the page would never
        // work off its pending samples.
        return false;
    }
    int paints = 0;

private:
    std::chrono::milliseconds m_delay;
};

} // namespace

// The live recording page on the process-wide device controller (over a simulated dongle on
// the fake HID bus) and recording manager, with a real database: the recording's start,
// clock and waveform, mute, page width, health, quota, live sharing, the caption window's
// requests, languages and the recording's end; grabs of its looks.
class TestRecordingView : public QObject
{
    Q_OBJECT

private:
    // The page deletes itself after a recording has ended, and this pointer then turns null. Cases
    // wait for that, and cleanup() can delete it either way since deleting null does nothing.
    QPointer<RecordingView> m_view;
    std::unique_ptr<SimDongle> m_dongle;
    // Built on a reference to the dongle, so it has to be destroyed before m_dongle.
    std::unique_ptr<SimEarbuds> m_earbuds;
    TestCloud m_cloud;

    VorxManager *controller() { return VorxManager::instance(); }
    VorxModel *model() { return controller()->vorxModel(); }
    RecordManager *manager() { return RecordManager::instance(); }

    // Searches the page's whole widget tree by object name. The result is null when the name is
    // missing or the widget is not of type T.
    template <typename T = QWidget>
    T *child(const char *name)
    {
        return m_view->findChild<T *>(QLatin1String(name));
    }

    // Cases call this before or after startRecording() on purpose: one order checks that the page
    // follows a start, the other that it picks up a recording already running.
    void open()
    {
        m_view = new RecordingView;
        m_view->load();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
    }

    // A recording of the kind the status names, started as the device page starts one.
    void startRecording(E::RecordStatus status)
    {
        manager(); // the manager follows the dongle from its creation on
        // The controller takes its own number for the kind: 1 for captions, 0 for a call and 3 for
        // a scene, which is also what any other status falls to. An empty return text means that
        // the start was accepted.
        QCOMPARE(controller()->startRecord(status == E::RS_CAPTION ? 1 : status == E::RS_CALL ? 0 : 3), QString());
        QCOMPARE(model()->recordStatus(), status);
        // The manager may begin later than the model changes its status, so this waits. Audio fed
        // earlier could be missed.
        QTRY_VERIFY(manager()->isRecording());
    }

    // Hands microphone reports straight to the model on the calling thread, past the HID reader. A
    // frame is 20 ms, so 120 frames make 2.4 s. With zero frames nothing is fed and the recording
    // stays empty.
    void feedAudio(int frames)
    {
        const QList<QByteArray> encoded = ToneFrames::encode(frames, 440, 8000);
        for (const QByteArray &frame : encoded)
            model()->paraResult(SimDongleReadOut::audioReport(true, frame));
    }

    // The command ids of the dongle frames seen from frame from on (relayed frames skipped).
    QList<int> commandIds(int from = 0) const
    {
        // Callers note the frame count before an action and pass it as the start, so commands sent
        // earlier are left out. Byte 1 equal to 0x60 picks out the dongle's own commands, and byte
        // 3 is the command id; both are read as unsigned because a plain char can be negative.
        QList<int> ids;
        for (const QByteArray &frame : m_dongle->frames().mid(from))
            if (static_cast<quint8>(frame.at(1)) == 0x60)
                ids << static_cast<quint8>(frame.at(3));
        return ids;
    }

    // Can be called in any state. The model is set to idle even if the manager has already
    // stopped, because the next case's startRecord() goes through the same model.
    void stopRecording()
    {
        if (manager()->isRecording())
            manager()->Stop(false);
        model()->setRecordStatus(E::RS_IDLE, false);
    }

private slots:
    void initTestCase()
    {
        // A fixed zone makes the page's start time comparable with UTC plus nine hours on whatever
        // machine runs the test. tzset() makes the C library take up the changed variable.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        // Unless the environment already names a sound server, the address leads to a path under
        // the test's own root, so that the machine's sound server is not used.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER",
                    QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
        // The pages read records and usage events through this database, so it is opened before
        // the controller starts.
        QVERIFY(Dbmanager::instance()->init());
        // The cloud names the earbuds' model, without which nothing is relayed to them.
        QVERIFY(m_cloud.startAsBuiltIn());
        ControllerFixture::scriptCloud(m_cloud);
        // Reports 2^40 bytes free, so no case depends on the disk of the machine. The cast comes
        // before the shift because shifting a plain int by 40 places is undefined.
        controller()->setFreeSpaceSource([] { return qint64(1) << 40; });
        // A minute is longer than the checks on a toast take, so it cannot vanish in between. In
        // return, cases that raise one hide it themselves.
        Toast::instance()->setDuration(60000);

        // The dongle arrives after a first open found none.
        FakeHidBus::instance().reset();
        // Set before init() so that already the first attempt to open a device runs with these
        // pauses.
        hidImp::setPausesForTesting(10, 5);
        {
            // The capture lives only in this block. Waiting for the logged failure makes sure that
            // the attempt without a dongle is over before the dongle appears; otherwise the first
            // open might find it and the arrival path would go untested.
            LogCapture log;
            controller()->init();
            QVERIFY(QTest::qWaitFor([&log] { return log.contains(QStringLiteral("open hid fail")); }, 5000));
        }
        m_dongle = std::make_unique<SimDongle>();
        SimDongleReadOut::Identity identity;
        // The length is given explicitly, so the six raw bytes are taken as they are and not as a
        // text that ends at a zero byte.
        identity.mac = QByteArray("\x66\x55\x44\x33\x22\x11", 6);
        identity.earbudsMac = QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
        // The answers are taught before the arrival is announced, since the controller may start
        // asking as soon as it hears of the device.
        SimDongleReadOut::teach(*m_dongle, identity);
        m_earbuds = std::make_unique<SimEarbuds>(*m_dongle);
        // Plays the "add" events of the dongle's interfaces into the watcher, in place of the
        // events udev would send for a device plugged in.
        for (const auto &event : HidrawFixtures::dongleInterfaces(QStringLiteral("add")))
            controller()->deviceMonitor()->watcher()->feed(event);
        QTRY_COMPARE_WITH_TIMEOUT(model()->status(), E::OPENED, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(model()->connectDevice()->mac(), ControllerFixture::EarbudsMacText, 5000);
        // The waits follow the connection's stages: dongle opened, earbuds' address known, their
        // type known. Without the last one the mute cases could run before anything can be relayed
        // to the earbuds.
        QTRY_VERIFY_WITH_TIMEOUT(model()->connectDevice()->deviceType() >= 2, 5000);
    }

    void init()
    {
        // "0" is the standard width. The page width case stores "1" in the shared settings, and
        // every page opened later would take that over.
        VorxSetting::instance()->setCommonValue(QStringLiteral("record_width_type"), QStringLiteral("0"));
        // One language is enough for the full page. With an empty list the page would open in its
        // compact form, where the transcript, the live button and the language strip are hidden.
        ConfigModel::instance()->setRecordLanguages({language(QStringLiteral("English"))});
        setTranslation(QString());
        controller()->setPresentType(E::PT_NORMAL);
        clearUsageEvents();
    }

    void cleanup()
    {
        // The recording ends while the page still exists, so the page sees the stop as it would in
        // the program. Only then is it deleted, unless it has already gone by itself.
        stopRecording();
        delete m_view.data();
        // Delivers what the stop and the deletion left in the event queue, so that it does not
        // reach the next case's page.
        QCoreApplication::processEvents();
        QVERIFY(m_cloud.settle());
    }

    void cleanupTestCase()
    {
        // The recordings' cloud requests answer before the process ends, or their replies leak.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        // The controller goes first because it still reads from the simulated device. The earbuds
        // follow, then the dongle they refer to, and the bus is reset last.
        VorxManager::destroyInstance();
        m_earbuds.reset();
        m_dongle.reset();
        FakeHidBus::instance().reset();
    }

    void elapsedTimeShowsEveryHourDigit_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        // Parts of a second are cut off, not rounded: 999 ms is still second 0.
        QTest::newRow("under a second") << qint64(999) << "00:00:00";
        // 3723000 ms are 3723 s, which is 1 h (3600 s) + 2 min (120 s) + 3 s.
        QTest::newRow("mixed") << qint64(3723000) << "01:02:03";
        QTest::newRow("last second of an hour") << qint64(3599999) << "00:59:59";
        QTest::newRow("ten hours") << qint64(36000000) << "10:00:00";
        // 360000000 ms are 360000 s or 100 h. The hours neither wrap after a day nor get cut to
        // two digits; two is only the least number shown.
        QTest::newRow("a hundred hours") << qint64(360000000) << "100:00:00";
    }
    void elapsedTimeShowsEveryHourDigit()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(RecordingView::elapsedText(ms), text);
    }

    void dateTimeTextPadsEveryPart_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        // Month, day, hour and minute all have one digit, so each of them needs its leading zero.
        QTest::newRow("single digits") << QDateTime(QDate(2026, 1, 2), QTime(3, 4)) << "2026/01/02 03:04";
        // The 59 seconds are dropped, not rounded up; rounding would carry this time into the next
        // year.
        QTest::newRow("double digits") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "2025/12/31 23:59";
    }
    void dateTimeTextPadsEveryPart()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QCOMPARE(formatDateTime(when), text);
    }

    void aSceneRecordingTitlesCountsAndDrawsThePage()
    {
        open();
        // Counted before the second load() further down, which has to reuse the page's widgets and
        // not build another set.
        const int widgets = m_view->findChildren<QWidget *>().size();
        QCOMPARE(m_view->titleLabel()->text(), QStringLiteral("Recording..."));
        startRecording(E::RS_SCENE);
        QTRY_COMPARE(m_view->titleLabel()->text(), QStringLiteral("Performing live recording..."));
        // The label is checked against the creation time stored in the database, not against the
        // clock, so a minute that turns during the test does no harm.
        const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(manager()->recordId());
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(record.CREATETIME.toLongLong());
        QVERIFY(created.isValid());
        // Tokyo has no summer time: UTC + 9 all year.
        QCOMPARE(m_view->startTimeLabel()->text(), formatDateTime(created.toUTC().addSecs(9 * 3600)));

        feedAudio(120); // 2.4 s of microphone audio
        // Side 1 is the microphone and side 0 the far end, in the painter as well as in the audio
        // signal's flag.
        QTRY_VERIFY(m_view->painter()->queuedSamples(1) > 0);
        // 120 frames of 20 ms are 2400 ms, shown as 2 s. The label is renewed by an 800 ms timer,
        // hence the generous wait.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->timeLabel()->text(), QStringLiteral("00:00:02"), 3000);
        QVERIFY(child<ClickWidget>("mute")->isVisible());

        // Loads the page again in the middle of a recording. The widget count and the title must
        // stay as they were, which would fail if load() built anew or went back to the initial
        // title.
        m_view->load();
        QCOMPARE(m_view->findChildren<QWidget *>().size(), widgets);
        QCOMPARE(m_view->titleLabel()->text(), QStringLiteral("Performing live recording..."));
        // The strip's new labels show, and the strip is fitted, on the next turns of the loop.
        QTRY_VERIFY(!m_view->languageStrip()->labels().isEmpty() && m_view->languageStrip()->labels().first()->isVisible());
        QTest::qWait(50);
        QVERIFY(!m_view->languageStrip()->overlay()->isVisible());
        QCOMPARE(m_view->languageStrip()->width(), m_view->languageStrip()->lastWidth());
        const QImage standard = WidgetGrab::grab(m_view.data(), QStringLiteral("standard"));
        QVERIFY(WidgetGrab::hasContent(standard));
        // The panel's grey inside the 144 px side margins, the background outside them.
        QVERIFY(WidgetGrab::near(standard, QPoint(300, 300), QColor(0xF9, 0xF9, 0xF9)));
        // x = 60 lies inside the 144 px margin, so the panel's grey must not be found here. The
        // full-width case expects the opposite at the same point.
        QVERIFY(!WidgetGrab::near(standard, QPoint(60, 300), QColor(0xF9, 0xF9, 0xF9), 4));
    }

    // A frame of the dongle every 20 ms: the waveform paints at most every 80 ms, and the last
    // samples are shown.
    void theWaveformPaintsAtMostEveryEightyMilliseconds()
    {
        startRecording(E::RS_SCENE);
        open();
        QTest::qWait(100); // the page's own first paints
        PaintCount count;
        // Installed only after the page has settled, so the paints of showing it are not counted.
        m_view->painter()->installEventFilter(&count);
        const QList<QByteArray> encoded = ToneFrames::encode(100, 440, 8000);
        QElapsedTimer elapsed;
        elapsed.start();
        for (const QByteArray &frame : encoded) {
            model()->paraResult(SimDongleReadOut::audioReport(true, frame));
            // Waits in the event loop, not in a plain sleep, so that the timers and paints being
            // measured can run between two frames.
            QTest::qWait(20);
        }
        // Once no paint is pending, the last samples have been drawn too. Stopping the count
        // earlier could miss that final paint.
        QTRY_VERIFY(!m_view->painter()->paintPending());
        // Feeding 100 frames at 20 ms takes about 2000 ms. That allows 2000 / 80 + 5 = 30 paints,
        // well below the 100 that one paint per frame would give.
        const qint64 ms = elapsed.elapsed();
        // A frame is 640 bytes of 16-bit samples, so 320 samples. The 32000 here stay under the
        // 80000 the painter keeps, so none has been dropped.
        QCOMPARE(m_view->painter()->queuedSamples(1), 100 * 320);
        QVERIFY(count.paints > 0);
        // A few to spare for paints of the page's own.
        QVERIFY2(count.paints <= ms / 80 + 5, qPrintable(QStringLiteral("%1 paints in %2 ms").arg(count.paints).arg(ms)));
    }

    // However long the waveform takes to paint, every frame the dongle streams through the
    // HID reader reaches the PCM files, the engines and the waveform as the routing of the
    // recording's kind has it, and the paints take whatever came meanwhile at once.
    void everyFrameIsRecordedHoweverSlowThePaint_data()
    {
        QTest::addColumn<int>("status");
        // The far end has three destinations that are routed separately: the file, the engine and
        // the waveform. The microphone reaches all three in both rows and needs no column.
        QTest::addColumn<bool>("speakerFileFed");
        QTest::addColumn<bool>("speakerEngineFed");
        QTest::addColumn<bool>("farEndShown");
        // A scene keeps the far end out of the files; a call without the earbuds' link takes
        // its far end from the PC and its microphone through the echo canceller's thread.
        QTest::newRow("scene") << int(E::RS_SCENE) << false << true << true;
        QTest::newRow("call") << int(E::RS_CALL) << false << false << false;
    }
    void everyFrameIsRecordedHoweverSlowThePaint()
    {
        QFETCH(int, status);
        QFETCH(bool, speakerFileFed);
        QFETCH(bool, speakerEngineFed);
        QFETCH(bool, farEndShown);
        constexpr int kFrames = 250; // five seconds a side
        // 250 frames of 640 bytes are 160000 bytes a side, the size expected of every file, engine
        // and waveform that is fed.
        constexpr qint64 kBytes = qint64(kFrames) * 640;
        startRecording(E::RecordStatus(status));
        open();
        RecordingEngine micEngine;
        RecordingEngine speakerEngine;
        // The manager is given plain pointers to two objects on this stack, so the case has to
        // take them back before it returns.
        manager()->setEnginesForTesting(&micEngine, &speakerEngine);
        // Each paint longer than the page's frame, and so than the reader's hand-over: the
        // reports pile up behind a GUI thread that is busy most of the time.
        const int frameMs = m_view->painter()->frameInterval();
        // With an interval of zero the delay below would be zero as well, and the case would pass
        // without a slow paint.
        QVERIFY(frameMs > 0);
        // One and a half times the interval; an interval of 80 ms would make each paint last 120
        // ms.
        PaintCount slow(std::chrono::milliseconds(frameMs * 3 / 2));
        m_view->painter()->installEventFilter(&slow);
        qint64 shown[2] = {0, 0}; // far end, microphone
        int appends = 0;
        // The context object lives on the GUI thread, so audio emitted by another thread is queued
        // to it. The counters are therefore changed on one thread only and need no lock, and the
        // connection ends together with the paint counter.
        connect(manager(), &RecordManager::recordAudio, &slow, [&](bool mic, const QByteArray &data) {
            shown[mic] += data.size();
            ++appends;
        });

        // All frames are encoded before the thread starts, so encoding takes nothing from the 20
        // ms rhythm and the thread only reads the finished lists.
        const QList<QByteArray> mic = ToneFrames::encode(kFrames, 440, 8000);
        const QList<QByteArray> far = ToneFrames::encode(kFrames, 660, 8000);
        // The dongle keeps its own pace, whatever the GUI thread does.
        std::thread dongle([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kFrames; ++i) {
                // Each frame has a due time counted from the start, not from the frame before. A
                // late wake-up is made up for, and delays do not add up over the 250 frames.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * i));
                m_dongle->push(SimDongleReadOut::audioReport(true, mic.at(i)));
                m_dongle->push(SimDongleReadOut::audioReport(false, far.at(i)));
            }
        });
        // Every microphone frame decoded and counted, and shown as far as the echo job let it.
        const bool decoded = QTest::qWaitFor([&] { return manager()->durationMs() >= kFrames * 20; }, 120000);
        // Joined before the result is checked: a failing check returns from the case, and
        // destroying a thread that is still joinable ends the whole process. This is why the
        // wait's outcome is kept in a variable.
        dongle.join();
        QVERIFY2(decoded, qPrintable(QStringLiteral("%1 ms").arg(manager()->durationMs())));
        QTRY_VERIFY(!m_view->painter()->paintPending());
        // Bytes are halved to get 16-bit samples. The painter keeps at most 80000 of them, which
        // are 5 s at 16 kHz and just what 250 frames of 320 samples fill.
        QCOMPARE(m_view->painter()->queuedSamples(1), int(std::min<qint64>(shown[1] / 2, 80000)));
        // For a call nothing of the dongle's far end is shown, so both sides of this comparison
        // are zero there.
        QCOMPARE(m_view->painter()->queuedSamples(0), int(std::min<qint64>(shown[0] / 2, 80000)));
        QVERIFY(slow.paints > 0);
        // Fewer paints than appended blocks proves that a paint took several blocks at once. One
        // paint per block would fall further and further behind at this delay.
        QVERIFY2(slow.paints < appends, qPrintable(QStringLiteral("%1 paints of %2 appends").arg(slow.paints).arg(appends)));

        // The end takes what the echo job still held.
        const QString micFile = manager()->micFileName();
        // Both names are fetched while the recording runs. The sizes are read only after the
        // manager has stopped, when the files are complete.
        const QString speakerFileName = manager()->speakerFileName();
        controller()->stopRecord();
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRecording(), 20000);
        QCOMPARE(QFileInfo(micFile).size(), kBytes);
        // For a side that is not recorded, zero fits an empty file as well as none, since
        // QFileInfo reports size 0 for a missing file.
        QCOMPARE(QFileInfo(speakerFileName).size(), speakerFileFed ? kBytes : 0);
        QCOMPARE(qint64(micEngine.bytes.size()), kBytes);
        QCOMPARE(qint64(speakerEngine.bytes.size()), speakerEngineFed ? kBytes : 0);
        // The echo job's last blocks reach the page through the event queue after the stop.
        QTRY_COMPARE(shown[1], kBytes);
        QTRY_COMPARE(shown[0], farEndShown ? kBytes : 0);
        // Takes the local engines out of the manager again before they go out of scope, as it
        // would otherwise keep pointers to dead objects.
        manager()->setEnginesForTesting(nullptr, nullptr);
    }

    void theClockAndTheScrollRuleRunEvery800Ms()
    {
        open();
        // Asks for the timers of the page object itself; timers owned by its child widgets are not
        // in the list. One timer therefore has to serve both the clock and the scrolling.
        const QList<QAbstractEventDispatcher::TimerInfo> timers =
            QAbstractEventDispatcher::instance()->registeredTimers(m_view.data());
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first().interval, 800);
        // A coarse timer may be off by about five percent, which is acceptable for a clock that
        // shows whole seconds.
        QCOMPARE(timers.first().timerType, Qt::CoarseTimer);
    }

    void muteAsksTheDongleAndFollowsItsReport_data()
    {
        // The rows follow two rules. The earbuds get a command just when they are muted; the
        // dongle gets one unless the earbuds alone are muted. The state text belongs to the moment
        // before the press: 开启 (on) if either device was muted, 关闭 (off) if neither was. The event
        // id depends on the kind of recording.
        QTest::addColumn<bool>("dongleMuted");
        QTest::addColumn<bool>("headsetMuted");
        QTest::addColumn<bool>("sendsMute");
        QTest::addColumn<bool>("sendsHeadsetMute");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("event");
        QTest::newRow("neither muted") << false << false << true << false << "关闭" << int(E::RS_SCENE) << "K0085";
        QTest::newRow("dongle muted") << true << false << true << false << "开启" << int(E::RS_SCENE) << "K0085";
        QTest::newRow("headset only") << false << true << false << true << "开启" << int(E::RS_SCENE) << "K0085";
        QTest::newRow("both muted") << true << true << true << true << "开启" << int(E::RS_SCENE) << "K0085";
        QTest::newRow("call, neither muted") << false << false << true << false << "关闭" << int(E::RS_CALL) << "K0050";
        QTest::newRow("call, both muted") << true << true << true << true << "开启" << int(E::RS_CALL) << "K0050";
    }
    void muteAsksTheDongleAndFollowsItsReport()
    {
        QFETCH(bool, dongleMuted);
        QFETCH(bool, headsetMuted);
        QFETCH(bool, sendsMute);
        QFETCH(bool, sendsHeadsetMute);
        QFETCH(QString, state);
        QFETCH(int, status);
        QFETCH(QString, event);

        // The dongle's state is set before the page exists, so the page must read it on opening.
        // The earbuds' state comes later and must arrive as a change.
        model()->setMute(dongleMuted);
        startRecording(E::RecordStatus(status));
        open();
        // The page learns the earbuds' mute from their report.
        model()->connectDevice()->setMute(headsetMuted);
        auto *mute = child<ClickWidget>("mute");
        // The button has one look for two devices: it shows muted as soon as either of them is.
        const bool mutedLook = dongleMuted || headsetMuted;
        QCOMPARE(mute->toolTip(), mutedLook ? QStringLiteral("Muted - Click to switch") : QStringLiteral("Unmuted - Click to switch"));
        const QString look = mute->styleSheet();
        clearUsageEvents();
        // Remembers how many frames the dongle has seen, so that only those caused by the press
        // are searched.
        const int before = m_dongle->frames().size();

        press(mute);
        // Id 26 is the command expected when the dongle's mute is to change. It is waited for only
        // where it should come.
        if (sendsMute)
            QTRY_VERIFY(commandIds(before).contains(26));
        // Gives a command that should not be sent time to show up; without the pause its absence
        // would prove nothing.
        QTest::qWait(100);
        QCOMPARE(commandIds(before).contains(26), sendsMute);
        const QList<QByteArray> sent = m_dongle->frames().mid(before);
        // The earbuds' unmute (0x5407), relayed by the dongle.
        const bool relayed = std::any_of(sent.begin(), sent.end(),
                                         [](const QByteArray &f) { return SimEarbuds::relayedId(f) == 0x5407; });
        QCOMPARE(relayed, sendsHeadsetMute);
        QCOMPARE(usageEvents(), QStringList{QStringLiteral("%1 {\"state\":\"%2\"}").arg(event, state)});
        // Nothing changes before the dongle answers.
        QCOMPARE(mute->styleSheet(), look);

        if (sendsMute) {
            // The simulated dongle answers with the opposite of its earlier state, since the press
            // asks for a toggle.
            const bool nowMuted = !dongleMuted;
            // Report 28 with attribute 1 carries the new state in one byte. It takes the route of
            // a real report, through the reader into the model, so the model's value is waited
            // for.
            m_dongle->push(SimDongle::dongleReport(28, SimDongleReadOut::attribute(1, QByteArray(1, nowMuted ? 1 : 0))));
            QTRY_COMPARE(model()->mute(), nowMuted);
            // The look changes only if the combined state does. With both muted, the dongle's
            // answer leaves the earbuds muted, so the button must still look as before; with the
            // dongle alone muted, it turns to unmuted at once.
            if ((nowMuted || headsetMuted) != mutedLook)
                QTRY_VERIFY(mute->styleSheet() != look);
            else // the earbuds have not answered yet
                QCOMPARE(mute->styleSheet(), look);
            QCOMPARE(mute->toolTip(), (nowMuted || headsetMuted) ? QStringLiteral("Muted - Click to switch")
                                                                  : QStringLiteral("Unmuted - Click to switch"));
            if (sendsHeadsetMute) {
                // Now the earbuds have answered as well. Both are unmuted, and only at this point
                // may the tooltip change.
                model()->connectDevice()->setMute(false);
                QCOMPARE(mute->toolTip(), QStringLiteral("Unmuted - Click to switch"));
            }
        } else {
            model()->connectDevice()->setMute(false);
            QCOMPARE(mute->toolTip(), QStringLiteral("Unmuted - Click to switch"));
        }
        // Model and earbuds outlive the case, so a mute left behind would become the starting
        // state of the next row.
        model()->setMute(false);
        model()->connectDevice()->setMute(false);
    }

    void muteIsOfferedOnlyForCallsAndScenes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        // Captions record what is played, not the microphone, so there is nothing for the button
        // to mute.
        QTest::newRow("captions") << int(E::RS_CAPTION) << false << "Recording audio/video...";
        QTest::newRow("scene") << int(E::RS_SCENE) << true << "Performing live recording...";
        QTest::newRow("call") << int(E::RS_CALL) << true << "Recording a call...";
    }
    void muteIsOfferedOnlyForCallsAndScenes()
    {
        QFETCH(int, status);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        // Opened before the start, so title and button have to follow the change of status and are
        // not just set up correctly on opening.
        open();
        startRecording(E::RecordStatus(status));
        QTRY_COMPARE(m_view->titleLabel()->text(), title);
        QCOMPARE(child<ClickWidget>("mute")->isVisible(), shown);
    }

    void pageWidthMenuSetsTheLayoutAndStoresIt()
    {
        open();
        Requests requests(m_view);
        QCOMPARE(m_view->minimumWidth(), 1028);
        QCOMPARE(child("root")->maximumWidth(), 1012);
        // The press below does not return while the menu is open, so everything done in the menu
        // is queued beforehand and runs inside the menu's own event loop.
        QTimer::singleShot(0, m_view, [this] {
            QMenu *menu = m_view->openMenu();
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), QStringLiteral("more"));
            QCOMPARE(menu->size(), QSize(172, 65));
            // The width choices sit in a child menu that appears when the pointer enters this
            // entry. They cannot be found before that.
            hover(menu->findChild<ClickWidget *>(QStringLiteral("pageWidthW")), true);
            const QList<ClickWidget *> entries =
                menu->findChild<MaterialDetailMoreMenuChild *>()->findChildren<ClickWidget *>(QStringLiteral("wide"));
            QCOMPARE(entries.size(), 2);
            // The second entry is full width, the first the standard width.
            press(entries[1]);
        });
        press(child<ClickWidget>("moreW"));
        // The press has returned, so the menu has closed and the page must no longer offer it.
        QVERIFY(!m_view->openMenu());
        QCOMPARE(VorxSetting::instance()->getCommonValue(QStringLiteral("record_width_type")), QStringLiteral("1"));
        QCOMPARE(m_view->minimumWidth(), 0);
        QCOMPARE(child("root")->maximumWidth(), 9999);
        // At full width the content may grow up to 9999 px, in effect without limit, but keeps a
        // lower bound of 560. The fixed minimum widths of the page, the wave and the transcript
        // are lifted, or they would stop the window from shrinking.
        QCOMPARE(child("root")->minimumWidth(), 560);
        QCOMPARE(child("wave-container")->minimumWidth(), 0);
        QCOMPARE(m_view->transcriptList()->minimumWidth(), 0);
        // The page cannot set the limits of the window around it, so it tells the shell the new
        // minimum width, and does so once.
        QCOMPARE(requests.lines, QStringList{QStringLiteral("minWidth 1065")});
        const QImage full = WidgetGrab::grab(m_view.data(), QStringLiteral("full-width"));
        QVERIFY(WidgetGrab::hasContent(full));
        QVERIFY(WidgetGrab::near(full, QPoint(60, 300), QColor(0xF9, 0xF9, 0xF9)));

        // The stored width is the next page's.
        delete m_view.data();
        // The settings now hold "1". A newly built page has to read it and start at full width
        // without any use of the menu.
        open();
        QCOMPARE(child("root")->maximumWidth(), 9999);
    }

    void healthFollowsEveryErrorType_data()
    {
        // Types and texts are read in pairs, one signal each. A text sets the error of its type,
        // and an empty text clears it.
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("pill");
        QTest::addColumn<QString>("shown");

        QTest::newRow("network lost") << QList<int>{1} << QStringList{"Network lost"} << true << "Network lost";
        // Clearing hides the pill but leaves the label's last text in place, so "Network lost" is
        // still what the hidden label holds.
        QTest::newRow("lost and cleared") << QList<int>{1, 1} << QStringList{"Network lost", ""} << false << "Network lost";
        // Type 2 is set, then type 4, then 2 is cleared. Type 4 remains, so the pill stays with
        // "data gap"; a page that keeps a single flag would hide it.
        QTest::newRow("two errors, one cleared")
            << QList<int>{2, 4, 2} << QStringList{"<b>engine</b>", "data gap", ""} << true << "data gap";
        QTest::newRow("other type only changes the text")
            << QList<int>{3} << QStringList{"odd"} << false << "odd";
        // Three errors are cleared in the reverse order of their arrival. The pill may go only
        // with the last one.
        QTest::newRow("every error cleared")
            << QList<int>{1, 2, 4, 4, 2, 1} << QStringList{"a", "b", "c", "", "", ""} << false << "c";
    }
    void healthFollowsEveryErrorType()
    {
        QFETCH(QList<int>, types);
        QFETCH(QStringList, texts);
        QFETCH(bool, pill);
        QFETCH(QString, shown);
        open();
        // Emitted in the manager's place. Page and manager share the GUI thread, so each signal
        // has been handled when the loop goes on, and the checks need no waiting.
        for (int i = 0; i < types.size(); ++i)
            emit manager()->sg_EngineState(RecordManager::RecordingErrorType(types[i]), texts[i]);
        QCOMPARE(m_view->warningPill()->isVisible(), pill);
        QCOMPARE(m_view->transcriptionHealthy(), !pill);
        QCOMPARE(m_view->warningText()->text(), shown);
        // Plain format keeps markup in an error text, such as the <b> in one row, from being
        // rendered.
        QCOMPARE(m_view->warningText()->textFormat(), Qt::PlainText);
        QCOMPARE(m_view->painter()->playLineColor(), pill ? QColor(QStringLiteral("#F63C00")) : QColor(8, 109, 230));
        QCOMPARE(child("wave-container")->styleSheet().contains(QStringLiteral("1px solid #DF3B3B")), pill);
        if (pill) {
            QWidget *wave = child("wave-container");
            // The pill sits 20 px from the wave's right end and 10 px from its top. Its own width
            // enters the sum, so it must be moved whenever its text changes.
            QCOMPARE(m_view->warningPill()->pos(), QPoint(wave->width() - m_view->warningPill()->width() - 20, 10));
            const QImage unhealthy = WidgetGrab::grab(m_view.data(), QStringLiteral("unhealthy"));
            QVERIFY(WidgetGrab::hasContent(unhealthy));
            // The middle of the wave's upper edge, converted to page coordinates because the grab
            // covers the whole page. The frame is 1 px thick, hence the wide colour tolerance.
            const QPoint frame = wave->mapTo(m_view.data(), QPoint(wave->width() / 2, 0));
            QVERIFY(WidgetGrab::near(unhealthy, frame, QColor(0xDF, 0x3B, 0x3B), 60));
        }
    }

    // The pill takes the width of each text it shows and keeps to the wave's right end,
    // also when the page width changes.
    void thePillFitsEachTextAndKeepsToTheWavesEnd()
    {
        open();
        QWidget *pill = m_view->warningPill();
        QLabel *text = m_view->warningText();
        QWidget *wave = child("wave-container");
        // Two conditions have to hold together: the label is wide enough for its text, and the
        // pill's right end keeps its distance from the wave's. Resizing without moving would break
        // the second.
        const auto fitted = [&] {
            return text->width() >= text->fontMetrics().horizontalAdvance(text->text()) &&
                   pill->pos() == QPoint(wave->width() - pill->width() - 20, 10);
        };
        emit manager()->sg_EngineState(RecordManager::REC_ERR_NETWORK, QStringLiteral("Lost"));
        QVERIFY(pill->isVisible());
        QVERIFY(fitted());
        const int shortWidth = pill->width();
        const QString longText = QStringLiteral("Poor network environment. Transcription will be affected");
        emit manager()->sg_EngineState(RecordManager::REC_ERR_ENGINE, longText);
        QCOMPARE(text->text(), longText);
        // Asks for a growth of at least half the long text's width. That proves a new fit without
        // tying the case to exact font metrics or padding.
        QVERIFY(pill->width() > shortWidth + text->fontMetrics().horizontalAdvance(longText) / 2);
        QVERIFY(fitted());
        const QImage grab = WidgetGrab::grab(m_view.data(), QStringLiteral("pill-long"));
        QVERIFY(WidgetGrab::hasContent(grab));
        // Clears the engine error only. The network error from the start is still set, so the pill
        // has to stay visible.
        emit manager()->sg_EngineState(RecordManager::REC_ERR_ENGINE, QString());
        QVERIFY(pill->isVisible());
        emit manager()->sg_EngineState(RecordManager::REC_ERR_DATA, QStringLiteral("Gap"));
        // The pill must shrink again for a short text; "Gap" may differ from "Lost" by less than
        // 40 px.
        QVERIFY(pill->width() < shortWidth + 40);
        QVERIFY(fitted());

        // Full width through the page's menu: the wave widens, the pill follows its end.
        const int standardWave = wave->width();
        QTimer::singleShot(0, m_view, [this] {
            QMenu *menu = m_view->openMenu();
            QVERIFY(menu);
            hover(menu->findChild<ClickWidget *>(QStringLiteral("pageWidthW")), true);
            press(menu->findChild<MaterialDetailMoreMenuChild *>()->findChildren<ClickWidget *>(QStringLiteral("wide"))[1]);
        });
        press(child<ClickWidget>("moreW"));
        // The layout works on later turns of the event loop, so first the wave's new width and
        // then the pill's new place are waited for.
        QTRY_VERIFY(wave->width() > standardWave);
        QTRY_VERIFY(fitted());
    }

    void usedUpQuotaShowsTipOrQuotaPage()
    {
        open();
        // Nothing has been recorded, so there is no transcript to keep. This is what makes the
        // page switch to its quota page (index 1) and leave the tip at the bottom hidden.
        QVERIFY(!manager()->paragraphs());
        emit manager()->sg_transInsufficient();
        QCOMPARE(m_view->transcriptStack()->currentIndex(), 1);
        QVERIFY(!child("m_bottomTip")->isVisible());
        QVERIFY(!child<ClickWidget>("live")->isEnabled());
        const QImage quota = WidgetGrab::grab(m_view.data(), QStringLiteral("quota"));
        QVERIFY(WidgetGrab::hasContent(quota));
        // "live" disabled: neither a click nor the caption window's request shares.
        LogCapture log;
        m_view->onPresentDeliverData(QStringLiteral("suspendview"), QStringLiteral("RecordShareSetting"));
        press(child<ClickWidget>("live"));
        QVERIFY(m_view->liveShareDialog()->isHidden());
        // The request is in the log, so it did arrive. Together with the missing "beginLiving"
        // this shows that it was refused, not lost.
        QVERIFY(log.contains(QStringLiteral("RecordShareSetting")));
        QVERIFY(!log.contains(QStringLiteral("beginLiving")));

        // A language list that arrives now keeps the quota page.
        ConfigModel::instance()->setRecordLanguages({language(QStringLiteral("German"))});
        // A new language list normally brings up the transcript, as on the compact page. Here it
        // must not push the quota page aside.
        QVERIFY(!m_view->transcriptList()->isVisible());
    }

    void otherDeviceBannerOnlyOnTheNormalPresentation_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<bool>("shown");
        QTest::newRow("normal") << int(E::PT_NORMAL) << true;
        QTest::newRow("captions") << int(E::PT_CAPTIONS) << false;
    }
    void otherDeviceBannerOnlyOnTheNormalPresentation()
    {
        QFETCH(int, present);
        QFETCH(bool, shown);
        open();
        // Set after the page was opened, so the page has to look at the presentation when the
        // signal comes and not remember an earlier one.
        controller()->setPresentType(E::PresentType(present));
        emit manager()->sg_inOtherTransfer(true);
        QCOMPARE(child("container")->isVisible(), shown);
        if (shown) {
            const QImage banner = WidgetGrab::grab(m_view.data(), QStringLiteral("banner"));
            QVERIFY(WidgetGrab::hasContent(banner));
            QWidget *box = child("container");
            // The sample point is 4 px from the banner's left edge at half its height, to stay
            // clear of the text.
            QVERIFY(WidgetGrab::near(banner, box->mapTo(m_view.data(), QPoint(4, box->height() / 2)),
                                     QColor(223, 59, 59), 40));
            emit manager()->sg_inOtherTransfer(false);
            QVERIFY(!child("container")->isVisible());
        }
    }

    void liveSharingShowsOnlyWorkingLinks()
    {
        open();
        RecordLiveShareDialog *dialog = m_view->liveShareDialog();
        QVERIFY(dialog->isHidden());
        // The link and its password arrive as JSON under "data"; only the link decides whether the
        // dialog opens.
        const QString reply = QStringLiteral("{\"data\":{\"url\":\"https://live.example/s/abc\",\"pwd\":\"1234\"}}");
        emit manager()->sg_showLiveShareDialog(reply);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->url(), QStringLiteral("https://live.example/s/abc"));
        QVERIFY(!dialog->qrImage().isNull());
        const QImage share = WidgetGrab::grab(m_view.data(), QStringLiteral("share"));
        QVERIFY(WidgetGrab::hasContent(share));
        dialog->closePop();
        QVERIFY(dialog->isHidden());

        // A second click shows the held link again.
        press(child<ClickWidget>("live"));
        // No new reply was emitted in between, so the address shown can only be the one the dialog
        // has kept.
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->url(), QStringLiteral("https://live.example/s/abc"));
        dialog->closePop();

        // The link runs out: the notice, and the dead link is gone.
        emit manager()->sg_liveShareNoData();
        BasePopDialog *notice = m_view->noDataNotice();
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QVERIFY(dialog->isHidden());
        // Address and code are both emptied. If the address stayed, the next click on the button
        // would show the dead link again.
        QVERIFY(dialog->url().isEmpty());
        QVERIFY(dialog->qrImage().isNull());
        QPushButton *again = nullptr;
        for (QPushButton *button : notice->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Share again"))
                again = button;
        QVERIFY(again);
        again->click();
        // The notice stays, the dialog waits for the new reply.
        QTRY_VERIFY(notice->isVisible());
        // Asking again does not open the dialog yet, as there is no link to show until a reply
        // comes.
        QVERIFY(dialog->isHidden());
        emit manager()->sg_showLiveShareDialog(QStringLiteral("{\"data\":{\"url\":\"https://live.example/s/new\",\"pwd\":\"\"}}"));
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->url(), QStringLiteral("https://live.example/s/new"));
        dialog->closePop();
        notice->closePop();
        // Once closed, the notice is given up, so a link that runs out later gets a new one.
        QTRY_VERIFY(!m_view->noDataNotice());
    }

    void theDeadLinksEnlargedCodeGoesWithIt()
    {
        open();
        RecordLiveShareDialog *dialog = m_view->liveShareDialog();
        emit manager()->sg_showLiveShareDialog(QStringLiteral("{\"data\":{\"url\":\"https://live.example/s/old\",\"pwd\":\"\"}}"));
        QTRY_VERIFY(dialog->isVisible());
        // A press on the small code opens the enlarged one in a dialog of its own, which is not
        // hidden just because the share dialog is.
        press(dialog->findChild<QWidget *>(QStringLiteral("qrLabel")));
        // A guarded pointer, because the page may delete this dialog when the link dies; the
        // checks below allow for both outcomes.
        QPointer<RecordLiveShareQrCodeDialog> enlarged = dialog->enlargedDialog();
        QVERIFY(enlarged);
        QTRY_VERIFY(enlarged->isVisible());
        auto *code = enlarged->findChild<QLabel *>(QStringLiteral("qrCode"));
        QVERIFY(!code->pixmap(Qt::ReturnByValue).isNull());

        emit manager()->sg_liveShareNoData();
        QVERIFY(dialog->isHidden());
        QVERIFY(!enlarged || enlarged->isHidden());
        // If the dialog is only hidden, its picture must be gone too, or showing it again would
        // offer the dead code.
        if (enlarged)
            QVERIFY(enlarged->findChild<QLabel *>(QStringLiteral("qrCode"))->pixmap(Qt::ReturnByValue).isNull());
        m_view->noDataNotice()->closePop();
    }

    void aFailedShareGivesARedToast_data()
    {
        QTest::addColumn<QString>("reply");
        // The rows fail at successive points: the reply cannot be parsed, it has no link, or the
        // link is there but empty.
        QTest::newRow("not JSON") << "<html>bad gateway</html>";
        QTest::newRow("no link") << "{\"data\":{\"pwd\":\"1\"}}";
        QTest::newRow("empty link") << "{\"data\":{\"url\":\"\"}}";
    }
    void aFailedShareGivesARedToast()
    {
        QFETCH(QString, reply);
        open();
        emit manager()->sg_showLiveShareDialog(reply);
        QVERIFY(m_view->liveShareDialog()->isHidden());
        ToastDlg *toast = Toast::instance()->dialog();
        QVERIFY(toast);
        QTRY_VERIFY(toast->isVisible());
        QVERIFY(toast->findChild<QLabel *>() != nullptr);
        bool found = false;
        for (QLabel *label : toast->findChildren<QLabel *>())
            found = found || label->text() == QStringLiteral("Live stream failed. Try again later");
        QVERIFY(found);
        // A failed attempt leaves the button usable for another try, unlike a used-up quota, which
        // disables it.
        QVERIFY(child<ClickWidget>("live")->isEnabled());
        // The toast is shared by all cases and stays for a minute, so it is hidden here before the
        // next case looks for one.
        toast->hide();
    }

    void captionWindowRequestsComeBackOnClose_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        // Whether the page owes the caption window a switch back. Every request under the exact
        // name "suspendview" sets this, even with unknown data; only "comming" does not, since the
        // user stays on the page.
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("opens");
        QTest::newRow("setup") << "suspendview" << "recordSettingDialog" << true << "setup";
        QTest::newRow("translation") << "suspendview" << "translationSetting" << true << "translation";
        QTest::newRow("share") << "suspendview" << "RecordShareSetting" << true << "";
        QTest::newRow("back for good") << "suspendview" << "comming" << false << "";
        QTest::newRow("other data") << "suspendview" << "whatever" << true << "";
        // The name is compared with its case: "SuspendView" neither opens a dialog nor leaves a
        // switch pending.
        QTest::newRow("name in other case") << "SuspendView" << "recordSettingDialog" << false << "";
        QTest::newRow("other name") << "setting" << "translationSetting" << false << "";
    }
    void captionWindowRequestsComeBackOnClose()
    {
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(bool, pending);
        QFETCH(QString, opens);
        open();
        Requests requests(m_view);
        m_view->onPresentDeliverData(name, data);
        // Checked before any dialog closes, because closing one uses the pending switch up.
        QCOMPARE(m_view->switchBackPending(), pending);
        if (opens == QLatin1String("setup")) {
            QVERIFY(m_view->recordSettingDialog());
            QTRY_VERIFY(m_view->recordSettingDialog()->isVisible());
            m_view->recordSettingDialog()->closePop();
        } else if (opens == QLatin1String("translation")) {
            QVERIFY(m_view->translationDialog());
            QTRY_VERIFY(m_view->translationDialog()->isVisible());
            m_view->translationDialog()->closePop();
        } else {
            QVERIFY(!m_view->recordSettingDialog());
            QVERIFY(!m_view->translationDialog());
            // Any dialog that closes now brings the window back only when pending.
            m_view->liveShareDialog()->showPop();
            // Any of the page's dialogs can trigger the way back, so the share dialog is shown and
            // closed directly where the request opened none.
            m_view->liveShareDialog()->closePop();
        }
        const QStringList back{QStringLiteral("switch SUSPEND MAIN")};
        QCOMPARE(requests.lines, pending ? back : QStringList());
        // The switch is made once. If it stayed pending, the next dialog the user closes would
        // take them off the page.
        QVERIFY(!m_view->switchBackPending());
    }

    // The caption window asked to share: only a share dialog that opened brings it back; a
    // refused or failed share leaves nothing pending for the next dialog's close.
    void aShareForTheCaptionWindowComesBackOnlyThroughItsDialog_data()
    {
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("reply"); // the share service's reply; none when empty
        QTest::addColumn<bool>("opens");
        QTest::newRow("sharing disabled") << true << "" << false;
        QTest::newRow("failed reply") << false << "{\"data\":{\"pwd\":\"1\"}}" << false;
        QTest::newRow("link arrives") << false << "{\"data\":{\"url\":\"https://live.example/s/c\",\"pwd\":\"\"}}"
                                      << true;
    }
    void aShareForTheCaptionWindowComesBackOnlyThroughItsDialog()
    {
        QFETCH(bool, disabled);
        QFETCH(QString, reply);
        QFETCH(bool, opens);
        open();
        // Emitting the used-up quota is the way to disable sharing here.
        if (disabled)
            emit manager()->sg_transInsufficient();
        Requests requests(m_view);
        m_view->onPresentDeliverData(QStringLiteral("suspendview"), QStringLiteral("RecordShareSetting"));
        if (!reply.isEmpty()) {
            QVERIFY(m_view->switchBackPending()); // waiting for the reply
            emit manager()->sg_showLiveShareDialog(reply);
        }
        QCOMPARE(m_view->liveShareDialog()->isVisible(), opens);
        // After a failed reply the pending switch is dropped although no dialog has closed. With a
        // link it stays until the share dialog closes.
        QCOMPARE(m_view->switchBackPending(), opens);
        const QStringList back{QStringLiteral("switch SUSPEND MAIN")};
        if (opens) {
            m_view->liveShareDialog()->closePop();
            QCOMPARE(requests.lines, back);
            // Emptied so that the last comparison sees only what the later dialog causes.
            requests.lines.clear();
        }
        // A later dialog of the user's own, closed: the screen stays.
        emit m_view->translationChip()->clicked();
        QVERIFY(m_view->translationDialog());
        QTRY_VERIFY(m_view->translationDialog()->isVisible());
        m_view->translationDialog()->closePop();
        // Expected empty in every row: the share either used its switch up or lost it, so closing
        // the user's own dialog changes nothing.
        QCOMPARE(requests.lines, QStringList());
        if (ToastDlg *toast = Toast::instance()->dialog())
            toast->hide();
    }

    void theOneArgumentSwitchAsksForTheScreenAlone()
    {
        open();
        Requests requests(m_view);
        // Looked up by name and argument types at run time; the call returns false if no form with
        // a single text exists. The parent is then empty, which leaves the space at the end of the
        // line.
        QVERIFY(QMetaObject::invokeMethod(m_view.data(), "onSwitch", Q_ARG(QString, QStringLiteral("SETTING"))));
        QCOMPARE(requests.lines, QStringList{QStringLiteral("switch SETTING ")});
    }

    void subtitleModeHandsOverToTheCaptionWindow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("event");
        QTest::newRow("captions") << int(E::RS_CAPTION) << "K0054";
        QTest::newRow("scene") << int(E::RS_SCENE) << "K0084";
        QTest::newRow("call") << int(E::RS_CALL) << "K0051";
    }
    void subtitleModeHandsOverToTheCaptionWindow()
    {
        QFETCH(int, status);
        QFETCH(QString, event);
        startRecording(E::RecordStatus(status));
        open();
        Requests requests(m_view);
        // Cleared after the start and the opening, so that only the event of the press remains to
        // be compared.
        clearUsageEvents();
        press(child<ClickWidget>("desktop"));
        QCOMPARE(requests.lines, QStringList{QStringLiteral("switch SUSPEND MAIN")});
        QCOMPARE(usageEvents(), QStringList{event + QStringLiteral(" {\"mode\":\"subtitle\"}")});
    }

    void anEmptyLanguageListGivesTheCompactPage()
    {
        // Emptied before the page opens, so the compact form is the one it starts with; the list
        // set later checks the change to the full page.
        ConfigModel::instance()->setRecordLanguages({});
        open();
        QWidget *asr = child("asr");
        // This button takes the place of the hidden transcript controls and leads to the recording
        // settings, where a language can be chosen.
        QVERIFY(asr->isVisible());
        QVERIFY(!child("desktop")->isVisible());
        QVERIFY(!child("live")->isVisible());
        QVERIFY(!m_view->transcriptList()->isVisible());
        QVERIFY(!m_view->languageStrip()->isVisible());
        QVERIFY(!m_view->translationChip()->isVisible());
        QCOMPARE(child("wave-container")->height(), 188);
        QVERIFY(child("root")->height() <= 378);
        const QImage compact = WidgetGrab::grab(m_view.data(), QStringLiteral("compact"));
        QVERIFY(WidgetGrab::hasContent(compact));

        press(asr);
        QVERIFY(m_view->recordSettingDialog());
        QTRY_VERIFY(m_view->recordSettingDialog()->isVisible());
        m_view->recordSettingDialog()->closePop();

        // A list arrives: the full page with its strip.
        ConfigModel::instance()->setRecordLanguages({language(QStringLiteral("English")), language(QStringLiteral("French"))});
        QVERIFY(!asr->isVisible());
        QVERIFY(m_view->transcriptList()->isVisible());
        QCOMPARE(m_view->languageStrip()->labels().size(), 2);
        // The wave shrinks from 188 px to at most 48 to make room for the transcript.
        QCOMPARE(child("wave-container")->maximumHeight(), 48);
    }

    void theChipFollowsTheModelsTarget()
    {
        open();
        transClick *chip = m_view->translationChip();
        setTranslation(QStringLiteral("Japanese"));
        QCOMPARE(chip->text(), QStringLiteral("Japanese"));
        QVERIFY(chip->closeIconShown());
        // The chip does not clear itself. Its signal makes the page empty the model's target, and
        // the change of the model then takes the close icon away, so both always show the same
        // state.
        emit chip->translatedClosed();
        QVERIFY(ConfigModel::instance()->translateLanguage().name.isEmpty());
        QVERIFY(!chip->closeIconShown());
        emit chip->clicked();
        QVERIFY(m_view->translationDialog());
        QTRY_VERIFY(m_view->translationDialog()->isVisible());
        m_view->translationDialog()->closePop();
    }

    // The strip's room: from the title's right edge to the translation icon's left edge,
    // measured again as the page widens.
    void theStripDistanceRunsFromTheTitleToTheIcon()
    {
        open();
        QSignalSpy widths(m_view.data(), &RecordingView::sg_languageWith);
        QLabel *title = m_view->titleLabel();
        HLabel *icon = m_view->translationIcon();
        // Title and icon may have different parents, so both edges are converted to page
        // coordinates before they are subtracted.
        const auto gap = [&] {
            return icon->mapTo(m_view.data(), QPoint(0, 0)).x() - title->mapTo(m_view.data(), QPoint(title->width(), 0)).x();
        };
        m_view->resize(1028, 724);
        QTRY_COMPARE(m_view->stripDistance(), gap());
        const int narrow = m_view->stripDistance();
        const int narrowRoot = child("root")->width();
        QVERIFY(narrow > 0);
        // Drops the signals of the first layout, so the ones found later must come from the
        // widening.
        widths.clear();
        m_view->resize(1200, 724);
        QTRY_VERIFY(child("root")->width() > narrowRoot);
        QTRY_COMPARE(m_view->stripDistance(), gap());
        // All the width the content gains has to go to the strip; title and icon keep their sizes.
        QCOMPARE(m_view->stripDistance() - narrow, child("root")->width() - narrowRoot);
        QVERIFY(!widths.isEmpty());
        // The last signal must carry the final distance. A value from the middle of the layout
        // would leave the strip cut to the wrong width.
        QCOMPARE(widths.last().first().toInt(), m_view->stripDistance());
    }

    void aWideStripIsCutAndFaded_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("overlay");
        QTest::newRow("room enough") << 2000 << false;
        QTest::newRow("too narrow") << 60 << true;
    }
    void aWideStripIsCutAndFaded()
    {
        QFETCH(int, distance);
        QFETCH(bool, overlay);
        open();
        LanguageScroll *strip = m_view->languageStrip();
        // The width all labels need, taken before the cut so that the expected result does not
        // depend on it.
        const int content = strip->lastWidth();
        QVERIFY(content > 0);
        // Emitted directly in place of a layout, so that the case can choose a distance the window
        // would not give.
        emit m_view->sg_languageWith(distance);
        QCOMPARE(strip->overlay()->isVisibleTo(strip), overlay);
        // 32 px of the distance are kept free: 60 leaves 28 for the strip, which is then cut and
        // faded, while 2000 leaves 1968 and the strip keeps its own width.
        QCOMPARE(strip->width(), qMin(content, distance - 32));
    }

    void endingLeavesForTheListOrTheDevicePage_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QStringList>("lines");
        // The order counts: first the parent screen, then the list inside it, and the page closes
        // last, when there is somewhere to go.
        QTest::newRow("kept record") << 120 << false
                                     << QStringList{"switch MATERIAL MAIN", "switch MATERIALLIST MATERIAL", "close RECORD"};
        // Without audio no record is kept, so there is nothing to show in the list and the way
        // leads back to the device page.
        QTest::newRow("empty record") << 0 << false << QStringList{"switch DEVICE MAIN", "close RECORD"};
        // The caption window shows: nothing to switch to, the page still goes.
        QTest::newRow("page hidden") << 120 << true << QStringList{"close RECORD"};
    }
    void endingLeavesForTheListOrTheDevicePage()
    {
        QFETCH(int, frames);
        QFETCH(bool, hidden);
        QFETCH(QStringList, lines);
        startRecording(E::RS_SCENE);
        open();
        Requests requests(m_view);
        feedAudio(frames);
        if (hidden) {
            m_view->hide();
            controller()->stopRecord();
            // The page deletes itself some time after the stop. The recorded lines survive because
            // they are held by a separate object.
            QTRY_VERIFY_WITH_TIMEOUT(!m_view, 10000);
            QCOMPARE(requests.lines, lines);
            return;
        }
        ClickWidget *finish = nullptr;
        // The button is found by its tooltip, as it is looked up among all the page's click
        // widgets and not by an object name.
        for (ClickWidget *button : m_view->findChildren<ClickWidget *>())
            if (button->toolTip() == QStringLiteral("Finish recording"))
                finish = button;
        QVERIFY(finish);
        press(finish);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view, 10000);
        QCOMPARE(requests.lines, lines);
    }

    void anInterruptionEmptiesAndKeepsThePage()
    {
        startRecording(E::RS_SCENE);
        open();
        feedAudio(20);
        QTRY_VERIFY(m_view->painter()->queuedSamples(1) > 0);
        // Added by hand, so that there is a transcript row to clear without a speech engine.
        m_view->transcriptList()->addItem(QStringLiteral("row"));
        Requests requests(m_view);
        model()->setRecordStatus(E::RS_INTERRUPT, true);
        QTRY_VERIFY(!manager()->isRecording());
        // Unlike a normal end, an interruption keeps the page open: it empties the transcript and
        // the waveform but asks the shell for nothing.
        QVERIFY(m_view);
        QCOMPARE(m_view->transcriptList()->count(), 0);
        QCOMPARE(m_view->painter()->queuedSamples(1), 0);
        QCOMPARE(requests.lines, QStringList());
    }

    // A stop by hand while the dongle still streams: every frame the HID reader read before
    // it is in the microphone file, however many the reader held (here all of them: it
    // hands the stream over only once a minute), and at most one short for a read under way.
    void aStopWhileTheDongleStreamsKeepsEveryFrameRead()
    {
        struct IntervalBack
        {
            // The interval is process-wide. Restoring it in a destructor also covers the checks
            // that return early, so later cases do not get audio once a minute.
            ~IntervalBack() { hidImp::setDeliveryIntervalForTesting(hidImp::DeliveryIntervalMs); }
        } intervalBack;
        hidImp::setDeliveryIntervalForTesting(60000);
        startRecording(E::RS_SCENE);
        open();
        ClickWidget *finish = nullptr;
        for (ClickWidget *button : m_view->findChildren<ClickWidget *>())
            if (button->toolTip() == QStringLiteral("Finish recording"))
                finish = button;
        QVERIFY(finish);
        const QString micFile = manager()->micFileName();

        constexpr int kMostFrames = 1500;
        const QList<QByteArray> mic = ToneFrames::encode(kMostFrames, 440, 8000);
        const QList<QByteArray> far = ToneFrames::encode(kMostFrames, 660, 8000);
        std::atomic<int> pushed{0}; // reports, a microphone one first in each pair
        // Both values are shared between the test's thread and the dongle's, so they are atomic:
        // one counts up there and is read here, the other ends the loop from here.
        std::atomic<bool> streaming{true};
        std::thread dongle([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kMostFrames && streaming; ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * i));
                m_dongle->push(SimDongleReadOut::audioReport(true, mic.at(i)));
                ++pushed;
                m_dongle->push(SimDongleReadOut::audioReport(false, far.at(i)));
                ++pushed;
            }
        });
        // Kept in a variable and checked after the join, because returning while the thread still
        // runs would end the process.
        const bool streamed = QTest::qWaitFor([&] { return pushed >= 100; }, 60000);
        // At least this many were read when the stop began.
        const int pushedBefore = pushed;
        // pushed is read before the pending count. Reports that arrive in between only raise the
        // pending count, so the result can be too low but not too high, and it serves as a lower
        // bound.
        const int read = pushedBefore - m_dongle->commandInterface()->pendingReports();
        // Reports alternate, starting with the microphone: of 99 read reports 50 are the
        // microphone's, of 98 there are 49. Adding one before halving rounds in its favour.
        const int micRead = (read + 1) / 2;
        press(finish);
        QTest::qWait(100); // the dongle streams on a little
        // The thread may still finish the pair it is working on, so the final count is read only
        // after the join.
        streaming = false;
        dongle.join();
        QVERIFY(streamed);
        // What the reader still holds reaches the model (and is dropped) before the next case.
        hidImp::setDeliveryIntervalForTesting(hidImp::DeliveryIntervalMs);
        const auto device = m_dongle->commandInterface();
        // Waits until the device holds nothing more, so the reader has taken every report. The
        // queued ones are then delivered here and not in the next case.
        QVERIFY(device->waitUntilNothingKept(hidImp::ReadTimeoutMs, 5000));
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRecording(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view, 10000);
        const qint64 micFrames = QFileInfo(micFile).size() / 640;
        // The file must hold at least the frames read before the stop, less one for a read under
        // way. It cannot hold more than were pushed in all, which catches frames written twice.
        QVERIFY2(micFrames >= micRead - 1 && micFrames <= (pushed + 1) / 2,
                 qPrintable(QStringLiteral("%1 frames in the file of %2 read").arg(micFrames).arg(micRead)));
    }

    void anEndUnderTheOpenMenuWaitsForIt()
    {
        startRecording(E::RS_SCENE);
        open();
        Requests requests(m_view);
        // Queued before the press, because the press runs the menu's event loop and the end has to
        // arrive inside it.
        QTimer::singleShot(0, m_view, [this] {
            QVERIFY(m_view->openMenu());
            // The call is hung up at the dongle while the menu runs.
            model()->setRecordStatus(E::RS_IDLE, true);
        });
        // The page's own code is still on the stack while the menu is open. If the page were
        // deleted then, this call would return into a dead object, so it may go only after the
        // menu has closed.
        press(child<ClickWidget>("moreW"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_view, 10000);
        // No audio was fed, so the recording is empty and ends on the device page, as in the case
        // for empty records.
        QCOMPARE(requests.lines, (QStringList{"switch DEVICE MAIN", "close RECORD"}));
    }
};

NERBO_UI_TEST_MAIN(TestRecordingView)
#include "tst_recordingview.moc"
