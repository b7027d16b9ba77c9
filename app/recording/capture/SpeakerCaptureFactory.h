#pragma once

#include <memory>

class ISpeakerCaptureService;

namespace SpeakerCaptureFactory {

// The PC playback capture of this platform (the default playback device's loopback); null
// in a build without one, and the recording then goes on without the PC side.
std::unique_ptr<ISpeakerCaptureService> create();

} // namespace SpeakerCaptureFactory
