// A scripted stand-in for the firmware module libvorx_ota.so, built once per script with
// the SCRIPTED_OTA_* definitions: whether it accepts the file, the percentages it reports,
// the pause before each, or a release by the test before each (gated). It exports the
// module's three functions (under other names with SCRIPTED_OTA_NO_EXPORTS) and what the
// test reads back.

#include "platform/ota/vorx_ota.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#define SCRIPTED_OTA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_scriptLock; // guards everything below
std::condition_variable g_scriptReleased;
int g_scriptPermits = 0;
int g_scriptCreated = 0;
int g_scriptAdded = 0;
int g_scriptRuns = 0;
int g_scriptRunsEnded = 0;
std::string g_scriptLastPath;
int g_scriptInstance = 0;

std::vector<int> scriptSteps()
{
    std::vector<int> steps;
    std::stringstream text(SCRIPTED_OTA_STEPS);
    std::string item;
    while (std::getline(text, item, ','))
        if (!item.empty())
            steps.push_back(std::atoi(item.c_str()));
    return steps;
}

// Waits for the test's release (gated) or the script's pause; false when none came in time.
bool scriptWaitForStep()
{
    if (!SCRIPTED_OTA_GATED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SCRIPTED_OTA_DELAY_MS));
        return true;
    }
    std::unique_lock<std::mutex> lock(g_scriptLock);
    if (!g_scriptReleased.wait_for(lock, std::chrono::seconds(60), [] { return g_scriptPermits > 0; }))
        return false;
    --g_scriptPermits;
    return true;
}

} // namespace

// Without the module's names the same functions are exported under others.
#ifdef SCRIPTED_OTA_NO_EXPORTS
#define vorxOta_createInst scriptedOta_createInstUnnamed
#define addfilePath scriptedOta_addfilePathUnnamed
#define hidOtaProgress scriptedOta_hidOtaProgressUnnamed
#endif

SCRIPTED_OTA_EXPORT void *vorxOta_createInst(void)
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    ++g_scriptCreated;
    return &g_scriptInstance;
}

SCRIPTED_OTA_EXPORT bool addfilePath(void *instance, const char *path)
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    ++g_scriptAdded;
    g_scriptLastPath = instance == &g_scriptInstance && path ? path : "";
    return SCRIPTED_OTA_ACCEPT != 0;
}

SCRIPTED_OTA_EXPORT void hidOtaProgress(void *instance, vorx_ota_progress progress, void *context)
{
    {
        std::lock_guard<std::mutex> lock(g_scriptLock);
        ++g_scriptRuns;
    }
    if (instance == &g_scriptInstance) {
        for (int percent : scriptSteps()) {
            if (!scriptWaitForStep())
                break;
            progress(context, percent);
        }
    }
    std::lock_guard<std::mutex> lock(g_scriptLock);
    ++g_scriptRunsEnded;
}

// What the test reads: "created", "added", "runs" or "ended" counts.
SCRIPTED_OTA_EXPORT int scriptedOta_count(const char *what)
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    if (std::strcmp(what, "created") == 0)
        return g_scriptCreated;
    if (std::strcmp(what, "added") == 0)
        return g_scriptAdded;
    if (std::strcmp(what, "runs") == 0)
        return g_scriptRuns;
    if (std::strcmp(what, "ended") == 0)
        return g_scriptRunsEnded;
    return -1;
}

// The path of the last addfilePath, NUL-terminated into buffer; its length.
SCRIPTED_OTA_EXPORT int scriptedOta_lastPath(char *buffer, int size)
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    std::strncpy(buffer, g_scriptLastPath.c_str(), size_t(size));
    buffer[size - 1] = '\0';
    return int(g_scriptLastPath.size());
}

// Lets the next reports of a gated script go.
SCRIPTED_OTA_EXPORT void scriptedOta_release(int reports)
{
    {
        std::lock_guard<std::mutex> lock(g_scriptLock);
        g_scriptPermits += reports;
    }
    g_scriptReleased.notify_all();
}
