#pragma once

#include <hidapi.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>

// One simulated HID interface behind the fake hidapi: its identity as hid_enumerate lists
// it, and a script of what opening, writing to and reading from it does. Every member may
// be called from any thread.
class FakeHidDevice
{
public:
    struct Identity
    {
        QByteArray path; // empty: the bus assigns "/dev/hidrawN"
        unsigned short vendorId = 0;
        unsigned short productId = 0;
        QString serialNumber;
        QString manufacturer;
        QString product;
        unsigned short releaseNumber = 0x0100;
        unsigned short usagePage = 0xFF00;
        unsigned short usage = 0x0001;
        int interfaceNumber = 0;
        hid_bus_type busType = HID_API_BUS_USB;
        int outputReportLength = 64; // report id included, as the report descriptor gives it
    };

    // Decides what hid_write returns for one report (the byte count, or -1). Runs on the
    // writing thread, without any lock of the fake held.
    using WriteHandler = std::function<int(const QByteArray &report)>;
    // Takes one feature report (report id first) sent with hid_send_feature_report and
    // returns its result (the byte count, or -1). Runs on the sending thread, without any
    // lock of the fake held.
    using FeatureHandler = std::function<int(const QByteArray &report)>;

    explicit FakeHidDevice(const Identity &identity);
    FakeHidDevice(const FakeHidDevice &) = delete;
    FakeHidDevice &operator=(const FakeHidDevice &) = delete;

    const Identity &identity() const { return m_identity; }

    // hid_open_path fails while the interface is not openable, as hidapi's hidraw backend
    // fails when open() does: null, errno left as open() set it, the global error text
    // "Failed to open a device with path '<path>': <strerror>". setOpenable(false) refuses
    // with EACCES, as for a node of root's; setOpenError(0) makes it openable again.
    void setOpenable(bool openable);
    void setOpenError(int error);
    bool isOpenable() const;
    // The errno of the next open: 0 when it opens (unplugged: ENOENT).
    int openError() const;

    // Default: every write is taken whole.
    void setWriteHandler(WriteHandler handler);
    static WriteHandler acceptAll();
    static WriteHandler acceptOnlyLength(int length);
    static WriteHandler rejectAll();
    // While set, every write fails with -1 before the handler sees it.
    void setWritesFail(bool fail);

    // Without a handler, a feature report is kept per handle for hid_get_feature_report.
    void setFeatureHandler(FeatureHandler handler);

    // The next input report; a read returns at most the bytes it asks for.
    void pushReport(const QByteArray &report);
    // The next read returns 0 at once, as if its time-out had passed.
    void pushReadTimeout();
    // The next read fails with -1 at once.
    void pushReadError();
    // While set, every read fails with -1 at once.
    void setReadsFail(bool fail);
    // Held reads wait, past their time-out, until released: a read that takes long.
    void holdReads();
    void releaseReads();

    // Unplugged, the interface is no longer listed or opened; its open handles fail
    // every read and write at once, as hidraw does.
    void unplug();
    void replug();
    bool isPlugged() const;

    // Every hid_write on this interface, failed ones included, in order.
    QList<QByteArray> writes() const;
    int openHandles() const;
    int opensTotal() const;
    int readsTotal() const;
    int readsInProgress() const;
    int pendingReports() const;
    int lastReadLength() const;
    int lastReadTimeout() const;
    // The CPU-time clock of the thread that read last (for measuring a reader's load).
    bool lastReaderClock(clockid_t *clock) const;

    bool waitForReadInProgress(int timeoutMs) const;
    bool waitForReadsTotal(int count, int timeoutMs) const;
    bool waitForWrites(int count, int timeoutMs) const;
    bool waitUntilReportsTaken(int timeoutMs) const;
    // Every pushed report read, and the reader on to its next read: what it keeps back for a
    // later hand-over, it holds now.
    bool waitUntilReportsKept(int timeoutMs) const;
    // Every pushed report read, and the reader reading again with fullTimeoutMs, as a reader
    // does that keeps nothing back: what it read is handed over.
    bool waitUntilNothingKept(int fullTimeoutMs, int timeoutMs) const;

    // Called by the fake hidapi functions.
    int read(hid_device *handle, unsigned char *data, size_t length, int milliseconds);
    int sendFeatureReport(hid_device *handle, const unsigned char *data, size_t length);
    int write(hid_device *handle, const unsigned char *data, size_t length);
    void opened();
    // True when a read was running on the handle.
    bool closed(hid_device *handle);

private:
    struct Input
    {
        QByteArray report;
        bool error = false;
        bool timeout = false;
    };

    template<typename Predicate>
    bool waitFor(int timeoutMs, Predicate predicate) const;

    const Identity m_identity;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_openError = 0;
    bool m_plugged = true;
    bool m_writesFail = false;
    bool m_readsFail = false;
    bool m_held = false;
    WriteHandler m_writeHandler;
    FeatureHandler m_featureHandler;
    std::deque<Input> m_input;
    QList<QByteArray> m_writes;
    int m_openHandles = 0;
    int m_opensTotal = 0;
    int m_readsTotal = 0;
    int m_readsInProgress = 0;
    int m_lastReadLength = -1;
    int m_lastReadTimeout = 0;
    bool m_haveReaderClock = false;
    clockid_t m_readerClock{};
};
