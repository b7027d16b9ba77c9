#pragma once

#include <QString>

#include <functional>

// The benchmark program's simulated dongle on the fake HID bus: plugged in with bound
// earbuds as a user plugs a real one, and, once asked, streaming what a real dongle streams
// during a recording: one audio report of 40 bytes of G.722.1 per side (microphone and far
// end) every 20 ms, in real time. The stream runs on a thread of its own ("bench-dongle"),
// as a real dongle sends whatever the program's threads are doing; a late wake-up sends
// every frame that fell due meanwhile. plugIn() and stream() on the GUI thread; the counts
// from any thread.
namespace BenchDongle {

using EventWriter = std::function<void(const QString &)>;

// Once the application object runs: events for the dongle's status and record status,
// and the stream ended and the dongle unplugged at aboutToQuit.
void install(EventWriter writeEvent);
// The dongle plugged in; "earbuds linked" once its read-out found the earbuds.
void plugIn();
// The dongle on the bus before the program looks for it, so no arrival comes, its nodes
// refused to this user as a hidraw node of root's is (EACCES). No controller needed.
void attachRefused();
// Once the controller runs: the events of plugIn for that dongle, and "dongle refused '<node>'"
// whenever the program's refusal of it changes ('' once it opened).
void followRefused();
// Its nodes open from the program's next attempt on ("dongle allowed"), as once a udev rule
// gave them to the user; nothing is replugged.
void allow();
// Streams that many frames of each side from now; false without a dongle or while streaming.
bool stream(int frames);

// A chain of that many command->reply round trips (the short-press inquiry, whose reply the
// program takes without a command of its own), each sent once the reply to the one before
// reached the device model; then a "round trips <ms> ..." event. False without a dongle or
// while a chain runs.
bool roundTrips(int count);

// From now on, notes when the dongle receives the scene recording's stop command first.
void watchSceneStop();
// How long after watchSceneStop() that came, in ms; -1 before it came or without a watch.
double sceneStopAfterWatchMs();

// Frames of each side pushed so far in the current stream.
int framesPushed();
// Whether the current stream has pushed all its frames.
bool streamDone();
// Reports pushed that the program's reader has not taken yet; 0 without a dongle.
int pendingReports();
// The latest a frame was pushed after it fell due, in microseconds.
qint64 latestPushUs();

} // namespace BenchDongle
