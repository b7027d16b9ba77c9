#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct pa_mainloop;

namespace hidflash {

// Follows the PC's sound: whether any uncorked playback stream plays into the sound
// server's default sink, by libpulse subscription on a thread of its own. Without a
// server it says so once and counts as silent, trying again now and then. Created, started
// and stopped by the thread running the upgrade; playing() may be read from any thread.
class AudioSessionWatcher
{
public:
    AudioSessionWatcher() = default;
    ~AudioSessionWatcher(); // stops
    AudioSessionWatcher(const AudioSessionWatcher &) = delete;
    AudioSessionWatcher &operator=(const AudioSessionWatcher &) = delete;

    void start();
    // Returns once the thread has ended.
    void stop();

    bool playing() const { return m_playing.load(); }
    // How often the server's state was read: a test waits for the first reading.
    int readings() const { return m_readings.load(); }

private:
    struct Session;

    void run();
    // One connection until it fails or stop() is called; false when it never came up.
    bool watch();
    void publish(bool playing);

    std::thread m_thread;
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_playing{false};
    std::atomic<int> m_readings{0};
    // m_lock guards m_loop (the running main loop, for wake-ups) and the pause between
    // connection attempts.
    std::mutex m_lock;
    std::condition_variable m_stopped;
    pa_mainloop *m_loop = nullptr;
};

} // namespace hidflash
