/*
 * Reads the serial numbers chunk by chunk, starting after the status byte, which is not tested.
 */
#include "HeadsetSnBean.h"

#include "HeadsetChunkReader.h"
#include "device/beans/AttrBytes.h"

namespace {
const int s_serialLength = 14;
}

QByteArray HeadsetSnBean::encode()
{
    return QByteArray();
}

void HeadsetSnBean::decode(QByteArray payload)
{
    HeadsetChunkReader chunks(payload, 1);
    while (chunks.next()) {
        // Takes 14 bytes whatever the chunk's length and cuts the text at the first zero byte.
        const QString sn = AttrBytes::utf8UntilZero(chunks.valueBytes(s_serialLength));
        switch (chunks.type()) {
        case 1:
            leftSn = sn;
            break;
        case 2:
            rightSn = sn;
            break;
        case 3:
        // Types 3 and 4 both stand for the case; if both arrive, the later one stays.
        case 4:
            boxSn = sn;
            break;
        default:
            break;
        }
    }
}

QString HeadsetSnBean::toString()
{
    return QStringLiteral("device sn L: ") + leftSn + QStringLiteral(" R: ") + rightSn + QStringLiteral(" B: ")
           + boxSn;
}
