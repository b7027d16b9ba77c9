/*
 * Sorts a received frame into the microphone or speaker buffer by its type byte; nothing is sent,
 * so encode is empty.
 */
#include "VorxAudioBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxAudioBean::encode()
{
    return QByteArray();
}

void VorxAudioBean::decode(QByteArray attribute)
{
    // Cleared first, since a reused bean may still carry the flag of an earlier frame.
    isMic = false;
    if (AttrBytes::u8(attribute, 0) == 0)
        return;
    const int kind = AttrBytes::u8(attribute, 1);
    if (kind == 1) {
        speakerAudio = AttrBytes::value(attribute);
    } else if (kind == 2) {
        micAudio = AttrBytes::value(attribute);
        isMic = true;
    }
}

QString VorxAudioBean::toString()
{
    return isMic ? QStringLiteral("mic audio callback") : QStringLiteral("speaker audio callback");
}
