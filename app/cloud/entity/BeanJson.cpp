/*
 * Converts JSON values to plain C++ types by checking the type first and falling back to an empty
 * value. The integer readers differ in strictness: int32 rejects fractions and values out of
 * range, while int32Trunc and int64 cut and saturate through truncated. The narrow integers and
 * the number-based flags build on int32 and inherit its 0.
 */
#include "BeanJson.h"

#include <cmath>
#include <limits>

namespace {

// Truncates toward zero into Int, saturating at its limits.
template <typename Int>
Int truncated(double number)
{
    const double whole = std::trunc(number);
    // Both limits are powers of two, so these comparisons are exact.
    if (whole >= -static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::max();
    if (whole < static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(whole);
}

} // namespace

QString BeanJson::text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

int BeanJson::int32(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // So 3.0 reads as 3, but 3.5 and 2147483648 read as 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

int BeanJson::int32Trunc(const QJsonValue &value)
{
    return value.isDouble() ? truncated<int>(value.toDouble()) : 0;
}

qint64 BeanJson::int64(const QJsonValue &value)
{
    return value.isDouble() ? truncated<qint64>(value.toDouble()) : 0;
}

qint16 BeanJson::int16(const QJsonValue &value)
{
    // Keeps the low 16 bits, so 40000 becomes -25536 instead of saturating.
    return static_cast<qint16>(static_cast<quint16>(static_cast<quint32>(int32(value)) & 0xFFFFu));
}

qint8 BeanJson::int8(const QJsonValue &value)
{
    return static_cast<qint8>(static_cast<quint8>(static_cast<quint32>(int32(value)) & 0xFFu));
}

bool BeanJson::flag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

bool BeanJson::flagFromNumber(const QJsonValue &value)
{
    // A fraction such as 0.5 reads as 0 and therefore as false.
    return int32(value) != 0;
}

bool BeanJson::flagIsOne(const QJsonValue &value)
{
    return int32(value) == 1;
}

QJsonObject BeanJson::object(const QJsonValue &value)
{
    return value.toObject();
}

QJsonArray BeanJson::array(const QJsonValue &value)
{
    return value.toArray();
}

QStringList BeanJson::textList(const QJsonValue &value)
{
    QStringList texts;
    const QJsonArray elements = value.toArray();
    texts.reserve(elements.size());
    // Non-strings keep their place: ["a", 5, "b"] gives "a", "" and "b".
    for (const QJsonValue &element : elements)
        texts.append(text(element));
    return texts;
}

QJsonValue BeanJson::raw(const QJsonValue &value)
{
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}
