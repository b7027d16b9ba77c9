#include "hidImp.h"

#include <hidapi.h>

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <QPointer>

#include <cerrno>
#include <exception>

namespace {

std::atomic<int> g_probePauseMs{hidImp::ProbePauseMs};
std::atomic<int> g_joinPauseMs{hidImp::JoinPauseMs};
std::atomic<int> g_deliveryIntervalMs{hidImp::DeliveryIntervalMs};

// hidapi keeps one global error text, which hid_enumerate, hid_open_path and hid_close
// replace without a lock of their own; the pool thread and the owner's thread take turns.
QMutex g_hidapiGlobals;

hid_device_info *enumerate(unsigned short vendorId, unsigned short productId)
{
    QMutexLocker lock(&g_hidapiGlobals);
    return hid_enumerate(vendorId, productId);
}

// What opening one node gave: the handle, or null with errno and hidapi's text of the failure.
struct OpenAttempt
{
    hid_device *device = nullptr;
    int error = 0;
    QString text;
};

OpenAttempt openPath(const char *path)
{
    QMutexLocker lock(&g_hidapiGlobals);
    OpenAttempt attempt;
    errno = 0;
    attempt.device = hid_open_path(path);
    // hidapi's hidraw backend leaves open()'s errno and puts its text in the global error.
    attempt.error = errno;
    if (!attempt.device) {
        const wchar_t *text = hid_error(nullptr);
        attempt.text = text ? QString::fromWCharArray(text) : QString();
    }
    return attempt;
}

// Whether the system refused this user the node, rather than the device failing.
bool permissionDenied(int error)
{
    return error == EACCES || error == EPERM;
}

void closeHandle(hid_device *device)
{
    QMutexLocker lock(&g_hidapiGlobals);
    hid_close(device);
}

void logLine(const char *text)
{
    qDebug().noquote() << text;
}

// Reads an id text as hidapi's 16-bit number; false when it is not a hexadecimal number.
bool readId(const QString &text, unsigned short *id)
{
    bool ok = false;
    *id = text.toUShort(&ok, 16);
    return ok;
}

} // namespace

hidImp::innerThread::innerThread(hidImp *imp)
    : m_imp(imp)
{
}

void hidImp::innerThread::run()
{
    m_imp->ReceiveMsg();
}

hidImp::hidImp()
    : m_thread(new innerThread(this))
{
    setAutoDelete(false);
    // One job at a time: the queue below hands the worker its requests in turn.
    m_pool.setMaxThreadCount(1);
}

hidImp::~hidImp()
{
    logLine("hidImp::~ 1");
    // Stop the jobs first, so that none stores a handle after the close below.
    {
        QMutexLocker lock(&m_requestLock);
        m_requests.clear();
    }
    {
        QMutexLocker lock(&m_openLock);
        m_stopping = true;
        m_stopCondition.wakeAll();
    }
    m_pool.clear();
    m_pool.waitForDone();
    CloseDevice();
    logLine("hidImp::~ 2");
    if (m_running) {
        QMutexLocker lock(&m_openLock);
        m_running = false;
        m_openCondition.wakeAll();
    }
    QThread::msleep(static_cast<unsigned long>(g_joinPauseMs.load()));
    m_thread->wait();
    logLine("hidImp::~ 3");
    delete m_thread;
}

void hidImp::setPausesForTesting(int probePauseMs, int joinPauseMs)
{
    g_probePauseMs = probePauseMs;
    g_joinPauseMs = joinPauseMs;
}

void hidImp::setDeliveryIntervalForTesting(int ms)
{
    g_deliveryIntervalMs = ms;
}

int hidImp::EnumDevices(const QString &vendorId, const QString &productId)
{
    queueRequest({JobEnumerate, vendorId, productId, QString()});
    return ResultOk;
}

int hidImp::OpenDevice(const QString &vendorId, const QString &productId, const QString &third)
{
    logLine("hidImp::OpenDevice 1");
    if (!startThread()) {
        emit sg_openDevice(false);
        return ResultThreadStartFailed;
    }
    logLine("hidImp::OpenDevice 2");
    queueRequest({JobOpen, vendorId, productId, third});
    return ResultOk;
}

int hidImp::ResetDevice(const QString &vendorId, const QString &productId, const QString &third)
{
    logLine("hidImp::ResetDevice 1");
    CloseDevice();
    logLine("hidImp::ResetDevice 2");
    OpenDevice(vendorId, productId, third);
    return ResultOk;
}

void hidImp::CloseDevice()
{
    replaceDevice(nullptr);
}

