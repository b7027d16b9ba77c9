#pragma once

#include <memory>

class ISpeakerCaptureService;

namespace SpeakerCaptureFactory {

// The PC playback capture of this platform; null while this build has none, and the
// recording then goes on without the PC side.
std::unique_ptr<ISpeakerCaptureService> create();

} // namespace SpeakerCaptureFactory
