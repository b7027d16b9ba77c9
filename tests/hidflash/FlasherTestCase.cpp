/*
 * Implements the virtual clock and the fixture that flasher tests build on. init() resets the bus
 * and the flasher state, installs the clock and the console sink and creates the simulated chip; a
 * test then typically writes a container with load(), runs flash() and reads back output(),
 * errors() and progress(). cleanup() undoes the hooks in turn and checks the bus last. The clock
 * and the captured text each have their own lock, taken for every access.
 */
#include "FlasherTestCase.h"

#include "Console.h"
#include "FlasherState.h"
#include "Handshake.h"
#include "Testing.h"
#include "hidflash/hidflash_ota.h"
#include "support/TestEnvironment.h"
#include "support/hid/FakeHidBus.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

namespace {

// Kept at file scope because recordProgress() is handed over as a plain callback, with no object
// to store into. init() empties it for each case.
QList<unsigned> g_progress;

} // namespace

VirtualClock::TimePoint VirtualClock::now()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_now;
}

// A deadline already passed changes nothing, so a sleep cannot turn the clock back. m_waited
// counts sleeps only: from 0, sleeping until 5 ms and then a read time-out of 10 ms leaves the
// clock at 15 ms and m_waited at 5 ms.
void VirtualClock::sleepUntil(TimePoint deadline)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (deadline > m_now) {
        m_waited += deadline - m_now;
        m_now = deadline;
    }
}

int VirtualClock::readTimeout(int)
{
    return 0;
}

void VirtualClock::readTimedOut(int timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_now += std::chrono::milliseconds(timeoutMs);
    ++m_timeouts;
}

void VirtualClock::reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_now = TimePoint();
    m_waited = std::chrono::nanoseconds(0);
    m_timeouts = 0;
}

double VirtualClock::waitedSeconds() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::chrono::duration<double>(m_waited).count();
}

int VirtualClock::timeouts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_timeouts;
}

QString FlasherTestCase::output() const
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    return m_output;
}

QString FlasherTestCase::errors() const
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    return m_errors;
}

// Each search starts behind the previous match, so a text listed twice must be printed twice;
// other output may lie between. For "a b a" and the list b, a: b is found at 2, the search goes on
// from 3 and finds a at 4.
bool FlasherTestCase::printedInOrder(const QStringList &expected) const
{
    const QString text = output();
    int at = 0;
    for (const QString &part : expected) {
        at = text.indexOf(part, at);
        if (at < 0) {
            qWarning("not printed in order: %s", qPrintable(part));
            return false;
        }
        at += part.size();
    }
    return true;
}

// Layout: a 4-byte little-endian count, one 8-byte entry per image with its id in byte 0 and its
// length in bytes 4 to 7, then the image bytes in the same order. One image of 3 bytes with the
// default tail gives 4 + 8 + 3 + 4 = 19 bytes.
QByteArray FlasherTestCase::container(const QList<Image> &images, const QByteArray &tail)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(quint32(images.size()), bytes.data());
    for (const Image &image : images) {
        QByteArray entry(8, '\0');
        entry[0] = char(image.id);
        entry[1] = char(0xEE);
        qToLittleEndian(quint32(image.bytes.size()), entry.data() + 4);
        bytes += entry;
    }
    for (const Image &image : images)
        bytes += image.bytes;
    return bytes + tail;
}

QString FlasherTestCase::writeFile(const QByteArray &bytes, const QString &name)
{
    // The counter is not reset between cases, so each call of this object asks for a new folder
    // name and files of the same name stay apart.
    const QString folder = TestEnvironment::freshFolder(QStringLiteral("file%1").arg(++m_files));
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool FlasherTestCase::load(const QList<Image> &images)
{
    return Add_Bin_File(QFile::encodeName(writeFile(container(images))).constData());
}

int FlasherTestCase::flash(int baseIntervalMs, int logSwitch, const char *logFolder)
{
    return Start_ota_update(SimChip::VendorId, SimChip::ProductId, recordProgress, 0, baseIntervalMs, logSwitch,
                            logFolder);
}

QList<unsigned> FlasherTestCase::progress()
{
    return g_progress;
}

// The same length and seed give the same bytes on every run. The arithmetic is unsigned and wraps
// at 32 bits by design; the byte is taken from bits 16 to 23 because the low bits of such a
// generator repeat quickly.
QByteArray FlasherTestCase::pattern(int length, int seed)
{
    QByteArray bytes(length, '\0');
    quint32 value = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < length; ++i) {
        value = value * 1103515245u + 12345u;
        bytes[i] = char(value >> 16);
    }
    return bytes;
}

void FlasherTestCase::openChip()
{
    // The fake bus hands out the same handles as the test build's HID backend.
    hidflash::state().device = FakeHidBus::instance().openPath(m_chip->chipInterface()->identity().path.constData());
    // A failure here returns from this helper only, and the calling test goes on. The handle stays
    // in the flasher state, where cleanup() finds and closes it.
    QVERIFY(hidflash::state().device);
}

void FlasherTestCase::recordProgress(unsigned percent)
{
    g_progress.append(percent);
}

void FlasherTestCase::initTestCase()
{
    // No sound server: the watcher of every run counts as silent.
    qputenv("PULSE_SERVER", QFile::encodeName(QDir(TestEnvironment::root()).filePath(QStringLiteral("no-pulse"))));
}

void FlasherTestCase::init()
{
    FakeHidBus::instance().reset();
    hidflash::resetForTesting();
    hidflash::setChallengeForTesting({});
    g_progress.clear();
    {
        std::lock_guard<std::mutex> lock(m_outputLock);
        m_output.clear();
        m_errors.clear();
    }
    m_clock.reset();
    hidflash::Clock::setForTesting(&m_clock);
    hidflash::Console::setSinkForTesting([this](hidflash::Console::Stream stream, const std::string &text) {
        std::lock_guard<std::mutex> lock(m_outputLock);
        (stream == hidflash::Console::Stream::Out ? m_output : m_errors) += QString::fromStdString(text);
    });
    m_chip = std::make_unique<SimChip>();
}

// The sink captures this, so it is removed before the fixture can go away. Violations and open
// handles are read before the bus is reset, and checked at the very end because a failing QVERIFY2
// returns at once and would skip the remaining teardown.
void FlasherTestCase::cleanup()
{
    if (hidflash::state().device) {
        FakeHidBus::instance().close(hidflash::state().device);
        hidflash::state().device = nullptr;
    }
    hidflash::Console::setSinkForTesting(nullptr);
    hidflash::Clock::setForTesting(nullptr);
    const QStringList violations = FakeHidBus::instance().violations();
    const int openHandles = FakeHidBus::instance().openHandles();
    m_chip.reset();
    FakeHidBus::instance().reset();
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    QCOMPARE(openHandles, 0);
}
