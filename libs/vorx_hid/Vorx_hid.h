#pragma once

#include "vorx_hid_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class hidImp;

// The dongle's USB HID link. Enumerate and open requests answer later through
// sg_enumDevices and sg_openDevice, a failed open of a listed dongle with sg_openFailed
// first; every 64-byte input report arrives as sg_receiveInfos. All signals are delivered
// on the thread that owns this object.
class VORX_HID_EXPORT Vorx_hid : public QObject
{
    Q_OBJECT
public:
    Vorx_hid();
    ~Vorx_hid() override;

    // Ids are hexadecimal texts, e.g. "BE57" and "0201".
    int EnumDevices(QString vendorId, QString productId);
    int OpenDevice(QString vendorId, QString productId, QString third);
    int ResetDevice(QString vendorId, QString productId, QString third);
    void CloseDevice();
    int SendMsg(const QByteArray &info);
    // Emits now, on the calling (owning) thread, every report read and not yet emitted, in
    // order and before those read later: for a caller that must see them before it moves on,
    // as a recording's end does. Called from a slot of sg_receiveInfos, it emits nothing
    // itself; they follow once the slot returns. From another thread it does nothing.
    void FlushReports();

signals:
    // One input report. Its slots must not run an event loop of their own (a dialog's exec,
    // QEventLoop, processEvents): no later report is emitted until the slot has returned, so
    // a nested loop holds every report read meanwhile.
    void sg_receiveInfos(QByteArray info);
    void sg_enumDevices(bool issuccess);
    void sg_openDevice(bool issuccess);
    // Emitted just before sg_openDevice(false) when hidapi listed the dongle's interfaces
    // but none was taken: the node of the first that failed and why (hidapi's text, or the
    // probe's result). denied: the system refused this user that node (EACCES or EPERM
    // from its open); a refused node is named before any other failure.
    void sg_openFailed(QString path, QString error, bool denied);

private:
    Q_DISABLE_COPY(Vorx_hid)

    hidImp *m_imp;
};
