// The dongle and earbud settings dialogs on the real controller over the simulated dongle
// and earbuds: what they send is seen as frames, what they show comes from reports.

#include "../../device/controller/ControllerFixture.h"

#include "cloud/http/HttpService.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/TimerTickWatch.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/SimDongleReports.h"
#include "support/hid/SimEarbudReports.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/BasePopupDialog.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/WheelListWidget.h"
#include "ui/device/HeadsetPairDeleteDialog.h"
#include "ui/device/HeadsetPairDisconnectDialog.h"
#include "ui/device/PairDeletePopupDialog.h"
#include "ui/device/PairListWidgetItem.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/headSettingDialog.h"
#include "ui/device/headSettingDialogControlView.h"
#include "ui/device/headSettingDialogheadInfoView.h"
#include "usage/OpcodeManager.h"
#include "usage/UsageUploadGate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using E = EquipmentNamespace;

namespace {

// Request path of the look-up that gives a headset type and serials for a list of addresses.
// scriptCloud() answers it from m_types, and the bound-device test counts the requests made to it.
const QString kSimTypesPath = QStringLiteral("clientbizservice/headset/mac/to/info");
// The dongle's address as it sends it, and as the program writes it.
const QByteArray kSimDongleRaw = QByteArray("\x66\x55\x44\x33\x22\x11", 6);
// The raw bytes in reverse order, as lowercase hexadecimal: 66 55 44 33 22 11 becomes
// "112233445566". Frames are compared with the raw form, models and rows with this text form, so
// the two constants have to change together.
const QString kSimDongleMac = QStringLiteral("112233445566");
const QByteArray kSimPhoneRaw = QByteArray("\x01\x02\x03\x04\x05\x06", 6);
// The phone's raw bytes 01 02 03 04 05 06 reversed. No byte repeats, so an address sent in the
// wrong order cannot match by accident.
const QString kSimPhoneMac = QStringLiteral("060504030201");
const QByteArray kSimTabletRaw = QByteArray("\x0A\x0B\x0C\x0D\x0E\x0F", 6);
const QString kSimTabletMac = QStringLiteral("0f0e0d0c0b0a");

// Answers the upload gate as if it were busy: a list is updating and the upload is not idle.
// Several tests empty t_op_code and then count the rows a click wrote, so the rows have to stay in
// the table until they are read.
class DeviceDialogsSimHoldUploads : public UsageUploadGate
{
public:
    int recordType() const override { return -1; }
    bool listUpdating() const override { return true; }
    bool uploadIdle() const override { return false; }
};

// Takes its argument by value, so the caller's bytes keep their order. switchEarbuds() uses it to
// get from the address the dongle sends to the text key under which the cloud is asked.
QByteArray simReversed(QByteArray bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Byte 1 tells the kind of frame and byte 3 holds the command id. Any other kind gives -1, so a
// relayed earbud frame cannot pass for a dongle command that has the same value at byte 3. The
// casts keep bytes from 0x80 up from turning negative where char is signed.
int simDongleId(const QByteArray &frame)
{
    return static_cast<quint8>(frame.at(1)) == SimDongle::DongleFrame ? static_cast<quint8>(frame.at(3)) : -1;
}

// The row widgets in the order shown. An item whose widget is of another class would give a null
// entry, and the callers use the entries unchecked. The pointers are good only while the rows
// exist, so tests fetch them anew after each change of the list.
QList<PairListWidgetItem *> simRows(PairManageDialog &dialog)
{
    QList<PairListWidgetItem *> out;
    for (int i = 0; i < dialog.pairList()->count(); ++i)
        out << qobject_cast<PairListWidgetItem *>(dialog.pairList()->itemWidget(dialog.pairList()->item(i)));
    return out;
}

// Made for polling: QTRY_COMPARE evaluates it again on each try, so it follows rows that are
// added, sorted or removed meanwhile.
QStringList simRowMacs(PairManageDialog &dialog)
{
    QStringList out;
    for (PairListWidgetItem *row : simRows(dialog))
        out << row->bean().mac;
    return out;
}

// Finds an icon by its object name inside the widget of one row. The row has to exist, as the
// widget is used without a check; callers wait for the list's count first.
HClickLabel *simRowIcon(QListWidget *list, int row, const char *name)
{
    return list->itemWidget(list->item(row))->findChild<HClickLabel *>(QString::fromLatin1(name));
}

// Goes by visibility, because a menu that was hidden may still be a child of the dialog. Tests
// emit the menu's signal themselves instead of clicking an entry, so they also hide the menu
// themselves before they look for the next one.
NormalComboxListMenu *simOpenMenu(QWidget *dialog)
{
    for (NormalComboxListMenu *menu : dialog->findChildren<NormalComboxListMenu *>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// The value label of one side of the touch row whose left key is leftKey.
// The darkest grey level of the fully covered pixels of a grab (255 for a blank one).
int simDarkest(const QImage &image)
{
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels that are not fully opaque are left out: a transparent pixel is usually stored
            // as 0, which has grey level 0 and would make the whole grab count as black.
            const QRgb rgb = image.pixel(x, y);
            if (qAlpha(rgb) == 255)
                darkest = std::min(darkest, qGray(rgb));
        }
    }
    return darkest;
}

// Gives an empty text while no toast dialog exists, so a test can poll it from before the toast
// appears.
QString toastText()
{
    ToastDlg *shown = Toast::instance()->dialog();
    return shown ? shown->text() : QString();
}

// Finds the row by counting, since the widgets carry no key: rows with tab() lie on page 0, the
// others on page 1, and each page has its own counter. For rows on pages 0, 1, 0 the third is
// found with counters {1, 1}, so it is item 1 of page 0. This holds only as long as the view lays
// out the rows of a page in the model's order. Null means that the key, the layout item, the side
// or its label is not there.
QLabel *simTouchValue(headSettingDialogControlView *view, const QList<TouchTypeEntity> &rows, int leftKey, bool right)
{
    int onPage[2] = {0, 0};
    for (const TouchTypeEntity &te : rows) {
        const int page = te.tab() ? 0 : 1;
        if (te.leftActionType() == leftKey) {
            // itemAt() gives null past the last item, and an item may be a spacer with no widget;
            // both end the search with null.
            QLayoutItem *item = view->currentPages()->widget(page)->layout()->itemAt(onPage[page]);
            if (!item || !item->widget())
                return nullptr;
            auto *side = item->widget()->findChild<ClickWidget *>(right ? QStringLiteral("touch-right") : QStringLiteral("touch-left"));
            // value(0) gives null for an empty list, where first() would be invalid.
            return side ? side->findChildren<QLabel *>().value(0) : nullptr;
        }
        ++onPage[page];
    }
    return nullptr;
}

} // namespace

// Runs the dongle dialog (PairManageDialog) and the earbud dialog (headSettingDialog) on one
// process-wide controller between a simulated dongle with earbuds and a scripted cloud. A test
// teaches the simulated devices their answers, shows a dialog, clicks, then checks the frames
// written and the widgets. Reports pushed by the dongle travel through controller and model to the
// dialogs. All tests share the fixture, the window, the taught answers and m_types, so they depend
// on their order: one test leaves the dongle unplugged, the next plugs in a first-generation one,
// and the last copes with either state.
class TestDeviceDialogsSim : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    // A member because OpcodeManager is given its address for the whole run; cleanupTestCase()
    // takes it out again before the object goes.
    DeviceDialogsSimHoldUploads m_gate;
    // Parent of each dialog under test. shownConfirmation() searches below it, so a dialog made
    // without this parent would not be found.
    QWidget m_window;
    // Made in initTestCase() and not with the object, because the cloud, the folders and the
    // database have to be ready before a controller starts.
    std::unique_ptr<ControllerFixture> m_fixture;
    // headset_type by address for the cloud's look-ups, of the earbuds and of bound devices.
    QMap<QString, QString> m_types;

