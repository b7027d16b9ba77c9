#pragma once

#include "Crypto.h"
#include "hidflash/hidflash_ota.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace hidflash {

class AudioSessionWatcher;

// The process-wide state of the flasher. Everything but the atomics belongs to the thread
// running Start_ota_update; the audio-session watcher only publishes whether sound plays.
struct FlasherState
{
    hid_device *device = nullptr;
    Crypto::Key sessionKey{};
    bool haveSessionKey = false;
    // The device's last send error, cut at its first carriage return.
    std::wstring lastError;
    // Set when a report read timed out; consumed by the segment check.
    bool readTimedOut = false;

    bool logOn = false;
    std::FILE *log = nullptr;

    // Seconds. The extra delay is the handshake's state-change value; while the watcher
    // runs, it is replaced by the playing interval whenever sound plays and by 0 else.
    std::atomic<double> extraDelay{0.0};
    std::atomic<double> playingInterval{0.0};
    std::atomic<double> baseInterval{0.0};
    std::atomic<AudioSessionWatcher *> watcher{nullptr};

    // The extra delay the next encrypted piece waits.
    double currentExtraDelay() const;
};

FlasherState &state();

} // namespace hidflash
