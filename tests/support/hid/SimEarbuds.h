#pragma once

#include "support/hid/SimDongle.h"

#include <QByteArray>
#include <QList>

#include <memory>

// Earbuds behind a simulated dongle: frames the program relays to them (55 61 ...) are
// matched by their 16-bit command id, in the layout of protocol family 2 (FF 01 00 len
// 00 0F id) or 3 and 4 (55 len id), and answered by scripted responders with relayed
// reports (02 61 len 55 len id payload). Takes over the dongle's onOtherFrame.
class SimEarbuds
{
public:
    explicit SimEarbuds(SimDongle &dongle);

    void on(quint16 commandId, SimDongle::Responder responder);
    // The command ids of the relayed frames seen so far, in order.
    QList<int> relayedIds() const;

    // The command id of a relayed frame as written, or -1 when it is none.
    static int relayedId(const QByteArray &frame);
    // One relayed earbud report in the 55 layout.
    static QByteArray report(quint16 commandId, const QByteArray &payload);

private:
    struct State;
    std::shared_ptr<State> d;
};
