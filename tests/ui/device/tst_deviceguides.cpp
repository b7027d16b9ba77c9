// The device page's help and guide dialogs, and the pictures the page names.

#include "config/ConfigModel.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "core/paths/SystemConfig.h"
#include "support/HeldUsageUploads.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/device/DeviceDisConnectInOutErrDialog.h"
#include "ui/device/DeviceInOutErrDialog.h"
#include "ui/device/DeviceNoInfoDialog.h"
#include "ui/device/DeviceUseHelperDialog.h"
#include "ui/device/GuideErrSppDialog.h"
#include "ui/device/GuideVorxHelperDialog.h"
#include "ui/device/outputDeviceView.h"
#include "usage/OpcodeManager.h"

#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

using E = EquipmentNamespace;

namespace {

// Names are appended to this by plain concatenation, so the trailing slash is needed. The ":/"
// start makes it a Qt resource path: a picture is found only if it is compiled into the test
// program, wherever the test runs from.
const QString kGuidesDir = QStringLiteral(":/img/Resources/image/deviceView/");

// Asks the manager on each call rather than keeping a pointer, because cleanupTestCase() destroys
// the manager and a stored model pointer could outlive it.
VorxModel *guidesDongle() { return VorxManager::instance()->vorxModel(); }

// Cuts a path down to its last part, so tests can compare file names without the folder. Without a
// slash lastIndexOf() gives -1, mid(0) returns the whole text, and "last.png" stays "last.png".
QString fileOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Builds each dialog over one shown window and drives it by calls and mouse clicks. The language,
// the settings, the t_op_code table and the dongle's model are shared by the whole process, so a
// value set in one test is still there in the next. init() resets the first three; the tests that
// change the model set it to short type 1 or PLUGOUT themselves before they end.
class TestDeviceGuides : public QObject
{
    Q_OBJECT
private:
    // OpcodeManager is given the address of this member, so it must be taken out again before the
    // test object goes.
    HeldUsageUploads m_gate;
    // Parent for the dialogs and for the no-dongle page, shown once for the whole run.
    QWidget m_window;

private slots:
    // Runs once. Each QVERIFY returns from the function when it fails, and Qt Test then skips the
    // tests, so none of them runs without a database or a window.
    void initTestCase()
    {
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        m_window.resize(964, 724);
        // Qt counts a child widget as visible only while its ancestors are shown. The isVisible()
        // checks on children of this window would fail if it stayed hidden.
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    // Runs before each test and before each data row. Starting from English, auto-start off and an
    // empty t_op_code lets a test expect exactly one row after one click, whatever ran earlier.
    // autoStartStoresTheSettingAndRecords() leaves the setting at "1", for example, and this puts
    // it back to "0".
    void init()
    {
        ConfigModel::instance()->appConfig().language = QStringLiteral("EN");
        VorxSetting::instance()->setCommonValue(QStringLiteral("switch_record_auto_start"), QStringLiteral("0"));
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
    }

    // Takes the gate out while the member still exists, then drops the manager once no test needs
    // its model.
    void cleanupTestCase()
    {
        OpcodeManager::setUploadGate(nullptr);
        VorxManager::destroyInstance();
    }

    // The suffix is the part of the picture name that depends on the language. It is empty for
    // "CN", so page one's text is desLabel_1.png there and desLabel_1_en.png in English. English
    // also needs a taller text picture on page one, 60 instead of 40.
    void guidePagesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("pageOneHeight");
        QTest::newRow("english") << "EN" << "_en" << 60;
        QTest::newRow("japanese") << "JA" << "_ja" << 40;
        QTest::newRow("chinese") << "CN" << "" << 40;
        QTest::newRow("cantonese") << "CN_CANTONESE" << "_cn_cantonese" << 40;
    }

