// Writes the built-in start-of-recording tone: headerless PCM, 16 kHz, mono, 16-bit signed
// little-endian. Two rising beeps with soft edges, so that the tone does not click.
//   StartRecordToneGenerator <output file>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Builds the whole tone in memory, then writes it to the file named by the only argument. The two
// beeps and the gap make 1920 + 640 + 2560 = 5120 samples, or 10240 bytes. The exit code is 2 for
// wrong usage and 1 for a file error.
constexpr int kRate = 16000;
constexpr double kPi = 3.14159265358979323846;
// The peak is about 13107, so the cast to short cannot overflow.
constexpr double kAmplitude = 0.4 * 32767.0;
constexpr double kFadeSeconds = 0.010;

void beep(std::vector<short> &samples, double frequency, double seconds)
{
    const int count = static_cast<int>(seconds * kRate);
    const int fade = static_cast<int>(kFadeSeconds * kRate);
    for (int i = 0; i < count; ++i) {
        double gain = 1.0;
        // The gain follows half a cosine wave over 160 samples: 0 at i = 0, 0.5 at i = 80, and
        // full from i = 160. The end mirrors this, down to 0 at the last sample.
        if (i < fade)
            gain = 0.5 - 0.5 * std::cos(kPi * i / fade);
        else if (i >= count - fade)
            gain = 0.5 - 0.5 * std::cos(kPi * (count - 1 - i) / fade);
        samples.push_back(static_cast<short>(std::lround(kAmplitude * gain * std::sin(2.0 * kPi * frequency * i / kRate))));
    }
}

void silence(std::vector<short> &samples, double seconds)
{
    samples.insert(samples.end(), static_cast<size_t>(seconds * kRate), 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    std::vector<short> samples;
    beep(samples, 660.0, 0.120);
    silence(samples, 0.040);
    beep(samples, 990.0, 0.160);

    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    for (short sample : samples) {
        // Splitting the bits by hand fixes the byte order on any host: -2 becomes 0xFFFE and is
        // written as FE FF.
        const unsigned short bits = static_cast<unsigned short>(sample);
        const unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF), static_cast<unsigned char>(bits >> 8)};
        if (std::fwrite(bytes, 1, 2, out) != 2) {
            std::perror(argv[1]);
            std::fclose(out);
            return 1;
        }
    }
    // Closing flushes the buffered bytes, so a full disk may show up only here.
    return std::fclose(out) == 0 ? 0 : 1;
}
