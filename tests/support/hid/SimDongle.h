#pragma once

#include "support/hid/FakeHidDevice.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

// A simulated USB dongle on the fake HID bus: several HID interfaces with the dongle's
// vendor and product id, of which only the command interface takes 64-byte output reports
// (report id 0x55). Frames written to it are answered by scripted responders, on the
// writing thread, with input reports that the reader then picks up.
class SimDongle
{
public:
    static constexpr unsigned short VendorId = 0xBE57;
    static constexpr unsigned short ProductId = 0x0201;
    static constexpr int ReportSize = 64;
    static constexpr char OutputReportId = 0x55;
    static constexpr char InputReportId = 0x02;
    static constexpr char DongleFrame = 0x60;

    // The reports that answer one written frame (each padded to 64 bytes when pushed).
    using Responder = std::function<QList<QByteArray>(const QByteArray &frame)>;

    explicit SimDongle(int interfaceCount = 2, int commandInterface = 1);
    ~SimDongle(); // takes the interfaces off the bus
    SimDongle(const SimDongle &) = delete;
    SimDongle &operator=(const SimDongle &) = delete;

    std::shared_ptr<FakeHidDevice> commandInterface() const;
    QList<std::shared_ptr<FakeHidDevice>> interfaces() const;

    // Answers dongle frames (55 60 length id ...) that carry this command id.
    void onCommand(quint8 commandId, Responder responder);
    // Answers every other frame, relayed earbud frames among them.
    void onOtherFrame(Responder responder);
    // A report the dongle sends on its own.
    void push(const QByteArray &report);

    // Frames written to the command interface, in order; probes are not frames.
    QList<QByteArray> frames() const;
    int probes() const;
    bool waitForFrames(int count, int timeoutMs) const;

    void unplug();
    void replug();

    // 02 60 length id payload, zero-padded to 64 bytes; length is the payload's size.
    static QByteArray dongleReport(quint8 commandId, const QByteArray &payload = QByteArray());
    static QByteArray padded(QByteArray report);

private:
    struct State;

    std::shared_ptr<State> d;
    QList<std::shared_ptr<FakeHidDevice>> m_interfaces;
    int m_command;
};
