/*
 * Plays a scripted HID interface: tests queue input and set failure flags, and read(), write() and
 * sendFeatureReport() act on that script and record what the caller did. One mutex guards the
 * changing state, and one condition variable joins both sides: a push or flag change that can end
 * a read wakes blocked reads, while a read starting or ending and each write wake the waitFor and
 * waitUntil methods. Write and feature handlers are copied under the mutex but run after it is
 * released, so a handler may call back into the device.
 */
#include "support/hid/FakeHidDevice.h"

#include "support/hid/FakeHidHandle.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

FakeHidDevice::FakeHidDevice(const Identity &identity)
    : m_identity(identity)
    , m_writeHandler(acceptAll())
{
}

void FakeHidDevice::setOpenable(bool openable)
{
    setOpenError(openable ? 0 : EACCES);
}

void FakeHidDevice::setOpenError(int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openError = error;
}

bool FakeHidDevice::isOpenable() const
{
    return openError() == 0;
}

int FakeHidDevice::openError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Being unplugged hides the set error without clearing it: after setOpenError(EACCES) this
    // gives ENOENT while unplugged and EACCES again after replug().
    return m_plugged ? m_openError : ENOENT;
}

void FakeHidDevice::setWriteHandler(WriteHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // write() calls the handler without testing it, and calling an empty std::function throws, so
    // an empty one is replaced by the default here.
    m_writeHandler = handler ? std::move(handler) : acceptAll();
}

FakeHidDevice::WriteHandler FakeHidDevice::acceptAll()
{
    return [](const QByteArray &report) { return report.size(); };
}

FakeHidDevice::WriteHandler FakeHidDevice::acceptOnlyLength(int length)
{
    return [length](const QByteArray &report) { return report.size() == length ? length : -1; };
}

FakeHidDevice::WriteHandler FakeHidDevice::rejectAll()
{
    return [](const QByteArray &) { return -1; };
}

void FakeHidDevice::setWritesFail(bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writesFail = fail;
}

void FakeHidDevice::pushReport(const QByteArray &report)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_input.push_back({report, false});
    m_changed.notify_all();
}

void FakeHidDevice::setFeatureHandler(FeatureHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_featureHandler = std::move(handler);
}

void FakeHidDevice::pushReadTimeout()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Input input;
    input.timeout = true;
    m_input.push_back(input);
    m_changed.notify_all();
}

void FakeHidDevice::pushReadError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_input.push_back({QByteArray(), true});
    m_changed.notify_all();
}

void FakeHidDevice::setReadsFail(bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readsFail = fail;
    m_changed.notify_all();
}

void FakeHidDevice::holdReads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // No wake-up is needed: a read already waiting looks at the flag again when its deadline
    // passes, then goes on waiting without one.
    m_held = true;
}

void FakeHidDevice::releaseReads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = false;
    m_changed.notify_all();
}

void FakeHidDevice::unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = false;
    // Input queued before the unplug is lost, so it does not turn up after replug(). Waiters for
    // an empty queue are satisfied by this too.
    m_input.clear();
    m_changed.notify_all();
}

void FakeHidDevice::replug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = true;
    m_changed.notify_all();
}

bool FakeHidDevice::isPlugged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

QList<QByteArray> FakeHidDevice::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

int FakeHidDevice::openHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openHandles;
}

int FakeHidDevice::opensTotal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opensTotal;
}

int FakeHidDevice::readsTotal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readsTotal;
}

int FakeHidDevice::readsInProgress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readsInProgress;
}

int FakeHidDevice::pendingReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_input.size());
}

int FakeHidDevice::lastReadLength() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastReadLength;
}

int FakeHidDevice::lastReadTimeout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastReadTimeout;
}

bool FakeHidDevice::lastReaderClock(clockid_t *clock) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_haveReaderClock)
        *clock = m_readerClock;
    return m_haveReaderClock;
}

// The predicate runs with the mutex held, so it must read the members directly; the public getters
// would lock the same non-recursive mutex again. A condition that already holds returns true at
// once, even with a time-out of 0.
template<typename Predicate>
bool FakeHidDevice::waitFor(int timeoutMs, Predicate predicate) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), predicate);
}

bool FakeHidDevice::waitForReadInProgress(int timeoutMs) const
{
    // A read that starts and ends before this thread gets the mutex goes unnoticed here;
    // waitForReadsTotal counts it.
    return waitFor(timeoutMs, [this] { return m_readsInProgress > 0; });
}

bool FakeHidDevice::waitForReadsTotal(int count, int timeoutMs) const
{
    return waitFor(timeoutMs, [this, count] { return m_readsTotal >= count; });
}

bool FakeHidDevice::waitForWrites(int count, int timeoutMs) const
{
    return waitFor(timeoutMs, [this, count] { return m_writes.size() >= count; });
}

bool FakeHidDevice::waitUntilReportsTaken(int timeoutMs) const
{
    return waitFor(timeoutMs, [this] { return m_input.empty(); });
}

