// A dongle that is plugged in but does not open: refused to this user (as a hidraw node
// of root's is), or failing otherwise. It is tried again until it opens, without a replug,
// and a refusal is shown through the model and logged with its node, once.

#include "ControllerFixture.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/FakeHidDevice.h"

#include <QSignalSpy>

#include <cerrno>

using E = EquipmentNamespace;

namespace {

int dongleAccessCount(const LogCapture &log, const QString &text)
{
    int n = 0;
    for (const QString &message : log.messages())
        n += message.contains(text) ? 1 : 0;
    return n;
}

int openDeniedAnnouncements(const QSignalSpy &changes)
{
    int n = 0;
    for (const QList<QVariant> &change : changes)
        n += change.at(0).toInt() == E::OPEN_DENIED ? 1 : 0;
    return n;
}

// -1: the interfaces open but fail every write, the probe too; otherwise the errno of their open.
void refuse(SimDongle &dongle, int error)
{
    for (const auto &device : dongle.interfaces()) {
        if (error < 0)
            device->setWritesFail(true);
        else
            device->setOpenError(error);
    }
}

void allow(SimDongle &dongle)
{
    for (const auto &device : dongle.interfaces()) {
        device->setOpenError(0);
        device->setWritesFail(false);
    }
}

} // namespace

class TestDongleAccess : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
    }

    void init()
    {
        m_cloud.reset();
        ControllerFixture::scriptCloud(m_cloud);
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void aDonglePresentAtTheStartIsTriedUntilItOpens_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("denied");
        QTest::newRow("node refused to this user") << EACCES << true;
        QTest::newRow("node busy") << EBUSY << false;
        QTest::newRow("probe refused") << -1 << false;
    }

    void aDonglePresentAtTheStartIsTriedUntilItOpens()
    {
        QFETCH(int, error);
        QFETCH(bool, denied);
        ControllerFixture fixture;
        fixture.attach();
        refuse(*fixture.dongle(), error);
        const QString node = QString::fromLatin1(fixture.dongle()->interfaces().first()->identity().path);
        LogCapture log;
        QSignalSpy changes(&fixture.model(), &EquipmentModel::notifyPropertyIDChanged);
        fixture.manager().init();

        // No arrival comes for a dongle that was there first: the retries come by themselves.
        QVERIFY(QTest::qWaitFor([&] { return dongleAccessCount(log, QStringLiteral("open hid fail")) >= 3; }, 15000));
        QCOMPARE(int(fixture.model().status()), int(E::PLUGOUT));
        QCOMPARE(fixture.model().openDenied(), denied ? node : QString());
        QCOMPARE(openDeniedAnnouncements(changes), denied ? 1 : 0);
        // The cause is logged with its node once, not at every retry.
        const QString cause = denied ? QStringLiteral("open hid of %1 refused to this user: ").arg(node)
                                     : QStringLiteral("open hid of %1 failed: ").arg(node);
        QCOMPARE(dongleAccessCount(log, cause), 1);
        QCOMPARE(dongleAccessCount(log, QStringLiteral("open hid of ")), 1);

        // The permission (or the device) comes while the program runs: no replug, no restart.
        allow(*fixture.dongle());
        QVERIFY(fixture.waitForStatus(E::OPENED, 8000));
        QCOMPARE(fixture.statuses(), QList<int>{E::OPENED});
        QCOMPARE(fixture.model().openDenied(), QString());
        QCOMPARE(openDeniedAnnouncements(changes), denied ? 2 : 0);
        QVERIFY(QTest::qWaitFor([&] { return fixture.model().mac() == QStringLiteral("112233445566"); }, 5000));
        QCOMPARE(fixture.finish(), QStringList());
    }

    void aRefusedDongleThatLeavesIsNoLongerTried()
    {
        ControllerFixture fixture;
        fixture.attach();
        refuse(*fixture.dongle(), EACCES);
        LogCapture log;
        fixture.manager().init();
        QVERIFY(QTest::qWaitFor([&] { return !fixture.model().openDenied().isEmpty(); }, 5000));

        // Right after an attempt, so that the removal settles (1 s) well before the next one (3 s).
        const int failed = dongleAccessCount(log, QStringLiteral("open hid fail"));
        QVERIFY(QTest::qWaitFor([&] { return dongleAccessCount(log, QStringLiteral("open hid fail")) > failed; }, 8000));
        const int started = dongleAccessCount(log, QStringLiteral("open hid start"));
        fixture.dongle()->unplug();
        fixture.feed(QStringLiteral("remove"));
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("device removal settled, reported")); }, 5000));
        // The removal itself ends the refusal, not a later attempt that finds nothing.
        QCOMPARE(dongleAccessCount(log, QStringLiteral("open hid start")), started);
        QCOMPARE(fixture.model().openDenied(), QString());
        const int attempts = dongleAccessCount(log, QStringLiteral("open hid start"));
        QTest::qWait(3500);
        QCOMPARE(dongleAccessCount(log, QStringLiteral("open hid start")), attempts);
        QCOMPARE(fixture.finish(), QStringList());
    }

    void aRefusalAfterAnArrivalLastsUntilTheDongleOpens()
    {
        ControllerFixture fixture;
        fixture.manager().setFreeSpaceSource([] { return VorxManager::MinimumFreeBytes * 4; });
        LogCapture log;
        fixture.manager().init();
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("open hid fail")); }, 5000));
        fixture.attach();
        refuse(*fixture.dongle(), EACCES);
        fixture.feed(QStringLiteral("add"));
        QVERIFY(fixture.waitForStatus(E::PLUGIN, 3000));
        const QString node = QString::fromLatin1(fixture.dongle()->interfaces().first()->identity().path);
        QVERIFY(QTest::qWaitFor([&] { return fixture.model().openDenied() == node; }, 5000));
        // A recording asked for meanwhile says what is wrong instead of asking for the dongle.
        QCOMPARE(fixture.manager().startRecord(1), VorxManager::openDeniedText());

        allow(*fixture.dongle());
        QVERIFY(fixture.waitForStatus(E::OPENED, 8000));
        QCOMPARE(fixture.model().openDenied(), QString());
        QCOMPARE(fixture.statuses(), (QList<int>{E::PLUGIN, E::OPENED}));
        QVERIFY(fixture.manager().startRecord(1) != VorxManager::openDeniedText());
        fixture.model().setRecordStatus(E::RS_IDLE, false);
        QCOMPARE(fixture.finish(), QStringList());
    }
};

NERBO_TEST_MAIN(TestDongleAccess)
#include "tst_dongleaccess.moc"
