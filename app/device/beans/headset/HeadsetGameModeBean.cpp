/*
 * Collects up to three values from the reply's chunks and derives one on/off flag from them.
 */
#include "HeadsetGameModeBean.h"

#include "HeadsetChunkReader.h"
#include "core/log/LogLine.h"

QByteArray HeadsetGameModeBean::encode()
{
    return QByteArray();
}

void HeadsetGameModeBean::decode(QByteArray payload)
{
    // -1 stands for a value that did not arrive.
    int a = -1;
    int b = -1;
    int c = -1;
    HeadsetChunkReader chunks(payload, 1);
    while (chunks.next()) {
        switch (chunks.type()) {
        case 1:
            a = chunks.value(0);
            break;
        case 2:
            b = chunks.value(0);
            break;
        case 3:
            c = chunks.value(0);
            break;
        default:
            break;
        }
    }
    LOG_LINE(QStringLiteral("game mode values %1 %2 %3").arg(a).arg(b).arg(c));
    // Unless both a and b arrived, c alone decides, and a missing c means off. With both, 6 and 50
    // give off while 6 and 40 give on.
    if (a == -1 || b == -1)
        gameMode = c == 1;
    else
        gameMode = !(a == 6 && b == 50);
}

QString HeadsetGameModeBean::toString()
{
    return QStringLiteral("device game: ") + QString::number(gameMode ? 1 : 0);
}
