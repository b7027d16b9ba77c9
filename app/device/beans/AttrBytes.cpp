/*
 * Reads and builds the length, type, value bytes that the beans exchange. Reads go through u8, s8
 * or a clipped range, so a truncated attribute yields zeros or fewer bytes instead of an access
 * beyond the end.
 */
#include "AttrBytes.h"

#include <algorithm>

int AttrBytes::u8(const QByteArray &bytes, int i)
{
    if (i < 0 || i >= bytes.size())
        return 0;
    return static_cast<unsigned char>(bytes.at(i));
}

int AttrBytes::s8(const QByteArray &bytes, int i)
{
    if (i < 0 || i >= bytes.size())
        return 0;
    return static_cast<signed char>(bytes.at(i));
}

QByteArray AttrBytes::slice(const QByteArray &bytes, int from, int count)
{
    // A negative count gives an empty array; 3 bytes from index 4 of a 5-byte input give its last
    // byte and two zeros.
    QByteArray out(std::max(count, 0), '\0');
    for (int k = 0; k < out.size(); ++k)
        out[k] = static_cast<char>(u8(bytes, from + k));
    return out;
}

QByteArray AttrBytes::available(const QByteArray &bytes, int from, int count)
{
    if (from < 0 || from >= bytes.size() || count <= 0)
        return QByteArray();
    return bytes.mid(from, std::min(count, bytes.size() - from));
}

QString AttrBytes::utf8UntilZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

QString AttrBytes::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray AttrBytes::reversed(const QByteArray &bytes)
{
    QByteArray out(bytes);
    std::reverse(out.begin(), out.end());
    return out;
}

QByteArray AttrBytes::value(const QByteArray &attribute)
{
    // The length also counts the type byte, hence the minus one: 03 01 AA BB gives AA BB. A zero
    // length asks for -1 bytes and gives none.
    return available(attribute, 2, u8(attribute, 0) - 1);
}

bool AttrBytes::isOneByte(const QByteArray &attribute)
{
    return u8(attribute, 0) == 2 && u8(attribute, 1) == 1;
}

QByteArray AttrBytes::oneByte(int len, int type, int value)
{
    QByteArray out(3, '\0');
    out[0] = static_cast<char>(len & 0xFF);
    out[1] = static_cast<char>(type & 0xFF);
    out[2] = static_cast<char>(value & 0xFF);
    return out;
}
