#include "BenchDongle.h"

#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "platform/udev/HidrawWatcher.h"
#include "support/hid/SimDongle.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"
#include "support/udev/HidrawFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>

using E = EquipmentNamespace;

namespace BenchDongle {

namespace {

// The earbuds' address as the dongle reports it, last byte first: "ffeeddccbbaa", an H23
// model at the benchmark's cloud.
const QByteArray kEarbudsMac("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
const QString kEarbudsMacText = QStringLiteral("ffeeddccbbaa");
constexpr std::chrono::microseconds kFramePeriod{20000};
constexpr int kFrameBytes = 40;
constexpr quint8 kSceneStop = 33;
constexpr quint8 kPlayTip = 42;
constexpr quint16 kEarbudsInfo = 0x5504;
constexpr quint16 kEarbudsInfoGet = 0x5505;

EventWriter g_writeEvent;
std::unique_ptr<SimDongle> g_dongle;
std::unique_ptr<SimEarbuds> g_earbuds;
// The stream thread reads g_dongle, which the GUI thread replaces only after joining it.
std::thread g_streamer;
std::atomic<bool> g_stop{false};
// g_stopLock with g_stopped ends the stream thread's wait after its last frame.
std::mutex g_stopLock;
std::condition_variable g_stopped;
std::atomic<int> g_pushed{0};
std::atomic<bool> g_done{false};
std::atomic<qint64> g_latestPushUs{0};
// The chain of short-press inquiries (GUI thread): each sent once the reply to the one
// before reached the model.
int g_tripsLeft = 0;
QElapsedTimer g_tripClock;
QStringList g_trips;
// The first scene stop command since g_sceneStopWatchUs, in steady-clock microseconds (0:
// none yet, or no watch); written on the thread that writes the command, read by the stats.
std::atomic<qint64> g_sceneStopWatchUs{0};
std::atomic<qint64> g_sceneStopUs{0};
// g_interfaceLock guards g_commandInterface, which the stats thread reads.
std::mutex g_interfaceLock;
std::shared_ptr<FakeHidDevice> g_commandInterface;

void setCommandInterface(std::shared_ptr<FakeHidDevice> device)
{
    std::lock_guard<std::mutex> lock(g_interfaceLock);
    g_commandInterface = std::move(device);
}

qint64 steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void event(const QString &text)
{
    if (g_writeEvent)
        g_writeEvent(text);
}

// The earbuds' report of their batteries: left 75 %, right 77 %.
QByteArray earbudsBatteries()
{
    return SimEarbuds::report(kEarbudsInfo, QByteArray("\x02\x01\x4B\x02\x02\x4D", 6));
}

// Runs check every 20 ms until it returns true.
void pollUntil(std::function<bool()> check)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        if (check())
            timer->deleteLater();
    });
    timer->start(20);
}

// The frames of a conformance bit stream as the dongle sends them: each 16-bit word most
// significant byte first, where the file holds them least significant byte first.
QList<QByteArray> vectorFrames(const QString &name)
{
    QFile file(QStringLiteral(NERBO_BENCH_VECTORS "/") + name);
    QList<QByteArray> frames;
    if (!file.open(QIODevice::ReadOnly)) {
        event(QStringLiteral("vector %1 not readable").arg(name));
        return frames;
    }
    const QByteArray bytes = file.readAll();
    for (int at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes) {
        QByteArray frame = bytes.mid(at, kFrameBytes);
        char *bytes16 = frame.data();
        for (int i = 0; i < kFrameBytes; i += 2)
            std::swap(bytes16[i], bytes16[i + 1]);
        frames << frame;
    }
    return frames;
}

void endStream()
{
    {
        std::lock_guard<std::mutex> lock(g_stopLock);
        g_stop = true;
    }
    g_stopped.notify_all();
    if (g_streamer.joinable())
        g_streamer.join();
    g_stop = false;
}

