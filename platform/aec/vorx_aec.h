#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

// Echo-canceller parameters, 32 bytes in this field order.
struct stAECPara
{
    int sampleRate = 16000;
    int filterLength = 160;
    int reserved1 = 20;
    int reserved2 = 20;
    int level = 1;
    int delay = 60;
    unsigned char denoise = 0;
    int enabled = 1;
};
static_assert(sizeof(stAECPara) == 32, "stAECPara is 32 bytes");
static_assert(offsetof(stAECPara, filterLength) == 4 && offsetof(stAECPara, level) == 16
                  && offsetof(stAECPara, delay) == 20 && offsetof(stAECPara, denoise) == 24
                  && offsetof(stAECPara, enabled) == 28,
              "stAECPara fields in their stored order");

// Acoustic echo canceller on speexdsp: removes the reference (what the loudspeaker
// played) from the microphone in 10 ms blocks of 160 samples at 16 kHz. Every
// algorithm type runs on the same canceller; a preprocessor on its echo state removes
// the residual echo (stronger with a higher level) and, when asked, noise. The
// reference is delayed by delay x 16 samples before it reaches the canceller.
// setAECParas and uninit are called while no doAEC runs; doAEC from one thread at a time.
class vorx_aec : public QObject
{
    Q_OBJECT
public:
    static constexpr int FrameSamples = 160;

    explicit vorx_aec(QObject *parent = nullptr);
    ~vorx_aec() override;

    // Sets the canceller up afresh (any earlier state is released).
    void setAECParas(unsigned char type, stAECPara para);
    // Cancels one block of 160 samples: 0 when out holds the result, -1 while the
    // canceller is not set up (sg_errInfo says so).
    int doAEC(short *mic, short *reference, short *out);
    void uninit();

signals:
    void sg_errInfo(const QString &info);

private:
    SpeexEchoState_ *m_echo = nullptr;
    SpeexPreprocessState_ *m_preprocess = nullptr;
    // Delay line of the reference: delay x 16 samples waiting, then the newest block.
    std::vector<short> m_delayLine;
    std::size_t m_delaySamples = 0;
};
