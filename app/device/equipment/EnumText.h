#pragma once

#include <QByteArray>
#include <QMetaEnum>
#include <QString>

// Key text of an enumeration value registered with the meta-object system; empty when
// the value has no key. Of several keys sharing a value, the first declared wins.
template <typename Enum>
QString enumToString(int value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

// Value of a key text of a registered enumeration; -1 when the text is no key.
template <typename Enum>
int enumFromString(const QString &key)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<Enum>().keyToValue(key.toLatin1().constData(), &ok);
    return ok ? value : -1;
}
