// Add_Bin_File and Start_ota_update: the container table and one upgrade run.

#include "AudioSessionWatcher.h"
#include "Console.h"
#include "FirmwareContainer.h"
#include "FlasherState.h"
#include "Handshake.h"
#include "HidApi.h"
#include "OtaSequence.h"
#include "Testing.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

namespace hidflash {
namespace {

constexpr unsigned short kChipUsagePage = 0xFF88;
constexpr char kLogFileName[] = "log_console_info.txt";

// The container of the last successful Add_Bin_File.
std::unique_ptr<FirmwareContainer> &table()
{
    // Outlives the single run, so one loaded container can serve several upgrades.
    static std::unique_ptr<FirmwareContainer> container;
    return container;
}

// Reads the whole file; false with the refusal printed.
bool readFile(const char *path, std::vector<uint8_t> *bytes)
{
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        Console::line("hBinFile HANDLE error ");
        return false;
    }
    struct stat info{};
    // Only a regular file has a size that can be relied on for the buffer, and the container needs
    // at least its 4-byte count.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 4) {
        Console::line("get filesize error ");
        std::fclose(file);
        return false;
    }
    bytes->resize(size_t(info.st_size));
    const size_t read = std::fread(bytes->data(), 1, bytes->size(), file);
    const bool failed = std::ferror(file) != 0;
    const bool closed = std::fclose(file) == 0;
    if (failed) {
        Console::line("can not read bin file !");
        return false;
    }
    // The file may have become shorter since its size was taken.
    if (read != bytes->size()) {
        Console::line("dwFileSize != dwReadReadSize !");
        return false;
    }
    if (!closed)
        return false;
    return true;
}

// Everything Start_ota_update opened, closed on every way out.
class Run
{
public:
    // The pacing waits sleep until shortly before their end; without the kernel's default
    // timer slack on this thread they wake up in time far more often.
    Run()
        : m_timerSlack(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))
    {
        // The value is in nanoseconds. If it could not be read it is -1, and then neither this nor
        // the destructor changes anything.
        if (m_timerSlack > 1)
            prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
    }

    ~Run()
    {
        // Timer slack belongs to the calling thread, so a Run has to end on the thread that
        // created it, as a local variable does.
        if (m_timerSlack > 1)
            prctl(PR_SET_TIMERSLACK, m_timerSlack, 0, 0, 0);
        FlasherState &s = state();
        if (s.log) {
            std::fclose(s.log);
            s.log = nullptr;
        }
        s.logOn = false;
        if (s.device) {
            hid::close(s.device);
            s.device = nullptr;
        }
        if (m_watcher) {
            // The shared pointer is cleared before the watcher is stopped and destroyed, so
            // currentExtraDelay() finds no watcher from here on and falls back to extraDelay.
            s.watcher.store(nullptr);
            m_watcher->stop();
        }
    }

    void startWatcher()
    {
        m_watcher = std::make_unique<AudioSessionWatcher>();
        m_watcher->start();
        state().watcher.store(m_watcher.get());
    }

private:
    const int m_timerSlack;
    std::unique_ptr<AudioSessionWatcher> m_watcher;
};

} // namespace

FlasherState &state()
{
    static FlasherState s;
    return s;
}

// While a watcher is set, its flag alone decides: playingInterval with sound, 0 without, and
// extraDelay is ignored. Before the watcher starts, and so during the handshake, extraDelay
// applies.
double FlasherState::currentExtraDelay() const
{
    const AudioSessionWatcher *active = watcher.load();
    if (!active)
        return extraDelay.load();
    return active->playing() ? playingInterval.load() : 0.0;
}

// Does not touch the log, the device or the watcher, which a Run cleans up itself.
void resetForTesting()
{
    table().reset();
    FlasherState &s = state();
    s.haveSessionKey = false;
    s.sessionKey = {};
    s.lastError.clear();
    s.readTimedOut = false;
    s.extraDelay.store(0);
    s.playingInterval.store(0);
    s.baseInterval.store(0);
}

const FirmwareContainer *loadedContainerForTesting()
{
    return table().get();
}

} // namespace hidflash

using namespace hidflash;

extern "C" bool Add_Bin_File(const char *path)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes))
        return false;
    std::unique_ptr<FirmwareContainer> container = FirmwareContainer::parse(std::move(bytes));
    if (!container)
        return false;
    // Replaced only after a successful parse, so a bad file leaves the container loaded before in
    // place. The old one is destroyed here, which must not happen while Start_ota_update is using
    // it.
    table() = std::move(container);
    return true;
}

// Checks the arguments and the loaded container, opens the log and the device, shakes hands and
// then runs the sequence, whose result it returns. Its own refusals are -2 for a missing container
// and -1 for the rest.
extern "C" int Start_ota_update(unsigned short vendorId, unsigned short productId, hidflash_progress progress,
                                int playingIntervalMs, int baseIntervalMs, int logSwitch, const char *logFolder)
{
    // The callers give milliseconds, the waits take seconds: 5 becomes 0.005.
    const double playingInterval = playingIntervalMs / 1000.0;
    const double baseInterval = baseIntervalMs / 1000.0;
    FlasherState &s = state();
    // Created before the first return, so every way out restores the timer slack and closes what
    // has been opened by then.
    Run run;

    if (logSwitch == 1 && (!logFolder || !*logFolder)) {
        Console::line("log file path is NULL!");
        return -1;
    }
    const FirmwareContainer *container = table().get();
    if (!container) {
        Console::line("no firmware container loaded: call Add_Bin_File first");
        return -2;
    }
    if (logSwitch == 1) {
        std::string path = logFolder;
        // back() needs a non-empty string, which the check at the top ensures whenever logSwitch
        // is 1.
        const char last = path.back();
        if (last != '/' && last != '\\')
            path += '/';
        path += kLogFileName;
        s.logOn = true;
        s.log = std::fopen(path.c_str(), "w");
    }

    // The device goes into the shared state at once, where Run's destructor finds it even if the
    // handshake fails. A failed init() skips the opening.
    if (hid::init() != 0 || !(s.device = hid::open(vendorId, productId, kChipUsagePage, nullptr))) {
        Console::print("Error: USB Open failed\n");
        return -1;
    }
    Console::print("USB Open successfully\n");

    if (HandShakeDevice() != 1)
        return -1;

    // Started only after the handshake, so a device that does not answer costs no thread and no
    // sound server connection.
    run.startWatcher();
    s.baseInterval.store(baseInterval);
    return RunOtaSequence(*container, progress, playingInterval);
}
