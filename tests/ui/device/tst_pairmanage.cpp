// The dongle's settings dialog on the process-wide controller's models and the test cloud.

#include "cloud/http/HttpService.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/HClickLabel.h"
#include "ui/WheelListWidget.h"
#include "ui/device/CertificationInformationDialog.h"
#include "ui/device/PairDeletePopupDialog.h"
#include "ui/device/PairListWidgetItem.h"
#include "ui/device/PairManageDialog.h"
#include "usage/OpcodeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

using E = EquipmentNamespace;

namespace {

// The address lookup the dialog sends to the cloud. The tests use this path both to plant a reply
// and to count the requests that reached it.
const QString kTypesPath = QStringLiteral("clientbizservice/headset/mac/to/info");

// Builds one paired-device entry. The raw address holds the same bytes as the text in reverse
// order, so "112233445566" would become 66 55 44 33 22 11. Addresses used here, such as
// "222222222222", read the same both ways; the byte order itself is checked in
// disconnectForTheUpgradeSendsTheReversedAddress.
VorxBindDeviceListBean bound(const QString &mac, bool connected, const QString &name)
{
    VorxBindDeviceListBean entry;
    entry.mac = mac;
    entry.rawMac = QByteArray::fromHex(mac.toLatin1());
    std::reverse(entry.rawMac.begin(), entry.rawMac.end());
    entry.connected = connected;
    entry.name = name;
    return entry;
}

// Closes a list: it carries no device, just the flag and the number of entries announced before
// it. For an empty list the total is 0.
VorxBindDeviceListBean endMarker(int total)
{
    VorxBindDeviceListBean end;
    end.isEnd = true;
    end.total = total;
    return end;
}

VorxModel *dongle() { return VorxManager::instance()->vorxModel(); }

// The dongle's list as its model announces it: entries, then the end marker.
void announceList(const QList<VorxBindDeviceListBean> &entries)
{
    // The model is shared by the whole process, so entries from an earlier announcement are
    // dropped before the new ones go in.
    dongle()->clearPairList();
    for (const VorxBindDeviceListBean &entry : entries)
        dongle()->addPairList(entry);
    // Sent for an empty list too. It is then the single entry the dialog gets, and the placeholder
    // test depends on it.
    dongle()->addPairList(endMarker(entries.size()));
}

// Reads the row widgets in display order. The cast gives null for an item whose widget is of
// another type, and macsOf() dereferences each pointer, so both expect a list made up of
// PairListWidgetItem rows. Fetch the rows again after each change, since a deleted row leaves its
// old pointer dangling.
QList<PairListWidgetItem *> rows(PairManageDialog &dialog)
{
    QList<PairListWidgetItem *> out;
    for (int i = 0; i < dialog.pairList()->count(); ++i)
        out << qobject_cast<PairListWidgetItem *>(dialog.pairList()->itemWidget(dialog.pairList()->item(i)));
    return out;
}

QStringList macsOf(const QList<PairListWidgetItem *> &list)
{
    QStringList out;
    for (PairListWidgetItem *row : list)
        out << row->bean().mac;
    return out;
}

// Takes the addresses from the request's "mac" array in the order sent. A request without that
// array gives an empty list, which then fails the comparison in the caller.
QStringList queriedMacs(const CloudRequest &request)
{
    QStringList out;
    for (const QJsonValue &v : request.param().value(QStringLiteral("mac")).toArray())
        out << v.toString();
    return out;
}

// Builds the cloud's answer as an object keyed by address, so the order of the pairs has no effect
// and a repeated address keeps its last type. An empty list still gives a complete reply, one in
// which no address has a type.
CloudReply typesReply(const QList<QPair<QString, QString>> &types)
{
    QJsonObject result;
    for (const auto &t : types)
        result.insert(t.first, QJsonObject{{QStringLiteral("mac"), t.first}, {QStringLiteral("headset_type"), t.second}});
    return CloudReply::envelope(QStringLiteral("000000"), result);
}

} // namespace

class TestPairManage : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    HeldUsageUploads m_gate;
    // Parent of the dialogs in these tests. It stays shown throughout, because a child widget
    // counts as visible only while its parents are.
    QWidget m_window;

