#pragma once

#include <QString>

#include <functional>

// The outside world of the end-to-end copy of the start-up test program, driven by the same
// control files: a simulated dongle with bound earbuds on the fake HID bus, announced to the
// controller as udev announces it, its call reports and the audio frames it streams during a
// call; and the user's hands on the screens (ProbeUi). GUI thread only.
namespace ProbeDevice {

using EventWriter = std::function<void(const QString &)>;

// Before the first settings read: lets the object-storage client reach the loopback store.
void beforeSettings();
// Once the application object runs: reports dongle and record status changes as events.
void install(EventWriter writeEvent);
// Runs one control command; false when it is none of ours.
//   "plug"         the dongle plugged in; "earbuds linked" once its read-out found the earbuds
//   "calling 1|0"  the dongle reports a phone call starting or ending
//   "countdown MS" the call prompt ticks every MS ms (a running count restarts its tick);
//                  "countdown MS ms on N prompts", then "countdown tick TEXT" for each tick
//                  that leaves the count running, TEXT as its start button shows it
//   "audio N"      N frames of each side, paced as the dongle sends them; "audio done N"
//   "ui ..."       a widget command (ProbeUi.h)
bool follow(const QString &command);

} // namespace ProbeDevice
