// The paired-device rows, the pairing confirmations and the earbud information view.

#include "device/beans/headset/HeadsetPowerBean.h"
#include "device/beans/headset/HeadsetVersionBean.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/HClickLabel.h"
#include "ui/device/HeadsetPairDeleteDialog.h"
#include "ui/device/HeadsetPairDisconnectDialog.h"
#include "ui/device/PairDeletePopupDialog.h"
#include "ui/device/PairListWidgetItem.h"
#include "ui/device/headSettingDialogheadInfoView.h"

#include <QHoverEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

using E = EquipmentNamespace;

namespace {

// Every row in this file gets the same address. Its bytes differ when reversed, "a1b2c3d4e5f6"
// against f6 e5 d4 c3 b2 a1, so a signal carrying the raw form cannot be mistaken for the text
// form.
VorxBindDeviceListBean pairEntry(const QString &name, bool connected)
{
    VorxBindDeviceListBean entry;
    entry.mac = QStringLiteral("a1b2c3d4e5f6");
    entry.rawMac = QByteArray::fromHex("f6e5d4c3b2a1");
    entry.connected = connected;
    entry.name = name;
    return entry;
}

// Sends the hover event straight to the widget, so the result does not depend on where the real
// pointer is. sendEvent() delivers before it returns and does not take ownership, so the event can
// live on the stack.
void hover(QWidget *widget, QEvent::Type type)
{
    QHoverEvent event(type, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(widget, &event);
}

// Waits up to two seconds for a visible dialog of type T below the parent and returns null if none
// appears. Hidden ones are skipped, and with several visible the last one found wins. The result
// of qWaitFor is dropped because the pointer already tells whether the wait succeeded.
template<typename T>
T *openDialog(QWidget *parent)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (T *dialog : parent->findChildren<T *>())
            if (dialog->isVisible())
                found = dialog;
        return found != nullptr;
    }, 2000);
    return found;
}

} // namespace

class TestPairRows : public QObject
{
    Q_OBJECT
private:
    QWidget m_window;

private slots:
    void initTestCase()
    {
        m_window.resize(800, 600);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    // The model is shared by the process, so the link status set by one test is taken back before
    // the next.
    void cleanup() { VorxManager::instance()->vorxModel()->setStatus(E::PLUGOUT); }

    void cleanupTestCase() { VorxManager::destroyInstance(); }

    void everyTypePictureExists()
    {
        // Types 0 to 9 need a loadable picture in both states, twenty paths in all. Type 10 is the
        // first without one and gives an empty path.
        for (ushort type = 0; type <= 9; ++type)
            for (bool connected : {false, true}) {
                const QString path = PairListWidgetItem::typePicture(type, connected);
                QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
            }
        QVERIFY(PairListWidgetItem::typePicture(10, false).isEmpty());
        QCOMPARE(PairListWidgetItem::typePicture(4, true), QStringLiteral(":/img/Resources/image/ic_device_pair_ferro_connected.png"));
        QCOMPARE(PairListWidgetItem::typePicture(4, false), QStringLiteral(":/img/Resources/image/ic_device_pair_ferro.png"));
    }

    void theTypeSetsThePictureForTheRowsOwnAddress_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ownMac");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("picture");
        // Type 0 gives the generic picture even when the report names another address; the
        // connected state still picks the variant.
        QTest::newRow("generic whatever the address") << 0 << false << true << "ic_device_pair_other_connected.png";
        QTest::newRow("ferro, connected") << 4 << true << true << "ic_device_pair_ferro_connected.png";
        QTest::newRow("ferro, not connected") << 4 << true << false << "ic_device_pair_ferro.png";
        QTest::newRow("marro shares 5 and 6") << 6 << true << false << "ic_device_pair_marro.png";
        // The report is for another device, so type 3 must not reach this row's picture.
        QTest::newRow("another address keeps the picture") << 3 << false << false << "ic_device_pair_other.png";
        // The address matches, but there is no picture for type 12, so the one set before stays.
        QTest::newRow("above 9 keeps the picture") << 12 << true << false << "ic_device_pair_other.png";
    }

    void theTypeSetsThePictureForTheRowsOwnAddress()
    {
        QFETCH(int, type);
        QFETCH(bool, ownMac);
        QFETCH(bool, connected);
        QFETCH(QString, picture);
        PairListWidgetItem row(&m_window);
        row.setBean(pairEntry(QStringLiteral("Buds"), connected));
        QCOMPARE(row.statusLabel()->text(), connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
        row.onHeadsetType(ownMac ? QStringLiteral("a1b2c3d4e5f6") : QStringLiteral("000000000000"), ushort(type));
        // The type is stored in every case, also where the picture stays as it was: after the
        // report of type 12 the row holds 12 and still shows the generic icon.
        QCOMPARE(row.iconType(), ushort(type));
        QCOMPARE(row.typePicturePath(), QStringLiteral(":/img/Resources/image/") + picture);
    }

    void hoverShowsTheButtonsTheRowOffers_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected: delete only") << true;
        QTest::newRow("not connected: connect and delete") << false;
    }