    // This and the next two accessors follow m_fixture unchecked, so they may be used only between
    // its creation in initTestCase() and its reset in cleanupTestCase().
    SimDongle &dongle() { return *m_fixture->dongle(); }
    SimEarbuds &earbuds() { return *m_fixture->earbuds(); }
    VorxModel &model() { return m_fixture->model(); }

    // The frames written since the first `from` ones, as command ids (dongle ids, or relayed ids).
    QList<int> idsFrom(int from) const
    {
        // `from` is a count of dongle().frames() taken earlier, so commandIds() must have one
        // entry for each frame, in the same order. mid() past the end gives an empty list, which
        // lets a wait start before anything was written.
        return m_fixture->commandIds().mid(from);
    }

    // Searches from the newest frame back, so it returns the last one with this id. `relayed`
    // chooses how the id is read: 0x5A12 is found only with true, 12 only with false. It looks at
    // the whole history, so callers first wait with idsFrom() until the new frame is there;
    // otherwise an older one with the same id would be returned. No match gives an empty array.
    QByteArray lastFrame(int id, bool relayed) const
    {
        const QList<QByteArray> frames = m_fixture->dongle()->frames();
        for (int i = frames.size() - 1; i >= 0; --i) {
            if ((relayed ? SimEarbuds::relayedId(frames.at(i)) : simDongleId(frames.at(i))) == id)
                return frames.at(i);
        }
        return QByteArray();
    }

    // The dongle's bound list: these reports, then the end marker.
    void teachBoundList(const QList<QByteArray> &items)
    {
        // The handler runs when the query arrives, long after this call, so it holds its own copy
        // of the items. The end marker carries their number; for an empty list it is the only
        // report sent.
        dongle().onCommand(10, [items](const QByteArray &) {
            QList<QByteArray> out = items;
            out << SimDongleReports::boundDevicesEnd(items.size());
            return out;
        });
    }

    // Unlike the dongle's bound list, the earbuds' pairings come in a single report that holds all
    // entries. The answer stays in force after the test that taught it, so tests that need another
    // list teach it themselves.
    void teachEarbudPairs(const QList<SimEarbudReports::Pairing> &entries)
    {
        earbuds().on(0x5A11, [entries](const QByteArray &) { return QList<QByteArray>{SimEarbudReports::pairList(entries)}; });
    }

    // Other earbuds come: the dongle names them, the cloud types them.
    bool switchEarbuds(const QString &headsetType, const QByteArray &raw, E::EquipmentType expected)
    {
        // Entered before the dongle names the earbuds, because the cloud is asked as a result of
        // that report and answers from m_types at that moment.
        m_types.insert(QString::fromLatin1(simReversed(raw).toHex()), headsetType);
        // First no earbuds at all, and a wait until the model has dropped the address. Without
        // this step the wait for the type below could end at once on the type of the earlier
        // earbuds.
        dongle().push(SimDongleReports::boundEarbuds(QByteArray()));
        if (!QTest::qWaitFor([this] { return model().connectDevice()->mac().isEmpty(); }, 3000))
            return false;
        dongle().push(SimDongleReports::boundEarbuds(raw));
        // The type is there only after the cloud has answered, so this wait is longer than the one
        // for the address.
        return QTest::qWaitFor([this, expected] { return model().connectDevice()->equipmentType() == expected; }, 5000);
    }

    // Lets the controller's own read-out after the earbud link came up pass.
    void settle() { QTest::qWait(5 * VorxManager::EarbudReadOutStepMs + 200); }

    // The simulated device goes first and the "remove" notice follows, so the controller finds no
    // dongle when it reacts. Nothing is waited for here; callers wait for PLUGOUT.
    void unplug()
    {
        dongle().unplug();
        m_fixture->feed(QStringLiteral("remove"));
    }

    // A dongle of the generation, with the earbuds connected through it, whatever was there.
    bool plugInWithEarbuds(bool firstGeneration)
    {
        // Only a plugged-in dongle is removed, so this works from either state. The wait for
        // PLUGOUT keeps the old status from satisfying the waits that follow.
        if (model().status() != E::PLUGOUT) {
            unplug();
            if (!m_fixture->waitForStatus(E::PLUGOUT))
                return false;
        }
        // Set before plugging in, since the generation is judged from the serial read then: "W11A"
        // for the first, "W12A" for the second. The length 10 is given because the text ends in
        // two zero bytes, at which a plain conversion would stop.
        m_fixture->setDongleSerial(firstGeneration ? QByteArray("W11A0001\0\0", 10) : QByteArray("W12A0001"));
        // Both steps are needed: the read-out gives the address of the earbuds, and the cloud's
        // answer for that address then gives the type H23.
        if (!m_fixture->plugInAndReadOut(true)
            || !QTest::qWaitFor([this] { return model().connectDevice()->equipmentType() == E::H23; }, 5000))
            return false;
        dongle().push(SimDongleReadOut::linkReport(true));
        if (!m_fixture->waitForStatus(E::SPP_CONNECTED))
            return false;
        // The controller sends queries of its own once the link is up. Letting them pass keeps
        // them out of the frames a test counts.
        settle();
        // Fails the plug-in when the controller took the dongle for the other generation, so a
        // test does not go on with the wrong behaviour.
        return m_fixture->manager().isVorx2() == !firstGeneration;
    }

    // The one shown pop-up below the window other than the owner, or null.
    BasePopupDialog *shownConfirmation(QWidget *owner)
    {
        // Looks through all levels below the window, since a confirmation may belong to a row and
        // not to the dialog itself. The owner is a BasePopupDialog too and has to be left out.
        // With two candidates the result is null, the same as with none, so a test never acts on
        // an arbitrary one.
        BasePopupDialog *found = nullptr;
        for (BasePopupDialog *pop : m_window.findChildren<BasePopupDialog *>()) {
            if (pop != owner && pop->isVisible()) {
                if (found)
                    return nullptr;
                found = pop;
            }
        }
        return found;
    }

    // Presses what a confirmation acts on: OK, "Delete", "Close".
    static void pressConfirm(BasePopupDialog *confirmation)
    {
        // The classes with buttons of their own are tried first; any other confirmation is pressed
        // through its button named "submit". If nothing fits, nothing is pressed.
        if (auto *pairDelete = qobject_cast<PairDeletePopupDialog *>(confirmation))
            QTest::mouseClick(pairDelete->deleteButton(), Qt::LeftButton);
        else if (auto *unpair = qobject_cast<HeadsetPairDeleteDialog *>(confirmation))
            QTest::mouseClick(unpair->okButton(), Qt::LeftButton);
        else if (auto *leave = qobject_cast<HeadsetPairDisconnectDialog *>(confirmation))
            QTest::mouseClick(leave->okButton(), Qt::LeftButton);
        else if (auto *ok = confirmation->findChild<QPushButton *>(QStringLiteral("submit")))
            QTest::mouseClick(ok, Qt::LeftButton);
    }

