/*
 * Decodes one pairing-list entry, either a device or the closing total, and derives the address
 * text by which entries are compared.
 */
#include "HeadsetPairListBean.h"

#include "device/beans/AttrBytes.h"

namespace {
const int s_pairListMetaType = qRegisterMetaType<HeadsetPairListBean>("HeadsetPairListBean");
const int s_listMetaType = qRegisterMetaType<QList<HeadsetPairListBean>>("QList<HeadsetPairListBean>");
} // namespace

HeadsetPairListBean::HeadsetPairListBean(int protocolFamily) : protocolFamily(protocolFamily) {}

QByteArray HeadsetPairListBean::encode()
{
    return QByteArray();
}

void HeadsetPairListBean::decode(QByteArray entry)
{
    const int l = AttrBytes::u8(entry, 0);
    const int t = AttrBytes::u8(entry, 1);
    if (l == 0)
        return;
    if (t >= 1 && t <= 9) {
        isEnd = false;
        rawMac = AttrBytes::slice(entry, 2, 6);
        // rawMac keeps the received byte order; only the text is turned round, and not for family
        // 2.
        mac = AttrBytes::hex(protocolFamily == 2 ? rawMac : AttrBytes::reversed(rawMac));
        // The low four bits alone decide, so 0x21 counts as connected.
        connected = (AttrBytes::u8(entry, 8) & 0x0F) == 1;
        // The length also covers the type, six address bytes and the state byte, eight in all: a
        // length of 12 leaves a name of 4 bytes.
        name = AttrBytes::utf8UntilZero(AttrBytes::available(entry, 9, l - 8));
    } else if (t == 0x0F) {
        isEnd = true;
        // The total is taken only from a marker with exactly one value byte.
        if (l == 2)
            total = AttrBytes::s8(entry, 2);
    }
}

QString HeadsetPairListBean::toString()
{
    if (isEnd)
        return QStringLiteral("headset end total: ") + QString::number(total);
    return QStringLiteral("headset device item: ") + name + QLatin1Char('(') + mac + QStringLiteral(")[")
           + QString::number(connected ? 1 : 0) + QLatin1Char(']');
}