    void hoverShowsTheButtonsTheRowOffers()
    {
        QFETCH(bool, connected);
        auto *row = new PairListWidgetItem(&m_window);
        row->setBean(pairEntry(QStringLiteral("Buds"), connected));
        // The window is already on screen, and a child added to a visible parent stays hidden
        // until it is shown itself. Without this the isVisible() checks below would fail.
        row->show();
        QVERIFY(row->connectBox()->isHidden() && row->deleteBox()->isHidden());
        hover(row, QEvent::HoverEnter);
        // A connected device has nothing to connect, so its row offers delete alone.
        QCOMPARE(row->connectBox()->isVisible(), !connected);
        QVERIFY(row->deleteBox()->isVisible());
        WidgetGrab::grab(row, QStringLiteral("hovered"));
        hover(row, QEvent::HoverLeave);
        QVERIFY(row->connectBox()->isHidden() && row->deleteBox()->isHidden());
        delete row;
    }

    void connectAsksOnlyWhileTheDongleHasAnSppLink()
    {
        PairListWidgetItem row(&m_window);
        // The markup in the name is there for the title check below, which requires plain text.
        row.setBean(pairEntry(QStringLiteral("<b>Buds</b>"), false));
        QSignalSpy connectPair(&row, &PairListWidgetItem::sg_connectPair);

        // Without an SPP link the click is passed on at once, with the raw address and without a
        // dialog.
        VorxManager::instance()->vorxModel()->setStatus(E::PLUGIN);
        QTest::mouseClick(row.connectButton(), Qt::LeftButton);
        QCOMPARE(connectPair.count(), 1);
        QCOMPARE(connectPair.first().at(0).toByteArray(), QByteArray::fromHex("f6e5d4c3b2a1"));
        QVERIFY(row.findChildren<BasePopDialog *>().isEmpty());

        VorxManager::instance()->vorxModel()->setStatus(E::SPP_CONNECTED);
        QTest::mouseClick(row.connectButton(), Qt::LeftButton);
        // Still 1: with an SPP link the click just opens the confirmation. The second signal comes
        // from its submit button.
        QCOMPARE(connectPair.count(), 1);
        auto *confirm = openDialog<BasePopDialog>(&row);
        QVERIFY(confirm);
        auto *title = confirm->findChild<QLabel *>(QStringLiteral("title"));
        QCOMPARE(title->text(), QStringLiteral("Connect<b>Buds</b>」"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QCOMPARE(connectPair.count(), 2);
    }

    // The owner destroys the row in answer to a signal raised from the row's own confirmation
    // dialog. The test shows that this path ends with one signal and a destroyed row.
    void aConfirmedDeleteLetsTheOwnerDestroyTheRow()
    {
        QPointer<PairListWidgetItem> row = new PairListWidgetItem(&m_window);
        row->setBean(pairEntry(QStringLiteral("Buds"), true));
        QList<QByteArray> deleted;
        // The owner's answer, as the settings dialog gives it.
        connect(row, &PairListWidgetItem::sg_deletePair, row, [&deleted, row](const QByteArray &mac) {
            deleted << mac;
            // deleteLater() and not delete: the confirmation is a child of the row and its button
            // click is still being handled here. Deleting at once would destroy both under the
            // running code.
            row->deleteLater();
        });
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        auto *confirm = openDialog<PairDeletePopupDialog>(row);
        QVERIFY(confirm);
        WidgetGrab::grab(confirm->window(), QStringLiteral("delete-confirmation"));
        QTest::mouseClick(confirm->deleteButton(), Qt::LeftButton);
        QCOMPARE(deleted, QList<QByteArray>{QByteArray::fromHex("f6e5d4c3b2a1")});
        QTRY_VERIFY(row.isNull());
    }

    void aCancelledDeleteChangesNothing()
    {
        PairListWidgetItem row(&m_window);
        row.setBean(pairEntry(QStringLiteral("Buds"), true));
        QSignalSpy deleted(&row, &PairListWidgetItem::sg_deletePair);
        QTest::mouseClick(row.deleteButton(), Qt::LeftButton);
        // Guarded, because cancelling destroys the dialog and the test waits for exactly that.
        QPointer<PairDeletePopupDialog> confirm = openDialog<PairDeletePopupDialog>(&row);
        QVERIFY(confirm);
        QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(confirm.isNull());
        // Checked after the dialog is gone, so a signal sent while it closes would be counted too.
        QCOMPARE(deleted.count(), 0);
    }

    void theUnpairTitleGrowsPastNineteenCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        // "Are you sure to unpair\"\"?" is already longer than 19 characters.
        QTest::newRow("short name") << "A" << 44;
        // The fixed wording takes 25 characters, so "A" makes a title of 26 and this name one of
        // 50. Both pass 19, so both expect the same height.
        QTest::newRow("long name, wrapped") << "My very long headset name" << 44;
    }

    void theUnpairTitleGrowsPastNineteenCharacters()
    {
        QFETCH(QString, name);
        QFETCH(int, height);
        auto *dialog = new HeadsetPairDeleteDialog(&m_window);
        dialog->setName(name);
        dialog->showPop();
        // Read after showPop(), once the name has been set and the dialog laid out.
        QCOMPARE(dialog->titleLabel()->height(), height);
        QCOMPARE(dialog->titleLabel()->textFormat(), Qt::PlainText);
        QSignalSpy confirmed(dialog, &HeadsetPairDeleteDialog::sg_confirm);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        // OK reports the choice and leaves the dialog open; closing it is up to the receiver.
        // Cancel hides it by itself.
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        delete dialog;
    }

    // Same contract as the unpair dialog: OK sends one signal and keeps the dialog open, cancel
    // hides it without a further signal.
    void theDisconnectConfirmationStaysOpenOnOk()
    {
        auto *dialog = new HeadsetPairDisconnectDialog(&m_window);
        dialog->showPop();
        QSignalSpy confirmed(dialog, &HeadsetPairDisconnectDialog::sg_confirm);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        QVERIFY(dialog->isVisible());
        // OK is the default button, so the Enter key confirms.
        QVERIFY(dialog->okButton()->isDefault());
        WidgetGrab::grab(dialog->window(), QStringLiteral("disconnect-confirmation"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(confirmed.count(), 1);
        delete dialog;
    }

    void theInfoViewFollowsSerialsAndVersions()
    {
        HeadsetModel *earbuds = VorxManager::instance()->vorxModel()->connectDevice();
        // Built before the values are set, so the labels can get them only by following the
        // model's reports.
        headSettingDialogheadInfoView view(&m_window);
        // The left serial contains "-1" on purpose, to show that the rule for versions is not
        // applied to serials. The right one is empty and must stay an empty label.
        earbuds->setSns(QStringLiteral("L-1234"), QString(), QStringLiteral("C9"));
        HeadsetVersionBean versions;
        // Contains "-1", so the label shows the fallback text. An empty version, as on the right
        // side, gives an empty label instead. Index 0 is left, 1 is right and 2 is the case.
        versions.leftVersion = QStringLiteral("1.2-1");
        versions.rightVersion = QString();
        versions.boxVersion = QStringLiteral("3.0.4");
        earbuds->setVersion(versions);
        // Serials as they are, also one holding "-1"; versions with "-1" have no information.
        QCOMPARE(view.serialLabel(0)->text(), QStringLiteral("L-1234"));
        QCOMPARE(view.serialLabel(1)->text(), QString());
        QCOMPARE(view.serialLabel(2)->text(), QStringLiteral("C9"));
        QCOMPARE(view.versionLabel(0)->text(), QStringLiteral("No information available"));
        QCOMPARE(view.versionLabel(1)->text(), QString());
        QCOMPARE(view.versionLabel(2)->text(), QStringLiteral("3.0.4"));
        QVERIFY(view.serialLabel(0)->textInteractionFlags() & Qt::TextSelectableByMouse);

        // Another property's report leaves the values alone.
        view.serialLabel(2)->setText(QStringLiteral("kept"));
        HeadsetPowerBean power;
        power.leftPower = 50;
        earbuds->setPower(power);
        QCOMPARE(view.serialLabel(2)->text(), QStringLiteral("kept"));
        // Only the right serial is new, yet the marker on the case label is overwritten as well: a
        // serial report rewrites all three labels, not just the changed one.
        earbuds->setSns(QStringLiteral("L-1234"), QStringLiteral("R2"), QStringLiteral("C9"));
        QCOMPARE(view.serialLabel(2)->text(), QStringLiteral("C9"));
        QCOMPARE(view.serialLabel(1)->text(), QStringLiteral("R2"));
    }
};

NERBO_UI_TEST_MAIN(TestPairRows)
#include "tst_pairrows.moc"
