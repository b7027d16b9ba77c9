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
#include "ui/recording/RecordingLabel.h"
#include "ui/TranscriptFontSubstitutes.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "store/db/SentenceDAO.h"
#include "ui/MarkMenu.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QNetworkReply>
#include <QFontInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include "ui/transClick.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>

#include <ctime>
#include <memory>

using E = EquipmentNamespace;

namespace {

// Presses the centre and leaves the button down. Tests of a held selection depend on that, and
// release the button themselves when they are done.
void pressAt(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

// Whether some pixel of the grab is within tolerance of the colour (glyph strokes of a text colour).
bool hasColour(const QImage &image, const QColor &colour, int tolerance)
{
    // Stops at the first pixel that matches, so one anti-aliased stroke of the right colour is
    // enough. An empty image has no pixel to match and gives false.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (WidgetGrab::distance(QColor::fromRgba(image.pixel(x, y)), colour) <= tolerance)
                return true;
    return false;
}

} // namespace

// The live transcript of the recording page on the process-wide device controller (over a
// simulated dongle) and recording manager, whose result assembly gets the engine's results,
// with a real database: rows, in-progress text, speaker labels, translations, fonts, refitting,
// scrolling, and the selection's marks and copy; grabs of the rows.
class TestRecordingViewTranscript : public QObject
{
    Q_OBJECT

private:
    // A QPointer because the page can go away by itself once its recording ends. It then reads as
    // null, and the delete in cleanup() does nothing.
    QPointer<RecordingView> m_view;
    // Declared before the earbuds, which are built on a reference to the dongle: members are
    // destroyed in reverse order, so the earbuds go first.
    std::unique_ptr<SimDongle> m_dongle;
    std::unique_ptr<SimEarbuds> m_earbuds;
    TestCloud m_cloud;
    // Position handed to the engine callbacks. It is not reset between tests, so positions go on
    // rising through the whole run.
    qulonglong m_offset = 0;

    VorxManager *controller() { return VorxManager::instance(); }
    VorxModel *model() { return controller()->vorxModel(); }
    RecordManager *manager() { return RecordManager::instance(); }

    // Comes after startRecording() in the tests here. A failed check in a helper like this one
    // normally leaves the helper alone, and the calling test goes on.
    void open()
    {
        m_view = new RecordingView;
        m_view->load();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
    }

    // Starts through the controller, as a device recording does, and returns once the manager has
    // taken it up. An empty string from startRecord() is the success the check asks for. Captions
    // map to 1, calls to 0 and anything else, here the scene recording, to 3.
    void startRecording(E::RecordStatus status)
    {
        manager(); // the manager follows the dongle from its creation on
        QCOMPARE(controller()->startRecord(status == E::RS_CAPTION ? 1 : status == E::RS_CALL ? 0 : 3), QString());
        QCOMPARE(model()->recordStatus(), status);
        // The manager starts in reaction to the device status, so it is polled rather than
        // expected to be recording at once. Results are injected only after this point.
        QTRY_VERIFY_WITH_TIMEOUT(manager()->isRecording(), 15000);
    }

    // Wraps the encoded tone frames as dongle audio reports and hands them to the model, so the
    // sound reaches the recording by the device's route.
    void feedAudio(int frames)
    {
        const QList<QByteArray> encoded = ToneFrames::encode(frames, 440, 8000);
        for (const QByteArray &frame : encoded)
            model()->paraResult(SimDongleReadOut::audioReport(true, frame));
    }

    // A long final text of words: it closes its paragraph and wraps in the row.
    static QString words(QChar letter)
    {
        // A pass adds seven characters, six letters and a space. 27 passes give 189, still below
        // 190, so the text ends at 28 passes and 196 characters, above the 180 at which a final
        // text closes its paragraph.
        QString text;
        while (text.size() < 190)
            text += QString(6, letter) + QLatin1Char(' ');
        return text;
    }

    // Runs from within some tests and once more from cleanup(), so Stop() is called only while a
    // recording is running.
    void stopRecording()
    {
        if (manager()->isRecording())
            manager()->Stop(false);
        // Set even if the manager has already stopped: after an interruption the status is still
        // RS_INTERRUPT and has to return to idle before the next test starts.
        model()->setRecordStatus(E::RS_IDLE, false);
    }

    // One engine result of a side, as the engine reports it.
    void result(bool mic, const QString &text, bool last, const QString &language = QString())
    {
        // Moved on before use, so two results never share a position: the first of the run is at
        // 10000000, the second at 20000000. The 5000000 passed along is half that step. The two
        // sides differ in the last argument too: the microphone names no speaker, the far side is
        // "Guest-1".
        m_offset += 10000000;
        if (mic)
            manager()->onMicrosoftResultMic(text, m_offset, 5000000, last, language, QString());
        else
            manager()->onMicrosoftResultSpeaker(text, m_offset, 5000000, last, language, QStringLiteral("Guest-1"));
    }

    // Looked up by object name on each call, so it gives the label that exists now, or null if the
    // page has no such row. The interruption test relies on that null.
    RecordingLabel *top(int n) { return m_view->findChild<RecordingLabel *>(QStringLiteral("top_%1").arg(n)); }
    RecordingLabel *bottom(int n) { return m_view->findChild<RecordingLabel *>(QStringLiteral("bottom_%1").arg(n)); }

    // Gives the transcript's own entity, not a copy. What a test writes to its TRANSLATION or
    // marks is what the page reads the next time it renders the row.
    SentenceEntity *sentence(int paragraph, int index)
    {
        return manager()->paragraphs()->at(paragraph).at(index);
    }

    // Selects characters of a row's label and releases: the page's menu opens when it takes it.
    void selectAndRelease(int row, int start, int length)
    {
        // Follows the order of a real drag: press, select, release. The release is the step at
        // which the page looks at the selection.
        RecordingLabel *label = top(row);
        QVERIFY(label);
        pressAt(label);
        label->setSelection(start, length);
        // If the page opens its menu, this call does not return until the menu has closed, because
        // the menu runs its event loop inside the release.
        QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    }

