#pragma once

#include "Clock.h"
#include "support/hid/SimChip.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Counts waits instead of waiting: sleeps end at once, a report read never blocks and a
// read that finds nothing counts as its whole time-out.
class VirtualClock : public hidflash::Clock
{
public:
    TimePoint now() override;
    void sleepUntil(TimePoint deadline) override;
    int readTimeout(int timeoutMs) override;
    void readTimedOut(int timeoutMs) override;

    void reset();
    double waitedSeconds() const;
    int timeouts() const;

private:
    mutable std::mutex m_lock; // guards everything below
    TimePoint m_now{};
    std::chrono::nanoseconds m_waited{0};
    int m_timeouts = 0;
};

// Base of the flasher tests on the static build: every case starts on an empty fake bus
// with a simulated chip, a virtual clock and the console captured, with no table loaded;
// it ends with the bus checked for misuse and every handle closed.
class FlasherTestCase : public QObject
{
    Q_OBJECT
protected:
    struct Image
    {
        quint8 id;
        QByteArray bytes;
    };

    SimChip &chip() { return *m_chip; }
    VirtualClock &clock() { return m_clock; }
    // Everything printed to standard output and standard error since the case began.
    QString output() const;
    QString errors() const;
    // True when every text of expected occurs in the output in this order.
    bool printedInOrder(const QStringList &expected) const;

    // The container bytes: count, entries, images, then tail.
    static QByteArray container(const QList<Image> &images, const QByteArray &tail = QByteArray("\x11\x22\x33\x44", 4));
    // Writes bytes to a fresh file of this case; its path.
    QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("firmware.bin"));
    // Loads a container of these images; false when Add_Bin_File refused it.
    bool load(const QList<Image> &images);
    // Start_ota_update on the chip's ids with no waits, the log off and a recorder for the
    // progress values.
    int flash(int baseIntervalMs = 0, int logSwitch = 0, const char *logFolder = nullptr);
    static QList<unsigned> progress();
    // Bytes of a given length that differ from image to image.
    static QByteArray pattern(int length, int seed);
    // Opens the chip interface as the flasher's device, for tests of the packet layer.
    void openChip();

private slots:
    void initTestCase();
    void init();
    void cleanup();

private:
    static void recordProgress(unsigned percent);

    std::unique_ptr<SimChip> m_chip;
    VirtualClock m_clock;
    mutable std::mutex m_outputLock; // guards m_output and m_errors
    QString m_output;
    QString m_errors;
    int m_files = 0;
};
