// The detail screen's player bar, driven through its operations and with mouse and keys.

#include "core/paths/SystemConfig.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickSlider.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/material/VoicePlayControl2.h"
#include "usage/OpcodeManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// A window holding the bar under another focusable widget, as the detail screen does.
struct PlayBarHost
{
    PlayBarHost()
    {
        window.resize(760, 200);
        auto *column = new QVBoxLayout(&window);
        // Holds the focus in the key tests, so keys reach the bar from a widget other than itself.
        other = new QPushButton(QStringLiteral("other"), &window);
        edit = new QLineEdit(&window);
        bar = new VoicePlayControl2(&window);
        bar->setFixedSize(720, 56);
        bar->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
        column->addWidget(other);
        column->addWidget(edit);
        column->addWidget(bar);
        // Builds the contents of the bar, so it comes before any load operation.
        bar->initWidget();
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    QPushButton *other = nullptr;
    QLineEdit *edit = nullptr;
    VoicePlayControl2 *bar = nullptr;
};

} // namespace

// Plays the part of the screen and of the player around the bar: the load operations choose its
// face and its record, setDuration(), setPos() and stop() feed it, and its signals are caught in
// spies. No sound is played, so every position shown comes from the test. Most calls carry a
// record id, because the bar shows one record at a time and its signals have to name that one.
// Usage events are read back from the real store.
class TestVoicePlayControl : public QObject
{
    Q_OBJECT
private:
    // Handed over by address, so it is a member that outlives the test functions, and
    // cleanupTestCase() takes it out again before it is destroyed.
    HeldUsageUploads m_gate;

private slots:
    void initTestCase()
    {
        // Points the program folder at a fresh one before the store is started.
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
    }

    void cleanupTestCase() { OpcodeManager::setUploadGate(nullptr); }

