/*
 * Builds the version request and turns the answer into dotted texts. Decoding walks the chunks,
 * takes the last four bytes of each value and stores them by chunk type: 1 left, 2 right, 4 case.
 * A part with no chunk in the answer keeps its earlier text.
 */
#include "HeadsetVersionBean.h"

#include "HeadsetChunkReader.h"
#include "core/log/LogLine.h"
#include "device/beans/AttrBytes.h"

namespace {

// Runs during static initialisation, so that queued signal connections can carry the type.
const int s_versionMetaType = qRegisterMetaType<HeadsetVersionBean>("HeadsetVersionBean");

QString dotted(int p, int q, int r, int s)
{
    return QStringLiteral("%1.%2.%3.%4").arg(p).arg(q).arg(r).arg(s);
}

} // namespace

HeadsetVersionBean::HeadsetVersionBean(int versionMask) : versionMask(versionMask)
{
    len = 2;
    type = 1;
}

QByteArray HeadsetVersionBean::encode()
{
    return AttrBytes::oneByte(len, type, versionMask);
}

void HeadsetVersionBean::decode(QByteArray payload)
{
    HeadsetChunkReader chunks(payload, 1);
    while (chunks.next()) {
        // The chunk length counts the type byte too, so the value is one byte shorter.
        const QByteArray value = chunks.valueBytes(chunks.length() - 1);
        // The last four value bytes; a shorter value reads as if zero-padded in front.
        const QByteArray four = AttrBytes::slice(value, value.size() - 4, 4);
        const int p = AttrBytes::s8(four, 0);
        const int q = AttrBytes::s8(four, 1);
        const int r = AttrBytes::s8(four, 2);
        const int s = AttrBytes::s8(four, 3);
        switch (chunks.type()) {
        case 1:
            leftVersion = dotted(p, q, r, s);
            break;
        case 2:
            rightVersion = dotted(p, q, r, s);
            break;
        case 4:
            LOG_LINE(QStringLiteral("case version payload %1 last four %2")
                         .arg(AttrBytes::hex(payload), AttrBytes::hex(four)));
            // The second value byte picks the format: below 7 the last four bytes are the numbers
            // themselves; otherwise 48 is taken off each, so 49 48 50 53 becomes 1.0.2.5.
            if (AttrBytes::s8(value, 1) < 7)
                boxVersion = dotted(p, q, r, AttrBytes::u8(four, 3));
            else
                boxVersion = dotted(p - 48, q - 48, r - 48, s - 48);
            break;
        default:
            break;
        }
    }
}

QString HeadsetVersionBean::toString()
{
    return QStringLiteral("device version L: ") + leftVersion + QStringLiteral(" R: ") + rightVersion
           + QStringLiteral(" B: ") + boxVersion;
}

// The mask is left out: beans that differ only in it are equal.
bool HeadsetVersionBean::operator==(const HeadsetVersionBean &other) const
{
    return leftVersion == other.leftVersion && rightVersion == other.rightVersion
           && boxVersion == other.boxVersion;
}
