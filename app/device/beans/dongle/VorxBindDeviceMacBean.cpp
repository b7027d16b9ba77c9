/*
 * Decodes the address of the connected earbuds, turning the received byte order round for the
 * text.
 */
#include "VorxBindDeviceMacBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxBindDeviceMacBean::encode()
{
    return QByteArray();
}

void VorxBindDeviceMacBean::decode(QByteArray attribute)
{
    const int length = AttrBytes::u8(attribute, 0);
    if (length == 0 || AttrBytes::u8(attribute, 1) != 1)
        return;
    // A length of 2 leaves room for a single status byte, not an address; a status other than 2
    // changes nothing.
    if (length != 2) {
        connected = true;
        mac = AttrBytes::hex(AttrBytes::reversed(AttrBytes::value(attribute)));
    } else if (AttrBytes::u8(attribute, 2) == 2) {
        connected = false;
        mac.clear();
    }
}

QString VorxBindDeviceMacBean::toString()
{
    return connected ? QStringLiteral("device mac: ") + mac : QStringLiteral("device mac: no connect");
}