    // Runs a selection and, inside the menu, presses its left (mark) or right (copy) entry.
    void selectAndChoose(int row, int start, int length, const char *entry, QString *menuText = nullptr,
                         QString *selection = nullptr)
    {
        // Has to be queued before the release below: once the menu is open, this function is stuck
        // in that call, and the timer fires from the menu's own loop. The flag proves that the
        // menu was really there.
        bool opened = false;
        QTimer::singleShot(0, m_view, [&] {
            QMenu *menu = m_view->openMenu();
            if (!menu)
                return;
            opened = true;
            // Read while the menu is open, since the selection is cleared after a choice.
            if (selection)
                *selection = top(row)->selectedText();
            // Of the menu's texts, leaves out the empty ones and "Copy". What remains is the mark
            // entry, which reads "Mark" or "Cancel mark" depending on the selection.
            if (menuText)
                for (QLabel *l : menu->findChildren<QLabel *>())
                    if (!l->text().isEmpty() && l->text() != QStringLiteral("Copy"))
                        *menuText = l->text();
            // The press carries out the entry and also ends the menu, which lets the blocked
            // release return.
            pressAt(menu->findChild<ClickWidget *>(QLatin1String(entry)));
        });
        selectAndRelease(row, start, length);
        QVERIFY(opened);
        QVERIFY(!m_view->openMenu());
    }

    // One tick of the page's display timer, on demand.
    void tick()
    {
        // sendEvent() runs the page's handler before it returns, so the scroll bar can be checked
        // straight after. No event loop runs in between in which the page's own timer could slip
        // in another tick.
        QTimerEvent event(0);
        QCoreApplication::sendEvent(m_view.data(), &event);
    }

