#include "startup/ProbeDevice.h"

#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "platform/oss/Vorx_oss.h"
#include "platform/udev/HidrawWatcher.h"
#include "startup/ProbeUi.h"
#include "support/hid/SimDongle.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"
#include "support/udev/HidrawFixtures.h"
#include "ui/RecordingStartDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <memory>

using E = EquipmentNamespace;

namespace ProbeDevice {

namespace {

// The earbuds' address as the dongle reports it, last byte first: "ffeeddccbbaa".
const QByteArray kEarbudsMac("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
const QString kEarbudsMacText = QStringLiteral("ffeeddccbbaa");
constexpr int kFrameMs = 20;
constexpr int kFrameBytes = 40;
constexpr quint8 kCallStatus = 19;
constexpr quint8 kPlayTip = 42;
constexpr quint16 kEarbudsInfo = 0x5504;
constexpr quint16 kEarbudsInfoGet = 0x5505;

// The earbuds' report of their batteries: left 75 %, right 77 %.
QByteArray earbudsBatteries()
{
    return SimEarbuds::report(kEarbudsInfo, QByteArray("\x02\x01\x4B\x02\x02\x4D", 6));
}

EventWriter g_writeEvent;
std::unique_ptr<SimDongle> g_dongle;
std::unique_ptr<SimEarbuds> g_earbuds;

void event(const QString &text)
{
    if (g_writeEvent)
        g_writeEvent(text);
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
    QFile file(QStringLiteral(NERBO_PROBE_VECTORS "/") + name);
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

void plugIn()
{
    if (!VorxManager::hasInstance()) {
        event(QStringLiteral("plug without controller"));
        return;
    }
    g_dongle = std::make_unique<SimDongle>();
    SimDongleReadOut::Identity identity;
    identity.mac = QByteArray("\x66\x55\x44\x33\x22\x11", 6);
    identity.earbudsMac = kEarbudsMac;
    // A W35 outside the Asia-Pacific edition (whose serial has "1" at its sixth place): a
    // call recording starts with the announcement prompt.
    identity.sn = QByteArray("W35A0001\0\0", 10);
    SimDongleReadOut::teach(*g_dongle, identity);
    // The announcement played to the other side before a call recording: the dongle confirms it.
    g_dongle->onCommand(kPlayTip, [](const QByteArray &) {
        return QList<QByteArray>{SimDongle::dongleReport(kPlayTip, SimDongleReadOut::attribute(1, QByteArray(1, '\x01')))};
    });
    g_earbuds = std::make_unique<SimEarbuds>(*g_dongle);
    // Asked for their state, the earbuds report their batteries.
    g_earbuds->on(kEarbudsInfoGet, [](const QByteArray &) { return QList<QByteArray>{earbudsBatteries()}; });
    HidrawWatcher *watcher = VorxManager::instance()->deviceMonitor()->watcher();
    for (const auto &properties : HidrawFixtures::dongleInterfaces(QStringLiteral("add")))
        watcher->feed(properties);
    // Once the read-out found the bound earbuds, the dongle reports their link.
    pollUntil([] {
        if (!VorxManager::hasInstance() || !g_dongle)
            return true;
        if (VorxManager::instance()->vorxModel()->connectDevice()->mac() != kEarbudsMacText)
            return false;
        g_dongle->push(SimDongleReadOut::linkReport(true));
        event(QStringLiteral("earbuds linked"));
        // Linked, the earbuds report their batteries by themselves too, once the program knows
        // their kind and so reads their frames.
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

// Reports what the prompt's start button shows after each tick that leaves the count running.
void followTicks(RecordingStartDialog *prompt)
{
    const char *followed = "probeFollowsTicks";
    if (prompt->property(followed).toBool())
        return;
    prompt->setProperty(followed, true);
    auto *timer = prompt->findChild<QTimer *>(QStringLiteral("countdownTimer"));
    if (!timer) {
        event(QStringLiteral("countdown timer not found"));
        return;
    }
    // Connected after the prompt's own tick, so it sees the text that tick set.
    QObject::connect(timer, &QTimer::timeout, prompt, [prompt] {
        if (!prompt->isCounting())
            return;
        const auto *start = prompt->findChild<QLabel *>(QStringLiteral("countdown-start"));
        event(QStringLiteral("countdown tick ") + (start ? start->text() : QStringLiteral("?")));
    });
}

void streamAudio(int frames)
{
    if (!g_dongle) {
        event(QStringLiteral("audio without dongle"));
        return;
    }
    const QList<QByteArray> mic = vectorFrames(QStringLiteral("speech.bit"));
    const QList<QByteArray> far = vectorFrames(QStringLiteral("sweep_tones.bit"));
    if (mic.isEmpty() || far.isEmpty())
        return;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto sent = std::make_shared<int>(0);
    // The timer catches up with the clock, so a late tick sends what fell due meanwhile.
    pollUntil([=] {
        if (!g_dongle)
            return true;
        const int due = qMin<int>(frames, int(clock->elapsed() / kFrameMs) + 1);
        for (; *sent < due; ++*sent) {
            g_dongle->push(SimDongleReadOut::audioReport(true, mic.at(*sent % mic.size())));
            g_dongle->push(SimDongleReadOut::audioReport(false, far.at(*sent % far.size())));
        }
        if (*sent < frames)
            return false;
        event(QStringLiteral("audio done %1").arg(*sent));
        return true;
    });
}

} // namespace

void beforeSettings()
{
    Vorx_oss::setLoopbackPlainHttpAllowedForTesting(true);
}

void install(EventWriter writeEvent)
{
    g_writeEvent = std::move(writeEvent);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        g_earbuds.reset();
        g_dongle.reset();
    });
}

bool follow(const QString &command)
{
    if (command == QLatin1String("plug")) {
        plugIn();
        // Status changes of the dongle and its recordings, once the controller exists.
        VorxModel *model = VorxManager::instance()->vorxModel();
        QObject::connect(model, &EquipmentModel::notifyPropertyIDChanged, model, [](int id, QVariant, QVariant value) {
            if (id == E::STATUS)
                event(QStringLiteral("dongle status %1").arg(value.toInt()));
            else if (id == E::RECORD_STATUS)
                event(QStringLiteral("record status %1").arg(value.toInt()));
        });
    } else if (command.startsWith(QLatin1String("calling "))) {
        // The dongle's report of a phone call starting (1) or ending (0).
        if (!g_dongle) {
            event(QStringLiteral("calling without dongle"));
            return true;
        }
        const char value = command.endsWith(QLatin1Char('1')) ? '\x01' : '\x00';
        g_dongle->push(SimDongle::dongleReport(kCallStatus, SimDongleReadOut::attribute(1, QByteArray(1, value))));
    } else if (command.startsWith(QLatin1String("countdown "))) {
        // The call prompt's ticks, shortened (or held back by a long interval).
        const int ms = command.mid(10).toInt();
        int prompts = 0;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *prompt = qobject_cast<RecordingStartDialog *>(widget)) {
                followTicks(prompt);
                prompt->setTickInterval(ms);
                ++prompts;
            }
        }
        event(QStringLiteral("countdown %1 ms on %2 prompts").arg(ms).arg(prompts));
    } else if (command.startsWith(QLatin1String("audio "))) {
        streamAudio(command.mid(6).toInt());
    } else {
        return ProbeUi::follow(command);
    }
    return true;
}

} // namespace ProbeDevice