    // The earbud and bound-device look-ups answered from m_types, earbud links taken.
    void scriptCloud()
    {
        // The handler reads m_types for each request, so types inserted later by a test are seen
        // without scripting again. One request may name several addresses, and the result has one
        // object for each known one.
        m_cloud.on(kSimTypesPath, [this](const CloudRequest &request) {
            QJsonObject result;
            for (const QJsonValue &mac : request.param().value(QStringLiteral("mac")).toArray()) {
                const QString key = mac.toString();
                // An address without a type is left out of the result; it does not get an entry
                // with an empty type.
                if (m_types.contains(key))
                    result.insert(key, QJsonObject{{QStringLiteral("mac"), key}, {QStringLiteral("headset_type"), m_types.value(key)},
                                                   {QStringLiteral("left_sn"), QStringLiteral("LSN0001")},
                                                   {QStringLiteral("right_sn"), QStringLiteral("RSN0001")},
                                                   {QStringLiteral("sn"), QStringLiteral("BOX0001")}});
            }
            return CloudReply::envelope(QStringLiteral("000000"), result);
        });
        m_cloud.reply(QStringLiteral("clientbizservice/headset/connect"), CloudReply::envelope(QStringLiteral("000000")));
    }

private slots:
    // The order matters: the cloud, the type of the earbuds and the database are ready before the
    // controller exists, because plugging in at once leads to a look-up. What is taught here stays
    // in force for all tests that do not replace it.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        // Without this entry the cloud would not know the earbuds of the read-out, and the wait
        // for H23 below would run out.
        m_types.insert(ControllerFixture::EarbudsMacText, QStringLiteral("H23"));
        scriptCloud();
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        // Starts the run with no upgrade information. The upgrade test fills this setting and
        // empties it again at its end.
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());

        // The process-wide instance, so that code asking for VorxManager::instance() works on the
        // controller the tests feed. The next line checks that they are the same object.
        m_fixture = std::make_unique<ControllerFixture>(ControllerFixture::Instance::ProcessWide);
        QCOMPARE(&m_fixture->manager(), VorxManager::instance());
        QVERIFY(m_fixture->plugInAndReadOut(true));
        QVERIFY(QTest::qWaitFor([this] { return model().connectDevice()->equipmentType() == E::H23; }, 5000));
        QCOMPARE(model().mac(), kSimDongleMac);
        // The read-out alone does not bring the earbud link up; this report does, and the relayed
        // 0x5A.. queries of the tests build on it.
        dongle().push(SimDongleReadOut::linkReport(true));
        QVERIFY(m_fixture->waitForStatus(E::SPP_CONNECTED));
        // Standing answers to the queries the earbud dialog sends when shown: game mode off,
        // preset 1 and triple tap on. The sound test needs the preset to be known, and the game
        // test starts from "Close".
        earbuds().on(0x5A6B, [](const QByteArray &) { return QList<QByteArray>{SimEarbudReports::gameMode(false)}; });
        earbuds().on(0x5A69, [](const QByteArray &) { return QList<QByteArray>{SimEarbudReports::eq(1)}; });
        earbuds().on(0x5A84, [](const QByteArray &) { return QList<QByteArray>{SimEarbudReports::tripleTap(true)}; });
        // The earbuds' only pairing is the dongle itself, connected. Tests that wait for one row
        // in the current list count on this entry.
        teachEarbudPairs({{kSimDongleRaw, true, QStringLiteral("Quillor")}});
        settle();

        m_window.resize(900, 800);
        // The window stays shown for the whole run: a child widget counts as visible only while
        // its parents are, and many checks use isVisible().
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void init()
    {
        // The earbud model keeps the entries of earlier answers; each test starts from none.
        m_fixture->manager().clearHeadsetPairList();
    }
    // Runs after each test and fails it when the cloud does not come to rest, so a late request or
    // answer cannot reach the next test and spoil its count.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void cleanupTestCase()
    {
        // Replies still under way are children of the HTTP service. They have to be gone before
        // the controller their answers lead to is taken down.
        QTRY_VERIFY(HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        OpcodeManager::setUploadGate(nullptr);
        // Compared with an empty list, so a failure prints the entries and not just false.
        QCOMPARE(m_fixture->finish(), QStringList());
        m_fixture.reset();
    }

    // The light state (43) has to be asked for before the bound list (10). With an empty list the
    // dongle sends only the end marker, and this marker alone has to bring up the placeholder.
    void theDongleDialogAsksForTheLightThenTheList()
    {
        teachBoundList({});
        PairManageDialog dialog(&m_window);
        const int from = dongle().frames().size();
        dialog.showPop();
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(10); }, 3000));
        const QList<int> ids = idsFrom(from);
        // The check for >= 0 is needed because a missing id gives index -1, which is smaller than
        // any real position and would pass as "before".
        QVERIFY2(ids.indexOf(43) >= 0 && ids.indexOf(43) < ids.indexOf(10), qPrintable(QString::number(ids.size())));
        // Polled, since the placeholder appears only after the answer has come back; the list is
        // hidden in the same step and can be checked directly.
        QTRY_VERIFY(dialog.emptyPlaceholder()->isVisible());
        QVERIFY(dialog.pairList()->isHidden());
        QStringList texts;
        for (QLabel *label : dialog.emptyPlaceholder()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("No paired device found")), qPrintable(texts.join('|')));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog.window(), QStringLiteral("sim-dongle-empty"))));
    }

    void boundDevicesFromTheDongleGetRowsAndTypes()
    {
        // Two cases of the picture: "H24" has one of its own, while "NOPE" is a type the program
        // does not know and has to fall back to the picture for other devices.
        m_types.insert(kSimPhoneMac, QStringLiteral("H24"));
        m_types.insert(kSimTabletMac, QStringLiteral("NOPE"));
        // The dongle sends the one not connected first.
        teachBoundList({SimDongleReports::boundDevice(kSimTabletRaw, false, QStringLiteral("Tablet <b>x</b>")),
                        SimDongleReports::boundDevice(kSimPhoneRaw, true, QStringLiteral("Phone ü"))});
        // Starts the request log anew, so the counts of 1 and 2 below include only look-ups of
        // this test. The cloud's answers are scripted again right after it.
        m_cloud.reset();
        scriptCloud();
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        // The phone is sent second but expected first, because the connected device goes to the
        // top.
        QTRY_COMPARE(simRowMacs(dialog), (QStringList{kSimPhoneMac, kSimTabletMac}));
        QCOMPARE(simRows(dialog).at(0)->nameLabel()->text(), QStringLiteral("Phone ü"));
        QCOMPARE(simRows(dialog).at(1)->nameLabel()->text(), QStringLiteral("Tablet <b>x</b>"));
        QVERIFY(m_cloud.waitForRequests(1));
        const QList<CloudRequest> asked = m_cloud.requests(kSimTypesPath);
        // One request for both addresses, in the order of the rows, and not one for each row.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().param(), (QJsonObject{{QStringLiteral("mac"), QJsonArray{kSimPhoneMac, kSimTabletMac}}}));
        QTRY_COMPARE(simRows(dialog).at(0)->typePicturePath(), QStringLiteral(":/img/Resources/image/ic_device_pair_ferro_connected.png"));
        QCOMPARE(simRows(dialog).at(1)->typePicturePath(), QStringLiteral(":/img/Resources/image/ic_device_pair_other.png"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog.window(), QStringLiteral("sim-dongle-rows"))));

        // The next showing: the tablet is gone and a new one came; only the new one is asked about.
        const QByteArray newRaw("\x21\x22\x23\x24\x25\x26", 6);
        const QString newMac = QStringLiteral("262524232221");
        teachBoundList({SimDongleReports::boundDevice(kSimPhoneRaw, true, QStringLiteral("Phone ü")),
                        SimDongleReports::boundDevice(newRaw, false, QStringLiteral("New"))});
        dialog.showPop();
        // The tablet is still expected although the second answer no longer names it: another
        // showing of the same dialog adds new devices behind the rows it already has.
        QTRY_COMPARE(simRowMacs(dialog), (QStringList{kSimPhoneMac, kSimTabletMac, newMac}));
        QTRY_COMPARE(m_cloud.requests(kSimTypesPath).size(), 2);
        QCOMPARE(m_cloud.requests(kSimTypesPath).at(1).param(), (QJsonObject{{QStringLiteral("mac"), QJsonArray{newMac}}}));
    }

    // The status texts have to follow the report of where the earbuds are, without the bound list
    // being read again. The phone is reported first, and waited for, so that the second report is
    // a real move from one row to the other.
    void theEarbudsMovingMarksBothRows()
    {
        teachBoundList({SimDongleReports::boundDevice(kSimPhoneRaw, true, QStringLiteral("Phone")),
                        SimDongleReports::boundDevice(kSimTabletRaw, false, QStringLiteral("Tablet"))});
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        QTRY_COMPARE(simRowMacs(dialog), (QStringList{kSimPhoneMac, kSimTabletMac}));
        QCOMPARE(simRows(dialog).at(0)->statusLabel()->text(), QStringLiteral("Connected"));
        // The dongle reports the earbuds on the phone, then on the tablet.
        dongle().push(SimDongleReports::boundEarbuds(kSimPhoneRaw));
        QTRY_COMPARE(model().connectDevice()->mac(), kSimPhoneMac);
        dongle().push(SimDongleReports::boundEarbuds(kSimTabletRaw));
        QTRY_COMPARE(model().connectDevice()->mac(), kSimTabletMac);
        QCOMPARE(simRows(dialog).at(0)->statusLabel()->text(), QStringLiteral("Not connected"));
        QCOMPARE(simRows(dialog).at(1)->statusLabel()->text(), QStringLiteral("Connected"));
        // Back to the earbuds of the read-out for the tests that follow.
        dongle().push(SimDongleReports::boundEarbuds(ControllerFixture::EarbudsMac));
        // Waits for the type and not for the address: the type comes later, with the cloud's
        // answer, and the tests that follow need H23.
        QTRY_COMPARE(model().connectDevice()->equipmentType(), E::H23);
    }

    void aConfirmedDeleteSendsTheRawAddressAndRecordsIt()
    {
        teachBoundList({SimDongleReports::boundDevice(kSimPhoneRaw, true, QStringLiteral("Phone")),
                        SimDongleReports::boundDevice(kSimTabletRaw, false, QStringLiteral("Tablet"))});
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        QTRY_COMPARE(simRowMacs(dialog).size(), 2);
        // Empties the usage records, so the single K0010 row found at the end can only come from
        // the confirmed delete.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));

        // Cancel sends nothing and keeps the row.
        const int beforeCancel = dongle().frames().size();
        QTest::mouseClick(simRows(dialog).at(0)->deleteButton(), Qt::LeftButton);
        PairDeletePopupDialog *asked = simRows(dialog).at(0)->findChild<PairDeletePopupDialog *>();
        QVERIFY(asked);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(asked->window(), QStringLiteral("sim-dongle-delete-confirmation"))));
        QTest::mouseClick(asked->cancelButton(), Qt::LeftButton);
        // That something is not sent cannot be polled for, so the test allows a fixed time in
        // which a wrong frame would show up.
        QTest::qWait(100);
        QVERIFY(!idsFrom(beforeCancel).contains(12));
        QCOMPARE(simRowMacs(dialog).size(), 2);

        // A guarded pointer, because the row's widget is destroyed as a result of the delete; it
        // turns null then, which the last line waits for.
        QPointer<PairListWidgetItem> row = simRows(dialog).at(1);
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        PairDeletePopupDialog *confirm = row->findChild<PairDeletePopupDialog *>();
        QVERIFY(confirm);
        const int from = dongle().frames().size();
        QTest::mouseClick(confirm->deleteButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(12); }, 3000));
        const QByteArray frame = lastFrame(12, false);
        // In a dongle frame the entry follows the id at byte 3: its two leading bytes are at 4 and
        // 5, the address at 6 to 11. The address goes out in the dongle's own byte order, not in
        // that of the text form.
        QCOMPARE(frame.mid(4, 2), QByteArray("\x07\x01", 2));
        QCOMPARE(frame.mid(6, 6), kSimTabletRaw);
        // The row leaves the list once the command is sent; no answer to command 12 is taught
        // here. The widget itself may be destroyed a little later, hence the polling at the end.
        QCOMPARE(simRowMacs(dialog), QStringList{kSimPhoneMac});
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code WHERE EVENTID = 'K0010'")).size(), 1);
        QTRY_VERIFY(row.isNull());
    }

    void theDongleReportsSetTheShortPressAndTheLegend()
    {
        teachBoundList({});
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        // The second-generation dongle was reported before the dialog was made.
        QVERIFY(dialog.shortPressSelector()->isVisible());
        QVERIFY(dialog.shortPressFixedText()->isHidden());
        QVERIFY(dialog.legendText(3)->isVisible());
        dongle().push(SimDongleReports::shortPress(4));
        QTRY_COMPARE(dialog.shortPressSelector()->currentText(), QStringLiteral("Finish recording"));

        dongle().push(SimDongleReports::light(true));
        QTRY_VERIFY(dialog.lightBox()->isChecked());
        // Lit legend text is nearly black. The limit 0x60 (96) here and 0xA0 (160) for the unlit
        // text lie well apart, so smoothed edges cannot make one state look like the other.
        QVERIFY(simDarkest(WidgetGrab::grab(dialog.legendText(0))) < 0x60);
        dongle().push(SimDongleReports::light(false));
        QTRY_VERIFY(!dialog.lightBox()->isChecked());
        // Only the first three legend rows belong to both generations. The drawn text is checked
        // besides the style sheet, as a style can be set and yet not take effect. #BBBBBB has grey
        // level 187, so 0xA0 leaves room for rendering differences.
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(dialog.legendPicture(row), QStringLiteral(":/img/Resources/image/deviceView/light_off.png"));
            QVERIFY(dialog.legendText(row)->styleSheet().contains(QStringLiteral("#BBBBBB")));
            // Drawn grey: nothing darker than the legend colour.
            const QImage text = WidgetGrab::grab(dialog.legendText(row), QStringLiteral("sim-legend-off-%1").arg(row));
            QVERIFY(WidgetGrab::hasContent(text));
            QVERIFY2(simDarkest(text) >= 0xA0, qPrintable(QString::number(simDarkest(text))));
        }
        // A click sends the change; the legend waits for the dongle, which says nothing here.
        const int from = dongle().frames().size();
        // Clicks near the left edge at half height, on the indicator. A check box reacts only on
        // its indicator and text, so the centre of a wide one may miss both.
        QTest::mouseClick(dialog.lightBox(), Qt::LeftButton, {}, QPoint(8, dialog.lightBox()->height() / 2));
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(44); }, 3000));
        // The light was off before the click, so the frame has to ask for on, which is 01 at byte
        // 6.
        QCOMPARE(lastFrame(44, false).at(6), '\x01');
        QTest::qWait(100);
        QCOMPARE(dialog.legendPicture(0), QStringLiteral(":/img/Resources/image/deviceView/light_off.png"));
    }

    void disconnectForTheUpgradeRelaysTheDonglesAddressReversed()
    {
        teachBoundList({});
        // Upgrade information has to be stored for the dialog to have an upgrade to offer. The
        // second setting is emptied, so the "1" checked below must come from this click.
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QStringLiteral("{\"version\":\"2.0.1\"}"));
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_from_head_disconnected"), QString());
        PairManageDialog dialog(&m_window);
        QSignalSpy switches(&dialog, &PairManageDialog::sg_switchView);
        dialog.showPop();
        QTest::mouseClick(dialog.upgradeButton(), Qt::LeftButton);
        BasePopDialog *prompt = dialog.findChild<BasePopDialog *>();
        QVERIFY(prompt);
        // Counted after the prompt is up, so only frames that follow the answer to it are looked
        // at.
        const int from = dongle().frames().size();
        QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A12); }, 3000));
        // 55 61 len 55 len 5A 12, then the disconnect entry: 07 01 and the address.
        const QByteArray frame = lastFrame(0x5A12, true);
        QCOMPARE(frame.mid(7, 2), QByteArray("\x07\x01", 2));
        // "112233445566" reversed: the bytes as the dongle sent its address.
        QCOMPARE(frame.mid(9, 6), kSimDongleRaw);
        QCOMPARE(VorxSetting::instance()->getCommonValue(QStringLiteral("updateprogress_from_head_disconnected")), QStringLiteral("1"));
        // The order to switch the view is given exactly once, and the dialog closes itself; no
        // closePop() is called here.
        QCOMPARE(switches.count(), 1);
        QVERIFY(!dialog.isVisible());
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());
    }

    // The ids of the frames written since the first `from` ones, in hexadecimal ("5a11").
    QStringList hexIdsFrom(int from) const
    {
        // Lowercase without a prefix, so dongle command 43 appears as "2b" and 0x5A11 as "5a11".
        // Text makes a failed comparison readable.
        QStringList out;
        for (int id : idsFrom(from))
            out << QString::number(id, 16);
        return out;
    }

    void theEarbudDialogQueriesStepByStep()
    {
        headSettingDialog dialog(&m_window);
        const int from = dongle().frames().size();
        // Started before the showing, so the measured times can only be longer than the real ones
        // since the showing. That keeps the lower limits below valid.
        QElapsedTimer clock;
        clock.start();
        dialog.showPop();
        const QList<int> steps{0x5A11, 0x5A6B, 0x5A84, 0x5A69};
        // The pair list goes with the showing, each other query at the single time-out of its
        // own timer, planned 100, 200 and 300 ms after the showing.
        QCOMPARE(hexIdsFrom(from).join(QLatin1Char(' ')), QStringLiteral("5a11"));
        // In the order of their planned times, as the loop expects timer i after 100 * (i + 1) ms.
        // The names are the timers' object names, looked up among the dialog's direct children.
        const QStringList timers{"gameModeQuery", "touchQuery", "eqQuery"};
        std::vector<std::unique_ptr<TimerTickWatch>> watches;
        for (int i = 0; i < timers.size(); ++i) {
            auto *timer = dialog.findChild<QTimer *>(timers.at(i), Qt::FindDirectChildrenOnly);
            QVERIFY2(timer, qPrintable(timers.at(i)));
            QVERIFY(timer->isActive());
            QVERIFY(timer->isSingleShot());
            QCOMPARE(timer->interval(), 100 * (i + 1));
            // Each watch notes which frames were added during a tick of its timer. They are held
            // by pointer, so a watch keeps its address while the vector grows.
            watches.push_back(std::make_unique<TimerTickWatch>(timer, [this, from] { return hexIdsFrom(from); }));
        }
        QList<qint64> at;
        for (int step : steps) {
            QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(step); }, 10000));
            // This is when the frame was noticed, not when it was written. It can only be late, so
            // no upper limit is checked.
            at << clock.elapsed();
        }
        QCOMPARE(idsFrom(from).mid(0, 4), steps);
        // 100, 200 and 300 ms after the showing at the earliest; a loaded machine only delays
        // them (the first goes with the showing, as tst_earbudsettings shows).
        for (int i = 1; i < 4; ++i)
            QVERIFY2(at[i] >= 100 * i - 5, qPrintable(QStringLiteral("%1: %2").arg(i).arg(at[i])));
        // Each timer ticked once, and that tick wrote its query.
        QStringList ticks;
        // Ticks of one timer are joined with " | " and the timers with ", ". The expected text has
        // no " | ", so a second tick of any timer would fail the comparison.
        for (const std::unique_ptr<TimerTickWatch> &watch : watches)
            ticks << watch->ticks.join(QStringLiteral(" | "));
        QCOMPARE(ticks.join(QStringLiteral(", ")), QStringLiteral("5a6b, 5a84, 5a69"));
        // The earbuds' list: the dongle's own entry.
        QTRY_COMPARE(dialog.currentList()->count(), 1);
        dialog.closePop();
    }

    void aConfirmedEarbudDeleteSendsItThenAsksForTheList()
    {
        teachEarbudPairs({{kSimDongleRaw, true, QStringLiteral("Quillor")}, {kSimPhoneRaw, false, QStringLiteral("Phone")}});
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        QTRY_COMPARE(dialog.historyList()->count(), 1);
        // Lets the stepwise queries of the showing pass, so they do not mix with the frames
        // counted after the confirmation.
        settle();
        QTest::mouseClick(simRowIcon(dialog.historyList(), 0, "delete"), Qt::LeftButton);
        auto *confirm = dialog.findChild<HeadsetPairDeleteDialog *>();
        QVERIFY(confirm);
        // Taught before the confirmation, so the query that follows the delete already gets the
        // list without the phone. The row goes because of that answer, as the last check shows.
        teachEarbudPairs({{kSimDongleRaw, true, QStringLiteral("Quillor")}});
        const int from = dongle().frames().size();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A12); }, 3000));
        const QByteArray frame = lastFrame(0x5A12, true);
        // In a relayed frame the entry starts at byte 7, after the two id bytes at 5 and 6. 07 03
        // deletes a pairing, while other tests see 07 01 for disconnecting and 07 02 for
        // connecting.
        QCOMPARE(frame.mid(7, 2), QByteArray("\x07\x03", 2));
        QCOMPARE(frame.mid(9, 6), kSimPhoneRaw);
        // The new list must not be asked for together with the delete, only after the delay.
        QVERIFY(!idsFrom(from).contains(0x5A11));
        // Asked again on the single time-out of a timer planned 300 ms after the confirmation.
        auto *refresh = dialog.findChild<QTimer *>(QStringLiteral("pairListRefresh"), Qt::FindDirectChildrenOnly);
        QVERIFY(refresh);
        QVERIFY(refresh->isActive());
        QVERIFY(refresh->isSingleShot());
        QCOMPARE(refresh->interval(), 300);
        TimerTickWatch watch(refresh, [this, from] { return hexIdsFrom(from); });
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A11); }, 10000));
        // Asked again no sooner than the refresh time; a loaded machine only makes it later.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(watch.ticks.join(QStringLiteral(", ")), QStringLiteral("5a11"));
        QTRY_COMPARE(dialog.historyList()->count(), 0);
        dialog.closePop();
    }

    void aGamePickMovesTheSelectorAndTheEarbudsReportOnlyToasts()
    {
        teachEarbudPairs({{kSimDongleRaw, true, QStringLiteral("Quillor")}});
        // The change's mode entry 02 01 03 (on) or 02 01 06 (off), answered with the new state.
        earbuds().on(0x5A6A, [](const QByteArray &frame) {
            // The entry starts at byte 7, so for 02 01 03 byte 9 is the 03 that means on; any
            // other value is answered as off.
            return QList<QByteArray>{SimEarbudReports::gameMode(frame.at(9) == 3, true)};
        });
        headSettingDialog dialog(&m_window);
        // As the device page does: the earbuds' game-mode changes go to the dialog.
        QObject::connect(model().connectDevice(), &EquipmentModel::notifyPropertyIDChanged, &dialog,
                         [&dialog](int id, QVariant, QVariant value) {
                             if (id == E::GAME_MODE)
                                 dialog.updateGameswitch(value.toBool());
                         });
        dialog.showPop();
        QTRY_COMPARE(dialog.currentList()->count(), 1);
        settle();
        QCOMPARE(dialog.gameValue()->text(), QStringLiteral("Close"));
        // Opens the menu with a real click, but the pick itself is sent as the menu's signal,
        // which spares the test from finding the entry's place on screen.
        QTest::mouseClick(dialog.gameSelector(), Qt::LeftButton);
        NormalComboxListMenu *menu = simOpenMenu(&dialog);
        QVERIFY(menu);
        const int from = dongle().frames().size();
        emit menu->normalComboxListItemSelected(0); // "Enable"
        // The selector has to move with the pick, before any answer has come: no events are
        // processed between the signal and this check. The toast further down needs the report.
        QCOMPARE(dialog.gameValue()->text(), QStringLiteral("Enable"));
        menu->hide();
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A6A); }, 3000));
        QTRY_VERIFY(model().connectDevice()->gameMode());
        QTRY_COMPARE(toastText(), QStringLiteral("Enabled. The latency will be reduced"));
        QCOMPARE(dialog.gameValue()->text(), QStringLiteral("Enable"));

        // "Enable" again: the earbuds report no change, yet their next change still moves it.
        QTest::mouseClick(dialog.gameSelector(), Qt::LeftButton);
        menu = simOpenMenu(&dialog);
        QVERIFY(menu);
        emit menu->normalComboxListItemSelected(0);
        menu->hide();
        QTest::qWait(100);
        dongle().push(SimEarbudReports::gameMode(false));
        QTRY_COMPARE(dialog.gameValue()->text(), QStringLiteral("Close"));
        QTRY_COMPARE(toastText(), QStringLiteral("Game mode disabled"));
        dialog.closePop();
    }

    void earbudPanelsFollowThePairingReport_data()
    {
        QTest::addColumn<int>("history");
        QTest::addColumn<bool>("phoneConnected");
        QTest::addColumn<int>("currentHeight");
        QTest::addColumn<int>("historyHeight"); // 0: hidden
        // The current panel grows by 36 for each row: 48 with one, 84 with two. The history panel
        // does the same from 64, so three rows give 64 + 2 * 36 = 136 and four give 172.
        QTest::newRow("two current, the dongle second") << 0 << true << 84 << 0;
        QTest::newRow("one before") << 1 << false << 48 << 64;
        QTest::newRow("three before") << 3 << false << 48 << 136;
        QTest::newRow("four before") << 4 << false << 48 << 172;
    }

    void earbudPanelsFollowThePairingReport()
    {
        QFETCH(int, history);
        QFETCH(bool, phoneConnected);
        QFETCH(int, currentHeight);
        QFETCH(int, historyHeight);
        // The dongle is put second in the report on purpose; it has to be the first row all the
        // same, which the title "Q" shows.
        QList<SimEarbudReports::Pairing> entries{{kSimPhoneRaw, phoneConnected, QStringLiteral("P")},
                                                 {kSimDongleRaw, true, QStringLiteral("Q")}};
        // Starts at 1 because the phone is already the first history entry. With history 3 it adds
        // two more, for four entries in all; with 0 or 1 it adds none.
        for (int i = 1; i < history; ++i)
            entries << SimEarbudReports::Pairing{QByteArray(5, char(0x30 + i)) + QByteArray(1, '\x01'), false, QString::number(i)};
        teachEarbudPairs(entries);
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        // Waits for the sum of both lists, so heights are read only when each entry has its row.
        QTRY_COMPARE(dialog.currentList()->count() + dialog.historyList()->count(), entries.size());
        QCOMPARE(dialog.historyList()->count(), history);
        QCOMPARE(dialog.currentPanel()->height(), currentHeight);
        QCOMPARE(dialog.historyPanel()->isVisible(), historyHeight > 0);
        if (historyHeight > 0)
            QCOMPARE(dialog.historyPanel()->height(), historyHeight);
        auto *first = dialog.currentList()->itemWidget(dialog.currentList()->item(0));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("record_list_item_title"))->text(), QStringLiteral("Q"));
        if (history == 1) {
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog.window(), QStringLiteral("sim-earbud-pairs"))));
            // A second-generation dongle connects at once, with the address as the earbuds sent it.
            const int from = dongle().frames().size();
            QTest::mouseClick(simRowIcon(dialog.historyList(), 0, "connect"), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A12); }, 3000));
            const QByteArray frame = lastFrame(0x5A12, true);
            QCOMPARE(frame.mid(7, 2), QByteArray("\x07\x02", 2));
            QCOMPARE(frame.mid(9, 6), kSimPhoneRaw);
        }
        dialog.closePop();
        // The taught answer outlives this test, so the list is set back to the dongle's own entry,
        // on which later tests rely.
        teachEarbudPairs({{kSimDongleRaw, true, QStringLiteral("Quillor")}});
    }

    void aSoundPickIsSentAndRecordedAndTheLabelWaitsForTheReport()
    {
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        QTRY_COMPARE(dialog.currentList()->count(), 1);
        settle();
        const QString before = dialog.soundValue()->text();
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        QTest::mouseClick(dialog.soundSelector(), Qt::LeftButton);
        NormalComboxListMenu *menu = simOpenMenu(&dialog);
        QVERIFY(menu);
        // A preset other than "Custom" is known from the earbuds: "Custom" is not offered.
        for (int i = 0; i < menu->listWidget()->count(); ++i)
            QVERIFY(menu->listWidget()->item(i)->text() != QStringLiteral("Custom"));
        // The menu has two fixed heights: 200 with more than four entries, 145 with up to four.
        QCOMPARE(menu->height(), menu->listWidget()->count() > 4 ? 200 : 145);
        // Takes the first entry that differs from the shown preset, since picking the current one
        // would not show that the label changes.
        int pick = 0;
        while (pick < menu->listWidget()->count() && menu->listWidget()->item(pick)->text() == before)
            ++pick;
        QVERIFY(pick < menu->listWidget()->count());
        const QString picked = menu->listWidget()->item(pick)->text();
        const int from = dongle().frames().size();
        emit menu->normalComboxListItemSelected(pick);
        menu->hide();
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A68); }, 3000));
        const QList<RowMap> events = StoreFixture::rows(QStringLiteral("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = 'K0011'"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value(QStringLiteral("EVENTVALUE")), QStringLiteral("{\"mode\":\"%1\"}").arg(picked));
        // Time in which the label could change too early. The earbuds have no answer taught for
        // 0x5A68 here, so without a report it must keep its old text.
        QTest::qWait(150);
        QCOMPARE(dialog.soundValue()->text(), before);
        // The earbuds confirm the preset the frame carried (02 F0 code).
        const QByteArray frame = lastFrame(0x5A68, true);
        // The entry starts at byte 7, so F0 is at 8 and the preset's code at 9. Sending this same
        // code back spares the test a table of codes, and the label then has to match the picked
        // name.
        QCOMPARE(frame.at(8), '\xF0');
        dongle().push(SimEarbudReports::eq(static_cast<quint8>(frame.at(9)), true));
        QTRY_COMPARE(dialog.soundValue()->text(), picked);
        dialog.closePop();
    }

    void earbudSectionsFollowTheTypeTheCloudGives_data()
    {
        QTest::addColumn<QString>("headsetType");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("feature");
        QTest::addColumn<bool>("game");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("spacing");
        // In these rows the feature heading shows exactly when game mode or sound does: H22 has
        // none of them, H24 only the game part, L47 only the sound part. L47 is also the one row
        // with spacing 0.
        QTest::newRow("deviceType 2") << "H22" << int(E::H22) << false << false << false << 32;
        QTest::newRow("deviceType 3") << "H23" << int(E::H23) << true << true << true << 32;
        QTest::newRow("deviceType 4") << "H24" << int(E::H24) << true << true << false << 32;
        QTest::newRow("equipmentType 112") << "L47" << int(E::L47) << true << false << true << 0;
    }

    void earbudSectionsFollowTheTypeTheCloudGives()
    {
        QFETCH(QString, headsetType);
        QFETCH(int, type);
        QFETCH(bool, feature);
        QFETCH(bool, game);
        QFETCH(bool, sound);
        QFETCH(int, spacing);
        // Builds an address from the type, so each row has earbuds of its own: a type value of 112
        // gives five bytes 0C and then 02. The dialog is made only after the type is known, unlike
        // in the touch test below.
        QVERIFY(switchEarbuds(headsetType, QByteArray(5, char(type - 100)) + QByteArray(1, '\x02'), E::EquipmentType(type)));
        headSettingDialog dialog(&m_window);
        const int from = dongle().frames().size();
        dialog.showPop();
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A11); }, 3000));
        // The single row shows that the pairing report has come in; the sections are read after
        // that.
        QTRY_COMPARE(dialog.currentList()->count(), 1);
        QCOMPARE(dialog.featureTitle()->isVisible(), feature);
        QCOMPARE(dialog.featureSeparator()->isVisible(), feature);
        QCOMPARE(dialog.gameGroup()->isVisible(), game);
        QCOMPARE(dialog.soundGroup()->isVisible(), sound);
        QCOMPARE(dialog.featureRow()->spacing(), spacing);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog.window(), QStringLiteral("sim-earbud-settings-") + headsetType)));
        dialog.closePop();
    }

    void touchLabelsFollowTheEarbudsReport_data()
    {
        QTest::addColumn<QString>("headsetType");
        QTest::addColumn<QByteArray>("earbudsRaw");
        QTest::addColumn<int>("rowKey");
        QTest::addColumn<int>("reportedKey");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("text");
        const QByteArray h24("\x24\x24\x24\x24\x24\x01", 6);
        const QByteArray l47("\x47\x47\x47\x47\x47\x01", 6);
        // rowKey picks the row whose label is read and reportedKey is the key named in the
        // earbuds' report. Here they are the same; in the rows below, an in-call label has to
        // follow what is reported for a different key.
        QTest::newRow("104 own key") << "H24" << h24 << int(E::KEY_DOUBLE_LEFT) << int(E::KEY_DOUBLE_LEFT)
                                     << int(E::TFT_NEXT_SONG) << "Next";
        QTest::newRow("104 double in call answers") << "H24" << h24 << int(E::KEY_DOUBLE_LEFT_INCALL)
                                                    << int(E::KEY_DOUBLE_LEFT) << 8 << "Answer/Hang up";
        QTest::newRow("112 triple in call, play/pause") << "L47" << l47 << int(E::KEY_TRIP_LEFT_INCALL) << 3
                                                        << int(E::TFT_PLAY_PAUSE) << "Answer/Hang up";
        QTest::newRow("112 triple in call, next") << "L47" << l47 << int(E::KEY_TRIP_LEFT_INCALL) << 3
                                                  << int(E::TFT_NEXT_SONG) << "Disable";
    }

    void touchLabelsFollowTheEarbudsReport()
    {
        QFETCH(QString, headsetType);
        QFETCH(QByteArray, earbudsRaw);
        QFETCH(int, rowKey);
        QFETCH(int, reportedKey);
        QFETCH(int, function);
        QFETCH(QString, text);
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        // The view builds a type's rows when the type arrives, after the dialog was made.
        const E::EquipmentType expected = headsetType == QLatin1String("H24") ? E::H24 : E::L47;
        QVERIFY(switchEarbuds(headsetType, earbudsRaw, expected));
        // Read only after the switch, since the rows belong to the type; simTouchValue() needs the
        // same list the view was built from.
        const QList<TouchTypeEntity> rows = *model().connectDevice()->touchType();
        QLabel *left = simTouchValue(dialog.controlView(), rows, rowKey, false);
        QVERIFY(left);
        // The right side has the key after the left one. Both get the same function, so both
        // labels must end up with the same text.
        dongle().push(SimEarbudReports::touchSettings({{reportedKey, function}, {reportedKey + 1, function}}));
        QTRY_COMPARE(left->text(), text);
        QLabel *right = simTouchValue(dialog.controlView(), rows, rowKey, true);
        QVERIFY(right);
        QCOMPARE(right->text(), text);
        // A new type starts on "Music": its tab is the blue one.
        const QImage music = WidgetGrab::grab(dialog.controlView()->musicTab(), QStringLiteral("sim-music-tab"));
        const QImage call = WidgetGrab::grab(dialog.controlView()->callTab());
        // A point close to the left edge at half height, to hit the tab's background and not its
        // text.
        const QPoint inside(2, music.height() / 2);
        QVERIFY(WidgetGrab::near(music, inside, QColor(0x08, 0x6D, 0xE6)));
        QVERIFY(!WidgetGrab::near(call, inside, QColor(0x08, 0x6D, 0xE6)));
        dialog.closePop();
    }

    void anUnknownVersionReadsNoInformation()
    {
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        // The earbuds' own serial answer changes nothing; the serials stay the cloud's.
        dongle().push(SimEarbudReports::serials(QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("CASE")));
        // Unknown bytes (FF) read as -1 in the dotted version.
        dongle().push(SimEarbudReports::versions(QByteArray("\x01\x02\xFF\x01", 4), QByteArray("\x01\x02\x03\x04", 4)));
        headSettingDialogheadInfoView *info = dialog.infoView();
        // Both versions come in one report, so once this one is shown the other has been handled
        // too and can be compared directly.
        QTRY_COMPARE(info->versionLabel(1)->text(), QStringLiteral("1.2.3.4"));
        QCOMPARE(info->versionLabel(0)->text(), QStringLiteral("No information available"));
        // The report holds two versions, so the third label stays empty; "No information
        // available" is only for a version that was sent but has an unknown byte.
        QCOMPARE(info->versionLabel(2)->text(), QString());
        // Serials are the cloud's for these earbuds, as they are.
        QCOMPARE(info->serialLabel(0)->text(), QStringLiteral("LSN0001"));
        QCOMPARE(info->serialLabel(1)->text(), QStringLiteral("RSN0001"));
        QCOMPARE(info->serialLabel(2)->text(), QStringLiteral("BOX0001"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog.window(), QStringLiteral("sim-earbud-info"))));
        dialog.closePop();
    }

    // Last: the dongle leaves.
    void unpluggingHidesBothDialogs()
    {
        teachBoundList({SimDongleReports::boundDevice(kSimPhoneRaw, true, QStringLiteral("Phone"))});
        PairManageDialog dongleDialog(&m_window);
        dongleDialog.showPop();
        QTRY_COMPARE(simRowMacs(dongleDialog).size(), 1);
        // Both dialogs are open at the same time, so a single unplugging has to reach both of
        // them.
        headSettingDialog earbudDialog(&m_window);
        earbudDialog.showPop();
        QTRY_COMPARE(earbudDialog.currentList()->count(), 1);
        dongle().unplug();
        m_fixture->feed(QStringLiteral("remove"));
        QVERIFY(m_fixture->waitForStatus(E::PLUGOUT));
        // Not polled: by the time the model says PLUGOUT, both dialogs must already be hidden and
        // the earbud lists empty.
        QVERIFY(!dongleDialog.isVisible());
        QVERIFY(!earbudDialog.isVisible());
        QCOMPARE(earbudDialog.currentList()->count(), 0);
        QCOMPARE(earbudDialog.historyList()->count(), 0);
    }

    // After the unplugging: a first-generation dongle comes.
    void aFirstGenerationDongleAsksBeforeConnectingOrLeavingItself()
    {
        // The serial decides the generation and has to be set before plugging in. The explicit
        // length keeps the two zero bytes at its end.
        m_fixture->setDongleSerial(QByteArray("W11A0001\0\0", 10));
        QVERIFY(m_fixture->plugInAndReadOut(true));
        QVERIFY(QTest::qWaitFor([this] { return model().connectDevice()->equipmentType() == E::H23; }, 5000));
        QVERIFY(!m_fixture->manager().isVorx2());
        dongle().push(SimDongleReadOut::linkReport(true));
        QVERIFY(m_fixture->waitForStatus(E::SPP_CONNECTED));
        settle();

        // Its short press is fixed: no selector, no scanning light.
        {
            // The block ends the dongle dialog before the earbud dialog is made, so the
            // confirmations looked for later can only belong to the latter.
            teachBoundList({});
            PairManageDialog dongleDialog(&m_window);
            dongleDialog.showPop();
            QVERIFY(dongleDialog.shortPressFixedText()->isVisible());
            QVERIFY(dongleDialog.shortPressSelector()->isHidden());
            QVERIFY(dongleDialog.legendText(3)->isHidden());
            QVERIFY(dongleDialog.legendText(2)->isVisible());
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dongleDialog.window(), QStringLiteral("sim-first-generation-dongle"))));
            dongleDialog.closePop();
        }
        teachEarbudPairs({{kSimDongleRaw, true, QStringLiteral("Quillor")}, {kSimPhoneRaw, false, QStringLiteral("Phone")}});
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        QTRY_COMPARE(dialog.historyList()->count(), 1);
        settle();

        const int from = dongle().frames().size();
        QTest::mouseClick(simRowIcon(dialog.historyList(), 0, "connect"), Qt::LeftButton);
        auto *connect = dialog.findChild<BasePopDialog *>();
        QVERIFY(connect);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(connect->window(), QStringLiteral("sim-earbud-connect-confirmation"))));
        // On this generation the click alone must send nothing. The wait gives a wrong frame time
        // to appear before the confirmation is answered.
        QTest::qWait(100);
        QVERIFY(!idsFrom(from).contains(0x5A12));
        QTest::mouseClick(connect->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(from).contains(0x5A12); }, 3000));
        // Eight bytes from 7 on: the two leading bytes 07 02 and the six address bytes, in the
        // order the earbuds sent them.
        QCOMPARE(lastFrame(0x5A12, true).mid(7, 8), QByteArray("\x07\x02", 2) + kSimPhoneRaw);

        // Leaving the dongle's own entry asks too.
        const int beforeOwn = dongle().frames().size();
        QTest::mouseClick(simRowIcon(dialog.currentList(), 0, "disconnect"), Qt::LeftButton);
        auto *leave = dialog.findChild<HeadsetPairDisconnectDialog *>();
        QVERIFY(leave);
        QTest::qWait(100);
        QVERIFY(!idsFrom(beforeOwn).contains(0x5A12));
        QTest::mouseClick(leave->okButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return idsFrom(beforeOwn).contains(0x5A12); }, 3000));
        QCOMPARE(lastFrame(0x5A12, true).mid(7, 8), QByteArray("\x07\x01", 2) + kSimDongleRaw);
        dialog.closePop();
    }

    // Last, as it leaves the dongle unplugged: each confirmation of the two settings dialogs,
    // open when the dongle is pulled out, goes with its dialog and sends nothing afterwards.
    void unpluggingEndsAnOpenConfirmation_data()
    {
        // `ask` names the click that opens the confirmation. Connecting another device needs a
        // first-generation dongle, as a second-generation one connects without asking.
        QTest::addColumn<QString>("ask");
        QTest::addColumn<bool>("firstGeneration");
        QTest::newRow("dongle: connect a pairing") << "pair connect" << false;
        QTest::newRow("dongle: delete a pairing") << "pair delete" << false;
        QTest::newRow("dongle: upgrade, earbuds connected") << "upgrade" << false;
        QTest::newRow("dongle: upgrade, no earbuds") << "upgrade alone" << false;
        QTest::newRow("dongle: certification marks") << "certification" << false;
        QTest::newRow("earbuds: unpair a device") << "unpair" << false;
        QTest::newRow("earbuds: leave the dongle") << "leave" << true;
        QTest::newRow("earbuds: connect another device") << "connect" << true;
    }
    void unpluggingEndsAnOpenConfirmation()
    {
        QFETCH(QString, ask);
        QFETCH(bool, firstGeneration);
        // Plugs in anew for each row, because the row before ended with the dongle pulled out.
        QVERIFY(plugInWithEarbuds(firstGeneration));
        // Goes by how the text starts: "pair connect" and "upgrade alone" belong to the dongle
        // dialog, while "unpair" does not start with "pair" and so goes to the earbud dialog.
        const bool onDongle = ask.startsWith(QLatin1String("pair")) || ask.startsWith(QLatin1String("upgrade"))
                              || ask == QLatin1String("certification");
        std::unique_ptr<BasePopupDialog> owner;
        if (onDongle) {
            if (ask == QLatin1String("upgrade alone")) {
                // An empty address means that no earbuds are bound. The upgrade then meets its
                // other case, and the wait makes sure the controller knows before the click.
                dongle().push(SimDongleReports::boundEarbuds(QByteArray()));
                QVERIFY(QTest::qWaitFor([this] { return !m_fixture->manager().hasConnectHeadset(); }, 5000));
            }
            teachBoundList({SimDongleReports::boundDevice(kSimPhoneRaw, false, QStringLiteral("Phone"))});
            auto *dialog = new PairManageDialog(&m_window);
            // The window is the dialog's parent as well; deleting the dialog here removes it from
            // the window's children, so it is not deleted twice.
            owner.reset(dialog);
            dialog->showPop();
            QTRY_COMPARE(simRows(*dialog).size(), 1);
            if (ask == QLatin1String("pair connect"))
                QTest::mouseClick(simRows(*dialog).first()->connectButton(), Qt::LeftButton);
            else if (ask == QLatin1String("pair delete"))
                QTest::mouseClick(simRows(*dialog).first()->deleteButton(), Qt::LeftButton);
            else if (ask == QLatin1String("certification"))
                QTest::mouseClick(dialog->certificationButton(), Qt::LeftButton);
            else
                QTest::mouseClick(dialog->upgradeButton(), Qt::LeftButton);
        } else {
            teachEarbudPairs({{kSimDongleRaw, true, QStringLiteral("Quillor")}, {kSimPhoneRaw, false, QStringLiteral("Phone")}});
            auto *dialog = new headSettingDialog(&m_window);
            owner.reset(dialog);
            dialog->showPop();
            QTRY_COMPARE(dialog->historyList()->count(), 1);
            settle();
            if (ask == QLatin1String("leave"))
                QTest::mouseClick(simRowIcon(dialog->currentList(), 0, "disconnect"), Qt::LeftButton);
            else
                QTest::mouseClick(simRowIcon(dialog->historyList(), 0, ask == QLatin1String("unpair") ? "delete" : "connect"),
                                  Qt::LeftButton);
        }
        // Guarded, because the confirmation may be destroyed together with its dialog when the
        // dongle leaves; the pointer is then null and not dangling.
        QPointer<BasePopupDialog> confirmation = shownConfirmation(owner.get());
        QVERIFY2(confirmation, "no confirmation shown");
        QVERIFY(QTest::qWaitForWindowExposed(confirmation));

        // Emptied after the confirmation has opened, so only records written from the unplugging
        // on are counted.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        std::unique_ptr<QSignalSpy> switches;
        if (auto *dongleDialog = qobject_cast<PairManageDialog *>(owner.get()))
            switches = std::make_unique<QSignalSpy>(dongleDialog, &PairManageDialog::sg_switchView);
        // Begins before the unplugging, so it catches commands sent while the dialogs close as
        // well as those after the late answer.
        LogCapture log;
        unplug();
        QVERIFY(m_fixture->waitForStatus(E::PLUGOUT));
        QVERIFY(!owner->isVisible());
        // Noted before the button is pressed, since pressing may close the confirmation. It is
        // judged last, so the checks for commands, records and view switches run first.
        const bool outlived = confirmation && confirmation->isVisible();
        // A confirmation still there is answered now: nothing may follow from it.
        if (confirmation)
            pressConfirm(confirmation);
        QTest::qWait(100);
        // Looks in the log, as with the dongle gone a command need not leave a frame. The space at
        // the end makes each name match only as a whole. "disconnectHeadsetPair " contains
        // "connectHeadsetPair ", so it stands first and the failure then names the right command.
        for (const char *command : {"connectPair ", "deletePair ", "disconnectHeadsetPair ", "connectHeadsetPair ", "deleteHeadsetPair "})
            QVERIFY2(!log.contains(QLatin1String(command)), command);
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code")).size(), 0);
        if (switches)
            QCOMPARE(switches->size(), 0);
        QVERIFY2(!outlived, "the confirmation outlived the dongle");
    }
};

NERBO_UI_TEST_MAIN(TestDeviceDialogsSim)
#include "tst_devicedialogs_sim.moc"