    // The three helpers below build the exact markup the page is expected to write. Label texts
    // are compared as whole strings, so a change of style in the page needs the same change here.
    // Text passed in must already be HTML-escaped.
    static QString blue(const QString &text)
    {
        return QStringLiteral("<span style='color:#086DE6;font-weight: 500;font-size: 15px;line-height: 24px;'>") + text +
               QStringLiteral("</span>");
    }
    // The speaker label is written even when it is empty: a scene recording without speaker
    // separation still starts its row with this span around nothing.
    static QString label(const QString &text)
    {
        return QStringLiteral("<span style='color:#555555;'>") + text + QStringLiteral("</span>");
    }
    // Marked characters. Unlike the blue of a sentence in progress, the span sets no weight or
    // size, so marking changes the colour alone.
    static QString orange(const QString &text)
    {
        return QStringLiteral("<span style='color:#FF5924;'>") + text + QStringLiteral("</span>");
    }

private slots:
    void initTestCase()
    {
        // Fixed before anything formats a local time, so the results do not depend on the
        // machine's zone. tzset() makes the C library take up the new value.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        // Points the sound client at a socket path inside the test root, so a sound server running
        // on the machine is not used. A value already in the environment is kept.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER",
                    QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
        QVERIFY(Dbmanager::instance()->init());
        // The cloud names the earbuds' model, without which nothing is relayed to them.
        QVERIFY(m_cloud.startAsBuiltIn());
        // The answers are scripted before the controller starts, so its first requests already
        // find them.
        ControllerFixture::scriptCloud(m_cloud);
        // Reports 2 to the power of 40 bytes free, one tebibyte, whatever the real disk holds. The
        // cast comes before the shift because 40 places do not fit a 32-bit int.
        controller()->setFreeSpaceSource([] { return qint64(1) << 40; });
        // Long enough for a toast to be still up when the copy test reads its text.
        Toast::instance()->setDuration(60000);

        // The dongle arrives after a first open found none.
        FakeHidBus::instance().reset();
        // Set before the controller starts its search for the device.
        hidImp::setPausesForTesting(10, 5);
        {
            // The capture has to exist before init(), or the message could be logged before anyone
            // listens. Seeing it shows that the attempt without a device is over, and only then is
            // the dongle added.
            LogCapture log;
            controller()->init();
            QVERIFY(QTest::qWaitFor([&log] { return log.contains(QStringLiteral("open hid fail")); }, 5000));
        }
        m_dongle = std::make_unique<SimDongle>();
        SimDongleReadOut::Identity identity;
        identity.mac = QByteArray("\x66\x55\x44\x33\x22\x11", 6);
        identity.earbudsMac = QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
        // The dongle learns its answers before the controller hears of it, since the controller
        // begins to read it out as soon as it is announced.
        SimDongleReadOut::teach(*m_dongle, identity);
        m_earbuds = std::make_unique<SimEarbuds>(*m_dongle);
        // Feeds the "add" events by hand, in place of the system's device notifications. This is
        // what makes the controller open the simulated dongle.
        for (const auto &event : HidrawFixtures::dongleInterfaces(QStringLiteral("add")))
            controller()->deviceMonitor()->watcher()->feed(event);
        // Three stages in the order they come about: the dongle is open, the earbuds' address has
        // been read, and their model is known. The tests start recordings and need all three.
        QTRY_COMPARE_WITH_TIMEOUT(model()->status(), E::OPENED, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(model()->connectDevice()->mac(), ControllerFixture::EarbudsMacText, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(model()->connectDevice()->deviceType() >= 2, 5000);
    }

    // Runs before each test function and before each data row of one, so settings changed by a row
    // do not carry over to the next.
    void init()
    {
        // Application fonts and substitutes belong to the process, so they are registered on the
        // first run only.
        static bool fontsRegistered = false;
        if (!fontsRegistered) {
            fontsRegistered = true;
            // The resource fonts as the program registers them at start-up.
            Q_INIT_RESOURCE(fonts);
            for (const QString &path : {QStringLiteral("://font/Resources/font/MiSansArabic-Normal.ttf"),
                                    QStringLiteral("://font/Resources/font/MiSansThai-Normal.ttf"),
                                    QStringLiteral("://font/Resources/font/en.ttf"),
                                    QStringLiteral("://font/Resources/font/ja.ttf")})
                QFontDatabase::addApplicationFont(path);
            // Maps the families the page asks for to fonts that are registered. The font test sees
            // the effect as a difference between QFont and QFontInfo.
            registerTranscriptFontSubstitutes();
        }
        // Speaker separation is off unless a test turns it on; a test that does so sets it before
        // it starts its recording.
        SystemConfig::setRecordRoleAuto(false);
        // With a recognition language the page shows its transcript list.
        MoreLanguageInfo english;
        english.name = QStringLiteral("English");
        ConfigModel::instance()->setRecordLanguages({english});
        controller()->setPresentType(E::PT_NORMAL);
    }

    // The recording ends first, while the page still exists, then the page goes. The events left
    // over run before the cloud is asked whether its requests have settled, as they may send more.
    void cleanup()
    {
        stopRecording();
        delete m_view.data();
        QCoreApplication::processEvents();
        QVERIFY(m_cloud.settle());
    }

    // Tears down in the reverse order of initTestCase(): the controller goes while the simulated
    // device still exists, then the earbuds, then the dongle they are built on, then the bus.
    void cleanupTestCase()
    {
        // The recordings' cloud requests answer before the process ends, or their replies leak.
        QTRY_VERIFY_WITH_TIMEOUT(
                HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        VorxManager::destroyInstance();
        m_earbuds.reset();
        m_dongle.reset();
        FakeHidBus::instance().reset();
    }

    void theSentenceInProgressGrowsInPlaceThenTurnsPlain()
    {
        startRecording(E::RS_SCENE);
        open();
        QVERIFY(manager()->micSentenceInProgress().isEmpty());
        result(true, QStringLiteral("Good"), false);
        QCOMPARE(m_view->transcriptList()->count(), 1);
        // The id is what ties later partial results to this sentence. The two sides keep separate
        // ids, so a microphone sentence in progress leaves the speaker's one empty.
        const QString id = sentence(0, 0)->SENTENCEID;
        QCOMPARE(manager()->micSentenceInProgress(), id);
        QVERIFY(manager()->speakerSentenceInProgress().isEmpty());
        QCOMPARE(top(0)->text(), label(QString()) + blue(QStringLiteral("Good")));
        QCOMPARE(m_view->prefixLength(0), 0);
        // Holds row numbers, not sentence ids: row 0 is the one still growing.
        QCOMPARE(m_view->inProgressParagraphs(), QSet<int>{0});

        // A partial result carries the full text so far and replaces the previous one, so the row
        // count stays at 1 and "Good" does not appear twice.
        result(true, QStringLiteral("Good morning"), false);
        QCOMPARE(m_view->transcriptList()->count(), 1);
        QCOMPARE(top(0)->text(), label(QString()) + blue(QStringLiteral("Good morning")));
        const QImage growing = WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("in-progress"));
        // Blue strokes show that the text is drawn as in progress; the absence of orange shows
        // that it is not taken for a mark.
        QVERIFY(hasColour(growing, QColor(0x08, 0x6D, 0xE6), 40));
        QVERIFY(!hasColour(growing, QColor(0xFF, 0x59, 0x24), 40));

        // The final text drops the blue span, clears the id and takes the row out of the
        // in-progress set, all within this call.
        result(true, QStringLiteral("Good morning."), true);
        QVERIFY(manager()->micSentenceInProgress().isEmpty());
        QCOMPARE(top(0)->text(), label(QString()) + QStringLiteral("Good morning."));
        QVERIFY(m_view->inProgressParagraphs().isEmpty());
        QVERIFY(bottom(0)->isHidden());
        const QImage rows = WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("plain"));
        QVERIFY(WidgetGrab::hasContent(rows));
    }

    // One row for each combination of recording type, separation switch and side. The kind column
    // says which speaker label the test has to expect.
    void speakerLabelsFollowTheTypeAndSeparation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("roleAuto");
        QTest::addColumn<bool>("mic");
        QTest::addColumn<QString>("kind"); // own, counterpart, role, unnamed (role cleared), none
        QTest::newRow("call, own voice") << int(E::RS_CALL) << false << true << "own";
        QTest::newRow("call, far end") << int(E::RS_CALL) << false << false << "counterpart";
        QTest::newRow("call, far end, separated") << int(E::RS_CALL) << true << false << "role";
        QTest::newRow("scene") << int(E::RS_SCENE) << false << true << "none";
        QTest::newRow("scene, separated") << int(E::RS_SCENE) << true << true << "role";
        QTest::newRow("captions") << int(E::RS_CAPTION) << false << false << "none";
        QTest::newRow("captions, separated") << int(E::RS_CAPTION) << true << false << "role";
        QTest::newRow("call, far end, separated, no role name") << int(E::RS_CALL) << true << false << "unnamed";
        QTest::newRow("scene, separated, no role name") << int(E::RS_SCENE) << true << true << "unnamed";
    }
    void speakerLabelsFollowTheTypeAndSeparation()
    {
        QFETCH(int, status);
        QFETCH(bool, roleAuto);
        QFETCH(bool, mic);
        QFETCH(QString, kind);
        // Overrides the false that init() has just set, before the recording starts.
        SystemConfig::setRecordRoleAuto(roleAuto);
        startRecording(E::RecordStatus(status));
        open();
        result(mic, QStringLiteral("Hi & <you>"), true);
        QTRY_COMPARE(m_view->transcriptList()->count(), 1);
        SentenceEntity *first = sentence(0, 0);
        if (kind == QLatin1String("unnamed")) {
            // Takes the role name away after the fact and emits an empty result, which renders the
            // rows again without adding a sentence. The page then falls back to a numbered name.
            first->ROLENAME.clear();
            emit manager()->recordResult({});
        }
        const QImage row = WidgetGrab::grab(top(0), QStringLiteral("label"));
        QVERIFY(WidgetGrab::hasContent(row));
        // Stays empty for the kind "none": the row then starts with a span around nothing, and the
        // prefix length is 0.
        QString expected;
        if (kind == QLatin1String("own")) {
            // Compared as it comes, with no colon added, unlike the role name below.
            expected = UserManager::instance()->selfSpeakerName();
        } else if (kind == QLatin1String("counterpart")) {
            expected = QStringLiteral("Counterpart:");
        } else if (kind == QLatin1String("role")) {
            QVERIFY(!first->ROLENAME.isEmpty());
            expected = first->ROLENAME + QLatin1Char(':');
        } else if (kind == QLatin1String("unnamed")) {
            expected = QStringLiteral("Speaker 1:");
        }
        // Label and sentence are both escaped, so "<you>" shows as typed and is not read as a tag.
        // The prefix length counts characters as shown, not markup: "Counterpart:" gives 12.
        QCOMPARE(top(0)->text(), label(expected.toHtmlEscaped()) + QStringLiteral("Hi &amp; &lt;you&gt;"));
        QCOMPARE(m_view->prefixLength(0), expected.size());
    }

