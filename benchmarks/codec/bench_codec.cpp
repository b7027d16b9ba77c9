// Times the codec per 20 ms frame on the speech and noise conformance signals: the decoder
// (subband and vorx_audio), the encoder's analysis and packing calls together.
#include "subband/acodec.h"
#include "vorx_audio/Vorx_audio.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray readVector(const char *name)
{
    QFile file(QStringLiteral(NERBO_CODEC_VECTORS "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", name);
        std::exit(1);
    }
    return file.readAll();
}

// Runs pass (one pass over all frames) until the time is used; returns microseconds a frame.
double timePerFrame(double seconds, int frames, const std::function<void()> &pass)
{
    pass(); // warm up
    long long done = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        pass();
        done += frames;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < seconds);
    return elapsed.count() * 1e6 / double(done);
}

void report(const char *what, double micros)
{
    // A stream needs one frame every 20 ms.
    std::printf("%-34s %8.2f us/frame  %9.0fx real time\n", what, micros, 20000.0 / micros);
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    for (const char *name : {"speech", "noise_bursts"}) {
        const QByteArray bits = readVector((QByteArray(name) + ".bit").constData());
        const QByteArray input = readVector((QByteArray(name) + ".input.pcm").constData());
        const int frames = bits.size() / 40;
        QByteArray decoderOrder = bits;
        for (int i = 0; i + 1 < decoderOrder.size(); i += 2)
            std::swap(decoderOrder.data()[i], decoderOrder.data()[i + 1]);

        std::vector<unsigned char> state(std::size_t(acodec_memsize()) + 16);
        std::vector<qint16> pcm(320);
        quint16 frame[20];
        quint16 count = 0;
        std::printf("%s (%d frames)\n", name, frames);

        report("  acodec_decoder", timePerFrame(seconds, frames, [&] {
                   acodec_init(state.data(), quint32(state.size()));
                   for (int f = 0; f < frames; ++f) {
                       std::memcpy(frame, decoderOrder.constData() + f * 40, 40);
                       acodec_decoder(state.data(), 0, frame, 40, pcm.data(), &count);
                   }
               }));

        report("  acodec_encoder (analysis + pack)", timePerFrame(seconds, frames, [&] {
                   acodec_init(state.data(), quint32(state.size()));
                   for (int f = 0; f < frames; ++f) {
                       const auto *samples = reinterpret_cast<const qint16 *>(input.constData()) + f * 320;
                       acodec_encoder(state.data(), samples, 1, frame, &count);
                       acodec_encoder(state.data(), nullptr, 0, frame, &count);
                   }
               }));

        Vorx_audio audio;
        audio.init();
        std::vector<uchar> out(640);
        std::vector<QByteArray> frameArrays;
        for (int f = 0; f < frames; ++f)
            frameArrays.push_back(decoderOrder.mid(f * 40, 40));
        report("  Vorx_audio::decoder", timePerFrame(seconds, frames, [&] {
                   audio.init();
                   for (const QByteArray &f : frameArrays)
                       audio.decoder(f, out.data());
               }));
        audio.destroy();
    }
    return 0;
}
