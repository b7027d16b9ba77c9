/*
 * Runs speech sessions through a plug-in loaded at run time. open() creates and starts an instance
 * and ties its signals by name to slots of this class; audio goes in through sendBinaryMsg() and
 * results come back through slotRecognizedData(). When an instance ends by itself,
 * slotengineDisconnect() destroys it and opens the next, at once if the session had proved itself
 * and otherwise after the delay of the back-off. After close(), audio and results are ignored and
 * the end of the instance leads to no new attempt.
 */
#include "recording/engine/MicrosoftEngine.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/toast/ToastSink.h"

#include "vorx_microsoft_api.h"

#include <QLibrary>

namespace {

namespace api = vorx_microsoft_api;

// The plug-in and its exports, shared by every engine; written on the GUI thread only.
struct Plugin
{
    QLibrary library;
    api::CreateInst createInst = nullptr;
    api::DestroyInst destroyInst = nullptr;
    api::Start start = nullptr;
    api::WriteData writeData = nullptr;
    api::Stop stop = nullptr;
    api::ConnectCallback connectCallback = nullptr;
    api::JoinEndingSessions joinEndingSessions = nullptr; // optional

    // No pointer into an unloaded library may stay behind: the other methods take a null pointer
    // to mean that the plug-in is not there.
    void forget()
    {
        createInst = nullptr;
        destroyInst = nullptr;
        start = nullptr;
        writeData = nullptr;
        stop = nullptr;
        connectCallback = nullptr;
        joinEndingSessions = nullptr;
    }
};

Plugin &plugin()
{
    // Never deleted, so an engine destroyed while the process is ending still finds it.
    static Plugin *shared = new Plugin; // alive until the process ends
    return *shared;
}

QString addressText(const void *engine)
{
    return QString::number(reinterpret_cast<quintptr>(engine));
}

// Looks up one required export; name serves only the log. A miss undoes the whole load, so that
// the plug-in is either fully usable or not loaded, and a later loadDllFunc() starts over.
template <typename F>
bool resolve(F *pointer, const char *symbol, const char *name)
{
    QLibrary &library = plugin().library;
    *pointer = reinterpret_cast<F>(library.resolve(symbol));
    if (*pointer)
        return true;
    // The error text is read before the unloading, which may replace it.
    LOG_LINE(QStringLiteral("resolve %1 err=%2").arg(QLatin1String(name), library.errorString()));
    plugin().forget();
    library.unload();
    return false;
}

} // namespace

MicrosoftEngine::MicrosoftEngine(QString languages, QString region, QString key)
    : m_languages(std::move(languages))
    , m_region(std::move(region))
    , m_key(std::move(key))
    , m_reconnectTimer(this)
    , m_sessionRunTimer(this)
    , m_backOff(std::make_shared<EngineBackOff>())
{
    m_reconnectTimer.setObjectName(QStringLiteral("reconnectTimer"));
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &MicrosoftEngine::reconnect);
    m_sessionRunTimer.setObjectName(QStringLiteral("sessionRunTimer"));
    m_sessionRunTimer.setSingleShot(true);
    m_sessionRunTimer.setInterval(SessionRunMs);
    connect(&m_sessionRunTimer, &QTimer::timeout, this, &MicrosoftEngine::markRan);
    // The engine starts with a back-off of its own; setBackOff() can replace it by a shared one.
    followBackOff();
}

MicrosoftEngine::~MicrosoftEngine()
{
    // Still set when the engine is destroyed without the instance having reported its end;
    // otherwise slotengineDisconnect() has already destroyed it.
    if (m_instance && plugin().destroyInst) {
        plugin().destroyInst(m_instance);
        m_instance = nullptr;
    }
    LOG_LINE(QStringLiteral("~MicrosoftEngine"));
}

