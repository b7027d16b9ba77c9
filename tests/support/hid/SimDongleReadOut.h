#pragma once

#include <QByteArray>

class SimDongle;

// The dongle's answers to the read-out after opening: its address (CID 1), serial
// number (2), firmware version (3), short-press type (34) and the address of the bound
// earbuds (6). Attributes are length (type byte plus value), type, value.
class SimDongleReadOut
{
public:
    struct Identity
    {
        QByteArray mac = QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
        QByteArray sn = QByteArray("W12A0001\0\0", 10);
        QByteArray version = QByteArray("\x00\x00\x01\x02\x03", 5); // reads 1.2.3
        int shortType = 1;
        // The connected earbuds' 6-byte address; empty: none connected.
        QByteArray earbudsMac;
    };

    // Installs the responders for the read-out commands on the dongle.
    static void teach(SimDongle &dongle, const Identity &identity);

    static QByteArray attribute(int type, const QByteArray &value);
    // The dongle's report of its earbud link (CID 9): connected, or not.
    static QByteArray linkReport(bool connected);
    // One audio report (CID 22): a 40-byte frame of the microphone or of the far end.
    static QByteArray audioReport(bool mic, const QByteArray &frame);

    SimDongleReadOut() = delete;
};