bool FakeHidDevice::waitUntilReportsKept(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    if (!m_changed.wait_for(lock, timeout, [this] { return m_input.empty(); }))
        return false;
    // The mutex is still held from the moment the queue was found empty, and the read that took
    // the last report was counted when it started, so only a later read passes. Each of the two
    // waits has the full time-out: 500 ms can add up to 1000.
    const int reads = m_readsTotal;
    return m_changed.wait_for(lock, timeout, [this, reads] { return m_readsTotal > reads; });
}

bool FakeHidDevice::waitUntilNothingKept(int fullTimeoutMs, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    if (!m_changed.wait_for(lock, timeout, [this] { return m_input.empty(); }))
        return false;
    const int reads = m_readsTotal;
    return m_changed.wait_for(lock, timeout, [this, reads, fullTimeoutMs] {
        // read() sets the count and the time-out together under the mutex, so both describe the
        // latest read.
        return m_readsTotal > reads && m_lastReadTimeout == fullTimeoutMs;
    });
}

int FakeHidDevice::read(hid_device *handle, unsigned char *data, size_t length, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // Taken before the mutex, so time spent waiting for it counts towards the time-out. A negative
    // time-out gets a deadline too, but the loop does not use it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));

    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_readsTotal;
    ++m_readsInProgress;
    ++handle->readsActive;
    m_lastReadLength = static_cast<int>(length);
    m_lastReadTimeout = milliseconds;
    m_haveReaderClock = pthread_getcpuclockid(pthread_self(), &m_readerClock) == 0;
    m_changed.notify_all();

    int result = 0;
    // The order decides what wins: unplugged, then failing, then queued input, then the deadline.
    // A read with time-out 0 therefore still takes a waiting report.
    for (;;) {
        if (!m_plugged) {
            handle->error = L"hid_read_timeout: unexpected poll error (device disconnected)";
            result = -1;
            break;
        }
        if (m_readsFail) {
            handle->error = L"hid_read_timeout: Input/output error";
            result = -1;
            break;
        }
        if (!m_held && !m_input.empty()) {
            const Input input = m_input.front();
            m_input.pop_front();
            if (input.timeout) {
                result = 0;
            } else if (input.error) {
                handle->error = L"hid_read_timeout: Input/output error";
                result = -1;
            } else {
                // Bytes beyond length are dropped with the report: 64 bytes read with length 32
                // return 32, and the next read gets the next report.
                const size_t count = std::min(length, static_cast<size_t>(input.report.size()));
                std::memcpy(data, input.report.constData(), count);
                result = static_cast<int>(count);
                handle->error = L"Success";
            }
            break;
        }
        if (!m_held) {
            if (milliseconds == 0 || (milliseconds > 0 && Clock::now() >= deadline))
                break;
        }
        // A held read waits without a deadline. One of 100 ms held for 300 ms returns after the
        // release, with a queued report if there is one and 0 otherwise.
        if (m_held || milliseconds < 0)
            m_changed.wait(lock);
        else
            m_changed.wait_until(lock, deadline);
    }

    --handle->readsActive;
    --m_readsInProgress;
    // Waiters for an empty queue are woken here, as taking a report sends no signal of its own.
    m_changed.notify_all();
    return result;
}

int FakeHidDevice::write(hid_device *handle, const unsigned char *data, size_t length)
{
    const QByteArray report(reinterpret_cast<const char *>(data), static_cast<int>(length));
    WriteHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writes.append(report);
        m_changed.notify_all();
        if (!m_plugged || m_writesFail) {
            handle->error = L"hid_write: Broken pipe";
            return -1;
        }
        handler = m_writeHandler;
    }
    const int result = handler(report);
    std::lock_guard<std::mutex> lock(m_mutex);
    handle->error = result < 0 ? L"hid_write: Broken pipe" : L"Success";
    return result;
}

int FakeHidDevice::sendFeatureReport(hid_device *handle, const unsigned char *data, size_t length)
{
    FeatureHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!data || length == 0 || !m_plugged) {
            handle->error = L"ioctl (SFEATURE): Broken pipe";
            return -1;
        }
        handler = m_featureHandler;
        if (!handler) {
            // Keyed by the first byte, the report id; a second report with the same id replaces
            // the first.
            handle->featureReports[data[0]].assign(data, data + length);
            return static_cast<int>(length);
        }
    }
    const int result = handler(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(length)));
    std::lock_guard<std::mutex> lock(m_mutex);
    handle->error = result < 0 ? L"ioctl (SFEATURE): Broken pipe" : L"Success";
    return result;
}

void FakeHidDevice::opened()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_openHandles;
    ++m_opensTotal;
}

bool FakeHidDevice::closed(hid_device *handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_openHandles;
    m_changed.notify_all();
    // Reads give up the mutex only while waiting, so a count above 0 means a read is still inside
    // read() on this handle.
    return handle->readsActive > 0;
}