bool MicrosoftEngine::loadDllFunc()
{
    Plugin &p = plugin();
    // connectCallback is the last required export to be resolved, so when it is set the others are
    // too.
    if (p.library.isLoaded() && p.connectCallback) {
        DEBUG_LINE(QStringLiteral("micro dll already loaded"));
        return true;
    }
    const QString path = SystemConfig::speechPluginPath();
    LOG_LINE(QStringLiteral("load micro dll path=") + path);
    p.library.setFileName(path);
    const bool loaded = p.library.load();
    LOG_LINE(QStringLiteral("load micro dll ret=%1 err=%2").arg(loaded ? 1 : 0).arg(p.library.errorString()));
    if (!loaded)
        return false;
    const bool resolved = resolve(&p.createInst, "createInst", "createMicroInst")
        && resolve(&p.destroyInst, "destroyInst", "destroyMicroInst")
        && resolve(&p.start, "start", "startMicro")
        && resolve(&p.writeData, "writeData", "writeDataMicro")
        && resolve(&p.stop, "stop", "stopMicro")
        && resolve(&p.connectCallback, "connectCallback", "connectCallbackMicro");
    if (resolved) {
        // Looked up directly, because resolve() would unload the plug-in when this export is
        // missing.
        p.joinEndingSessions = reinterpret_cast<api::JoinEndingSessions>(p.library.resolve("joinEndingSessions"));
        if (!p.joinEndingSessions)
            LOG_LINE(QStringLiteral("micro dll has no joinEndingSessions: its sessions are not joined at the end"));
    }
    return resolved;
}

// Takes no instance, so it concerns the plug-in as a whole rather than one engine. It returns 0
// also when the plug-in is not loaded or lacks the export.
int MicrosoftEngine::joinEndingSessions(int timeoutMs)
{
    const Plugin &p = plugin();
    if (!p.library.isLoaded() || !p.joinEndingSessions)
        return 0;
    const int left = p.joinEndingSessions(timeoutMs);
    LOG_LINE(QStringLiteral("speech sessions joined, %1 left").arg(left));
    return left;
}

void MicrosoftEngine::connectUrl(QString url)
{
    m_url = url;
    // If the last failure planned 4000 ms and 1500 ms have passed since, the timer gets the 2500
    // ms that remain. Audio arriving meanwhile is dropped and counted.
    const int waitMs = m_backOff->remainingMs();
    if (waitMs > 0 && !m_instance && !m_closedByHand) {
        // The side's last engine failed and planned its next attempt: this one keeps to it.
        LOG_LINE(QStringLiteral("connect=%1 waits %2 ms for the side's planned attempt").arg(addressText(this)).arg(waitMs));
        m_reconnectTimer.start(waitMs);
        return;
    }
    open();
}

void MicrosoftEngine::open()
{
    LOG_LINE(QStringLiteral("start"));
    logDroppedAudio("before this attempt");
    if (loadDllFunc()) {
        Plugin &p = plugin();
        LOG_LINE(QStringLiteral("create microsoft engine"));
        // Each instance has to prove itself anew, as this decides between an immediate reopening
        // and a delayed one.
        m_sessionRan = false;
        m_instance = p.createInst(m_key, m_region);
        // The url is no address here but a switch: the text 1 passes true, anything else false.
        p.start(m_instance, m_languages, m_url == QLatin1String("1"));
        // Signals and slots are paired by text, which the compiler does not check. Whoever changes
        // the parameters of one of these slots must change its signature here as well.
        p.connectCallback(m_instance, QStringLiteral("sg_recognizedData(QString,quint64,quint64,bool,QString,QString)"),
                          this, QStringLiteral("slotRecognizedData(QString,quint64,quint64,bool,QString,QString)"));
        p.connectCallback(m_instance, QStringLiteral("sg_sessionStartedId(QString)"), this,
                          QStringLiteral("sessionStartedId(QString)"));
        p.connectCallback(m_instance, QStringLiteral("sg_engineDisconnect()"), this,
                          QStringLiteral("slotengineDisconnect()"));
        p.connectCallback(m_instance, QStringLiteral("sg_engineErrorData(QString)"), this,
                          QStringLiteral("slotengineErrorData(QString)"));
    }
    LOG_LINE(QStringLiteral("end"));
}

