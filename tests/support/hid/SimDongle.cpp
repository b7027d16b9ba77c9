/*
 * Puts a set of fake HID devices on the bus and scripts the one that acts as the command
 * interface. A report written to that device runs through State::take on the writer's thread,
 * which counts or records it, picks a responder and pushes the replies back as input reports. The
 * SimDongle and the device's write handler share one State; its mutex guards the responders, the
 * frames and the probe count, and waitForFrames sleeps on its condition variable until enough
 * frames are recorded.
 */
#include "support/hid/SimDongle.h"

#include "support/hid/FakeHidBus.h"

#include <QMap>

#include <chrono>
#include <condition_variable>
#include <mutex>

struct SimDongle::State
{
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    QMap<quint8, Responder> commands;
    Responder other;
    QList<QByteArray> frames;
    int probes = 0;
    // Weak, because the device's write handler owns this State: a shared pointer here would close
    // a cycle and neither would be freed.
    std::weak_ptr<FakeHidDevice> command;

    int take(const QByteArray &report);
};

int SimDongle::State::take(const QByteArray &report)
{
    // The size is tested first, so the fixed offsets read below lie within the report.
    if (report.size() != ReportSize || report.at(0) != OutputReportId)
        return -1;
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (report.at(1) == 0) {
            // The probe that picks the command interface: taken, not answered.
            ++probes;
            changed.notify_all();
            return ReportSize;
        }
        frames.append(report);
        changed.notify_all();
        if (report.at(1) == DongleFrame)
            responder = commands.value(static_cast<quint8>(report.at(3)));
        else
            responder = other;
    }
    // Runs with the mutex released, so a responder may itself call onCommand or frames without
    // deadlock. An id with no responder yields an empty function: the frame is still recorded and
    // accepted, but nothing answers it.
    if (responder) {
        if (std::shared_ptr<FakeHidDevice> device = command.lock()) {
            for (const QByteArray &reply : responder(report))
                device->pushReport(padded(reply));
        }
    }
    return ReportSize;
}

SimDongle::SimDongle(int interfaceCount, int commandInterface)
    : d(std::make_shared<State>())
    , m_command(commandInterface)
{
    Q_ASSERT(commandInterface >= 0 && commandInterface < interfaceCount);
    for (int i = 0; i < interfaceCount; ++i) {
        FakeHidDevice::Identity identity;
        identity.vendorId = VendorId;
        identity.productId = ProductId;
        identity.serialNumber = QStringLiteral("QD0201000001");
        identity.manufacturer = QStringLiteral("Quillor");
        identity.product = QStringLiteral("Quillor USB Dongle");
        // With the default arguments the interfaces are numbered 3 and 4, and number 4 is the
        // command interface.
        identity.interfaceNumber = i + 3;
        identity.usagePage = i == commandInterface ? 0xFF00 : 0x000C;
        std::shared_ptr<FakeHidDevice> device = FakeHidBus::instance().add(identity);
        if (i == commandInterface) {
            d->command = device;
            std::shared_ptr<State> state = d;
            device->setWriteHandler([state](const QByteArray &report) { return state->take(report); });
        } else {
            device->setWriteHandler(FakeHidDevice::rejectAll());
        }
        m_interfaces.append(device);
    }
}

SimDongle::~SimDongle()
{
    for (const std::shared_ptr<FakeHidDevice> &device : m_interfaces)
        FakeHidBus::instance().remove(device);
}

std::shared_ptr<FakeHidDevice> SimDongle::commandInterface() const
{
    return m_interfaces.at(m_command);
}

QList<std::shared_ptr<FakeHidDevice>> SimDongle::interfaces() const
{
    return m_interfaces;
}

void SimDongle::onCommand(quint8 commandId, Responder responder)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->commands.insert(commandId, std::move(responder));
}

void SimDongle::onOtherFrame(Responder responder)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->other = std::move(responder);
}

void SimDongle::push(const QByteArray &report)
{
    commandInterface()->pushReport(padded(report));
}

QList<QByteArray> SimDongle::frames() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->frames;
}

int SimDongle::probes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->probes;
}

bool SimDongle::waitForFrames(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // The count covers every frame since construction, so one already reached returns at once;
    // false means the time ran out first.
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, count] { return d->frames.size() >= count; });
}

void SimDongle::unplug()
{
    for (const std::shared_ptr<FakeHidDevice> &device : m_interfaces)
        device->unplug();
}

void SimDongle::replug()
{
    for (const std::shared_ptr<FakeHidDevice> &device : m_interfaces)
        device->replug();
}

QByteArray SimDongle::dongleReport(quint8 commandId, const QByteArray &payload)
{
    QByteArray report;
    report.append(InputReportId);
    report.append(DongleFrame);
    report.append(static_cast<char>(payload.size()));
    report.append(static_cast<char>(commandId));
    report.append(payload);
    return padded(report);
}

QByteArray SimDongle::padded(QByteArray report)
{
    // Only lengthens: a longer report comes back uncut, so a dongleReport payload must stay within
    // 60 bytes to fit 64.
    if (report.size() < ReportSize)
        report.append(QByteArray(ReportSize - report.size(), '\0'));
    return report;
}
