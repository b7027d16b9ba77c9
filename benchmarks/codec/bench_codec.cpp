// Times the codec per 20 ms frame on the speech and noise conformance signals: the decoder
// (subband and vorx_audio), the encoder's analysis and packing calls together.
//   bench_codec [seconds]
//   bench_codec --compare <old libsubband.so> <new libsubband.so> [seconds]
// The second form loads two builds of the library and times them in alternating slices, so
// both see the same load; it prints each one's time a frame and the ratio old / new.
#include "subband/acodec.h"
#include "vorx_audio/Vorx_audio.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the program when a file cannot be opened, so callers need no error path. The directory is a
// macro joined to the path at compile time.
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
    // The time is checked after a whole pass, so at least one pass is timed even for a tiny limit,
    // and frames and time always belong together. Three passes of 500 frames in 0.03 s give 30000
    // / 1500 = 20 microseconds a frame.
    do {
        pass();
        done += frames;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < seconds);
    return elapsed.count() * 1e6 / double(done);
}

// The real-time factor is the 20000 microseconds of a frame divided by its cost: 20 microseconds a
// frame prints as 1000x.
void report(const char *what, double micros)
{
    // A stream needs one frame every 20 ms.
    std::printf("%-34s %8.2f us/frame  %9.0fx real time\n", what, micros, 20000.0 / micros);
}

// The five functions of one loaded build of libsubband.
struct CodecBuild
{
    void *handle = nullptr;
    // dlsym knows nothing of types, so these signatures must be kept equal to the library's
    // exports by hand; neither compiler nor loader reports a mismatch.
    int32_t (*memsize)() = nullptr;
    void *(*init)(void *, uint32_t) = nullptr;
    int32_t (*encoder)(void *, const int16_t *, int16_t, uint16_t *, uint16_t *) = nullptr;
    int32_t (*decoder)(void *, int16_t, uint16_t *, int32_t, int16_t *, uint16_t *) = nullptr;
};

// F is deduced from the member passed in, which gives the cast its type. A missing symbol ends the
// program, so a CodecBuild that load returns has its function pointers set.
template<typename F>
void bind(void *handle, const char *name, F &f)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f) {
        std::fprintf(stderr, "%s: %s\n", name, dlerror());
        std::exit(1);
    }
}

// RTLD_NOW resolves the symbols while loading, so an unresolved one fails here and no lazy binding
// falls into a timed slice. The handle is not closed, which keeps the function pointers valid
// until the program ends.
CodecBuild load(const char *path)
{
    CodecBuild b;
    // Each build in its own namespace, so the two do not resolve to one another.
    b.handle = dlmopen(LM_ID_NEWLM, path, RTLD_NOW | RTLD_LOCAL);
    if (!b.handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(1);
    }
    bind(b.handle, "acodec_memsize", b.memsize);
    bind(b.handle, "acodec_init", b.init);
    bind(b.handle, "acodec_encoder", b.encoder);
    bind(b.handle, "acodec_decoder", b.decoder);
    return b;
}

// Microseconds a frame of old and new, timed in alternating slices of about 50 ms.
std::pair<double, double> timeSideBySide(double seconds, int frames, const std::function<void(int)> &pass)
{
    // One untimed pass for each build warms caches before the clock starts.
    pass(0);
    pass(1);
    std::chrono::duration<double> spent[2]{};
    long long done[2] = {0, 0};
    const auto start = Clock::now();
    // The limit is tested between rounds, so both builds get the same number of slices. It covers
    // the two together: 4 seconds make about 40 rounds of 100 ms, or 2 seconds for each build. It
    // must be above zero for a round to run at all.
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        for (int which = 0; which < 2; ++which) {
            const auto sliceStart = Clock::now();
            // A slice ends on a pass boundary and may exceed 50 ms; the real duration is added
            // below, so the time a frame stays correct.
            do {
                pass(which);
                done[which] += frames;
            } while (Clock::now() - sliceStart < std::chrono::milliseconds(50));
            spent[which] += Clock::now() - sliceStart;
        }
    }
    return {spent[0].count() * 1e6 / double(done[0]), spent[1].count() * 1e6 / double(done[1])};
}