int hidImp::SendMsg(const QByteArray &info)
{
    QMutexLocker lock(&m_writeLock);
    Device *device = m_device.load();
    if (!device)
        return ResultOk;
    // Set before the write: its reply may be read before hid_write returns.
    m_replyAwaited = true;
    const int written = hid_write(device, reinterpret_cast<const unsigned char *>(info.constData()),
                                  static_cast<size_t>(info.size()));
    return written < 0 ? ResultWriteFailed : ResultOk;
}

bool hidImp::startThread()
{
    if (m_running)
        return true;
    logLine("hidImp::Thread Start");
    m_running = true;
    try {
        m_thread->start(QThread::HighPriority);
        // QThread reports a failed thread creation only as a warning.
        if (!m_thread->isRunning())
            m_running = false;
        else
            logLine("hidImp::Thread Run");
    } catch (const std::exception &) {
        m_running = false;
    }
    return m_running;
}

void hidImp::queueRequest(const Request &request)
{
    QMutexLocker lock(&m_requestLock);
    m_vendorId = request.vendorId;
    m_productId = request.productId;
    m_third = request.third;
    m_jobMode = request.mode;
    // Requests run one after the other, each answered; none shares the fields of another.
    m_requests.append(request);
    if (!m_jobQueued) {
        m_jobQueued = true;
        m_pool.start(this, JobPriority);
    }
}

void hidImp::run()
{
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_requestLock);
            if (m_requests.isEmpty()) {
                m_jobQueued = false;
                return;
            }
            request = m_requests.takeFirst();
        }
        if (request.mode == JobEnumerate)
            enumerateJob(request);
        else
            openJob(request);
    }
}

void hidImp::enumerateJob(const Request &request)
{
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    bool found = false;
    if (readId(request.vendorId, &vendorId) && readId(request.productId, &productId)) {
        hid_device_info *list = enumerate(vendorId, productId);
        found = list != nullptr;
        hid_free_enumeration(list);
    }
    if (!stopping())
        emit sg_enumDevices(found);
}

void hidImp::openJob(const Request &request)
{
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    // An id that is no number would make hidapi list every device; probe none of them.
    if (!readId(request.vendorId, &vendorId) || !readId(request.productId, &productId)) {
        if (!stopping())
            emit sg_openDevice(false);
        return;
    }
    hid_device_info *list = enumerate(vendorId, productId);
    const bool listed = list != nullptr;
    QByteArray probe(ReportSize, '\0');
    probe[0] = ProbeReportId;

    // The first failure, or the first refusal once there is one: a refused node wins.
    QString failedPath;
    QString failure;
    bool denied = false;
    const auto noteFailure = [&](const char *path, const QString &text, bool refused) {
        if (!failedPath.isEmpty() && (denied || !refused))
            return;
        failedPath = QString::fromLocal8Bit(path);
        failure = text;
        denied = refused;
    };

    bool taken = false;
    bool stopped = false;
    for (hid_device_info *info = list; info && !taken && !stopped; info = info->next) {
        const OpenAttempt attempt = openPath(info->path);
        Device *candidate = attempt.device;
        logLine("hidImp::path = ");
        qDebug().noquote() << QByteArray(info->path);
        if (!candidate) {
            noteFailure(info->path, attempt.text, permissionDenied(attempt.error));
            continue;
        }
        if (!pauseUnlessStopping(g_probePauseMs)) {
            closeHandle(candidate);
            stopped = true;
            break;
        }
        const int written = hid_write(candidate, reinterpret_cast<const unsigned char *>(probe.constData()),
                                      static_cast<size_t>(probe.size()));
        qDebug().noquote().nospace() << "hidImp::ret = " << written << ' ' << probe.size();
        if (stopping()) {
            closeHandle(candidate);
            stopped = true;
        } else if (written == ReportSize) {
            hid_set_nonblocking(candidate, 1);
            takeDevice(candidate);
            taken = true;
        } else {
            noteFailure(info->path, QStringLiteral("the probe was not taken (hid_write returned %1)").arg(written),
                        false);
            closeHandle(candidate);
        }
    }
    hid_free_enumeration(list);
    if (stopped)
        return;
    if (!taken && listed)
        emit sg_openFailed(failedPath, failure, denied);
    emit sg_openDevice(taken);
}

void hidImp::replaceDevice(Device *device)
{
    ++m_changesWaiting;
    {
        QMutexLocker readLock(&m_readLock);
        QMutexLocker writeLock(&m_writeLock);
        if (Device *previous = m_device.exchange(device))
            closeHandle(previous);
    }
    --m_changesWaiting;
    QMutexLocker lock(&m_openLock);
    m_changesDone.wakeAll();
}

void hidImp::giveWayToChanges()
{
    if (m_changesWaiting.load() == 0)
        return;
    QMutexLocker lock(&m_openLock);
    while (m_changesWaiting.load() > 0)
        m_changesDone.wait(&m_openLock);
}

