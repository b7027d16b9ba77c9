#pragma once

#include <QByteArray>
#include <QString>

namespace xlog {

// Reads log files written by Appender with the private key matching its public key.
// Used by the tests and the vorxlog tool; the program itself never decodes.
class LogDecoder
{
public:
    struct Result
    {
        QByteArray text; // the records, oldest first, as UTF-8 lines
        int blocks = 0;  // blocks decoded
        int damaged = 0; // stretches that could not be decoded (truncated, altered, other key)
    };

    // privateKeyHex: the 64 hex digits of the secp256k1 private key.
    explicit LogDecoder(const QByteArray &privateKeyHex);

    bool isValid() const;
    Result decode(const QByteArray &data) const;
    // An unreadable file gives a result with damaged 1.
    Result decodeFile(const QString &path) const;

private:
    QByteArray m_key;
};

} // namespace xlog
