#pragma once

#include <QByteArray>

// Measures of 16-bit little-endian mono PCM, for tests of what a capture or a converter made.
namespace PcmMeasure {

// Root mean square of the samples; 0 for none.
double rms(const QByteArray &pcm);
// Largest magnitude of a sample.
int peak(const QByteArray &pcm);
// Frequency in Hz from the rising zero crossings; 0 with fewer than two.
double frequency(const QByteArray &pcm, int rate);
// True when every byte is zero.
bool allZero(const QByteArray &pcm);
// The samples without the runs of at least minSamples zero samples (filled gaps).
QByteArray withoutZeroRuns(const QByteArray &pcm, int minSamples);

} // namespace PcmMeasure