private slots:
    // The test cloud, a fresh program folder, the database and the upload gate are all in place
    // before the first dialog is built, as the dialogs send requests and write usage records.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        m_window.resize(900, 800);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    // The dongle model and the settings outlive each test, so a status such as PLUGOUT or
    // SPP_CONNECTED would leak into the next one. Emptying the stored update information keeps the
    // firmware panel hidden unless a test stores its own.
    void init()
    {
        m_cloud.reset();
        dongle()->setStatus(E::OPENED);
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void cleanupTestCase()
    {
        // The earbud look-ups the model started answer before the process ends.
        QTRY_VERIFY(HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        // The gate is a member of this test object, so it is unhooked while it still exists.
        OpcodeManager::setUploadGate(nullptr);
        VorxManager::destroyInstance();
    }

    void showingAsksForTheLightThenTheList()
    {
        PairManageDialog dialog(&m_window);
        // Capturing starts after construction, so the lines compared below come from showPop()
        // alone.
        LogCapture log;
        dialog.showPop();
        const QStringList lines = log.messages();
        // A regular expression has to match the whole string in QStringList::indexOf, hence the
        // ".*" on both sides. A missing line gives -1, so the check below, light >= 0 and list >
        // light, also proves that the list was asked for.
        const int light = lines.indexOf(QRegularExpression(QStringLiteral(".*\"queryLight\".*")));
        const int list = lines.indexOf(QRegularExpression(QStringLiteral(".*\"pairList\".*")));
        QVERIFY2(light >= 0 && list > light, qPrintable(lines.join('\n')));
        QVERIFY(dialog.firmwarePanel()->isHidden());
        WidgetGrab::grab(dialog.window(), QStringLiteral("dongle-settings"));
    }

    void rowsFollowTheListAndTheCloudTypesIcons()
    {
        // One type the dialog knows and one it does not: "H24" leads to the ferro picture, "NOPE"
        // to the generic one.
        m_cloud.reply(kTypesPath, typesReply({{"111111111111", "H24"}, {"222222222222", "NOPE"}}));
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        announceList({bound(QStringLiteral("222222222222"), false, QStringLiteral("<img src=x>")),
                      bound(QStringLiteral("111111111111"), true, QStringLiteral("Buds"))});
        // The connected device is expected first although it was announced second.
        QCOMPARE(macsOf(rows(dialog)), (QStringList{"111111111111", "222222222222"}));
        QVERIFY(dialog.pairList()->isVisible());
        QVERIFY(dialog.emptyPlaceholder()->isHidden());
        QVERIFY(m_cloud.waitForRequests(1));
        QCOMPARE(m_cloud.requests(kTypesPath).size(), 1);
        QCOMPARE(queriedMacs(m_cloud.requests(kTypesPath).first()), (QStringList{"111111111111", "222222222222"}));
        // The answer arrives through the event loop, so the first picture is waited for. The
        // second needs no wait, as both types come in the same reply.
        QTRY_COMPARE(rows(dialog).at(0)->typePicturePath(), QStringLiteral(":/img/Resources/image/ic_device_pair_ferro_connected.png"));
        QCOMPARE(rows(dialog).at(1)->typePicturePath(), QStringLiteral(":/img/Resources/image/ic_device_pair_other.png"));
        // A device chooses its own name, so markup in it has to appear as typed and not be
        // rendered as an image.
        QCOMPARE(rows(dialog).at(1)->nameLabel()->text(), QStringLiteral("<img src=x>"));
        QCOMPARE(rows(dialog).at(1)->nameLabel()->textFormat(), Qt::PlainText);
        WidgetGrab::grab(dialog.window(), QStringLiteral("rows"));

        // One gone, one new: the old row stays, the new one is appended and only it and the
        // rows still without a type are asked about.
        m_cloud.reset();
        m_cloud.reply(kTypesPath, typesReply({}));
        announceList({bound(QStringLiteral("111111111111"), true, QStringLiteral("Buds")),
                      bound(QStringLiteral("333333333333"), false, QStringLiteral("New"))});
        // The row for 222222222222 is still there although the second announcement leaves it out.
        QCOMPARE(macsOf(rows(dialog)), (QStringList{"111111111111", "222222222222", "333333333333"}));
        QVERIFY(m_cloud.waitForRequests(1));
        // 222222222222 is not asked about again: its unknown type "NOPE" counts as an answer, even
        // though it gave just the generic picture.
        QCOMPARE(queriedMacs(m_cloud.requests(kTypesPath).first()), QStringList{"333333333333"});
        // A reply without types is announced once as well. Waiting for it keeps the dialog alive
        // until the answer has been handled.
        QSignalSpy types(&dialog, &PairManageDialog::updateHeadsetType);
        QTRY_COMPARE(types.count(), 1);
    }

    void anEmptyListShowsThePlaceholder()
    {
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        announceList({});
        QVERIFY(dialog.pairList()->isHidden());
        QVERIFY(dialog.emptyPlaceholder()->isVisible());
        WidgetGrab::grab(dialog.window(), QStringLiteral("empty"));
    }

    void aConfirmedDeleteSendsRecordsAndRemovesTheRowAtOnce()
    {
        m_cloud.reply(kTypesPath, typesReply({}));
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        announceList({bound(QStringLiteral("111111111111"), true, QStringLiteral("Buds")),
                      bound(QStringLiteral("222222222222"), false, QStringLiteral("Other"))});
        // Empties the usage records so that the single K0010 row counted below can come only from
        // this delete.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        QSignalSpy types(&dialog, &PairManageDialog::updateHeadsetType);
        QTRY_COMPARE(types.count(), 1);
        // A guarded pointer, because the row is destroyed during the test and the last check has
        // to see that happen.
        QPointer<PairListWidgetItem> row = rows(dialog).at(1);
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        // The click returns with the confirmation already open as a child of the row, so it can be
        // looked up without waiting.
        PairDeletePopupDialog *confirm = row->findChild<PairDeletePopupDialog *>();
        QVERIFY(confirm);
        LogCapture log;
        QTest::mouseClick(confirm->deleteButton(), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("deletePair 222222222222")));
        // No event loop runs between the click and this check: the row leaves the list within the
        // click itself. The widget is destroyed later, which is why the last line waits.
        QCOMPARE(macsOf(rows(dialog)), QStringList{"111111111111"});
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code WHERE EVENTID = 'K0010'")).size(), 1);
        QTRY_VERIFY(row.isNull());
    }

    void theShortPressFollowsTheDongle()
    {
        PairManageDialog dialog(&m_window);
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        LogCapture log;
        // The dialog was not shown here; it follows the model from construction on. The report
        // selects the entry, sends the type and writes one usage record.
        dongle()->setShortType(4);
        QCOMPARE(dialog.shortPressSelector()->currentText(), QStringLiteral("Finish recording"));
        QVERIFY(log.contains(QStringLiteral("\"type=4\"")));
        // The record holds the Chinese text of the choice while the selector shows the English
        // one, so the stored value does not depend on the display language.
        const QList<RowMap> events = StoreFixture::rows(QStringLiteral("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = 'K0071'"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value(QStringLiteral("EVENTVALUE")), QStringLiteral("{\"choice\":\"结束录音\"}"));
        // The same value again changes nothing and sends nothing.
        log.clear();
        // Calls the dialog's slot directly, without the model, so it is the dialog itself that has
        // to ignore a value it already shows.
        dialog.onInquireShortPress(4);
        QVERIFY(!log.contains(QStringLiteral("setShortPress")));
    }

    void theLegendFollowsTheLightReportOnly()
    {
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        // On first, then off, so the off report is a change whatever state an earlier test left in
        // the shared model.
        dongle()->switchLight(true);
        dongle()->switchLight(false);
        QVERIFY(!dialog.lightBox()->isChecked());
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(dialog.legendPicture(row), QStringLiteral(":/img/Resources/image/deviceView/light_off.png"));
            QVERIFY(dialog.legendText(row)->styleSheet().contains(QStringLiteral("#BBBBBB")));
        }
        WidgetGrab::grab(dialog.window(), QStringLiteral("light-off"));
        LogCapture log;
        // A QCheckBox reacts to clicks on its indicator and label, not on the whole widget area,
        // so the click goes 8 pixels from the left edge at half height instead of the centre.
        QTest::mouseClick(dialog.lightBox(), Qt::LeftButton, {}, QPoint(8, dialog.lightBox()->height() / 2));
        QVERIFY(log.contains(QStringLiteral("\"open=1\"")));
        // The click has sent "open=1", yet the legend still shows the light off. It changes with
        // the dongle's own report two lines on.
        QCOMPARE(dialog.legendPicture(0), QStringLiteral(":/img/Resources/image/deviceView/light_off.png"));
        dongle()->switchLight(true);
        QCOMPARE(dialog.legendPicture(0), QStringLiteral(":/img/Resources/image/deviceView/light_row_1_1.png"));
    }

    // Each case pairs a stored text with the version line and list items it must produce. The
    // items end with a blank " " entry after the notes.
    void theFirmwarePanelListsTheNotes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("items");
        // In the raw string both backslashes reach the JSON parser, which turns them into one
        // backslash followed by the letter n. The remark is split at that pair into "a" and "b".
        QTest::newRow("backslash n splits") << R"({"version":"2.0.1","remark":"a\\nb"})" << "New version :  2.0.1"
                                            << QStringList{" -- a", " -- b", " "};
        // Here the parser itself turns the escape into a line break, so the remark stays one note
        // with the break inside it.
        QTest::newRow("a real line break does not") << R"({"version":"2.0.1","remark":"a\nb"})" << "New version :  2.0.1"
                                                    << QStringList{" -- a\nb", " "};
        // Text that cannot be parsed leaves version and remark empty. The panel is still shown,
        // with one empty note.
        QTest::newRow("not JSON") << "garbage" << "New version :  " << QStringList{" -- ", " "};
    }

    void theFirmwarePanelListsTheNotes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, version);
        QFETCH(QStringList, items);
        // Stored before the dialog is built and shown, so the panel has its content when showPop()
        // returns.
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), stored);
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        QVERIFY(dialog.firmwarePanel()->isVisible());
        QCOMPARE(dialog.newVersionText()->text(), version);
        QStringList shown;
        for (int i = 0; i < dialog.notesList()->count(); ++i)
            shown << dialog.notesList()->item(i)->text();
        QCOMPARE(shown, items);
        // The trailing blank item is not a note, so n counts the notes alone.
        const int n = items.size() - 1;
        // Each item takes 23 pixels, the blank one included: two notes give 23 * 2 + 23 = 69, one
        // note gives 46.
        QCOMPARE(dialog.notesList()->size(), QSize(482, 23 * n + 23));
        if (n == 2)
            WidgetGrab::grab(dialog.window(), QStringLiteral("firmware"));
        WidgetGrab::grab(dialog.firmwarePanel(), QStringLiteral("firmware-panel"));
        // The panel is 508 wide and at least 23 n + 141 high, more where its content needs it.
        QCOMPARE(dialog.firmwarePanel()->width(), 508);
        // For two notes the lower limit is 23 * 2 + 141 = 187, for one note 164.
        QVERIFY(dialog.firmwarePanel()->height() >= 23 * n + 141);
        QVERIFY(dialog.upgradeButton()->geometry().top() > dialog.notesList()->geometry().bottom());
        QVERIFY(dialog.firmwarePanel()->rect().contains(dialog.upgradeButton()->geometry()));
    }

    void disconnectForTheUpgradeSendsTheReversedAddress()
    {
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QStringLiteral("{\"version\":\"2.0.1\"}"));
        // Emptied first, so the "1" read back below must have been written by this upgrade.
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_from_head_disconnected"), QString());
        // The two addresses differ so that the log line can show which one is used: it carries the
        // dongle's own address, byte by byte in reverse, not that of the earbuds.
        dongle()->setMac(QStringLiteral("112233445566"));
        dongle()->connectDevice()->setMac(QStringLiteral("aabbccddeeff"));
        dongle()->connectDevice()->setEquipmentType(E::H24);
        // With earbuds linked, the upgrade button asks for confirmation before it disconnects
        // them.
        dongle()->setStatus(E::SPP_CONNECTED);
        PairManageDialog dialog(&m_window);
        QSignalSpy switches(&dialog, &PairManageDialog::sg_switchView);
        dialog.showPop();
        QTest::mouseClick(dialog.upgradeButton(), Qt::LeftButton);
        BasePopDialog *prompt = dialog.findChild<BasePopDialog *>();
        QVERIFY(prompt);
        QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Disconnect from earbuds during the upgrade"));
        LogCapture log;
        QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("disconnectHeadsetPair 665544332211")));
        QCOMPARE(VorxSetting::instance()->getCommonValue(QStringLiteral("updateprogress_from_head_disconnected")), QStringLiteral("1"));
        // Confirming asks the owner to change the view once, naming the upgrade view and the main
        // view in that order, and hides the dialog.
        QCOMPARE(switches.count(), 1);
        QCOMPARE(switches.first(), (QList<QVariant>{QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN")}));
        QVERIFY(!dialog.isVisible());
        // The earbud model is shared too, so its address and type are put back for the tests that
        // follow.
        dongle()->connectDevice()->setMac(QString());
        dongle()->connectDevice()->setEquipmentType(E::UNKNOW);
    }

    void theEarbudsMovingMarksBothRows()
    {
        m_cloud.reply(kTypesPath, typesReply({}));
        PairManageDialog dialog(&m_window);
        announceList({bound(QStringLiteral("111111111111"), true, QStringLiteral("X")),
                      bound(QStringLiteral("222222222222"), false, QStringLiteral("Y"))});
        QSignalSpy types(&dialog, &PairManageDialog::updateHeadsetType);
        QTRY_COMPARE(types.count(), 1);
        HeadsetModel *earbuds = dongle()->connectDevice();
        // The first address matches the row already announced as connected, so the second one is a
        // real move from one row to the other.
        earbuds->setMac(QStringLiteral("111111111111"));
        earbuds->setMac(QStringLiteral("222222222222"));
        QCOMPARE(rows(dialog).at(0)->statusLabel()->text(), QStringLiteral("Not connected"));
        QCOMPARE(rows(dialog).at(1)->statusLabel()->text(), QStringLiteral("Connected"));
        // An empty address means that no earbuds are connected, so the row marked last loses its
        // mark and no other gains it.
        earbuds->setMac(QString());
        QCOMPARE(rows(dialog).at(1)->statusLabel()->text(), QStringLiteral("Not connected"));
    }

    void unpluggingAndAWindowCloseOnlyHide()
    {
        QPointer<PairManageDialog> dialog = new PairManageDialog(&m_window);
        dialog->showPop();
        dongle()->setStatus(E::PLUGOUT);
        QVERIFY(!dialog->isVisible());
        dialog->showPop();
        dialog->close(); // as the window system closes it: hidden, not ended
        QVERIFY(!dialog->isVisible());
        // Runs pending deferred deletions now. Had the close scheduled the dialog for deletion,
        // the guarded pointer would be null in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog);
        QVERIFY(dialog->pairList());
        // The dialog was created on the heap, so it is removed here instead of staying a child of
        // the shared window for the later tests.
        delete dialog.data();
    }

    void theCertificationDialogOpensAnewEachTime()
    {
        PairManageDialog dialog(&m_window);
        dialog.showPop();
        QTest::mouseClick(dialog.certificationButton(), Qt::LeftButton);
        auto *first = m_window.findChild<CertificationInformationDialog *>();
        QVERIFY(first && first->isVisible());
        QSignalSpy closed(first, &CertificationInformationDialog::sg_onclosePop);
        QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(!first->isVisible());
        QCOMPARE(closed.count(), 1);
        QTest::mouseClick(dialog.certificationButton(), Qt::LeftButton);
        // The first dialog was hidden by its button, not destroyed, so the second click brings the
        // number found under the window to two.
        QCOMPARE(m_window.findChildren<CertificationInformationDialog *>().size(), 2);
    }
};

NERBO_UI_TEST_MAIN(TestPairManage)
#include "tst_pairmanage.moc"
