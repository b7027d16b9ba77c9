#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>

#include "vorx_hid_global.h"

struct hid_device_;

// The worker behind Vorx_hid. A reader thread reads the input reports of the open
// interface and hands them to the owner's thread, where they are emitted one by one, in
// order: a report that follows a hand-over by DeliveryIntervalMs or more goes at once,
// later ones of a stream wait for the rest of that interval and go together, so that a
// stream of reports wakes the owner's thread once an interval. The first report read after
// a write goes at once, with whatever was kept before it: it is most likely the reply.
// FlushReports emits what the reader kept on the owner's thread at once. Enumerate and open
// requests run one at a time on a private pool thread.
class hidImp : public QObject, public QRunnable
{
    Q_OBJECT
public:
    static constexpr int ReportSize = 64;
    static constexpr int ReadTimeoutMs = 50;
    static constexpr char ProbeReportId = 0x55;
    static constexpr int ProbePauseMs = 500;
    static constexpr int JoinPauseMs = 100;
    static constexpr int JobPriority = 0;
    static constexpr int DeliveryIntervalMs = 40;

    static constexpr int ResultOk = 0;
    static constexpr int ResultThreadStartFailed = 3001;
    static constexpr int ResultWriteFailed = 4001;

    hidImp();
    ~hidImp() override;

    int EnumDevices(const QString &vendorId, const QString &productId);
    int OpenDevice(const QString &vendorId, const QString &productId, const QString &third);
    int ResetDevice(const QString &vendorId, const QString &productId, const QString &third);
    void CloseDevice();
    int SendMsg(const QByteArray &info);
    // Owner's thread: emits now every report the reader has read and not yet handed over,
    // in order, before any delivery still on its way (which then finds nothing). Inside a
    // slot of sg_receiveInfos it only queues them behind the report being emitted.
    void FlushReports();

    // The pause between opening a candidate and probing it, and the pause before the
    // reader is joined at destruction; tests shorten them (exported for them).
    static VORX_HID_EXPORT void setPausesForTesting(int probePauseMs, int joinPauseMs);
    // The interval between two hand-overs of a stream; tests lengthen it.
    static VORX_HID_EXPORT void setDeliveryIntervalForTesting(int ms);

signals:
    void sg_receiveInfos(QByteArray info);
    void sg_enumDevices(bool issuccess);
    void sg_openDevice(bool issuccess);
    // Just before sg_openDevice(false), when the dongle's interfaces were listed.
    void sg_openFailed(QString path, QString error, bool denied);

private:
    using Device = struct hid_device_;

    class innerThread : public QThread
    {
    public:
        explicit innerThread(hidImp *imp);

    protected:
        void run() override;

    private:
        hidImp *m_imp;
    };

    enum JobMode : qint16 { JobEnumerate = 0, JobOpen = 1 };

    struct Request
    {
        qint16 mode;
        QString vendorId;
        QString productId;
        QString third;
    };

    void run() override;
    bool startThread();
    void ReceiveMsg();

    void queueRequest(const Request &request);
    void enumerateJob(const Request &request);
    void openJob(const Request &request);
    void replaceDevice(Device *device);
    void takeDevice(Device *device);
    void giveWayToChanges();
    bool stopping();
    bool pauseUnlessStopping(int milliseconds);
    void pauseAfterReadError(Device *failed);
    // Reader thread: keeps a report for the owner's thread; hands over what is kept once
    // the interval since the last hand-over has passed, or at once when now is set.
    void keepReport(const unsigned char *report);
    void handOver(bool now);
    // Reader thread: the time-out of the next read, shortened to when kept reports are due.
    int nextReadTimeout() const;
    // Owner's thread: emits what was handed over, in order.
    void deliverReports();
    // Owner's thread: takes what the reader kept; with delivered, the delivery on its way arrived.
    void takeInbox(bool delivered);
    void emitOutbox();

    // Changed only while holding both the read lock and the write lock.
    std::atomic<Device *> m_device{nullptr};
    innerThread *m_thread;
    // The last request, as made.
    QString m_vendorId;
    QString m_productId;
    QString m_third;
    qint16 m_jobMode = JobEnumerate;
    std::atomic<bool> m_running{false};
    QMutex m_openLock;
    QWaitCondition m_openCondition;
    QMutex m_readLock;
    // Held by SendMsg around the write, so that a job never closes a handle under it.
    QMutex m_writeLock;
    // Set by SendMsg before each write; the reader clears it with the next report it reads.
    std::atomic<bool> m_replyAwaited{false};
    // Closes and handle changes waiting for the read lock; the reader lets them in before
    // its next read (a mutex alone would let the reader take it again and again).
    std::atomic<int> m_changesWaiting{0};
    QWaitCondition m_changesDone;

    // Requests not yet run, and whether the worker is queued on or running in the pool.
    QMutex m_requestLock;
    QList<Request> m_requests;
    bool m_jobQueued = false;
    // Set under the open lock when destruction begins; wakes a job out of its probe pause.
    bool m_stopping = false;
    QWaitCondition m_stopCondition;
    QThreadPool m_pool;

    // m_inboxLock guards m_inbox (reports read and not yet taken by the owner's thread) and
    // m_deliveryPosted (a delivery is on its way to the owner's thread).
    QMutex m_inboxLock;
    QList<QByteArray> m_inbox;
    bool m_deliveryPosted = false;
    // The reader's own: since its last hand-over, and whether it keeps reports not handed over.
    QElapsedTimer m_sinceHandOver;
    bool m_keeping = false;
    // The owner's thread's own: reports taken and not yet emitted, and whether a delivery
    // is emitting them (one a slot starts inside it only adds to them).
    QList<QByteArray> m_outbox;
    bool m_emitting = false;
};
