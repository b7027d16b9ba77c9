/*
 * Reads raw PCM bytes as signed samples and reduces them to a level, a peak, a pitch, a silence
 * check or a copy without gaps. Apart from allZero(), which looks at bytes, the functions count
 * size / 2 samples, so an odd last byte is ignored.
 */
#include "support/pulse/PcmMeasure.h"

#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace {

int sampleAt(const QByteArray &pcm, int i)
{
    return qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
}

} // namespace

namespace PcmMeasure {

double rms(const QByteArray &pcm)
{
    const int count = pcm.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += double(sampleAt(pcm, i)) * sampleAt(pcm, i);
    return std::sqrt(sum / count);
}

int peak(const QByteArray &pcm)
{
    int most = 0;
    // The sample is widened to int first, so -32768 counts as 32768.
    for (int i = 0; i < pcm.size() / 2; ++i)
        most = qMax(most, std::abs(sampleAt(pcm, i)));
    return most;
}

double frequency(const QByteArray &pcm, int rate)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (int i = 1; i < pcm.size() / 2; ++i) {
        const int a = sampleAt(pcm, i - 1);
        const int b = sampleAt(pcm, i);
        if (a < 0 && b >= 0) {
            // Interpolates between the two samples: a = -100 and b = 300 at i = 5 put the crossing
            // at 4.25.
            const double at = i - 1 + double(-a) / (b - a);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    // The crossings enclose one period fewer than their number: 11 of them across 480 samples at
    // 48000 Hz give 1000 Hz.
    return (crossings - 1) * double(rate) / (last - first);
}

bool allZero(const QByteArray &pcm)
{
    for (char c : pcm)
        if (c != 0)
            return false;
    return true;
}

QByteArray withoutZeroRuns(const QByteArray &pcm, int minSamples)
{
    QByteArray out;
    out.reserve(pcm.size());
    const int count = pcm.size() / 2;
    int i = 0;
    while (i < count) {
        int end = i;
        while (end < count && sampleAt(pcm, end) == 0)
            ++end;
        // With minSamples 3, the samples 5 0 0 7 0 0 0 9 become 5 0 0 7 9.
        if (end - i < minSamples)
            out.append(pcm.constData() + 2 * i, 2 * (end - i));
        if (end < count)
            out.append(pcm.constData() + 2 * end, 2);
        // The sample at end is not zero and has been copied above, so the next run starts behind
        // it.
        i = end + 1;
    }
    return out;
}

} // namespace PcmMeasure
