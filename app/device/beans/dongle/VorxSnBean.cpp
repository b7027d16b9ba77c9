/*
 * Decodes the serial number text.
 */
#include "VorxSnBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxSnBean::encode()
{
    return QByteArray();
}

void VorxSnBean::decode(QByteArray attribute)
{
    // Needs a nonzero length and type 1, otherwise sn keeps its value; the text ends at the first
    // zero byte.
    if (AttrBytes::u8(attribute, 0) != 0 && AttrBytes::u8(attribute, 1) == 1)
        sn = AttrBytes::utf8UntilZero(AttrBytes::value(attribute));
}

QString VorxSnBean::toString()
{
    return QStringLiteral("vorx sn: ") + sn;
}