void hidImp::takeDevice(Device *device)
{
    // A request made while a device was open replaces that device.
    replaceDevice(device);
    QMutexLocker lock(&m_openLock);
    logLine("hidImp::OpenDevice");
    m_openCondition.wakeAll();
    logLine("hidImp::OpenDevice wakeAll");
}

bool hidImp::stopping()
{
    QMutexLocker lock(&m_openLock);
    return m_stopping;
}

bool hidImp::pauseUnlessStopping(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    QMutexLocker lock(&m_openLock);
    while (!m_stopping && !deadline.hasExpired())
        m_stopCondition.wait(&m_openLock, deadline);
    return !m_stopping;
}

void hidImp::pauseAfterReadError(Device *failed)
{
    // An unplugged interface fails every read at once; wait about one read time-out
    // before the next, or until the handle changes or the reader is stopped.
    const QDeadlineTimer deadline(ReadTimeoutMs);
    QMutexLocker lock(&m_openLock);
    while (m_running && m_device.load() == failed && !deadline.hasExpired())
        m_openCondition.wait(&m_openLock, deadline);
}

void hidImp::keepReport(const unsigned char *report)
{
    {
        QMutexLocker lock(&m_inboxLock);
        m_inbox.append(QByteArray(reinterpret_cast<const char *>(report), ReportSize));
    }
    m_keeping = true;
}

void hidImp::handOver(bool now)
{
    if (!m_keeping)
        return;
    if (!now && m_sinceHandOver.isValid() && m_sinceHandOver.elapsed() < g_deliveryIntervalMs.load())
        return;
    m_keeping = false;
    QMutexLocker lock(&m_inboxLock);
    // A delivery still on its way takes these along.
    if (m_deliveryPosted || m_inbox.isEmpty())
        return;
    m_deliveryPosted = true;
    m_sinceHandOver.start();
    QMetaObject::invokeMethod(this, &hidImp::deliverReports, Qt::QueuedConnection);
}

int hidImp::nextReadTimeout() const
{
    if (!m_keeping)
        return ReadTimeoutMs;
    const qint64 left = g_deliveryIntervalMs.load() - m_sinceHandOver.elapsed();
    return int(qBound<qint64>(0, left, ReadTimeoutMs));
}

void hidImp::FlushReports()
{
    // The outbox is the owner's thread's alone.
    if (QThread::currentThread() != thread())
        return;
    takeInbox(false);
    emitOutbox();
}

void hidImp::deliverReports()
{
    takeInbox(true);
    emitOutbox();
}

void hidImp::takeInbox(bool delivered)
{
    QMutexLocker lock(&m_inboxLock);
    m_outbox.append(m_inbox);
    m_inbox.clear();
    // A flush leaves a posted delivery posted: it arrives, finds nothing, and until then
    // the reader adds to it rather than posting another.
    if (delivered)
        m_deliveryPosted = false;
}

void hidImp::emitOutbox()
{
    if (m_emitting)
        return;
    m_emitting = true;
    // A slot may destroy the owner, and this object with it.
    const QPointer<hidImp> self(this);
    while (!m_outbox.isEmpty()) {
        emit sg_receiveInfos(m_outbox.takeFirst());
        if (!self)
            return;
    }
    m_emitting = false;
}

void hidImp::ReceiveMsg()
{
    Device *failing = nullptr;
    while (m_running) {
        giveWayToChanges();
        m_readLock.lock();
        if (Device *device = m_device.load()) {
            unsigned char buffer[ReportSize] = {};
            const int read = hid_read_timeout(device, buffer, ReportSize, nextReadTimeout());
            if (read < 0 && failing != device) {
                failing = device;
                // A write replaces the handle's error text: read it while none can run.
                QMutexLocker writeLock(&m_writeLock);
                qDebug().noquote() << "hidImp::ReceiveMsg read error:" << QString::fromWCharArray(hid_error(device));
            }
            m_readLock.unlock();
            if (read > 0) {
                failing = nullptr;
                keepReport(buffer);
            }
            // The first report after a write is most likely its reply: a chain of commands
            // and replies never waits for the interval.
            handOver(read > 0 && m_replyAwaited.exchange(false));
            if (read < 0) {
                handOver(true);
                pauseAfterReadError(device);
            }
            continue;
        }
        m_readLock.unlock();
        failing = nullptr;
        handOver(true);

        QMutexLocker lock(&m_openLock);
        if (m_running && !m_device.load()) {
            logLine("hidImp::ReceiveMsg wait");
            m_openCondition.wait(&m_openLock);
            logLine("hidImp::ReceiveMsg wait leave");
        }
    }
    logLine("hidImp::Thread Exit");
}
