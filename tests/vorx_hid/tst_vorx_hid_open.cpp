/*
 * Checks how Vorx_hid chooses an interface: candidates are opened in turn and sent a 64-byte
 * probe, and the first that takes the whole report is kept for reading and writing. Requests
 * return 0 even where they end in failure; the outcome follows as sg_openDevice or sg_enumDevices,
 * and sg_openFailed comes before a negative open answer when a listed dongle could not be taken.
 * Fake devices are therefore set up, and spies attached, before the request is made. The remaining
 * tests cover how ids are parsed, the pause before the probe and the logged sequence.
 */
#include "HidTestCase.h"
#include "Vorx_hid.h"
#include "hidImp.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimDongle.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <cerrno>
#include <cstring>

namespace {

// The report each tried interface must receive: 0x55 followed by 63 zero bytes. Its length matters
// as well, since a write that returns less than 64 does not count as taken.
QByteArray probeReport()
{
    QByteArray probe(64, '\0');
    probe[0] = 0x55;
    return probe;
}

} // namespace

// Finding and opening the dongle's command interface, and enumerate requests.
class TestVorxHidOpen : public HidTestCase
{
    Q_OBJECT
private slots:
    void takesTheInterfaceThatAcceptsTheProbe_data()
    {
        // The number of interfaces the dongle shows and the index of the one that accepts the
        // probe. The position decides how many refusals come before the match.
        QTest::addColumn<int>("interfaces");
        QTest::addColumn<int>("command");
        QTest::newRow("single interface") << 1 << 0;
        QTest::newRow("first of three") << 3 << 0;
        QTest::newRow("middle of three") << 3 << 1;
        QTest::newRow("last of three") << 3 << 2;
    }

    void takesTheInterfaceThatAcceptsTheProbe()
    {
        QFETCH(int, interfaces);
        QFETCH(int, command);
        SimDongle dongle(interfaces, command);
        {
            // The inner scope destroys hid while the dongle still exists, so the last check can
            // see that destruction closed the handle.
            Vorx_hid hid;
            QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
            QCOMPARE(hid.OpenDevice(Vendor, Product, QString()), 0);
            QVERIFY(answers.wait(3000));
            QCOMPARE(answers.size(), 1);
            QCOMPARE(answers.at(0).at(0).toBool(), true);

            const auto all = dongle.interfaces();
            for (int i = 0; i < all.size(); ++i) {
                const auto &device = all.at(i);
                // With three interfaces and command 1, interface 0 is probed and closed, interface
                // 1 stays open and interface 2 is never opened, because the search stops at the
                // first match.
                if (i < command) {
                    // Tried and refused: probed once, closed again.
                    QCOMPARE(device->writes(), QList<QByteArray>{probeReport()});
                    QCOMPARE(device->openHandles(), 0);
                } else if (i == command) {
                    QCOMPARE(device->writes(), QList<QByteArray>{probeReport()});
                    QCOMPARE(device->openHandles(), 1);
                } else {
                    QCOMPARE(device->opensTotal(), 0);
                }
            }
            // Stays 1 in the "last of three" row too, although three interfaces were written to
            // there.
            QCOMPARE(dongle.probes(), 1);

            // The reader reads the interface that was taken.
            QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
            const QByteArray report = SimDongle::dongleReport(0x01, QByteArray::fromHex("0401aabbcc"));
            dongle.push(report);
            QVERIFY(reports.wait(3000));
            QCOMPARE(reports.at(0).at(0).toByteArray(), report);
        }
        QCOMPARE(dongle.commandInterface()->openHandles(), 0);
    }

