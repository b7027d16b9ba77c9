#pragma once

#include <QByteArray>
#include <QList>

namespace ToneFrames {

// Frames of a tone encoded with the codec, 40 bytes each, as the dongle sends them.
QList<QByteArray> encode(int frames, double hz, int amplitude);
// The 640-byte PCM blocks a fresh decoder makes of the frames.
QByteArray decode(const QList<QByteArray> &frames);

} // namespace ToneFrames
