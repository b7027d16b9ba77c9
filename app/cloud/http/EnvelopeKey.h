#pragma once

#include <QByteArray>
#include <QString>

// The AES-128 key of a request envelope and of its reply: the configured 8-character prefix
// followed by a per-request suffix. Neither the prefix nor a whole key is ever logged.
class EnvelopeKey
{
public:
    // The 16 key bytes for this suffix: the first 16 bytes of prefix + suffix in the local
    // 8-bit encoding. Empty when fewer than 16 bytes result (a suffix shorter than 8).
    static QByteArray forSuffix(const QString &suffix);

    // The suffix of a request stamped with the time stamp t: its last 8 characters. Empty
    // unless t ends in 8 ASCII digits.
    static QString suffixOfTimeStamp(const QString &t);

    EnvelopeKey() = delete;
};
