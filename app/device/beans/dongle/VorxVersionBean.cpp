/*
 * Turns the dongle's version attribute into dotted decimal text.
 */
#include "VorxVersionBean.h"

#include "device/beans/AttrBytes.h"

#include <QStringList>

QByteArray VorxVersionBean::encode()
{
    return QByteArray();
}

void VorxVersionBean::decode(QByteArray attribute)
{
    if (AttrBytes::u8(attribute, 0) == 0 || AttrBytes::u8(attribute, 1) != 1)
        return;
    // Value bytes 09 09 01 02 03 give "1.2.3"; with two value bytes or fewer the version becomes
    // empty.
    const QByteArray digits = AttrBytes::value(attribute).mid(2);
    QStringList parts;
    for (int i = 0; i < digits.size(); ++i)
        parts << QString::number(AttrBytes::s8(digits, i));
    version = parts.join(QLatin1Char('.'));
}

QString VorxVersionBean::toString()
{
    return QStringLiteral("vorx version: ") + version;
}
