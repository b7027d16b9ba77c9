/*
 * Decodes one list report, either a device entry or the end marker, with isEnd telling which
 * fields toString describes.
 */
#include "VorxBindDeviceListBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxBindDeviceListBean::encode()
{
    return QByteArray();
}

void VorxBindDeviceListBean::decode(QByteArray attribute)
{
    const int length = AttrBytes::u8(attribute, 0);
    if (length == 0)
        return;
    const int kind = AttrBytes::u8(attribute, 1);
    if (kind == 1) {
        isEnd = false;
        rawMac = AttrBytes::slice(attribute, 2, 6);
        // The text reverses the received order, which rawMac keeps: 01 02 03 04 05 06 reads
        // 060504030201.
        mac = AttrBytes::hex(AttrBytes::reversed(rawMac));
        connected = AttrBytes::u8(attribute, 8) == 1;
        name = AttrBytes::utf8UntilZero(AttrBytes::available(attribute, 9, length - 8));
    } else if (kind == 15) {
        isEnd = true;
        // Length 2 means exactly one value byte; with another length the total keeps its earlier
        // value.
        if (length == 2)
            total = AttrBytes::u8(attribute, 2);
    }
}

QString VorxBindDeviceListBean::toString()
{
    if (isEnd)
        return QStringLiteral("end total: ") + QString::number(total);
    return QStringLiteral("device item: ") + name + QLatin1Char('(') + mac + QStringLiteral(")[")
           + QString::number(connected ? 1 : 0) + QLatin1Char(']');
}
