#pragma once

#include "hidflash/hidflash_ota.h"

#include <cstdint>
#include <vector>

namespace hidflash {

struct FirmwareContainer;
struct FirmwareImage;

constexpr size_t kDataPacket = 449;
constexpr int kPauseAfterDataPacketMs = 15;
constexpr int kMismatchLimit = 5;
constexpr int kSilenceLimit = 10;

// The upgrade commands after the handshake: the session steps, then start, configure,
// data and image check for every image, then the confirm step. 1 when the chip confirmed
// the images; -2 when a request could not be sent, the current-version answer was wrong or
// the data phase failed; -3 when an answer was missing or refused.
int RunOtaSequence(const FirmwareContainer &container, hidflash_progress progress, double playingInterval);

// The 98-byte configure request of one image.
std::vector<uint8_t> SendConfigureCommand(const FirmwareContainer &container, const FirmwareImage &image);

// The data phase of one image: its segments in 449-byte packets, each segment checked by
// the chip and resent on a mismatch or silence. 1 when all are verified, else -2 or -3.
int SendImageSegments(const FirmwareContainer &container, const FirmwareImage &image, hidflash_progress progress,
                      double playingInterval);

// The segment size of an image of length bytes: length div 100 rounded up to 256.
uint32_t segmentSize(uint32_t length);

} // namespace hidflash
