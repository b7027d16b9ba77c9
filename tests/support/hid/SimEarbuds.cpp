/*
 * Answers the frames a SimDongle passes to its other-frame responder, choosing a scripted
 * responder by the relayed command id. The dongle's handler and this object share one State, so
 * the handler stays valid after the object is gone.
 */
#include "support/hid/SimEarbuds.h"

#include <QMap>

#include <mutex>

struct SimEarbuds::State
{
    mutable std::mutex mutex;
    QMap<quint16, SimDongle::Responder> responders;
    QList<int> seen;
};

SimEarbuds::SimEarbuds(SimDongle &dongle)
    : d(std::make_shared<State>())
{
    std::shared_ptr<State> state = d;
    // The dongle holds a single such responder, so a later onOtherFrame call replaces this one.
    dongle.onOtherFrame([state](const QByteArray &frame) {
        const int id = relayedId(frame);
        SimDongle::Responder responder;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (id < 0)
                return QList<QByteArray>();
            state->seen.append(id);
            responder = state->responders.value(quint16(id));
        }
        // Called after the lock is released, so a responder may use on or relayedIds. An id
        // without a responder is recorded but not answered.
        return responder ? responder(frame) : QList<QByteArray>();
    });
}

void SimEarbuds::on(quint16 commandId, SimDongle::Responder responder)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->responders.insert(commandId, std::move(responder));
}

QList<int> SimEarbuds::relayedIds() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->seen;
}

int SimEarbuds::relayedId(const QByteArray &frame)
{
    const auto byte = [&frame](int i) { return i < frame.size() ? static_cast<quint8>(frame.at(i)) : -1; };
    if (byte(0) != 0x55 || byte(1) != 0x61)
        return -1;
    // The id is big-endian: bytes DA 11 give 0xDA11.
    if (byte(3) == 0x55)
        return byte(5) * 256 + byte(6);
    if (byte(3) == 0xFF && byte(8) == 0x0F)
        return byte(9) * 256 + byte(10);
    return -1;
}

QByteArray SimEarbuds::report(quint16 commandId, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(SimDongle::InputReportId);
    frame.append('\x61');
    frame.append('\0');
    frame.append('\x55');
    frame.append('\0');
    frame.append(static_cast<char>(commandId >> 8));
    frame.append(static_cast<char>(commandId & 0xFF));
    frame.append(payload);
    // Set before padding, so the zeros are not counted: a four-byte payload makes an 11-byte frame
    // and both length bytes 8.
    frame[2] = static_cast<char>(frame.size() - 3);
    frame[4] = frame[2];
    return SimDongle::padded(frame);
}