void MicrosoftEngine::close()
{
    if (m_closedByHand)
        return;
    m_connected = false;
    // Set before abort(), so that an end reported from within the stop call already counts as the
    // owner's doing. The instance is not destroyed here but in slotengineDisconnect() or the
    // destructor.
    m_closedByHand = true;
    m_reconnectTimer.stop();
    LOG_LINE(QStringLiteral("close=%1").arg(addressText(this)));
    logDroppedAudio("before the close");
    abort();
}

void MicrosoftEngine::abort()
{
    if (plugin().stop && m_instance)
        plugin().stop(m_instance);
}

void MicrosoftEngine::sendTextMsg(const QString &message)
{
    Q_UNUSED(message)
}

void MicrosoftEngine::sendBinaryMsg(const QByteArray &data)
{
    if (m_closedByHand)
        return;
    if (!plugin().writeData || !m_instance) {
        // Without an instance, as during a back-off delay, the audio is lost. Only its size is
        // kept, for logDroppedAudio() to report.
        m_droppedBytes += data.size();
        return;
    }
    plugin().writeData(m_instance, data.constData(), data.size());
}

bool MicrosoftEngine::isUnconnected()
{
    return !m_connected;
}

bool MicrosoftEngine::isConnected()
{
    return m_connected;
}

void MicrosoftEngine::setBackOff(std::shared_ptr<EngineBackOff> backOff)
{
    // Other engines may keep the old back-off alive, and its restarted signal would still reach
    // this engine. Passing null gives the engine a back-off of its own again.
    QObject::disconnect(m_backOff.get(), nullptr, this, nullptr);
    m_backOff = backOff ? std::move(backOff) : std::make_shared<EngineBackOff>();
    followBackOff();
}

void MicrosoftEngine::followBackOff()
{
    connect(m_backOff.get(), &EngineBackOff::restarted, this, &MicrosoftEngine::tryNow);
}

void MicrosoftEngine::tryNow()
{
    // Only an engine between attempts: one whose attempt is on, or that was closed, is left.
    if (m_closedByHand || m_instance || !m_reconnectTimer.isActive())
        return;
    // Left running, the timer would call open() a second time and overwrite m_instance while the
    // first instance is still at work.
    m_reconnectTimer.stop();
    LOG_LINE(QStringLiteral("connect=%1 tries now: the side's back-off started again").arg(addressText(this)));
    open();
}

void MicrosoftEngine::setReconnectDelays(int firstMs, int maxMs)
{
    // On a shared back-off this changes the delays of every engine that uses it.
    m_backOff->setDelays(firstMs, maxMs);
}

// The plug-in does the transport, so no socket events arrive; these bodies exist because the
// interface requires them.
void MicrosoftEngine::slotConnected() {}
void MicrosoftEngine::slotDisconnected() {}
void MicrosoftEngine::slotRecvTextMsg(QString, bool) {}
void MicrosoftEngine::slotRecvTextMsg(QString) {}
void MicrosoftEngine::slotRecvBinaryMsg(QByteArray) {}
void MicrosoftEngine::slotError(QAbstractSocket::SocketError) {}

void MicrosoftEngine::slotRecognizedData(QString info, quint64 offset, quint64 duration, bool islast, QString language,
                                         QString guest)
{
    // The instance can still deliver results between close() and its end; they are dropped here.
    if (m_closedByHand)
        return;
    qDebug() << info << offset << duration << islast << language << guest;
    if (info.isEmpty()) {
        // An empty result is no sign of a working session: a failing service may send one.
        LOG_LINE(QStringLiteral("microsoft empty offset=%1 duration=%2").arg(offset).arg(duration));
        return;
    }
    markRan();
    emit recvMsg(info, offset, duration, islast, language, guest);
}

