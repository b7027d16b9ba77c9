/*
 * Decodes one signed byte for the report beans derived from it, so 0xFF reads as -1.
 */
#include "VorxValueBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxValueBean::encode()
{
    return QByteArray();
}

void VorxValueBean::decode(QByteArray attribute)
{
    if (AttrBytes::isOneByte(attribute))
        value = AttrBytes::s8(attribute, 2);
}
