#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// Reports the simulated earbuds send through the dongle (the relayed 55 layout), for the
// settings they hold: their pairing list, game mode, sound preset, touch functions, serial
// numbers and firmware versions. Values after the payload's status byte are chunks of
// length (type plus value), type, value.
class SimEarbudReports
{
public:
    struct Pairing
    {
        QByteArray rawMac; // as the earbuds send it: last byte first
        bool connected = false;
        QString name;
    };

    // One report of the pairing list with its entries, closed by the end entry when last;
    // all of it must fit the report's 57 payload bytes.
    static QByteArray pairList(const QList<Pairing> &entries, bool last = true);
    // The game-mode answer (to a query or a change).
    static QByteArray gameMode(bool on, bool toChange = false);
    // The sound preset answer (to a query or a change).
    static QByteArray eq(int code, bool toChange = false);
    // Touch functions by key, as earbuds other than the first two families report them.
    static QByteArray touchSettings(const QMap<int, int> &functionByKey);
    // The in-call triple tap of H23 earbuds: the microphone switch or nothing.
    static QByteArray tripleTap(bool switchesMicrophone);
    // The tap codes of H22 earbuds, by their chunk type (1 and 2 outside a call, 3 and 4 in one).
    static QByteArray taps(const QMap<int, int> &codeByType);
    // Serial numbers of left, right and case; an empty one is left out.
    static QByteArray serials(const QString &left, const QString &right, const QString &box);
    // Versions of left, right and case as four bytes each; an empty one is left out.
    static QByteArray versions(const QByteArray &left, const QByteArray &right, const QByteArray &box = QByteArray());

    SimEarbudReports() = delete;
};
