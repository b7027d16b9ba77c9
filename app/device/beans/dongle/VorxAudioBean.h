#pragma once

#include "device/beans/AttrBean.h"

// One compressed audio frame streamed by the dongle: type 2 microphone, type 1 far end.
class VorxAudioBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    bool isMic = false;
    QByteArray micAudio;
    QByteArray speakerAudio;
};