void streamFrames(int frames, QList<QByteArray> mic, QList<QByteArray> far)
{
    pthread_setname_np(pthread_self(), "bench-dongle");
    // The reports, built before the clock starts.
    QList<QByteArray> micReports;
    QList<QByteArray> farReports;
    for (const QByteArray &frame : mic)
        micReports << SimDongle::padded(SimDongleReadOut::audioReport(true, frame));
    for (const QByteArray &frame : far)
        farReports << SimDongle::padded(SimDongleReadOut::audioReport(false, frame));
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    while (sent < frames && !g_stop) {
        // Frame n falls due at start + n periods.
        const auto now = std::chrono::steady_clock::now();
        const int due = qMin<int>(frames, int((now - start) / kFramePeriod) + 1);
        for (; sent < due; ++sent) {
            const auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - (start + sent * kFramePeriod));
            if (late.count() > g_latestPushUs)
                g_latestPushUs = late.count();
            g_dongle->push(micReports.at(sent % micReports.size()));
            g_dongle->push(farReports.at(sent % farReports.size()));
            g_pushed = sent + 1;
        }
        std::this_thread::sleep_until(start + sent * kFramePeriod);
    }
    g_done = sent >= frames;
    // The thread stays until the stream is ended, so that its CPU time can be told apart
    // from the program's until then.
    std::unique_lock<std::mutex> lock(g_stopLock);
    g_stopped.wait(lock, [] { return g_stop.load(); });
}

} // namespace

void install(EventWriter writeEvent)
{
    g_writeEvent = std::move(writeEvent);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        endStream();
        setCommandInterface(nullptr);
        g_earbuds.reset();
        g_dongle.reset();
    });
}

namespace {

// The simulated dongle on the bus, answering the read-out, the announcement and the scene
// stop; not yet plugged in as the controller sees it.
void makeDongle()
{
    endStream();
    setCommandInterface(nullptr);
    g_earbuds.reset();
    g_dongle = std::make_unique<SimDongle>();
    setCommandInterface(g_dongle->commandInterface());
    SimDongleReadOut::Identity identity;
    identity.mac = QByteArray("\x66\x55\x44\x33\x22\x11", 6);
    identity.earbudsMac = kEarbudsMac;
    // A W35 outside the Asia-Pacific edition: the second generation, with the scene card.
    identity.sn = QByteArray("W35A0001\0\0", 10);
    SimDongleReadOut::teach(*g_dongle, identity);
    // The announcement a call recording plays first: the dongle confirms it.
    g_dongle->onCommand(kPlayTip, [](const QByteArray &) {
        return QList<QByteArray>{SimDongle::dongleReport(kPlayTip, SimDongleReadOut::attribute(1, QByteArray(1, '\x01')))};
    });
    // The scene recording's stop: taken without an answer, as before, its time noted.
    g_dongle->onCommand(kSceneStop, [](const QByteArray &) {
        qint64 none = 0;
        if (g_sceneStopWatchUs != 0)
            g_sceneStopUs.compare_exchange_strong(none, steadyUs());
        return QList<QByteArray>();
    });
    g_earbuds = std::make_unique<SimEarbuds>(*g_dongle);
    g_earbuds->on(kEarbudsInfoGet, [](const QByteArray &) { return QList<QByteArray>{earbudsBatteries()}; });
}

// The model's changes as events, the round trips' replies, and, once the read-out found the
// bound earbuds, their link and batteries; once per dongle.
void followModel()
{
    static QMetaObject::Connection followed;
    QObject::disconnect(followed);
    VorxModel *model = VorxManager::instance()->vorxModel();
    followed = QObject::connect(model, &EquipmentModel::notifyPropertyIDChanged, model, [](int id, QVariant, QVariant value) {
        if (id == E::SHORT_TYPE && g_tripsLeft > 0) {
            g_trips << QString::number(g_tripClock.nsecsElapsed() / 1e6, 'f', 2);
            if (--g_tripsLeft == 0) {
                event(QStringLiteral("round trips ") + g_trips.join(QLatin1Char(' ')));
                return;
            }
            g_tripClock.start();
            VorxManager::instance()->inquireShortPress();
        } else if (id == E::STATUS)
            event(QStringLiteral("dongle status %1").arg(value.toInt()));
        else if (id == E::RECORD_STATUS)
            event(QStringLiteral("record status %1").arg(value.toInt()));
        else if (id == E::OPEN_DENIED)
            event(QStringLiteral("dongle refused '%1'").arg(value.toString()));
    });
    // Once the read-out found the bound earbuds, the dongle reports their link; once the
    // program knows their kind, the earbuds report their batteries.
    pollUntil([] {
        if (!VorxManager::hasInstance() || !g_dongle)
            return true;
        if (VorxManager::instance()->vorxModel()->connectDevice()->mac() != kEarbudsMacText)
            return false;
        g_dongle->push(SimDongleReadOut::linkReport(true));
        event(QStringLiteral("earbuds linked"));
        pollUntil([] {
            if (!VorxManager::hasInstance() || !g_dongle)
                return true;
            if (VorxManager::instance()->vorxModel()->connectDevice()->equipmentType() != E::H23)
                return false;
            g_dongle->push(earbudsBatteries());
            return true;
        });
        return true;
    });
}

} // namespace

