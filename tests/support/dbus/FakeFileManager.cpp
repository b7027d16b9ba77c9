/*
 * Exports one object on a D-Bus connection with a fixed name and stores each ShowItems call that
 * reaches it. registerOn() opens that connection, and unregister(), also run by the destructor,
 * finds it again by the same name.
 */
#include "support/dbus/FakeFileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {
const QString kFakeFileManagerConnection = QStringLiteral("fake-file-manager");
const QString kFakeFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
} // namespace

FakeFileManager::~FakeFileManager()
{
    unregister();
}

bool FakeFileManager::registerOn(const QString &address)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, kFakeFileManagerConnection);
    if (!bus.isConnected())
        return false;
    // The object goes up before the service name, so whoever sees the name can already call
    // ShowItems.
    return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
           && bus.registerService(kFakeFileManagerService);
}

void FakeFileManager::unregister()
{
    QDBusConnection bus(kFakeFileManagerConnection);
    if (bus.isConnected()) {
        bus.unregisterService(kFakeFileManagerService);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    QDBusConnection::disconnectFromBus(kFakeFileManagerConnection);
}

void FakeFileManager::ShowItems(const QStringList &uris, const QString &startupId)
{
    calls.append({uris, startupId});
}