    void failsWithoutAnInterfaceThatTakesTheProbe_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("nothing attached") << "none";
        QTest::newRow("another product only") << "other product";
        QTest::newRow("no interface opens") << "unopenable";
        QTest::newRow("every interface refuses the probe") << "refusing";
        QTest::newRow("probe written short") << "short";
    }

    void failsWithoutAnInterfaceThatTakesTheProbe()
    {
        QFETCH(QString, setup);
        std::unique_ptr<SimDongle> dongle;
        if (setup == QLatin1String("other product")) {
            FakeHidDevice::Identity other;
            // Same vendor, different product: a match on the vendor alone would wrongly find this
            // device. The dongle pointer stays null in this row, so the later checks test it
            // first.
            other.vendorId = SimDongle::VendorId;
            other.productId = 0x0202;
            FakeHidBus::instance().add(other);
        } else if (setup != QLatin1String("none")) {
            dongle = std::make_unique<SimDongle>(2, 1);
            for (const auto &device : dongle->interfaces()) {
                // Both interfaces get the same fault, so the command interface cannot rescue the
                // open. In the "short" row a 64-byte probe returns 63, a positive count that must
                // still be treated as a refusal.
                if (setup == QLatin1String("unopenable"))
                    device->setOpenable(false);
                else if (setup == QLatin1String("refusing"))
                    device->setWriteHandler(FakeHidDevice::rejectAll());
                else
                    device->setWriteHandler([](const QByteArray &report) { return report.size() - 1; });
            }
        }

        Vorx_hid hid;
        QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
        QCOMPARE(hid.OpenDevice(Vendor, Product, QString()), 0);
        QVERIFY(answers.wait(3000));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(0).toBool(), false);
        // Interfaces that opened but did not take the probe must have been closed again before the
        // answer.
        QCOMPARE(FakeHidBus::instance().openHandles(), 0);

        // Nothing is open, so nothing is written.
        const int writesBefore = dongle ? dongle->commandInterface()->writes().size() : 0;
        // The return value is 0 with or without a device, so only the write count shows that
        // nothing went out. The count is taken after the open has ended, because the probe itself
        // may already be in it.
        QCOMPARE(hid.SendMsg(SimDongle::padded(QByteArray::fromHex("5560030100"))), 0);
        if (dongle)
            QCOMPARE(dongle->commandInterface()->writes().size(), writesBefore);
    }

    void aListedDongleNotTakenNamesTheFailedNodeAndWhy_data()
    {
        // Per interface of a two-interface dongle (command interface second): the errno its
        // open fails with, or -1 for an interface that opens but refuses the probe.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        // The index of the interface whose path must be reported, and the flag expected with it,
        // which is true for a permission error (EACCES or EPERM) and false otherwise.
        QTest::addColumn<int>("named");
        QTest::addColumn<bool>("denied");
        QTest::newRow("node of root's") << EACCES << EACCES << 0 << true;
        QTest::newRow("open not permitted") << EPERM << EPERM << 0 << true;
        QTest::newRow("node busy") << EBUSY << EBUSY << 0 << false;
        // A permission error outranks other failures wherever it occurs: with -1 then EACCES, or
        // EIO then EACCES, interface 1 is named. Among failures of the same kind the first wins,
        // so EBUSY twice names interface 0.
        QTest::newRow("refused node named before a failed probe") << -1 << EACCES << 1 << true;
        QTest::newRow("refused node named before another failure") << EIO << EACCES << 1 << true;
        QTest::newRow("probe refused") << -1 << -1 << 0 << false;
    }

    void aListedDongleNotTakenNamesTheFailedNodeAndWhy()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, named);
        QFETCH(bool, denied);
        SimDongle dongle(2, 1);
        const auto all = dongle.interfaces();
        const int setups[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            if (setups[i] < 0)
                all.at(i)->setWriteHandler(FakeHidDevice::rejectAll());
            else
                all.at(i)->setOpenError(setups[i]);
        }

        Vorx_hid hid;
        QStringList order;
        QList<QVariantList> failures;
        // Both signals write to one list, because separate spies would not show which came first.
        // With this as the context, the lambdas run in the test's thread, so the lists need no
        // lock.
        connect(&hid, &Vorx_hid::sg_openFailed, this, [&](QString path, QString error, bool refused) {
            order << QStringLiteral("failed");
            failures << QVariantList{path, error, refused};
        });
        connect(&hid, &Vorx_hid::sg_openDevice, this,
                [&](bool ok) { order << (ok ? QStringLiteral("opened") : QStringLiteral("not opened")); });
        QCOMPARE(hid.OpenDevice(Vendor, Product, QString()), 0);
        // Two entries in all: two interfaces fail, but only one failure is reported, followed by
        // the answer.
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 5000);
        QCOMPARE(order, (QStringList{"failed", "not opened"}));
        const QString path = QString::fromLatin1(all.at(named)->identity().path);
        QCOMPARE(failures.at(0).at(0).toString(), path);
        QCOMPARE(failures.at(0).at(2).toBool(), denied);
        // hidapi's text of the failed open, or what the probe's write returned.
        const QString error = failures.at(0).at(1).toString();
        // A positive setup is an errno, so the text must end with the system's wording for it,
        // taken from strerror because that wording can vary with the platform and locale. A
        // refused probe has no errno to quote.
        if (setups[named] > 0) {
            QVERIFY2(error.contains(path), qPrintable(error));
            QVERIFY2(error.endsWith(QString::fromLocal8Bit(std::strerror(setups[named]))), qPrintable(error));
        } else {
            QVERIFY2(error.contains(QStringLiteral("probe was not taken")), qPrintable(error));
        }
        QCOMPARE(FakeHidBus::instance().openHandles(), 0);
    }

    void noFailureIsNamedWithoutAListedDongle_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::newRow("nothing attached") << "BE57";
        QTest::newRow("id that is no number") << "BEZ7";
    }

    void noFailureIsNamedWithoutAListedDongle()
    {
        QFETCH(QString, vendor);
        std::unique_ptr<SimDongle> dongle;
        // The row with the malformed id has a dongle attached that cannot be opened, so a failure
        // would be named if that id were matched to it after all.
        if (vendor != Vendor) {
            dongle = std::make_unique<SimDongle>();
            for (const auto &device : dongle->interfaces())
                device->setOpenable(false);
        }
        Vorx_hid hid;
        QSignalSpy failed(&hid, &Vorx_hid::sg_openFailed);
        QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
        QCOMPARE(hid.OpenDevice(vendor, Product, QString()), 0);
        QVERIFY(answers.wait(3000));
        QCOMPARE(answers.at(0).at(0).toBool(), false);
        // A failure is signalled before the answer, so once the answer has arrived there is none
        // still to come.
        QCOMPARE(failed.size(), 0);
    }

    void aRefusalLiftedOpensAtTheNextRequest()
    {
        SimDongle dongle(2, 1);
        for (const auto &device : dongle.interfaces())
            device->setOpenable(false);
        Vorx_hid hid;
        QSignalSpy failed(&hid, &Vorx_hid::sg_openFailed);
        QVERIFY(!openAndWait(hid));
        QCOMPARE(failed.size(), 1);
        // An interface made unopenable this way is reported as a permission refusal.
        QVERIFY(failed.at(0).at(2).toBool());

        // The rule arrives while the program runs: the same nodes now open.
        for (const auto &device : dongle.interfaces())
            device->setOpenError(0);
        QVERIFY(openAndWait(hid));
        // Interface 0 still refuses the probe on the way to interface 1, but a refusal passed over
        // during a successful open is not reported.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(dongle.commandInterface()->openHandles(), 1);
    }

    void openWithIdsThatAreNoNumbersProbesNothing_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("product");
        QTest::newRow("vendor not hexadecimal") << "BEZ7" << "0201";
        QTest::newRow("product empty") << "BE57" << "";
    }

    void openWithIdsThatAreNoNumbersProbesNothing()
    {
        QFETCH(QString, vendor);
        QFETCH(QString, product);
        // hidapi would read id 0 as "any": an unrelated device must not get the probe.
        FakeHidDevice::Identity keyboard;
        keyboard.vendorId = 0x046D;
        keyboard.productId = 0xC31C;
        const auto unrelated = FakeHidBus::instance().add(keyboard);
        SimDongle dongle;

        Vorx_hid hid;
        QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
        QCOMPARE(hid.OpenDevice(vendor, product, QString()), 0);
        QVERIFY(answers.wait(3000));
        QCOMPARE(answers.at(0).at(0).toBool(), false);
        QCOMPARE(unrelated->opensTotal(), 0);
        // A single id read as 0 would match the dongle: BE57 with any product, or any vendor with
        // 0201. Its count must therefore stay at zero too.
        QCOMPARE(dongle.commandInterface()->opensTotal(), 0);
    }

    void enumerate_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("found");
        QTest::newRow("dongle attached") << true << "BE57" << "0201" << true;
        // Ids are compared as numbers, so letter case and a missing leading zero make no
        // difference.
        QTest::newRow("lower-case ids") << true << "be57" << "201" << true;
        QTest::newRow("dongle absent") << false << "BE57" << "0201" << false;
        QTest::newRow("other product id") << true << "BE57" << "0202" << false;
        QTest::newRow("vendor not hexadecimal") << true << "XE57" << "0201" << false;
        QTest::newRow("product not hexadecimal") << true << "BE57" << "02g1" << false;
        // Hexadecimal 10201 does not fit in 16 bits. Cut down to 16 bits it would become 0201, the
        // dongle's own id, so it has to be rejected and not truncated.
        QTest::newRow("product too large") << true << "BE57" << "10201" << false;
    }

    void enumerate()
    {
        QFETCH(bool, attached);
        QFETCH(QString, vendor);
        QFETCH(QString, product);
        QFETCH(bool, found);
        std::unique_ptr<SimDongle> dongle;
        if (attached)
            dongle = std::make_unique<SimDongle>();

        // Started before hid is made, so that a reader started by the constructor would be noticed
        // too.
        LogCapture log;
        Vorx_hid hid;
        QSignalSpy answers(&hid, &Vorx_hid::sg_enumDevices);
        QCOMPARE(hid.EnumDevices(vendor, product), 0);
        QVERIFY(answers.wait(3000));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(0).toBool(), found);
        // Enumerating opens nothing and leaves the reader unstarted.
        QCOMPARE(FakeHidBus::instance().openHandles(), 0);
        QVERIFY(!log.contains(QStringLiteral("hidImp::Thread Start")));
    }

    void enumerateAndOpenRequestsEachGetTheirAnswer()
    {
        SimDongle dongle;
        Vorx_hid hid;
        QSignalSpy enumerated(&hid, &Vorx_hid::sg_enumDevices);
        QSignalSpy opened(&hid, &Vorx_hid::sg_openDevice);
        QCOMPARE(hid.EnumDevices(Vendor, Product), 0);
        QCOMPARE(hid.OpenDevice(Vendor, Product, QString()), 0);
        QCOMPARE(hid.EnumDevices(QStringLiteral("BE57"), QStringLiteral("0202")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
        // Only a lower bound is set on the count, so the checks below use the first answer, for
        // the attached dongle, and the last, for product 0202.
        QTRY_VERIFY_WITH_TIMEOUT(enumerated.size() >= 2, 3000);
        QCOMPARE(opened.at(0).at(0).toBool(), true);
        QCOMPARE(enumerated.at(0).at(0).toBool(), true);
        QCOMPARE(enumerated.last().at(0).toBool(), false);
    }

    void probeFollowsTheOpenAfterTheFullPause()
    {
        hidImp::setPausesForTesting(hidImp::ProbePauseMs, ShortJoinPauseMs);
        // One interface means one pause, so the time measured up to the answer must cover at least
        // that pause.
        SimDongle dongle(1, 0);
        Vorx_hid hid;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(openAndWait(hid));
        QVERIFY2(timer.elapsed() >= hidImp::ProbePauseMs, qPrintable(QString::number(timer.elapsed())));
    }

    void logsTheOpenAndCloseSequence()
    {
        SimDongle dongle(2, 1);
        const auto all = dongle.interfaces();
        LogCapture log;
        {
            // The scope ends before the messages are read, so that the lines logged by the
            // destructor are among them.
            Vorx_hid hid;
            QVERIFY(openAndWait(hid));
            QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
            QCOMPARE(hid.ResetDevice(Vendor, Product, QString()), 0);
            QVERIFY(answers.wait(3000));
        }
        const QStringList messages = log.messages();
        // The two numbers after "ret" are the write's result and the probe's length: "-1 64" is
        // the refusal by interface 0, "64 64" the acceptance by interface 1. The reset then runs
        // through the open steps a second time.
        QVERIFY2(inOrder(messages,
                         {"hidImp::OpenDevice 1", "hidImp::Thread Start", "hidImp::Thread Run",
                          "hidImp::OpenDevice 2", "hidImp::path = ", QString::fromLatin1(all.at(0)->identity().path),
                          "hidImp::ret = -1 64", "hidImp::path = ", QString::fromLatin1(all.at(1)->identity().path),
                          "hidImp::ret = 64 64", "hidImp::OpenDevice", "hidImp::OpenDevice wakeAll",
                          "hidImp::ResetDevice 1", "hidImp::ResetDevice 2", "hidImp::OpenDevice 1",
                          "hidImp::OpenDevice 2", "hidImp::OpenDevice wakeAll", "hidImp::~ 1", "hidImp::~ 2",
                          "hidImp::Thread Exit", "hidImp::~ 3"}),
                 qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(messages.contains(QStringLiteral("hidImp::ReceiveMsg wait")));
        // The reset opens the device again under the reader thread that is already running, so a
        // second start would be an error.
        QCOMPARE(messages.count(QStringLiteral("hidImp::Thread Start")), 1);
    }
};

NERBO_TEST_MAIN(TestVorxHidOpen)
#include "tst_vorx_hid_open.moc"