    void playTimeIsMinutesAndSeconds_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        // Part seconds are dropped and not rounded: 59999 ms are 59 whole seconds.
        QTest::newRow("just under a minute") << qint64(59999) << "00:59";
        QTest::newRow("a minute and a second") << qint64(61000) << "01:01";
        // 7500000 ms are 7500 seconds or 125 minutes, and there is no hour part to carry into.
        QTest::newRow("minutes uncapped") << qint64(7500000) << "125:00";
    }

    void playTimeIsMinutesAndSeconds()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(VoicePlayControl2::formatPlayTime(milliseconds), text);
    }

    void fileSizeIsMebibytesNeverBelowAHundredth_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << "0.01M";
        // 1000 bytes are about 0.001 MiB and would print as 0.00, so the smallest value shown is
        // 0.01.
        QTest::newRow("1000 bytes") << qint64(1000) << "0.01M";
        // 3407872 divided by 1048576 is exactly 3.25.
        QTest::newRow("3.25 MiB") << qint64(3407872) << "3.25M";
    }

    void fileSizeIsMebibytesNeverBelowAHundredth()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(VoicePlayControl2::formatFileSize(bytes), text);
    }

    void facesFollowTheLoadOperations()
    {
        PlayBarHost host;
        QVERIFY(host.show());
        VoicePlayControl2 *bar = host.bar;
        QCOMPARE(bar->currentFace(), int(VoicePlayControl2::LoadingFace));
        WidgetGrab::grab(bar, QStringLiteral("loading"));
        // The host has called this once already. A second call must not build the controls again,
        // which the single back button shows.
        bar->initWidget();
        QCOMPARE(bar->findChildren<HClickLabel *>(QStringLiteral("play-back-15")).size(), 1);

        bar->loadSpaceFile(QStringLiteral("r1"), 3407872);
        QCOMPARE(bar->recordId(), QStringLiteral("r1"));
        QCOMPARE(bar->currentFace(), int(VoicePlayControl2::DownloadFace));
        // Page 0 is the prompt with the size, page 1 the animation.
        QCOMPARE(bar->currentDownloadPage(), 0);
        QCOMPARE(bar->sizeLabel()->text(), QStringLiteral("3.25M"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(bar, QStringLiteral("download"))));

        // A click on the prompt asks for the download and shows the animation.
        QSignalSpy download(bar, &VoicePlayControl2::sg_download);
        auto *prompt = bar->findChild<ClickWidget *>();
        QVERIFY(prompt);
        QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(download.count(), 1);
        QCOMPARE(download.first().at(0).toString(), QStringLiteral("r1"));
        QCOMPARE(bar->currentDownloadPage(), 1);

        // Goes straight to the animation without a click and replaces the record id, as for a
        // download that is already running.
        bar->loadDownloading(QStringLiteral("r2"));
        QCOMPARE(bar->recordId(), QStringLiteral("r2"));
        QCOMPARE(bar->currentFace(), int(VoicePlayControl2::DownloadFace));
        QCOMPARE(bar->currentDownloadPage(), 1);
        WidgetGrab::grab(bar, QStringLiteral("downloading"));

        bar->loadWaitLoading(QStringLiteral("r3"));
        QCOMPARE(bar->currentFace(), int(VoicePlayControl2::LoadingFace));
        // The test creates no such file, so the face has to change by the call alone.
        bar->loadVoiceFile(QStringLiteral("r4"), QStringLiteral("/tmp/r4.wav"));
        QCOMPARE(bar->currentFace(), int(VoicePlayControl2::PlayerFace));
        QCOMPARE(bar->recordId(), QStringLiteral("r4"));
    }

    void theDownloadingAnimationHasFrames()
    {
        QMovie movie(QStringLiteral(":/img/Resources/image/ic_material_downloading_white_nor.gif"));
        QVERIFY(movie.isValid());
        // A still picture would load as well, so more than one frame is asked for.
        QVERIFY(movie.frameCount() > 1);
    }

    void durationIsAtLeastASecondAndOnlyForTheRecordShown_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("maximum");
        // Anything below a second is raised to 1000, for the label and for the slider.
        QTest::newRow("400 ms") << "r1" << qint64(400) << "00:01" << 1000;
        QTest::newRow("zero") << "r1" << qint64(0) << "00:01" << 1000;
        // The label drops the half second, while the slider keeps the full 120500 so that its end
        // is the true end.
        QTest::newRow("two minutes") << "r1" << qint64(120500) << "02:00" << 120500;
        // A late duration for r9 must leave the bar of r1 alone: the label stays at zero and the
        // slider at the 99 set by the test.
        QTest::newRow("another record") << "r9" << qint64(5000) << "00:00" << 99;
    }

    void durationIsAtLeastASecondAndOnlyForTheRecordShown()
    {
        QFETCH(QString, id);
        QFETCH(qint64, duration);
        QFETCH(QString, total);
        QFETCH(int, maximum);
        PlayBarHost host;
        host.bar->loadVoiceFile(QStringLiteral("r1"), QString());
        // A value setDuration() would not give for these rows, so an untouched slider can be told
        // from an updated one.
        host.bar->slider()->setMaximum(99);
        host.bar->setDuration(id, duration);
        QCOMPARE(host.bar->totalLabel()->text(), total);
        QCOMPARE(host.bar->slider()->maximum(), maximum);
    }

    void playButtonFollowsTheStateTable()
    {
        PlayBarHost host;
        VoicePlayControl2 *bar = host.bar;
        bar->loadVoiceFile(QStringLiteral("r1"), QString());
        QSignalSpy play(bar, &VoicePlayControl2::sg_play);
        QSignalSpy pause(bar, &VoicePlayControl2::sg_pause);
        const QImage playPicture(QStringLiteral(":/img/Resources/image/ic_material_play_white_nor.png"));
        const QImage pausePicture(QStringLiteral(":/img/Resources/image/ic_material_pause_white_nor.png"));
        // Images of different formats can compare as unequal even with the same picture, so both
        // are brought to one format first.
        auto shows = [bar](const QImage &picture) {
            return bar->playButton()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32)
                   == picture.convertToFormat(QImage::Format_ARGB32);
        };
        QVERIFY(shows(playPicture));

        // The counts are running totals. Each click raises one of them by one, and the pause
        // picture shows while playing because the button shows what the next click will do.
        const struct { PlayerStateEnum after; int plays; int pauses; bool pausePixmap; } steps[] = {
                {PLAYING, 1, 0, true}, // STOP -> PLAYING
                {PAUSE, 1, 1, false},  // PLAYING -> PAUSE
                {PLAYING, 2, 1, true}, // PAUSE -> PLAYING
        };
        for (const auto &step : steps) {
            QTest::mouseClick(bar->playButton(), Qt::LeftButton);
            QCOMPARE(bar->playerState(), step.after);
            QCOMPARE(play.count(), step.plays);
            QCOMPARE(pause.count(), step.pauses);
            QVERIFY(shows(step.pausePixmap ? pausePicture : playPicture));
        }
        QCOMPARE(play.last().at(0).toString(), QStringLiteral("r1"));

        bar->setDuration(QStringLiteral("r1"), 9000);
        bar->setPos(QStringLiteral("r1"), 4000);
        QCOMPARE(bar->elapsedLabel()->text(), QStringLiteral("00:04"));
        // Stopping sets the position back but keeps the total, so the record can be started again
        // without a new duration.
        bar->stop(QStringLiteral("r1"));
        QCOMPARE(bar->playerState(), STOP);
        QCOMPARE(bar->elapsedLabel()->text(), QStringLiteral("00:00"));
        QCOMPARE(bar->totalLabel()->text(), QStringLiteral("00:09"));
        QCOMPARE(bar->slider()->value(), 0);
        QVERIFY(shows(playPicture));

        // pause from STOP still pauses, naming the stored record.
        bar->pause(QStringLiteral("other"));
        // The argument "other" has no say: the bar pauses from STOP too and sends the id it has
        // stored.
        QCOMPARE(bar->playerState(), PAUSE);
        QCOMPARE(pause.count(), 2);
        QCOMPARE(pause.last().at(0).toString(), QStringLiteral("r1"));
    }

    void jumpsAreRecordedAndSent()
    {
        PlayBarHost host;
        host.bar->loadVoiceFile(QStringLiteral("r1"), QString());
        QSignalSpy seek(host.bar, &VoicePlayControl2::sg_seekPos);
        // Removes events written by earlier tests, so that exactly the two clicks below are
        // counted.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        QTest::mouseClick(host.bar->backButton(), Qt::LeftButton);
        QTest::mouseClick(host.bar->frontButton(), Qt::LeftButton);
        QCOMPARE(seek.count(), 2);
        // sg_seekPos carries a distance in milliseconds, negative for back, and not a position.
        QCOMPARE(seek.at(0).at(1).toLongLong(), qlonglong(-15000));
        QCOMPARE(seek.at(1).at(1).toLongLong(), qlonglong(15000));
        QCOMPARE(seek.at(1).at(0).toString(), QStringLiteral("r1"));
        // The order by ID is the order of the clicks, which the two checks below depend on.
        const QList<RowMap> events = StoreFixture::rows(QStringLiteral("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = 'K0024' ORDER BY ID"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).value(QStringLiteral("EVENTVALUE")), QStringLiteral("{\"choice\":\"后\"}"));
        QCOMPARE(events.at(1).value(QStringLiteral("EVENTVALUE")), QStringLiteral("{\"choice\":\"前\"}"));
    }

    void theSliderReportsPressReleaseAndSeek()
    {
        PlayBarHost host;
        QVERIFY(host.show());
        VoicePlayControl2 *bar = host.bar;
        bar->loadVoiceFile(QStringLiteral("r1"), QString());
        bar->setDuration(QStringLiteral("r1"), 10000);
        // Both signals write into one list, because two spies could count them but not tell which
        // came first.
        QStringList order;
        connect(bar, &VoicePlayControl2::sg_sliderPressed, bar, [&order](bool press) { order << (press ? "press" : "release"); });
        connect(bar, &VoicePlayControl2::sg_posChanged, bar,
                [&order](const QString &id, qlonglong pos) { order << QStringLiteral("seek %1 %2").arg(id).arg(pos); });
        ClickSlider *slider = bar->slider();
        // The slider has its real width by now, as the host was shown. With a maximum of 10000 the
        // middle stands for about 5000.
        const QPoint middle(slider->width() / 2, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, middle);
        QCOMPARE(order, QStringList{QStringLiteral("press")});
        QTest::mouseRelease(slider, Qt::LeftButton, {}, middle);
        // The press alone moves nothing. On release the bar first reports the end of the press and
        // then the seek.
        QCOMPARE(order.size(), 3);
        QCOMPARE(order.at(1), QStringLiteral("release"));
        QCOMPARE(order.at(2), QStringLiteral("seek r1 %1").arg(slider->value()));
        // The exact value depends on the handle and on the pixel width, so 600 of 10000 are
        // allowed either way.
        QVERIFY(std::abs(slider->value() - 5000) < 600);
        QCOMPARE(bar->elapsedLabel()->text(), VoicePlayControl2::formatPlayTime(slider->value()));

        // A sentence clicked in the transcript: the label moves, the slider waits for the player.
        order.clear();
        const int before = slider->value();
        bar->onSetPlayingPostion(7000);
        QCOMPARE(order, QStringList{QStringLiteral("seek r1 7000")});
        QCOMPARE(bar->elapsedLabel()->text(), QStringLiteral("00:07"));
        QCOMPARE(slider->value(), before);
    }

    // The slider moves only by the mouse: the wheel and the keys pass it by, and with tracking
    // off the value follows the pressed mouse only through the bar's own handling.
    void theSliderTakesNoWheelNorKeys()
    {
        PlayBarHost host;
        QVERIFY(host.show());
        VoicePlayControl2 *bar = host.bar;
        bar->loadVoiceFile(QStringLiteral("r1"), QString());
        bar->setDuration(QStringLiteral("r1"), 10000);
        // In the middle of the range, so that a step in either direction could show.
        bar->setPos(QStringLiteral("r1"), 5000);
        ClickSlider *slider = bar->slider();
        QCOMPARE(slider->value(), 5000);
        QVERIFY(!slider->hasTracking());
        // A step up followed by a step down would end at 5000 again. Counting the changes catches
        // what the final value would hide.
        QSignalSpy moved(slider, &QAbstractSlider::valueChanged);
        const QPoint middle(slider->width() / 2, slider->height() / 2);
        for (int delta : {120, -120}) {
            // 120 is one notch of a usual wheel, sent once in each direction straight to the
            // slider.
            QWheelEvent wheel(middle, slider->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(slider, &wheel);
        }
        slider->setFocus();
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End})
            QTest::keyClick(slider, key);
        QCOMPARE(slider->value(), 5000);
        QCOMPARE(moved.count(), 0);
    }

    void spaceTogglesPlaybackUnlessTypingOrCovered()
    {
        PlayBarHost host;
        QVERIFY(host.show());
        VoicePlayControl2 *bar = host.bar;
        bar->loadVoiceFile(QStringLiteral("r1"), QString());
        QSignalSpy play(bar, &VoicePlayControl2::sg_play);
        QSignalSpy seek(bar, &VoicePlayControl2::sg_seekPos);

        // A focused button normally takes Space as a click, so this shows that the bar gets the
        // key first.
        host.other->setFocus();
        QTest::keyClick(host.other, Qt::Key_Space);
        QCOMPARE(play.count(), 1);
        QTest::keyClick(host.other, Qt::Key_Right);
        QCOMPARE(seek.count(), 1);
        QCOMPARE(seek.last().at(1).toLongLong(), qlonglong(15000));
        QTest::keyClick(host.other, Qt::Key_Left);
        QCOMPARE(seek.count(), 2);
        QCOMPARE(seek.last(), (QVariantList{QStringLiteral("r1"), qlonglong(-15000)}));

        // A line edit keeps Space and the arrows.
        host.edit->setFocus();
        QTest::keyClick(host.edit, Qt::Key_Space);
        QTest::keyClick(host.edit, Qt::Key_Left);
        // The space arrived as text, and the state and seek count below show that the bar took
        // neither key.
        QCOMPARE(host.edit->text(), QStringLiteral(" "));
        QCOMPARE(bar->playerState(), PLAYING);
        QCOMPARE(seek.count(), 2);

        // Nor while a pop-up covers the window.
        auto *popup = new BasePopDialog(&host.window);
        popup->setTexts(QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("OK"), QStringLiteral("Cancel"));
        popup->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::keyClick(popup, Qt::Key_Space);
        // Still playing from the first Space. A toggle reaching the bar through the pop-up would
        // have paused it.
        QCOMPARE(bar->playerState(), PLAYING);
        popup->close();
    }

    void speedPicturesNameTheRate_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("exists");
        const struct { float rate; const char *digits; } rates[] = {
                {0.25f, "025"}, {0.5f, "050"}, {0.75f, "075"}, {1.0f, "100"}, {1.25f, "125"}, {1.5f, "150"}, {2.0f, "200"}};
        for (const auto &r : rates)
            QTest::newRow(r.digits) << r.rate << QString::fromLatin1(r.digits) << true;
        // The rate is turned into three digits whether or not a picture exists for it: 0.3 gives
        // "030", for which there is none, so the button stays without a picture.
        QTest::newRow("0.3 names none") << 0.3f << "030" << false;
    }

    void speedPicturesNameTheRate()
    {
        QFETCH(float, rate);
        QFETCH(QString, digits);
        QFETCH(bool, exists);
        const QString path = VoicePlayControl2::speedPixmap(rate);
        QCOMPARE(path, QStringLiteral(":/img/Resources/image/ic_material_set_%1_black_nor.png").arg(digits));
        PlayBarHost host;
        host.bar->setPlaySpeed(rate);
        QCOMPARE(!host.bar->speedButton()->pixmap(Qt::ReturnByValue).isNull(), exists);
    }

    void speedButtonGivesItsBottomRightCorner()
    {
        PlayBarHost host;
        QVERIFY(host.show());
        QSignalSpy setting(host.bar, &VoicePlayControl2::sg_setting);
        QTest::mouseClick(host.bar->speedButton(), Qt::LeftButton);
        QCOMPARE(setting.count(), 1);
        HClickLabel *button = host.bar->speedButton();
        // The corner is the origin plus the full width and height, one pixel further each way than
        // QRect::bottomRight(), and in screen coordinates so that a menu can be placed there.
        QCOMPARE(setting.first().at(0).toPoint(), button->mapToGlobal(QPoint(0, 0)) + QPoint(button->width(), button->height()));
    }

    void thePlayerFaceDrawsItsProgress()
    {
        PlayBarHost host;
        QVERIFY(host.show());
        VoicePlayControl2 *bar = host.bar;
        bar->loadVoiceFile(QStringLiteral("r1"), QString());
        bar->setDuration(QStringLiteral("r1"), 60000);
        bar->setPos(QStringLiteral("r1"), 0);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(bar, QStringLiteral("player-start"))));
        bar->setPos(QStringLiteral("r1"), 30000);
        QCOMPARE(bar->elapsedLabel()->text(), QStringLiteral("00:30"));
        const QImage half = WidgetGrab::grab(bar, QStringLiteral("player-half"));
        ClickSlider *slider = bar->slider();
        const QPoint centre = slider->mapTo(bar, QPoint(slider->width() / 2, slider->height() / 2));
        // With the position at half, the handle sits at the centre. A quarter of the width to
        // either side lies clear of it, on the played part at the left and the remaining part at
        // the right.
        const QPoint left = centre - QPoint(slider->width() / 4, 0);
        const QPoint right = centre + QPoint(slider->width() / 4, 0);
        QVERIFY2(WidgetGrab::near(half, left, QColor(0x55, 0x55, 0x55)), qPrintable(WidgetGrab::pixel(half, left).name()));
        QVERIFY2(WidgetGrab::near(half, right, QColor(0xEE, 0xEE, 0xEE)), qPrintable(WidgetGrab::pixel(half, right).name()));
    }
};

NERBO_UI_TEST_MAIN(TestVoicePlayControl)
#include "tst_voiceplaycontrol.moc"
