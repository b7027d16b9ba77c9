/*
 * Sends enumerate, open, reset and write requests with no matching device present and checks that
 * enumerate, open and reset still answer, each with false. Answers arrive later as signals, so a
 * spy is attached before each request that gives one. The longer test keeps one object through a
 * failed open, a close and a failed reset, then times its destruction.
 */
#include "Vorx_hid.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <memory>

// The shipped library on the system's hidapi (hidraw). No dongle is attached here, so
// every request takes the path of an absent device.
class TestVorxHidSystem : public QObject
{
    Q_OBJECT
private slots:
    void enumerateFindsNoDongle_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("product");
        QTest::newRow("dongle ids") << "BE57" << "0201";
        QTest::newRow("id that is no number") << "BE57" << "zz";
    }

    void enumerateFindsNoDongle()
    {
        QFETCH(QString, vendor);
        QFETCH(QString, product);
        Vorx_hid hid;
        QSignalSpy answers(&hid, &Vorx_hid::sg_enumDevices);
        QCOMPARE(hid.EnumDevices(vendor, product), 0);
        QVERIFY(answers.wait(5000));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(0).toBool(), false);
    }

    void absentDongleFailsToOpenAndTakesNoWrites()
    {
        auto hid = std::make_unique<Vorx_hid>();
        const QByteArray frame = QByteArray::fromHex("55600301").leftJustified(64, '\0');
        // A write before any open request is accepted with 0, the same result as after the failed
        // open and the failed reset below.
        QCOMPARE(hid->SendMsg(frame), 0);

        QSignalSpy answers(hid.get(), &Vorx_hid::sg_openDevice);
        QCOMPARE(hid->OpenDevice(QStringLiteral("BE57"), QStringLiteral("0201"), QString()), 0);
        QVERIFY(answers.wait(5000));
        QCOMPARE(answers.at(0).at(0).toBool(), false);
        QCOMPARE(hid->SendMsg(frame), 0);

        hid->CloseDevice();
        QCOMPARE(hid->ResetDevice(QStringLiteral("BE57"), QStringLiteral("0201"), QString()), 0);
        QVERIFY(answers.wait(5000));
        // One answer for the open and one for the reset; the close in between adds none.
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1).at(0).toBool(), false);
        QCOMPARE(hid->SendMsg(frame), 0);

        // The reader waits for a device; destruction ends it at once.
        QElapsedTimer timer;
        timer.start();
        hid.reset();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }
};

NERBO_TEST_MAIN(TestVorxHidSystem)
#include "tst_vorx_hid_system.moc"
