#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <ctime>

class Vorx_hid;
class FakeHidDevice;

// Base of the test classes that run libvorx_hid on the fake hidapi: every case starts on an
// empty bus with short pauses, and ends with the bus checked for misuse and leaks.
class HidTestCase : public QObject
{
    Q_OBJECT
protected:
    static const QString Vendor;
    static const QString Product;
    static constexpr int ShortProbePauseMs = 10;
    static constexpr int ShortJoinPauseMs = 5;

    // Opens with the dongle's ids and waits for the answer; false also on no answer.
    static bool openAndWait(Vorx_hid &hid);
    // The CPU time that the thread behind the clock has used, in milliseconds.
    static double cpuMs(clockid_t clock);
    // The CPU time that the device's reader uses during a wall-clock window.
    static double readerCpuMsDuring(const FakeHidDevice &device, int windowMs);
    // True when every text of expected occurs in messages in this order.
    static bool inOrder(const QStringList &messages, const QStringList &expected);

private slots:
    void init();
    void cleanup();
};
