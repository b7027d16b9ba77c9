#pragma once

#include <QByteArray>
#include <QString>

// Bounds-checked reading of attribute bytes: any byte beyond the end reads as 0.
class AttrBytes
{
public:
    // Byte i as 0..255.
    static int u8(const QByteArray &bytes, int i);
    // Byte i as -128..127.
    static int s8(const QByteArray &bytes, int i);
    // count bytes from i, those beyond the end as 0.
    static QByteArray slice(const QByteArray &bytes, int from, int count);
    // Bytes from i up to the end (at most count bytes); nothing is padded.
    static QByteArray available(const QByteArray &bytes, int from, int count);
    // Text of the bytes up to the first zero byte, as UTF-8.
    static QString utf8UntilZero(const QByteArray &bytes);
    // Lower-case hexadecimal of the bytes, no separators.
    static QString hex(const QByteArray &bytes);
    // The bytes in reverse order.
    static QByteArray reversed(const QByteArray &bytes);
    // The value bytes of an attribute (bytes 2 to its length byte) that are present.
    static QByteArray value(const QByteArray &attribute);
    // An attribute that starts 02 01: one value byte of type 1.
    static bool isOneByte(const QByteArray &attribute);
    // Three bytes: the low bytes of len, type and value.
    static QByteArray oneByte(int len, int type, int value);

    AttrBytes() = delete;
};
