#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class AttrBean;

// The 64-byte frame layer of the dongle protocol. Builds dongle frames (0x60) and
// frames the dongle relays to the earbuds (0x61), and decodes input reports into a
// command id and payload beans, reassembling earbud frames that span several reports
// (0x62 first, 0x63 continuation).
//
// The reassembly state is shared by all instances and must only be used from the GUI
// thread. Beans passed in are only encoded; beans handed out belong to the caller, who
// deletes them through AttrBean.
class CommandManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReportSize = 64;

    CommandManager() = default;

    // The instance the dongle model uses.
    static CommandManager *instance();

    // A dongle frame: 55 60 len cmd attributes... padded with zeros.
    QByteArray send(int cmd, QList<AttrBean *> beans);
    // A relayed earbud frame in the layout of device type 2, 3 or 4; empty otherwise.
    QByteArray headsetSend(int deviceType, int cmd, QList<AttrBean *> beans);
    // Decodes one input report: appends its beans and returns the command id of a
    // complete frame, or -1 when the report is no frame for this layer or completes none.
    int receive(QByteArray report, QList<AttrBean *> &beans);

    // The beans of a dongle frame's payload.
    static QList<AttrBean *> createBeans(int cmd, QByteArray payload);
    // The beans of an earbud frame's payload.
    static QList<AttrBean *> createHeadsetBeans(int cmd, QByteArray payload);
    // The part of receive for kinds 0x61 to 0x63.
    static int headsetReceive(int kind, QByteArray report, QList<AttrBean *> &beans);

private:
    // The attributes of a payload from offset: length byte and len bytes each, the last
    // one shortened when the payload ends first. The walk ends at a zero length byte,
    // at the end of the payload, or after an attribute whose length byte is 0x80 or more.
    static QList<QByteArray> cutAttributes(const QByteArray &payload, int offset);
    static QByteArray padded(QByteArray frame);
    static QString hexLine(const QByteArray &bytes);
};