    void translationsShowInTheSecondLabelAndHideWhenEmpty()
    {
        startRecording(E::RS_SCENE);
        open();
        // The configuration is fetched, changed in one field and set again, so the other engine
        // settings stay as they are.
        TransferConfigEngine config = manager()->engineConfig();
        config.translateLanguage = QStringLiteral("en");
        manager()->setEngineConfig(config);
        result(true, QStringLiteral("Bonjour."), true);
        QVERIFY(bottom(0)->isHidden());
        // The short first sentence has not closed its paragraph, so this one grows in the same
        // row, and the row can be rendered again without a new one.
        result(true, QStringLiteral("Encore"), false);
        // The translation reply fills the sentences the transcript holds.
        sentence(0, 0)->TRANSLATION = QStringLiteral("Hello <b>.");
        result(true, QStringLiteral("Encore une"), false); // a result re-renders the rows
        QCOMPARE(bottom(0)->text(), QStringLiteral("Hello <b>."));
        // The lower label is plain text, so "<b>" is handed over unescaped and shown literally.
        // The upper label holds markup and needs escaping.
        QCOMPARE(bottom(0)->textFormat(), Qt::PlainText);
        QVERIFY(!bottom(0)->isHidden());
        // The lower label's font follows the language translated into, here English, not the
        // language spoken.
        QCOMPARE(bottom(0)->font().family(), QStringLiteral("MiSans Latin Normal"));
        const QImage rows = WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("translation"));
        QVERIFY(WidgetGrab::hasContent(rows));
        // The translation's grey below the sentence's near-black, neither in the other's label.
        QVERIFY(top(0)->height() > 0 && bottom(0)->height() > 0);
        QVERIFY(bottom(0)->y() >= top(0)->y() + top(0)->height());
        const QImage sentenceRow = WidgetGrab::grab(top(0), QStringLiteral("translation-sentence"));
        const QImage translationRow = WidgetGrab::grab(bottom(0), QStringLiteral("translation-text"));
        QVERIFY(hasColour(sentenceRow, QColor(0x11, 0x11, 0x11), 12));
        QVERIFY(hasColour(translationRow, QColor(0x55, 0x55, 0x55), 12));
        // The two greys differ by 0x44, that is 68, in each channel, so a tolerance of 40 does not
        // take the translation's own colour for the sentence's.
        QVERIFY(!hasColour(translationRow, QColor(0x11, 0x11, 0x11), 40));

        // Clearing the field does nothing by itself; the label is hidden when the next result
        // renders the row.
        sentence(0, 0)->TRANSLATION.clear();
        result(true, QStringLiteral("Encore une fois"), false);
        QVERIFY(bottom(0)->isHidden());
    }

    void aThaiRowAsksForItsFamilyAGreekOneKeepsIt()
    {
        startRecording(E::RS_SCENE);
        open();
        result(true, QStringLiteral("สวัสดีครับ"), true, QStringLiteral("th"));
        result(true, QStringLiteral("Γειά"), false, QStringLiteral("th"));
        // The family asked for and the font really used are two things: QFont keeps the requested
        // name, while QFontInfo names the font it resolves to through the substitutes.
        QCOMPARE(top(0)->font().family(), QStringLiteral("MiSans Thai Normal"));
        QCOMPARE(QFontInfo(top(0)->font()).family(), QStringLiteral("Noto Sans Thai"));

        // setLanguageFont() is static and takes a QLabel, so it can be tried without a page. Greek
        // leaves the family alone; Japanese, on the same label, then changes it, which shows that
        // the call does act.
        QLabel greek;
        const QString family = greek.font().family();
        RecordingView::setLanguageFont(&greek, QStringLiteral("el"));
        QCOMPARE(greek.font().family(), family);
        RecordingView::setLanguageFont(&greek, QStringLiteral("ja"));
        QCOMPARE(greek.font().family(), QStringLiteral("MiSans Normal"));
        QCOMPARE(QFontInfo(greek.font()).family(), QStringLiteral("VL PGothic"));
    }

    void anUpdateRefitsOnlyTheLastFiveRows()
    {
        startRecording(E::RS_SCENE);
        open();
        // A final text of 180 characters or more closes its paragraph.
        for (int i = 0; i < 8; ++i)
            result(true, QString(190, QLatin1Char('a' + i)), true);
        QTRY_COMPARE(m_view->transcriptList()->count(), 8);
        // A width of 100 serves as a marker: a row the page refits gets another width, and an
        // untouched one keeps it.
        for (int i = 0; i < 8; ++i)
            top(i)->setFixedWidth(100);
        result(true, QStringLiteral("next"), false);
        // Read back rather than assumed. With 9 rows, for example, rows 0 to 3 must still be 100
        // wide and rows 4 to 8 must not.
        const int rows = m_view->transcriptList()->count();
        QVERIFY(rows >= 8);
        const int width = m_view->transcriptList()->width() - 16;
        for (int i = 0; i < rows; ++i)
            QCOMPARE(top(i)->width() == 100, i < rows - 5);
        // Guards the marker: if the list's fitted width happened to be 100, the loop above could
        // not tell a refitted row from an untouched one.
        QVERIFY(width != 100);
    }

    void afterAHiddenSpellRefittingResumesWhereItStopped()
    {
        startRecording(E::RS_SCENE);
        open();
        for (int i = 0; i < 8; ++i)
            result(true, words(QLatin1Char('a' + i)), true);
        // The caption window takes the screen: the page is hidden while results go on.
        m_view->hide();
        for (int i = 0; i < 8; ++i)
            result(true, words(QLatin1Char('k' + i)), true);
        // The row at which refitting stopped when the page was hidden. It is static, so it is
        // asked of the class and not of this page.
        const int resume = RecordingView::resumeIndex();
        QVERIFY(resume >= 8);
        const int hiddenRows = m_view->transcriptList()->count();
        // The stopping point has to lie before the last five rows. Otherwise resuming there would
        // look the same as an ordinary update: with 16 rows the last five begin at 11, well after
        // 8.
        QVERIFY(hiddenRows - 5 > resume);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
        for (int i = 0; i < hiddenRows; ++i)
            top(i)->setFixedWidth(100);
        // The first update after the return refits from the stopping point to the end, so only the
        // rows before it keep the marker.
        result(true, QStringLiteral("back"), false);
        const int rows = m_view->transcriptList()->count();
        for (int i = 0; i < rows; ++i)
            QCOMPARE(top(i)->width() == 100, i < resume);
        // Visible again: the next update refits the last five only.
        for (int i = 0; i < rows; ++i)
            top(i)->setFixedWidth(100);
        // Replaces the partial text of the row before, so the number of rows read above still
        // holds.
        result(true, QStringLiteral("back again"), false);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(top(i)->width() == 100, i < rows - 5);
    }