void MicrosoftEngine::sessionStartedId(QString startedId)
{
    LOG_LINE(QStringLiteral("microsoft sessionStartedId=%1").arg(startedId));
    if (m_closedByHand)
        return;
    m_connected = true;
    // A started session has not proved itself yet. markRan() follows with the first non-empty
    // result or once the timer has run out without a disconnect, whichever comes first.
    if (!m_sessionRan)
        m_sessionRunTimer.start();
    // The id goes out ahead of engineConnect, so a directly connected owner knows it by the time
    // it learns of the connection.
    emit setSessionId(startedId);
    emit engineConnect();
}

void MicrosoftEngine::slotengineDisconnect()
{
    LOG_LINE(QStringLiteral("slotengineDisconnect=%1 manual=%2").arg(addressText(this)).arg(m_closedByHand ? 1 : 0));
    m_connected = false;
    m_sessionRunTimer.stop();
    if (m_closedByHand) {
        // Cuts this object's own signals off from their receivers, so the owner hears nothing more
        // from a closed engine.
        QObject::disconnect(this, nullptr, nullptr, nullptr);
        if (m_instance && plugin().destroyInst)
            plugin().destroyInst(m_instance);
        m_instance = nullptr;
        return;
    }
    // Without this return the second report would call failed() again, and one failure would
    // double the delay twice.
    if (!m_instance && m_reconnectTimer.isActive()) {
        // The ended instance reported twice (a cancellation, then the end): one reconnection.
        LOG_LINE(QStringLiteral("reconnect=%1 already pending").arg(addressText(this)));
        return;
    }
    // A session that ran reopens at once; attempts that failed, whether or not a session
    // started, back off.
    const int delayMs = m_sessionRan ? 0 : m_backOff->failed();
    LOG_LINE(QStringLiteral("reconnect=%1 in %2 ms").arg(addressText(this)).arg(delayMs));
    emit sg_engineDisconnect();
    if (m_instance && plugin().destroyInst)
        plugin().destroyInst(m_instance);
    m_instance = nullptr;
    if (m_sessionRan) {
        // Cleared here as well because open() clears it only when the plug-in loads.
        m_sessionRan = false;
        reconnect();
        return;
    }
    m_reconnectTimer.start(delayMs);
}

void MicrosoftEngine::reconnect()
{
    if (m_closedByHand)
        return;
    open();
}

// Takes effect once for each instance: a result and the timer can both lead here, and the later
// one finds the mark set. From then on the end of this instance reopens at once, and the back-off
// begins again at its first delay.
void MicrosoftEngine::markRan()
{
    if (m_sessionRan || m_closedByHand || !m_instance)
        return;
    LOG_LINE(QStringLiteral("session ran=%1").arg(addressText(this)));
    m_sessionRan = true;
    m_sessionRunTimer.stop();
    m_backOff->ran();
}

void MicrosoftEngine::logDroppedAudio(const char *when)
{
    if (m_droppedBytes == 0)
        return;
    // 16 kHz 16-bit mono: 32 bytes a millisecond.
    LOG_LINE(QStringLiteral("microsoft dropped %1 bytes (%2 ms) of audio no session took, %3")
                 .arg(m_droppedBytes)
                 .arg(m_droppedBytes / 32)
                 .arg(QLatin1String(when)));
    // Reset so that the next report covers only audio dropped after this one.
    m_droppedBytes = 0;
}

void MicrosoftEngine::slotengineErrorData(QString errorData)
{
    // The plug-in's texts may name its endpoint, which holds the region.
    QString logged = errorData;
    for (const QString &credential : {m_region, m_key}) {
        // An empty search text would match at every position and scatter the stars through the
        // whole message.
        if (!credential.isEmpty())
            logged.replace(credential, QStringLiteral("***"));
    }
    LOG_LINE(QStringLiteral("engine error: ") + logged);
    // The closed check comes first so that a closed engine does not use up the one toast that the
    // back-off grants for a run of failures.
    if (m_closedByHand || !m_backOff->takeToast())
        return;
    ToastSink::show(2, tr("The transcription engine has a launch issue. Try again."));
}
