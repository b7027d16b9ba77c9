#pragma once

#include <QString>

#include <functional>
#include <memory>

// The sound server's default playback and recording devices, over PulseAudio: a threaded
// main loop with a subscription to server, sink and source changes. A device is known by
// its server name (its id) and described by its description (its friendly name). A
// monitor source records playback, not a microphone: as the default recording device it
// is reported with an empty name.
//
// Created, started and destroyed on one thread. The callbacks run on the main loop's own
// thread and must not call back into this object; the synchronous queries must not be
// called from them. After the destructor returns no callback runs.
class DefaultAudioDevices
{
public:
    // A new default device for playback (render true) or recording; id empty when there is none.
    using DefaultChanged = std::function<void(bool render, const QString &id, const QString &name)>;
    // A device that came to the server (present true) or is gone from it.
    using DeviceChanged = std::function<void(bool render, const QString &id, bool present)>;

    DefaultAudioDevices();
    ~DefaultAudioDevices();
    DefaultAudioDevices(const DefaultAudioDevices &) = delete;
    DefaultAudioDevices &operator=(const DefaultAudioDevices &) = delete;

    // Connects to the server named by PULSE_SERVER (or the user's own) without spawning
    // one and subscribes to changes; false, with the reason in error(), when that fails.
    bool start(DefaultChanged changed, DeviceChanged device);
    bool isConnected() const;
    QString error() const;

    // The current default device of a direction and its friendly name: false when the server
    // has none, cannot be asked, or its recording default is a monitor source (no microphone).
    bool currentDefault(bool render, QString *id, QString *name);
    // The friendly name of a device by id; empty when it is unknown or a monitor source.
    QString friendlyName(bool render, const QString &id);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
