/*
 * Gives the caller sole ownership of a new, idle capture service without a Qt parent.
 */
#include "recording/capture/SpeakerCaptureFactory.h"

#include "recording/capture/WinSpeakerCaptureService.h"

namespace SpeakerCaptureFactory {

std::unique_ptr<ISpeakerCaptureService> create()
{
    return std::make_unique<WinSpeakerCaptureService>();
}

} // namespace SpeakerCaptureFactory