    // Walks the guide from page 0 to page 3 and back for one language, checking at both ends that
    // the arrow which would leave the range does nothing.
    void guidePagesFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, suffix);
        QFETCH(int, pageOneHeight);
        ConfigModel::instance()->appConfig().language = language;
        // The last page's picture depends on the short type. With 4 and English, page 3 has to
        // name midLabel_vorx2_3_4_en.png. The type is set before the dialog is built, so it holds
        // from the guide's first page on.
        guidesDongle()->setShortType(4);
        QPointer<DeviceUseHelperDialog> guide = new DeviceUseHelperDialog(&m_window);
        guide->showPop();
        // Panel 2 opens the page-by-page guide directly, without the welcome panel.
        guide->showPanel(2);
        QVERIFY(guide->guidePanel()->isVisible());
        QVERIFY(guide->welcomePanel()->isHidden());
        QCOMPARE(guide->page(), 0);
        // The description on page 0 is 20 high in all four languages; only page one's height comes
        // from the data row.
        QCOMPARE(guide->descriptionPicture()->height(), 20);
        QCOMPARE(fileOf(guide->pagePictureName()), QStringLiteral("midLabel_vorx2_0%1.png").arg(suffix));
        QVERIFY(!guide->previousArrow()->isEnabled());
        QVERIFY(guide->autoStartRow()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(guide->window(), QStringLiteral("guide-page-0"))));

        QTest::mouseClick(guide->nextArrow(), Qt::LeftButton);
        QCOMPARE(guide->page(), 1);
        QCOMPARE(guide->descriptionPicture()->height(), pageOneHeight);
        QCOMPARE(fileOf(guide->descriptionPictureName()), QStringLiteral("desLabel_1%1.png").arg(suffix));
        QCOMPARE(fileOf(guide->titlePictureName()), QStringLiteral("desLabelTitle_1%1.png").arg(suffix));
        QVERIFY(guide->previousArrow()->isEnabled());
        // The auto-start row belongs to page 0, so it must go away as soon as the guide moves on.
        QVERIFY(guide->autoStartRow()->isHidden());

        // Two more clicks lead from page 1 to page 3, the last one.
        QTest::mouseClick(guide->nextArrow(), Qt::LeftButton);
        QTest::mouseClick(guide->nextArrow(), Qt::LeftButton);
        QCOMPARE(guide->page(), 3);
        QCOMPARE(fileOf(guide->pagePictureName()), QStringLiteral("midLabel_vorx2_3_4%1.png").arg(suffix));
        QVERIFY(!guide->nextArrow()->isEnabled());
        // The arrow is disabled now, so this click must neither move to a page 4 nor wrap round to
        // 0.
        QTest::mouseClick(guide->nextArrow(), Qt::LeftButton);
        QCOMPARE(guide->page(), 3);
        // Three clicks are enough to get from page 3 to page 0. The other two hit the disabled
        // arrow and show that the page number does not go below 0.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(guide->previousArrow(), Qt::LeftButton);
        QCOMPARE(guide->page(), 0);
        // Every picture the guide named exists.
        for (const QString &name : {guide->pagePictureName(), guide->titlePictureName(), guide->descriptionPictureName()})
            QVERIFY2(QFile::exists(name), qPrintable(name));
        guide->close();
        // The model is shared with the next rows and tests, so it does not keep type 4.
        guidesDongle()->setShortType(1);
    }

    // Panel numbers as the tests use them: 0 is the welcome, 2 the guide, and 1 leaves the current
    // panel as it is.
    void showPanelZeroIsTheWelcomeAndOthersChangeNothing()
    {
        QPointer<DeviceUseHelperDialog> guide = new DeviceUseHelperDialog(&m_window);
        guide->showPop();
        guide->showPanel(0);
        QVERIFY(guide->welcomePanel()->isVisible());
        QVERIFY(guide->background()->isVisible());
        QVERIFY(guide->guidePanel()->isHidden());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(guide->window(), QStringLiteral("welcome"))));
        // Asked for while the welcome shows, so a visible welcome afterwards proves that the call
        // changed nothing.
        guide->showPanel(1);
        QVERIFY(guide->welcomePanel()->isVisible());
        // Finds the label by its object name, so renaming "quickStart" in the dialog breaks this
        // lookup. The click has to lead to the same place as showPanel(2): the guide at page 0.
        QTest::mouseClick(guide->findChild<HClickLabel *>(QStringLiteral("quickStart")), Qt::LeftButton);
        QVERIFY(guide->guidePanel()->isVisible());
        QCOMPARE(guide->page(), 0);
        guide->close();
    }

    // One click has four results to check: the stored setting turns to "1", one K0040 row is
    // written, the signal goes out once, and the confirmation takes the button's place.
    void autoStartStoresTheSettingAndRecords()
    {
        QPointer<DeviceUseHelperDialog> guide = new DeviceUseHelperDialog(&m_window);
        // A spy counts only what is emitted after it is made, so it is set up before the click.
        QSignalSpy started(guide.data(), &DeviceUseHelperDialog::signalRecordAutoStart);
        guide->showPop();
        guide->showPanel(2);
        QVERIFY(guide->autoStartButton()->isVisible());
        QVERIFY(guide->autoStartConfirmation()->isHidden());
        QTest::mouseClick(guide->autoStartButton(), Qt::LeftButton);
        QCOMPARE(VorxSetting::instance()->getCommonValue(QStringLiteral("switch_record_auto_start")), QStringLiteral("1"));
        const QList<RowMap> rows = StoreFixture::rows(QStringLiteral("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = 'K0040'"));
        // QCOMPARE leaves the function on a mismatch, so first() below is not reached with an
        // empty list.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("EVENTVALUE")), QStringLiteral("{\"state\":\"Enable\"}"));
        QCOMPARE(started.size(), 1);
        QVERIFY(guide->autoStartButton()->isHidden());
        QVERIFY(guide->autoStartConfirmation()->isVisible());
        guide->close();

        // With the setting on, a new guide shows the confirmation instead of the button.
        QPointer<DeviceUseHelperDialog> again = new DeviceUseHelperDialog(&m_window);
        again->showPop();
        again->showPanel(2);
        QVERIFY(again->autoStartButton()->isHidden());
        QVERIFY(again->autoStartConfirmation()->isVisible());
        again->close();
    }

    // Expected sizes per language. The content box grows with its texts: Cantonese has texts of
    // 40, 80 and 120 in a box 525 high, Chinese has 40, 80 and 80 in one of 485, so the 40 more in
    // the third text are the 40 more in the box.
    void earbudGuideSizesByLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("content");
        QTest::addColumn<QSize>("title");
        QTest::addColumn<int>("text1");
        QTest::addColumn<int>("text2");
        QTest::addColumn<int>("text3");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("japanese") << "JA" << QSize(784, 571) << QSize(240, 22) << 60 << 140 << 160 << "_ja";
        QTest::newRow("english") << "EN" << QSize(784, 555) << QSize(194, 20) << 40 << 140 << 160 << "_en";
        QTest::newRow("cantonese") << "CN_CANTONESE" << QSize(784, 525) << QSize(140, 22) << 40 << 80 << 120 << "_cn_cantonese";
        QTest::newRow("chinese") << "CN" << QSize(784, 485) << QSize(140, 22) << 40 << 80 << 80 << "";
    }

    // Checks one language's sizes on the shown dialog, then that the third text picture has really
    // loaded, since a label can have the right size without any picture.
    void earbudGuideSizesByLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QSize, content);
        QFETCH(QSize, title);
        QFETCH(int, text1);
        QFETCH(int, text2);
        QFETCH(int, text3);
        QFETCH(QString, suffix);
        // Set before the dialog is built, so both its constructor and showPop() run with this
        // row's language.
        ConfigModel::instance()->appConfig().language = language;
        QPointer<GuideVorxHelperDialog> guide = new GuideVorxHelperDialog(&m_window);
        guide->showPop();
        QCOMPARE(guide->suffix(), suffix);
        QCOMPARE(guide->titlePicture()->size(), title);
        QCOMPARE(guide->textPicture(0)->height(), text1);
        QCOMPARE(guide->textPicture(1)->height(), text2);
        QCOMPARE(guide->textPicture(2)->height(), text3);
        // The content box is reached as the title's direct parent. Putting another widget between
        // the two would make this compare the wrong size.
        QCOMPARE(guide->titlePicture()->parentWidget()->size(), content);
        QVERIFY(!guide->textPicture(2)->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(guide->window(), QStringLiteral("earbud-guide"))));
        guide->close();
    }

    // Takes the model through its states while the guide is open. Opened and without earbuds the
    // guide must stay; connected earbuds must delete it, not just hide it.
    void theEarbudGuideClosesWhenTheEarbudsConnect()
    {
        QPointer<GuideVorxHelperDialog> guide = new GuideVorxHelperDialog(&m_window);
        guide->showPop();
        guidesDongle()->setStatus(E::OPENED);
        guidesDongle()->setStatus(E::SPP_DISCONNECTED);
        // The QPointer turns null when the dialog is deleted, so it is tested before isVisible()
        // is called through it.
        QVERIFY(guide && guide->isVisible());
        guidesDongle()->setStatus(E::SPP_CONNECTED);
        // Runs the event loop until the pointer is null, which also allows for a deletion that
        // happens only on a later pass of the loop.
        QTRY_VERIFY(guide.isNull());
        // Leaves the shared model unplugged for the tests that follow.
        guidesDongle()->setStatus(E::PLUGOUT);
    }

    // Each button has to open its own dialog and write its own code once: K0004 for the user
    // guide, K0005 for the issue button. The dialogs are looked up among the page's children, so
    // the page must be their parent, direct or further up.
    void theNoDonglePageOpensTheGuides()
    {
        outputDeviceView page(&m_window);
        page.show();
        QTest::mouseClick(page.userGuideButton(), Qt::LeftButton);
        DeviceUseHelperDialog *guide = page.findChild<DeviceUseHelperDialog *>();
        QVERIFY(guide && guide->guidePanel()->isVisible());
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code WHERE EVENTID = 'K0004'")).size(), 1);
        QTest::mouseClick(page.issueButton(), Qt::LeftButton);
        QVERIFY(page.findChild<GuideVorxHelperDialog *>());
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code WHERE EVENTID = 'K0005'")).size(), 1);
    }

    // Neither the ok label nor closePop() may delete this dialog. It can be shown again, and a
    // build count still at 1 after the second showPop() proves that its content was kept and not
    // built twice.
    void theConnectionErrorDialogBuildsOnceAndOnlyHides()
    {
        QPointer<GuideErrSppDialog> dialog = new GuideErrSppDialog(&m_window);
        dialog->showPop();
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog->window(), QStringLiteral("connection-error"))));
        QTest::mouseClick(dialog->findChild<HClickLabel *>(QStringLiteral("ok")), Qt::LeftButton);
        QVERIFY(dialog && dialog->isHidden());
        dialog->showPop();
        QCOMPARE(dialog->buildCount(), 1);
        dialog->closePop();
        QVERIFY(dialog && dialog->isHidden());
        // Closing only hides it, so the test deletes it here instead of leaving it to the window.
        delete dialog.data();
    }

    // closePop() hides the dialog and keeps its content for the next showPop(), whereas the
    // "gotIt" label ends its life. The hiding path is tested first because nothing is left to show
    // after the other.
    void gotItDeletesTheNoInfoDialogOtherClosesHide()
    {
        QPointer<DeviceNoInfoDialog> dialog = new DeviceNoInfoDialog(&m_window);
        dialog->showPop();
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog->window(), QStringLiteral("no-info"))));
        dialog->closePop();
        QVERIFY(dialog && dialog->isHidden());
        dialog->showPop();
        QCOMPARE(dialog->buildCount(), 1);
        QTest::mouseClick(dialog->findChild<HClickLabel *>(QStringLiteral("gotIt")), Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());
    }

    // Both dialogs go through the same steps by way of their common base class; only the
    // illustration's size differs, so that is compared after the loop.
    void theSoundHelpDialogsShowTheirIllustration()
    {
        DeviceInOutErrDialog withEarbuds(&m_window);
        DeviceDisConnectInOutErrDialog without(&m_window);
        // The casts give both list entries one pointer type, without which the braced list could
        // not be deduced.
        for (DeviceSoundHelpDialog *dialog : {static_cast<DeviceSoundHelpDialog *>(&withEarbuds), static_cast<DeviceSoundHelpDialog *>(&without)}) {
            dialog->showPop();
            HLabel *picture = dialog->findChild<HLabel *>(QStringLiteral("illustration"));
            QVERIFY(picture && !picture->pixmap(Qt::ReturnByValue).isNull());
            // The class name from the meta object is that of the real dialog, not of the base, so
            // each grab gets a name of its own.
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog->window(), QString::fromLatin1(dialog->metaObject()->className()))));
            dialog->closePop();
            QVERIFY(dialog->isHidden());
        }
        QCOMPARE(withEarbuds.findChild<HLabel *>(QStringLiteral("illustration"))->size(), QSize(592, 240));
        QCOMPARE(without.findChild<HLabel *>(QStringLiteral("illustration"))->size(), QSize(592, 145));
    }

    // The names the page forms from parts: every variant is drawn.
    void everyFormedPictureExists()
    {
        // Collects the names first and loads them in one loop below. Each of the four suffixes
        // adds 23 names: 5 single ones, 3 columns, 8 titles and texts, 3 middle pictures and 4 for
        // the last page, 92 in all.
        QStringList names;
        const QStringList suffixes{QString(), QStringLiteral("_en"), QStringLiteral("_ja"), QStringLiteral("_cn_cantonese")};
        for (const QString &s : suffixes) {
            names << QStringLiteral("guide_connect_vorx_0%1.png").arg(s) << QStringLiteral("guide_help_Title%1.png").arg(s)
                  << QStringLiteral("btnBK%1.png").arg(s) << QStringLiteral("btnBKTip%1.png").arg(s)
                  << QStringLiteral("tipLabel_0%1.png").arg(s);
            // The "_2" before the second placeholder is a fixed part of the name: column 3 in
            // Japanese gives vorx2_guide_help_3_2_ja.png.
            for (int column = 1; column <= 3; ++column)
                names << QStringLiteral("vorx2_guide_help_%1_2%2.png").arg(column).arg(s);
            for (int page = 0; page <= 3; ++page)
                names << QStringLiteral("desLabelTitle_%1%2.png").arg(page).arg(s) << QStringLiteral("desLabel_%1%2.png").arg(page).arg(s);
            // Stops before page 3, because the last page has one picture for each short type from
            // 1 to 4, added by the next loop.
            for (int page = 0; page < 3; ++page)
                names << QStringLiteral("midLabel_vorx2_%1%2.png").arg(page).arg(s);
            for (int shortPress = 1; shortPress <= 4; ++shortPress)
                names << QStringLiteral("midLabel_vorx2_3_%1%2.png").arg(shortPress).arg(s);
        }
        // Each card has a second picture for its disabled state, and each noise button below has
        // one for hovering.
        for (const char *card : {"callCard", "captionCard", "sceneCard"})
            names << QStringLiteral("%1.png").arg(QLatin1String(card)) << QStringLiteral("%1_disable.png").arg(QLatin1String(card));
        for (const char *noise : {"denoise_close", "denoise_denoise", "denoise_insightfully"})
            names << QStringLiteral("%1.png").arg(QLatin1String(noise)) << QStringLiteral("%1_hover.png").arg(QLatin1String(noise));
        for (const char *head : {"head_Ostin", "head_Ostin2", "head_TOSKBUDS", "head_Ferro", "head_Ferro2", "head_Piri",
                                 "head_Unknown_Device", "head_none", "head_connFail", "head_noStock_netErr"})
            names << QStringLiteral("%1.png").arg(QLatin1String(head));
        names << QStringLiteral("vorx2_out.png") << QStringLiteral("vorx2_out_transparent.png")
              << QStringLiteral("vorx2_input_connected.png") << QStringLiteral("vorx2_input_close_mic.png")
              << QStringLiteral("vorx2_device_bg.png") << QStringLiteral("device_card_input.png")
              << QStringLiteral("device_card_output.png") << QStringLiteral("vorxSetting_title.png")
              << QStringLiteral("record_title.png") << QStringLiteral("right_tip.png") << QStringLiteral("last.png")
              << QStringLiteral("next.png") << QStringLiteral("guide_connect_vorx_1.png")
              << QStringLiteral("deviceusehelperdialog_bk.png") << QStringLiteral("disconnect_dialog_in_out.png")
              << QStringLiteral("split_Line.png");
        // Loading a picture proves more than its presence would: isNull() is also true for a file
        // that cannot be decoded. The message gives the name that stopped the test.
        for (const QString &name : names)
            QVERIFY2(!QPixmap(kGuidesDir + name).isNull(), qPrintable(name));
        const QString image = QStringLiteral(":/img/Resources/image/");
        // Three levels, each with and without the charge ending, make six icons, from
        // ic_device_power_r.png to ic_device_power_gcharge.png.
        for (const char *level : {"r", "o", "g"})
            for (const char *charge : {"", "charge"})
                QVERIFY(!QPixmap(image + QStringLiteral("ic_device_power_%1%2.png").arg(QLatin1String(level), QLatin1String(charge))).isNull());
        for (const char *plain : {"ic_horn.png", "ic_tip_in_out.png", "ic_device_bg.png"})
            QVERIFY2(!QPixmap(image + QLatin1String(plain)).isNull(), plain);
        // The two animations are real APNGs of several frames.
        for (const QString &movie : {kGuidesDir + QStringLiteral("vorx2_input_connect.apng"), image + QStringLiteral("a_device_loading.apng")}) {
            // The format is named outright, so reading needs an image plugin that offers "apng".
            // If none is there, canRead() fails here rather than the file passing as a still PNG.
            QImageReader reader(movie, "apng");
            QVERIFY2(reader.canRead(), qPrintable(movie));
            QVERIFY2(reader.imageCount() > 1, qPrintable(movie));
        }
    }
};

// The generated .moc is included after this because the Q_OBJECT class is defined in a source
// file, not in a header.
NERBO_UI_TEST_MAIN(TestDeviceGuides)
#include "tst_deviceguides.moc"
