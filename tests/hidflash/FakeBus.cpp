/*
 * Wraps the fake HID bus in functions that take only Qt and plain types and address a device by
 * its path. add() plugs a device in and files it under the path the bus reports for it; the other
 * per-path calls look it up in that map, while violations() and openHandles() ask the bus
 * directly. reset() empties map and bus together, so earlier paths are then unknown.
 */
#include "FakeBus.h"

#include "support/hid/FakeHidBus.h"

#include <map>
#include <memory>

namespace FakeBus {
namespace {

std::map<QByteArray, std::shared_ptr<FakeHidDevice>> &devices()
{
    static std::map<QByteArray, std::shared_ptr<FakeHidDevice>> all;
    return all;
}

std::shared_ptr<FakeHidDevice> device(const QByteArray &path)
{
    const auto found = devices().find(path);
    return found == devices().end() ? nullptr : found->second;
}

} // namespace

void reset()
{
    devices().clear();
    FakeHidBus::instance().reset();
}

QByteArray add(const Interface &interface)
{
    FakeHidDevice::Identity identity;
    identity.vendorId = interface.vendorId;
    identity.productId = interface.productId;
    identity.usagePage = interface.usagePage;
    identity.serialNumber = interface.serialNumber;
    identity.outputReportLength = interface.outputReportLength;
    const std::shared_ptr<FakeHidDevice> added = FakeHidBus::instance().add(identity);
    devices()[added->identity().path] = added;
    return added->identity().path;
}

// Gives -1 for an unknown path, which keeps it apart from a device that was never opened.
int opensTotal(const QByteArray &path)
{
    const auto found = device(path);
    return found ? found->opensTotal() : -1;
}

QList<QByteArray> writes(const QByteArray &path)
{
    const auto found = device(path);
    return found ? found->writes() : QList<QByteArray>();
}

void setWritesFail(const QByteArray &path, bool fail)
{
    if (const auto found = device(path))
        found->setWritesFail(fail);
}

QStringList violations()
{
    return FakeHidBus::instance().violations();
}

int openHandles()
{
    return FakeHidBus::instance().openHandles();
}

} // namespace FakeBus