int compare(const char *oldPath, const char *newPath, double seconds)
{
    const CodecBuild builds[2] = {load(oldPath), load(newPath)};
    std::printf("old %s\nnew %s\n", oldPath, newPath);
    for (const char *name : {"speech", "noise_bursts"}) {
        const QByteArray bits = readVector((QByteArray(name) + ".bit").constData());
        const QByteArray input = readVector((QByteArray(name) + ".input.pcm").constData());
        // A coded frame is 40 bytes, the 20 words of the frame buffer below, and an incomplete one
        // at the end is dropped: 4010 bytes give 100 frames. The PCM file must hold 640 bytes for
        // each of them, as the encoder loop does not check its length.
        const int frames = bits.size() / 40;
        QByteArray decoderOrder = bits;
        // Swaps the two bytes of each 16-bit word, since the decoder is fed the words in the
        // opposite byte order to the file: 12 34 becomes 34 12. The i + 1 test leaves a single
        // last byte alone.
        for (int i = 0; i + 1 < decoderOrder.size(); i += 2)
            std::swap(decoderOrder.data()[i], decoderOrder.data()[i + 1]);
        std::vector<unsigned char> state[2];
        // Each build states its own memory need, so the two states are sized separately and never
        // shared.
        for (int which = 0; which < 2; ++which)
            state[which].resize(std::size_t(builds[which].memsize()) + 16);
        std::vector<int16_t> pcm(320);
        uint16_t frame[20];
        uint16_t count = 0;

        std::printf("%s (%d frames)\n", name, frames);
        const auto decode = timeSideBySide(seconds, frames, [&](int which) {
            const CodecBuild &b = builds[which];
            // Initialising inside the pass makes each pass start from the same codec state and
            // repeat the same work, which keeps slices comparable.
            b.init(state[which].data(), uint32_t(state[which].size()));
            for (int f = 0; f < frames; ++f) {
                // The copy gives the decoder an aligned buffer of words that it may write to,
                // without touching the data the other build reads.
                std::memcpy(frame, decoderOrder.constData() + f * 40, 40);
                b.decoder(state[which].data(), 0, frame, 40, pcm.data(), &count);
            }
        });
        // A ratio above 1 means the new build is faster: 12 against 8 microseconds prints 1.50.
        std::printf("  %-32s old %7.2f  new %7.2f us/frame  old/new %.2f\n", "acodec_decoder", decode.first,
                    decode.second, decode.first / decode.second);
        const auto encode = timeSideBySide(seconds, frames, [&](int which) {
            const CodecBuild &b = builds[which];
            b.init(state[which].data(), uint32_t(state[which].size()));
            for (int f = 0; f < frames; ++f) {
                // The offset counts samples, not bytes, because the cast comes first: frame 2
                // starts at sample 640, which is byte 1280.
                const auto *samples = reinterpret_cast<const int16_t *>(input.constData()) + f * 320;
                // One frame takes two calls in this order: the first hands over the 320 samples,
                // the second passes none and packs the result. Timing them apart would not give
                // the cost of a frame.
                b.encoder(state[which].data(), samples, 1, frame, &count);
                b.encoder(state[which].data(), nullptr, 0, frame, &count);
            }
        });
        std::printf("  %-32s old %7.2f  new %7.2f us/frame  old/new %.2f\n", "acodec_encoder (analysis + pack)",
                    encode.first, encode.second, encode.first / encode.second);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--compare") == 0) {
        if (argc < 4) {
            std::fprintf(stderr, "usage: bench_codec --compare <old libsubband.so> <new libsubband.so> [seconds]\n");
            return 2;
        }
        // The default of 4 seconds is shared by two builds, so each gets about the 2 seconds that
        // the plain form spends on a measurement.
        return compare(argv[2], argv[3], argc > 4 ? std::atof(argv[4]) : 4.0);
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    for (const char *name : {"speech", "noise_bursts"}) {
        const QByteArray bits = readVector((QByteArray(name) + ".bit").constData());
        const QByteArray input = readVector((QByteArray(name) + ".input.pcm").constData());
        const int frames = bits.size() / 40;
        QByteArray decoderOrder = bits;
        for (int i = 0; i + 1 < decoderOrder.size(); i += 2)
            std::swap(decoderOrder.data()[i], decoderOrder.data()[i + 1]);

        // This form calls the codec the program is linked with; the steps and buffers match those
        // in compare.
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
        // The frames are cut out beforehand, so the allocations made by mid stay out of the
        // measured time.
        std::vector<QByteArray> frameArrays;
        for (int f = 0; f < frames; ++f)
            frameArrays.push_back(decoderOrder.mid(f * 40, 40));
        report("  Vorx_audio::decoder", timePerFrame(seconds, frames, [&] {
                   // Run at the start of each pass, like acodec_init above, so that passes do not
                   // continue from one another.
                   audio.init();
                   for (const QByteArray &f : frameArrays)
                       audio.decoder(f, out.data());
               }));
        audio.destroy();
    }
    return 0;
}
