#pragma once

#include "device/beans/AttrBean.h"

#include <QList>
#include <QMetaType>

// One entry of the earbuds' pairing list: a device item (types 1 to 9) or the end
// marker (type 15) carrying the total. Earbuds of protocol family 2 send addresses in
// display order; the others send them reversed.
class HeadsetPairListBean : public AttrBean
{
public:
    HeadsetPairListBean() = default;
    // protocolFamily: the family of the earbuds that sent the list.
    explicit HeadsetPairListBean(int protocolFamily);

    QByteArray encode() override;
    void decode(QByteArray entry) override;
    QString toString() override;

    // Entries are the same device when their address texts are equal.
    bool operator==(const HeadsetPairListBean &other) const { return mac == other.mac; }
    bool operator!=(const HeadsetPairListBean &other) const { return !(*this == other); }

    bool isEnd = false;
    QString mac;
    QByteArray rawMac;
    bool connected = false;
    QString name;
    int total = 0;
    int protocolFamily = 0;
};
Q_DECLARE_METATYPE(HeadsetPairListBean)
