/*
 * Gives the HID tests a clean fake bus around each case and helpers for opening a device,
 * measuring CPU time and matching message order. init() and cleanup() bracket every case, and
 * cleanup() turns recorded misuse or leaked handles into failures.
 */
#include "HidTestCase.h"

#include "Vorx_hid.h"
#include "hidImp.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/FakeHidDevice.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

const QString HidTestCase::Vendor = QStringLiteral("BE57");
const QString HidTestCase::Product = QStringLiteral("0201");

bool HidTestCase::openAndWait(Vorx_hid &hid)
{
    QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
    if (hid.OpenDevice(Vendor, Product, QString()) != 0)
        return false;
    // The answer may already have come during OpenDevice(), and wait() only sees later signals, so
    // the spy is checked first.
    if (answers.isEmpty() && !answers.wait(5000))
        return false;
    return answers.constFirst().constFirst().toBool();
}

double HidTestCase::cpuMs(clockid_t clock)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0)
        return -1;
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

double HidTestCase::readerCpuMsDuring(const FakeHidDevice &device, int windowMs)
{
    clockid_t clock{};
    if (!device.lastReaderClock(&clock))
        return -1;
    const double before = cpuMs(clock);
    QElapsedTimer wall;
    wall.start();
    // qWait() keeps this thread's event loop running during the window, so queued work is still
    // delivered.
    while (wall.elapsed() < windowMs)
        QTest::qWait(10);
    const double after = cpuMs(clock);
    return before < 0 || after < 0 ? -1 : after - before;
}

bool HidTestCase::inOrder(const QStringList &messages, const QStringList &expected)
{
    // Other messages may lie in between: a, x, b matches a, b as next goes 0, 1, 1, 2. An empty
    // expected list always matches.
    int next = 0;
    for (const QString &message : messages) {
        if (next < expected.size() && message == expected.at(next))
            ++next;
    }
    return next == expected.size();
}

void HidTestCase::init()
{
    FakeHidBus::instance().reset();
    hidImp::setPausesForTesting(ShortProbePauseMs, ShortJoinPauseMs);
    hidImp::setDeliveryIntervalForTesting(hidImp::DeliveryIntervalMs);
}

void HidTestCase::cleanup()
{
    FakeHidBus &bus = FakeHidBus::instance();
    // The results are saved and everything is reset before the checks, because a failing check
    // returns at once and would leave its state to the next case.
    const QStringList violations = bus.violations();
    const int handles = bus.openHandles();
    const int lists = bus.outstandingEnumerations();
    bus.reset();
    hidImp::setPausesForTesting(hidImp::ProbePauseMs, hidImp::JoinPauseMs);
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QStringLiteral("; "))));
    QCOMPARE(handles, 0);
    QCOMPARE(lists, 0);
}
