#include "startup/ProbeDevice.h"

#include "core/session/LoginEvent.h"
#include "core/session/UserManager.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "platform/oss/Vorx_oss.h"
#include "platform/udev/HidrawWatcher.h"
#include "startup/App.h"
#include "startup/PresenterManager.h"
#include "support/hid/SimDongle.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/hid/SimEarbuds.h"
#include "support/udev/HidrawFixtures.h"
#include "sync/upload/UploadService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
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

void signIn()
{
    QWidget *page = PresenterManager::instance()->view(QStringLiteral("LOGIN"));
    if (!page) {
        event(QStringLiteral("signin no page"));
        return;
    }
    const QJsonObject body{{QStringLiteral("content"), QStringLiteral("e2e@example.com")},
                           {QStringLiteral("password"), QStringLiteral("6e2b3f1c0d9a8e7f6a5b4c3d2e1f0a9b")},
                           {QStringLiteral("type"), 5}};
    if (!QMetaObject::invokeMethod(page, "login", Q_ARG(QJsonObject, body))) {
        event(QStringLiteral("signin not sent"));
        return;
    }
    // What the sign-in page does once its sign-in succeeded.
    pollUntil([] {
        UserManager *user = UserManager::instance();
        if (user->userId().isEmpty() || !user->checkToken())
            return false;
        QCoreApplication::postEvent(App::instance(), new LoginEvent());
        QCoreApplication::postEvent(PresenterManager::instance(), new LoginEvent());
        event(QStringLiteral("signed in ") + user->userId());
        return true;
    });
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
    SimDongleReadOut::teach(*g_dongle, identity);
    g_earbuds = std::make_unique<SimEarbuds>(*g_dongle);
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
        return true;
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
    if (command == QLatin1String("signin")) {
        signIn();
    } else if (command == QLatin1String("plug")) {
        plugIn();
        // Status changes of the dongle and its recordings, once the controller exists.
        VorxModel *model = VorxManager::instance()->vorxModel();
        QObject::connect(model, &EquipmentModel::notifyPropertyIDChanged, model, [](int id, QVariant, QVariant value) {
            if (id == E::STATUS)
                event(QStringLiteral("dongle status %1").arg(value.toInt()));
            else if (id == E::RECORD_STATUS)
                event(QStringLiteral("record status %1").arg(value.toInt()));
        });
    } else if (command == QLatin1String("call")) {
        event(QStringLiteral("call refusal=") + VorxManager::instance()->startRecord(0));
    } else if (command.startsWith(QLatin1String("audio "))) {
        streamAudio(command.mid(6).toInt());
    } else if (command == QLatin1String("stop")) {
        VorxManager::instance()->stopRecord();
    } else if (command == QLatin1String("upload")) {
        UploadService::instance()->addTaskFromDB();
        event(QStringLiteral("upload queued"));
    } else {
        return false;
    }
    return true;
}

} // namespace ProbeDevice
