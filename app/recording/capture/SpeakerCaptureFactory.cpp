#include "recording/capture/SpeakerCaptureFactory.h"

#include "recording/capture/ISpeakerCaptureService.h"

namespace SpeakerCaptureFactory {

std::unique_ptr<ISpeakerCaptureService> create()
{
    return nullptr;
}

} // namespace SpeakerCaptureFactory
