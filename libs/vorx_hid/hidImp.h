#pragma once

#include <QByteArray>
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

// The worker behind Vorx_hid. A reader thread delivers the input reports of the open
// interface; enumerate and open requests run one at a time on a private pool thread.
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

    // The pause between opening a candidate and probing it, and the pause before the
    // reader is joined at destruction; tests shorten them (exported for them).
    static VORX_HID_EXPORT void setPausesForTesting(int probePauseMs, int joinPauseMs);

signals:
    void sg_receiveInfos(QByteArray info);
    void sg_enumDevices(bool issuccess);
    void sg_openDevice(bool issuccess);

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
};