void plugIn()
{
    if (!VorxManager::hasInstance()) {
        event(QStringLiteral("plug without controller"));
        return;
    }
    makeDongle();
    followModel();
    HidrawWatcher *watcher = VorxManager::instance()->deviceMonitor()->watcher();
    for (const auto &properties : HidrawFixtures::dongleInterfaces(QStringLiteral("add")))
        watcher->feed(properties);
}

void attachRefused()
{
    makeDongle();
    for (const auto &device : g_dongle->interfaces())
        device->setOpenError(EACCES);
}

void followRefused()
{
    if (!VorxManager::hasInstance() || !g_dongle) {
        event(QStringLiteral("follow without controller or dongle"));
        return;
    }
    followModel();
    const QString denied = VorxManager::instance()->vorxModel()->openDenied();
    if (!denied.isEmpty())
        event(QStringLiteral("dongle refused '%1'").arg(denied));
}

void allow()
{
    if (!g_dongle) {
        event(QStringLiteral("allow without dongle"));
        return;
    }
    for (const auto &device : g_dongle->interfaces())
        device->setOpenError(0);
    event(QStringLiteral("dongle allowed"));
}

bool stream(int frames)
{
    if (!g_dongle || (g_streamer.joinable() && !g_done))
        return false;
    endStream();
    const QList<QByteArray> mic = vectorFrames(QStringLiteral("speech.bit"));
    const QList<QByteArray> far = vectorFrames(QStringLiteral("sweep_tones.bit"));
    if (mic.isEmpty() || far.isEmpty())
        return false;
    g_pushed = 0;
    g_done = false;
    g_latestPushUs = 0;
    g_streamer = std::thread(&streamFrames, frames, mic, far);
    return true;
}

bool roundTrips(int count)
{
    if (!g_dongle || !VorxManager::hasInstance() || g_tripsLeft > 0 || count <= 0)
        return false;
    g_trips.clear();
    g_tripsLeft = count;
    g_tripClock.start();
    VorxManager::instance()->inquireShortPress();
    return true;
}

void watchSceneStop()
{
    g_sceneStopUs = 0;
    g_sceneStopWatchUs = steadyUs();
}

double sceneStopAfterWatchMs()
{
    const qint64 from = g_sceneStopWatchUs;
    const qint64 at = g_sceneStopUs;
    return from == 0 || at == 0 ? -1.0 : (at - from) / 1000.0;
}

int framesPushed()
{
    return g_pushed;
}

bool streamDone()
{
    return g_done;
}

int pendingReports()
{
    std::lock_guard<std::mutex> lock(g_interfaceLock);
    return g_commandInterface ? g_commandInterface->pendingReports() : 0;
}

qint64 latestPushUs()
{
    return g_latestPushUs;
}

} // namespace BenchDongle
