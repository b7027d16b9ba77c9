#pragma once

#include <QString>

#include <functional>

// The outside world of the end-to-end copy of the start-up test program, driven by the same
// control files: the sign-in page's request, a simulated dongle with bound earbuds on the fake
// HID bus, announced to the controller as udev announces it, and the audio frames the dongle
// streams during a call. GUI thread only.
namespace ProbeDevice {

using EventWriter = std::function<void(const QString &)>;

// Before the first settings read: lets the object-storage client reach the loopback store.
void beforeSettings();
// Once the application object runs: reports dongle and record status changes as events.
void install(EventWriter writeEvent);
// Runs one control command; false when it is none of ours.
//   "signin"    the sign-in page's password sign-in; "signed in <user>" once the session is stored
//   "plug"      the dongle plugged in; "earbuds linked" once its read-out found the earbuds
//   "call"      the device page's call recording start; "call refusal=<text>"
//   "audio N"   N frames of each side, paced as the dongle sends them; "audio done N"
//   "stop"      the user's stop
//   "upload"    the record library's queueing of the records not yet in the cloud
bool follow(const QString &command);

} // namespace ProbeDevice