    // Results while the page is hidden (the caption window took the screen) or its window is
    // minimised; once it can be seen again, every row is what a page shown all along shows:
    // texts, fonts, translations shown or hidden, heights.
    void aPageBackOnScreenShowsWhatAPageShownAllAlongShows_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }
    void aPageBackOnScreenShowsWhatAPageShownAllAlongShows()
    {
        QFETCH(bool, minimise);
        startRecording(E::RS_SCENE);
        open();
        // A second page on the same manager, which stays on screen and serves as the reference. It
        // gets the same size, as the row heights depend on where the text wraps.
        RecordingView shown;
        shown.load();
        shown.resize(m_view->size());
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        TransferConfigEngine config = manager()->engineConfig();
        config.translateLanguage = QStringLiteral("en");
        manager()->setEngineConfig(config);
        // Three long final texts fill and close three rows, so the sentence that follows grows in
        // a row of its own.
        for (int i = 0; i < 3; ++i)
            result(true, words(QLatin1Char('a' + i)), true, QStringLiteral("el"));
        result(true, QStringLiteral("Encore"), false, QStringLiteral("en"));
        const int growing = m_view->micInProgressParagraph();
        QVERIFY(growing > 0);

        if (minimise)
            m_view->showMinimized();
        else
            m_view->hide();
        // Qt counts a minimised window as visible and a hidden one as not, so the expected value
        // is the flag itself. A page that asked isVisible() alone would miss the minimised case.
        QCOMPARE(m_view->isVisible(), minimise);
        const QString before = top(growing)->text();
        // A row in progress grows and changes language, translations come and go, rows close
        // and new ones follow past the last five.
        sentence(0, 0)->TRANSLATION = QStringLiteral("Hello <b>.");
        result(true, QStringLiteral("Encore une"), false, QStringLiteral("th"));
        manager()->paragraphs()->at(growing).last()->TRANSLATION = QStringLiteral("Again");
        result(true, words(QLatin1Char('k')), true, QStringLiteral("en"));
        // Changing the target language half way gives the earlier and later rows different
        // translation fonts, which the page has to get right after its return.
        config.translateLanguage = QStringLiteral("ja");
        manager()->setEngineConfig(config);
        for (int i = 0; i < 6; ++i)
            result(true, words(QLatin1Char('m' + i)), true, i % 2 ? QStringLiteral("th") : QStringLiteral("el"));
        // A closed paragraph can be followed by an empty one that waits for the next sentence, so
        // this steps back to the last paragraph that holds something.
        int last = manager()->paragraphs()->size() - 1;
        while (last > 0 && manager()->paragraphs()->at(last).isEmpty())
            --last;
        SentenceEntity *closing = manager()->paragraphs()->at(last).last();
        // The translation is there for one render and gone by the next, both while the page is off
        // screen.
        closing->TRANSLATION = QStringLiteral("Later");
        result(true, QStringLiteral("Fin"), false, QStringLiteral("ja"));
        closing->TRANSLATION.clear();
        result(true, QStringLiteral("Fin de"), false, QStringLiteral("en"));
        // Meanwhile the rows show what they showed.
        QCOMPARE(top(growing)->text(), before);
        // The reference has moved on in the meantime. Without this check, equal rows at the end
        // could simply mean that nothing had changed.
        QVERIFY(before != shown.findChild<RecordingLabel *>(QStringLiteral("top_%1").arg(growing))->text());

        // Coming back is all the page gets: no further result is injected before the comparison,
        // so showing it has to bring the rows up to date.
        if (minimise)
            m_view->showNormal();
        else
            m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
        const int rows = shown.transcriptList()->count();
        QCOMPARE(m_view->transcriptList()->count(), rows);
        QVERIFY(rows > growing + 5); // the grown row left the last five
        for (int i = 0; i < rows; ++i) {
            auto *shownTop = shown.findChild<RecordingLabel *>(QStringLiteral("top_%1").arg(i));
            auto *shownBottom = shown.findChild<RecordingLabel *>(QStringLiteral("bottom_%1").arg(i));
            QVERIFY(shownTop && shownBottom && top(i) && bottom(i));
            QCOMPARE(top(i)->text(), shownTop->text());
            QCOMPARE(top(i)->font().toString(), shownTop->font().toString());
            QCOMPARE(bottom(i)->text(), shownBottom->text());
            QCOMPARE(bottom(i)->isHidden(), shownBottom->isHidden());
            QCOMPARE(bottom(i)->font().toString(), shownBottom->font().toString());
            // Compares the space the list sets aside for each row. It can be stale even where the
            // texts match.
            QCOMPARE(m_view->transcriptList()->item(i)->sizeHint(), shown.transcriptList()->item(i)->sizeHint());
        }
        // The rows the sequence meant to change did change.
        QVERIFY(!bottom(0)->isHidden());
        // The growing sentence turned Thai in its row, then its final text closed it into the next.
        QCOMPARE(top(growing)->font().family(), QStringLiteral("MiSans Thai Normal"));
        QCOMPARE(bottom(growing + 1)->text(), QStringLiteral("Again"));
        QCOMPARE(top(growing + 1)->font().family(), QStringLiteral("MiSans Latin Normal"));
        // The page was off screen when "Later" came and went, yet ends up as the reference does:
        // the label is hidden, but keeps the last text and the Japanese font.
        QVERIFY(bottom(last)->isHidden());
        QCOMPARE(bottom(last)->font().family(), QStringLiteral("MiSans Normal"));
        QCOMPARE(bottom(last)->text(), QStringLiteral("Later"));
    }

    void aSameSizeOrQuickResizeChangesNoHeight()
    {
        startRecording(E::RS_SCENE);
        open();
        result(true, QString(300, QLatin1Char('w')), true);
        // A maximum height of 3 is a marker no fitted row would have: if it survives, the resize
        // was ignored. It is set again after the one resize that does take effect.
        top(0)->setMaximumHeight(3);
        QResizeEvent same(QSize(900, 700), QSize(900, 700));
        emit m_view->sg_resizeEvent(&same);
        QCOMPARE(top(0)->maximumHeight(), 3);
        // Gets past the short interval after a resize in which another is dropped. Without the
        // wait, the change below could be skipped for coming too soon.
        QTest::qWait(120);
        QResizeEvent first(QSize(900, 700), QSize(800, 700));
        emit m_view->sg_resizeEvent(&first);
        QVERIFY(top(0)->maximumHeight() > 3);
        top(0)->setMaximumHeight(3);
        // A real change of size, but directly after the last one, so it is dropped and the marker
        // stays.
        QResizeEvent quick(QSize(1000, 700), QSize(900, 700));
        emit m_view->sg_resizeEvent(&quick);
        QCOMPARE(top(0)->maximumHeight(), 3);
    }

    void theListFollowsTheNewestRowUnlessHeld()
    {
        startRecording(E::RS_SCENE);
        open();
        QCOMPARE(m_view->transcriptStack()->currentIndex(), 0);
        // Twelve wrapped rows, enough to overflow the window so that there is something to scroll.
        for (int i = 0; i < 12; ++i)
            result(true, words(QLatin1Char('a' + i)), true);
        QScrollBar *bar = m_view->transcriptList()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 3000);

        // Pressed: no scrolling while the selection lasts.
        pressAt(top(0));
        bar->setValue(0);
        result(true, words(QLatin1Char('z')), true);
        // Long enough for the page's display timer to have scrolled if the pressed label did not
        // stop it.
        QTest::qWait(1800);
        QCOMPARE(bar->value(), 0);
        // Nothing has been selected, so the release opens no menu and just ends the hold; the list
        // then goes back to the end.
        QTest::mouseRelease(top(0), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QVERIFY(!m_view->labelPressed());
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 3000);

        // A wheel scroll holds the view.
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(0, 120), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent to the viewport, which is where a scroll area receives its wheel events. The bar is
        // then put to 0, so the starting point does not depend on how far one notch scrolls.
        QApplication::sendEvent(m_view->transcriptList()->viewport(), &wheel);
        bar->setValue(0);
        result(true, words(QLatin1Char('y')), true);
        // Shorter than the three seconds of the hold, so the list must still be at the top. The
        // wait after it gives the hold time to run out.
        QTest::qWait(1800);
        QCOMPARE(bar->value(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 4000);
    }

    // Wheeled to the top with nothing new coming: the list is held for 3 s, then it goes
    // back to the newest row, and stays there.
    void aWheelScrollHoldsTheListForThreeSecondsThenItReturns()
    {
        // A clock the test moves by hand. It is shared because the page keeps the function until
        // cleanup() deletes it, after this test's variables have gone.
        auto now = std::make_shared<qint64>(1700000000);
        startRecording(E::RS_SCENE);
        open();
        m_view->setSecondsSource([now] { return *now; });
        for (int i = 0; i < 12; ++i)
            result(true, words(QLatin1Char('a' + i)), true);
        QScrollBar *bar = m_view->transcriptList()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Settled: the newest row shown and the rows' heights no longer moving the end.
        int settled = -1;
        // The lambda is run again at each attempt, and an attempt is one tick. It succeeds once
        // two ticks in a row find the same end with the list resting on it; the initial -1 keeps
        // the first from passing.
        QTRY_VERIFY([&] {
            tick();
            const bool same = bar->maximum() == settled && bar->value() == settled;
            settled = bar->maximum();
            return same;
        }());

        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(0, 120), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->transcriptList()->viewport(), &wheel);
        bar->setValue(0);
        const int maximum = bar->maximum();
        // Checks the seconds 0, 1 and 2 after the wheel. The clock moves after each check, so it
        // stands at 3 when the loop ends.
        for (int held = 0; held < 3; ++held) {
            tick();
            QCOMPARE(bar->value(), 0);
            ++*now;
        }
        tick(); // 3 s after the wheel
        // The end must not have moved during the hold, or reaching it would not show that the list
        // returned to the same newest row.
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(bar->value(), maximum);
        // A new row brings it down again.
        result(true, words(QLatin1Char('z')), true);
        QTRY_VERIFY(bar->maximum() > maximum);
        tick();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void markingShowsOrangeAndLandsInTheStoreAfterTheWriter()
    {
        startRecording(E::RS_SCENE);
        open();
        result(true, QStringLiteral("abcdefg"), true);
        // Copied now, because the entity belongs to the running transcript and the id is needed
        // after the recording has stopped.
        const QString rowId = sentence(0, 0)->ID;
        QString entry;
        // Three characters from position 2 are "cde". A stored mark includes its last character,
        // so it reads 2 to 4, not 2 to 5.
        selectAndChoose(0, 2, 3, "menu-left", &entry);
        QCOMPARE(entry, QStringLiteral("Mark"));
        QCOMPARE(top(0)->text(), label(QString()) + QStringLiteral("ab") + orange(QStringLiteral("cde")) + QStringLiteral("fg"));
        QVERIFY(!m_view->labelPressed());
        QCOMPARE(top(0)->selectedText(), QString());
        const QImage marked = WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("mark"));
        QVERIFY(WidgetGrab::hasContent(marked));
        QVERIFY(hasColour(marked, QColor(0xFF, 0x59, 0x24), 40));
        feedAudio(120); // a recording without audio keeps no record
        stopRecording();
        QTRY_VERIFY(!manager()->isRecording());
        const QString expected = QStringLiteral("[{\"begin_index\":2,\"end_index\":4}]");
        // Polled, since the sentence reaches the database some time after the recording has
        // stopped.
        QTRY_COMPARE_WITH_TIMEOUT(
            SentenceEntity::markListText(Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).load(rowId).marks),
            expected, 5000);
    }

    void marksMergeCutAndSpanSentences_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("entry");  // menu text expected
        QTest::addColumn<QString>("first");  // MARKLIST text of sentence 0 afterwards
        QTest::addColumn<QString>("second"); // and of sentence 1
        QTest::addColumn<QString>("before"); // MARKLIST text of sentence 0 beforehand
        // Sentence 0 "abcdefg" holds the mark [2, 4] unless said; sentence 1 "hijk" none.
        const QString mark24 = QStringLiteral("[{\"begin_index\":2,\"end_index\":4}]");
        // Positions 5 and 6 touch the end of the mark at 4, so the two become one mark from 2 to
        // 6.
        QTest::newRow("adjacent fuses") << 5 << 2 << "Mark" << "[{\"begin_index\":2,\"end_index\":6}]" << "" << mark24;
        // Positions 6 to 8 run over the seam: "g" is position 6 of the first sentence, while "h"
        // and "i" are 0 and 1 of the second. Each sentence stores its part in its own positions,
        // and the part at 6 stays apart from the mark ending at 4.
        QTest::newRow("across two sentences") << 6 << 3 << "Mark"
                                              << "[{\"begin_index\":2,\"end_index\":4},{\"begin_index\":6,\"end_index\":6}]"
                                              << "[{\"begin_index\":0,\"end_index\":1}]" << mark24;
        // The selection is exactly the mark, so the list is left empty, and an empty list is
        // written as an empty string.
        QTest::newRow("cancel the only mark") << 2 << 3 << "Cancel mark" << "" << "" << mark24;
        // Selecting "d" alone inside "cde" offers "Mark", and choosing it leaves the list as it
        // was.
        QTest::newRow("inside a longer mark") << 3 << 1 << "Mark" << mark24 << "" << mark24;
        // Cancel mode changes only a mark that holds the whole selected part.
        QTest::newRow("cancel over the mark and more keeps it") << 1 << 5 << "Cancel mark" << mark24 << "" << mark24;
        // The marks overlap here. Cancelling 2 to 4 removes the first one and cuts the second, 0
        // to 6, into 0 to 1 and 5 to 6.
        QTest::newRow("cancel inside a wider mark splits it")
            << 2 << 3 << "Cancel mark" << "[{\"begin_index\":0,\"end_index\":1},{\"begin_index\":5,\"end_index\":6}]" << ""
            << "[{\"begin_index\":2,\"end_index\":4},{\"begin_index\":0,\"end_index\":6}]";
    }
    void marksMergeCutAndSpanSentences()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, entry);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, before);
        startRecording(E::RS_SCENE);
        open();
        result(true, QStringLiteral("abcdefg"), true);
        result(true, QStringLiteral("hijk"), true);
        // Both texts are short, so neither closes the paragraph. The selections across the seam
        // need them in one row.
        QCOMPARE(manager()->paragraphs()->at(0).size(), 2);
        sentence(0, 0)->marks = SentenceEntity::parseMarkList(before);
        // Checks that a list survives being parsed and written again, so a difference found
        // further down comes from the marking.
        QCOMPARE(SentenceEntity::markListText(sentence(0, 0)->marks), before);
        QString shown;
        selectAndChoose(0, start, length, "menu-left", &shown);
        QCOMPARE(shown, entry);
        QCOMPARE(SentenceEntity::markListText(sentence(0, 0)->marks), first);
        QCOMPARE(SentenceEntity::markListText(sentence(0, 1)->marks), second);
    }

    // The row shows white space collapsed; the marks are positions in CONTENT all the same.
    void marksLandOnTheSelectedCharactersWhateverTheWhiteSpace_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("shown");  // where the selection starts in the row as shown
        QTest::addColumn<QString>("list"); // the stored MARKLIST
        // The leading space is not shown, so "world" starts at 6 in the row but at 7 in the
        // content.
        QTest::newRow("leading space") << int(E::RS_SCENE) << " Hello world." << "world" << 6
                                       << "[{\"begin_index\":7,\"end_index\":11}]";
        // Two spaces show as one, which moves everything after them by one: 16 in the row is 17 in
        // the content. The words before the gap would not reveal an error.
        QTest::newRow("run of spaces") << int(E::RS_SCENE) << "Hello.  How are you?" << "ou?" << 16
                                       << "[{\"begin_index\":17,\"end_index\":19}]";
        // The two line breaks show as a single space, so the shift is one here as well: 15 in the
        // row, 16 in the content.
        QTest::newRow("line break") << int(E::RS_SCENE) << "Line one.\n\nLine two." << "two" << 15
                                    << "[{\"begin_index\":16,\"end_index\":18}]";
        // After the speaker label: "Counterpart:" and its 12 characters come first.
        QTest::newRow("run of spaces after a label") << int(E::RS_CALL) << "So   far" << "far" << 15
                                                      << "[{\"begin_index\":5,\"end_index\":7}]";
    }
    void marksLandOnTheSelectedCharactersWhateverTheWhiteSpace()
    {
        QFETCH(int, status);
        QFETCH(QString, content);
        QFETCH(QString, selected);
        QFETCH(int, shown);
        QFETCH(QString, list);
        startRecording(E::RecordStatus(status));
        open();
        // A call takes its text from the far side, which gives the row its "Counterpart:" label; a
        // scene takes it from the microphone and has none.
        result(status != E::RS_CALL, content, true);
        QCOMPARE(sentence(0, 0)->CONTENT, content);
        const QString rowId = sentence(0, 0)->ID;
        // What follows the selected text. The check in the loop compares the end of the row, which
        // leaves out the label and the white space in front.
        const QString rest = content.mid(content.indexOf(selected) + selected.size());

        // Mark, select the same characters again to cancel, and mark once more.
        for (const QString &entry : {QStringLiteral("Mark"), QStringLiteral("Cancel mark"), QStringLiteral("Mark")}) {
            QString shownEntry;
            QString shownSelection;
            // The same position works in all three rounds, because the spans added by a mark do
            // not count as shown characters.
            selectAndChoose(0, shown, selected.size(), "menu-left", &shownEntry, &shownSelection);
            QCOMPARE(shownSelection, selected);
            QCOMPARE(shownEntry, entry);
            const bool marked = entry == QLatin1String("Mark");
            QCOMPARE(SentenceEntity::markListText(sentence(0, 0)->marks), marked ? list : QString());
            QCOMPARE(top(0)->text().endsWith(orange(selected.toHtmlEscaped()) + rest.toHtmlEscaped()), marked);
        }
        feedAudio(120); // a recording without audio keeps no record
        stopRecording();
        QTRY_VERIFY(!manager()->isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(
            SentenceEntity::markListText(Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).load(rowId).marks),
            list, 5000);
    }

    void aSelectionIntoTheSpeakerLabelShiftsByItsLength()
    {
        startRecording(E::RS_CALL);
        open();
        result(false, QStringLiteral("abcdefg"), true);
        // The label is 12 characters, so the selection covers 10 to 14 of the row. Characters 10
        // and 11 belong to the label and are cut off; 12 to 14 become 0 to 2 of the sentence.
        const int prefix = m_view->prefixLength(0);
        QCOMPARE(prefix, QStringLiteral("Counterpart:").size());
        // From the label's last two characters to the sentence's third one.
        selectAndChoose(0, prefix - 2, 5, "menu-left");
        QCOMPARE(SentenceEntity::markListText(sentence(0, 0)->marks), QStringLiteral("[{\"begin_index\":0,\"end_index\":2}]"));
    }

    void theRowInProgressOpensNoMenu()
    {
        startRecording(E::RS_SCENE);
        open();
        result(true, QStringLiteral("still talking"), false);
        bool opened = false;
        QTimer::singleShot(0, m_view, [&] { opened = m_view->openMenu() != nullptr; });
        selectAndRelease(0, 0, 5);
        // With no menu there is no event loop inside the release, so the timer has not fired yet.
        // This lets it run and report while its flag still exists.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QVERIFY(!m_view->labelPressed());
        QVERIFY(sentence(0, 0)->marks.isEmpty());
    }

    void copyPutsExactlyTheSelectionOnTheClipboard()
    {
        startRecording(E::RS_CALL);
        open();
        result(false, QStringLiteral("a < b & c"), true);
        // Emptied first, so text left by something else cannot pass for the copy.
        QApplication::clipboard()->clear();
        // Starts at 9 and takes 8 characters, three of the label and five of the sentence. They
        // arrive as shown, with "<" and not its escaped form.
        selectAndChoose(0, QStringLiteral("Counterpart:").size() - 3, 8, "menu-right");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("rt:a < b"));
        ToastDlg *toast = Toast::instance()->dialog();
        QVERIFY(toast);
        QCOMPARE(toast->text(), QStringLiteral("Copied"));
    }

    void anEscapedPhraseIsMarkedOnItsOwnCharacters()
    {
        startRecording(E::RS_SCENE);
        open();
        result(true, QStringLiteral("<b>a & b</b>"), true);
        QCOMPARE(top(0)->text(), label(QString()) + QStringLiteral("&lt;b&gt;a &amp; b&lt;/b&gt;"));
        // Positions count the sentence's real characters: "<b>" takes 0 to 2, so "a & b" is 3 to
        // 7, although its markup is longer.
        selectAndChoose(0, 3, 5, "menu-left"); // "a & b"
        QCOMPARE(SentenceEntity::markListText(sentence(0, 0)->marks), QStringLiteral("[{\"begin_index\":3,\"end_index\":7}]"));
        QCOMPARE(top(0)->text(), label(QString()) + QStringLiteral("&lt;b&gt;") + orange(QStringLiteral("a &amp; b")) +
                                     QStringLiteral("&lt;/b&gt;"));
    }

    // Not for CI (NERBO_BENCHMARK=1): an update at 2000 rows costs what it costs at 10, and a
    // full refit of 2000 rows stays bounded.
    void anUpdateCostsTheSameAtTwoThousandRows()
    {
        // Looks only at whether the variable is set, not at its value.
        if (!qEnvironmentVariableIsSet("NERBO_BENCHMARK"))
            QSKIP("benchmark: set NERBO_BENCHMARK=1");
        startRecording(E::RS_SCENE);
        open();
        // Mean time of one update in milliseconds. The empty result renders the rows without
        // adding any, so the row count stays the same during the measurement.
        const auto perUpdate = [this] {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 20; ++i)
                emit manager()->recordResult({});
            return double(timer.nsecsElapsed()) / 20 / 1e6;
        };
        for (int i = 0; i < 10; ++i)
            result(true, words(QLatin1Char('a' + i % 26)), true);
        const double atTen = perUpdate();
        while (m_view->transcriptList()->count() < 2000)
            result(true, words(QLatin1Char('a' + m_view->transcriptList()->count() % 26)), true);
        const double atTwoThousand = perUpdate();
        QElapsedTimer timer;
        timer.start();
        // Gets past the interval in which a second resize is dropped. The clock is already
        // running, so these 120 ms are taken off again below.
        QTest::qWait(120);
        QResizeEvent resize(QSize(1100, 724), QSize(1028, 724));
        emit m_view->sg_resizeEvent(&resize);
        const double refit = double(timer.nsecsElapsed()) / 1e6 - 120;
        fprintf(stderr, "one update: %.2f ms at 10 rows, %.2f ms at 2000 rows; full refit of 2000 rows: %.0f ms\n", atTen,
              atTwoThousand, refit);
        // Allows five times the small figure plus 1 ms, as the update at ten rows may be so short
        // that noise would decide. A cost that grew with the rows would be far above it.
        QVERIFY(atTwoThousand < atTen * 5 + 1);
        QVERIFY(refit < 20000);
    }

    void theRecordingEndingWithTheMenuOpenClosesThePageAfterIt()
    {
        startRecording(E::RS_SCENE);
        open();
        result(true, QStringLiteral("abcdefg"), true);
        bool opened = false;
        // Runs while the menu is open. The grabs have to be taken here, before the recording ends
        // and takes the menu and the page with it.
        QTimer::singleShot(0, m_view, [&] {
            QMenu *menu = m_view->openMenu();
            opened = menu != nullptr;
            if (!menu)
                return;
            const QImage selected = WidgetGrab::grab(top(0), QStringLiteral("selection"));
            QVERIFY(hasColour(selected, QColor(0xDD, 0xDD, 0xDD), 4));
            const QImage grab = WidgetGrab::grab(menu, QStringLiteral("menu"));
            QVERIFY(WidgetGrab::hasContent(grab));
            QVERIFY(WidgetGrab::near(grab, QPoint(grab.width() / 2, grab.height() / 2), QColor(0x33, 0x33, 0x33), 60));
            stopRecording();
        });
        selectAndRelease(0, 1, 3);
        QVERIFY(opened);
        // The page outlives the release, which still runs in one of its labels, and is deleted
        // afterwards. The QPointer turns null when that has happened.
        QTRY_VERIFY(m_view.isNull());
    }

    // A call interrupts the recording while the menu runs inside the label's release: the menu
    // closes, and the rows (that label among them) go only once the release has returned.
    void anInterruptionUnderTheOpenMenuClosesItAndEmptiesThePage()
    {
        startRecording(E::RS_SCENE);
        open();
        result(true, QStringLiteral("abcdefg"), true);
        result(true, QString(190, QLatin1Char('h')), true);
        QCOMPARE(m_view->transcriptList()->count(), 2);
        // Tracks the label whose release is still running, to see that it is deleted in the end.
        QPointer<RecordingLabel> selected = top(0);
        bool opened = false;
        bool leftOpen = false;
        QTimer::singleShot(0, m_view, [&] {
            QPointer<QMenu> menu = m_view->openMenu();
            opened = menu != nullptr;
            if (!menu)
                return;
            model()->setRecordStatus(E::RS_INTERRUPT, true);
            // Waits inside the menu's loop until the manager has dropped the recording, so the
            // page learns of it while the menu is still open.
            QVERIFY(QTest::qWaitFor([this] { return !manager()->isRecording(); }, 5000));
            QCoreApplication::processEvents();
            // Left open, it would hold the test: note it and close it.
            if (menu && menu->isVisible()) {
                leftOpen = true;
                menu->hide();
            }
        });
        selectAndRelease(0, 1, 3);
        QVERIFY(opened);
        QVERIFY(!leftOpen);
        // Unlike a recording that ends, an interrupted one leaves the page in place, empty and
        // with no press or menu left over.
        QVERIFY(m_view);
        QVERIFY(!m_view->openMenu());
        QVERIFY(!m_view->labelPressed());
        QCOMPARE(m_view->transcriptList()->count(), 0);
        QCOMPARE(m_view->painter()->queuedSamples(1), 0);
        // The list is already empty here, but the label itself may go a little later, so this is
        // polled.
        QTRY_VERIFY(selected.isNull());
        QVERIFY(!top(0) && !top(1));
        // The next recording's transcript starts from the first row again.
        QCOMPARE(m_view->prefixLength(0), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it has to be
// included at the end of this same source, where the class is known.
NERBO_UI_TEST_MAIN(TestRecordingViewTranscript)
#include "tst_recordingviewtranscript.moc"
