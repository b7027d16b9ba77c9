/*
 * Builds the AES key from the configured prefix and a suffix, which suffixOfTimeStamp cuts from a
 * request's time stamp. Either function returns an empty value when its input is too short.
 */
#include "EnvelopeKey.h"

#include "cloud/http/CloudBuildConfig.h"

namespace {

constexpr int kKeyBytes = 16;
constexpr int kSuffixLength = 8;

QByteArray prefix()
{
    static const char bytes[] = {NERBO_ENVELOPE_KEY_PREFIX_BYTES};
    return QByteArray(bytes, int(sizeof(bytes)));
}

} // namespace

QByteArray EnvelopeKey::forSuffix(const QString &suffix)
{
    const QByteArray text = prefix() + suffix.toLocal8Bit();
    if (text.size() < kKeyBytes)
        return QByteArray();
    return text.left(kKeyBytes);
}

QString EnvelopeKey::suffixOfTimeStamp(const QString &t)
{
    if (t.size() < kSuffixLength)
        return QString();
    // "1700000012345" gives "00012345". One character that is not an ASCII digit empties the
    // result.
    const QString suffix = t.right(kSuffixLength);
    for (const QChar c : suffix)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    return suffix;
}
