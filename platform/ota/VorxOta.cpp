// libvorx_ota.so: the three functions the firmware upgrade page calls, on libhidflash.
//
// hidflash reports each image of the container from its first verified segment up to 100;
// the module turns these into one rising percentage of the whole container, whose image
// count is the file's first four bytes, and reports 100 only when the chip confirmed it.

#include "platform/ota/vorx_ota.h"

#include "hidflash/hidflash_ota.h"
#include "platform/udev/DongleUsbIds.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned short kOtaVendorId = DongleUsbIds::VendorId;
constexpr unsigned short kOtaProductId = DongleUsbIds::ProductId;
// Extra pause after each encrypted piece while the PC plays sound, and after every piece.
constexpr int kOtaPlayingIntervalMs = 20;
constexpr int kOtaBaseIntervalMs = 0;

struct OtaInstance
{
    uint32_t imageCount = 0; // of the accepted container; 0 while none was accepted
};

// Instances live until the module is unloaded; the page never hands one back.
std::mutex g_otaInstancesLock; // guards g_otaInstances
std::vector<std::unique_ptr<OtaInstance>> g_otaInstances;

// Held for a whole upgrade and while a file is handed over: hidflash's table and device
// are process-wide.
std::mutex g_otaRunLock;

// The running upgrade's progress state; written only by the thread holding g_otaRunLock,
// which is also the one hidflash calls back on.
struct OtaRun
{
    vorx_ota_progress progress = nullptr;
    void *context = nullptr;
    uint32_t imageCount = 1;
    uint32_t image = 0;         // index of the image being written
    unsigned imagePercent = 0;  // its last percentage
    int reported = -1;          // the last overall percentage handed on
};
OtaRun g_otaRun;

void otaReport(int percent)
{
    if (percent <= g_otaRun.reported)
        return;
    g_otaRun.reported = percent;
    if (g_otaRun.progress)
        g_otaRun.progress(g_otaRun.context, percent);
}

void otaImageProgress(unsigned percent)
{
    // An image that reached 100 is done: the next report belongs to the next image.
    if (g_otaRun.imagePercent >= 100 && g_otaRun.image + 1 < g_otaRun.imageCount) {
        ++g_otaRun.image;
        g_otaRun.imagePercent = 0;
    }
    g_otaRun.imagePercent = percent > 100 ? 100 : percent;
    const uint64_t done = uint64_t(g_otaRun.image) * 100 + g_otaRun.imagePercent;
    const int overall = int(done / g_otaRun.imageCount);
    // 100 waits for the chip's confirmation.
    otaReport(overall >= 100 ? 99 : overall);
}

// The container's image count: its first four bytes, little-endian; 0 when unreadable.
uint32_t otaImageCount(const char *path)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file)
        return 0;
    unsigned char bytes[4] = {};
    const size_t read = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (read != sizeof bytes)
        return 0;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void *vorxOta_createInst(void)
{
    std::lock_guard<std::mutex> lock(g_otaInstancesLock);
    g_otaInstances.push_back(std::make_unique<OtaInstance>());
    return g_otaInstances.back().get();
}

extern "C" __attribute__((visibility("default"))) bool addfilePath(void *instance, const char *path)
{
    auto *ota = static_cast<OtaInstance *>(instance);
    if (!ota || !path)
        return false;
    std::unique_lock<std::mutex> run(g_otaRunLock, std::try_to_lock);
    if (!run.owns_lock()) {
        std::fprintf(stderr, "vorx_ota: a file was handed over while an upgrade runs\n");
        return false;
    }
    ota->imageCount = 0;
    const uint32_t count = otaImageCount(path);
    if (count == 0 || !Add_Bin_File(path))
        return false;
    ota->imageCount = count;
    return true;
}

extern "C" __attribute__((visibility("default"))) void hidOtaProgress(void *instance, vorx_ota_progress progress,
                                                                        void *context)
{
    auto *ota = static_cast<OtaInstance *>(instance);
    std::unique_lock<std::mutex> run(g_otaRunLock, std::try_to_lock);
    if (!run.owns_lock()) {
        std::fprintf(stderr, "vorx_ota: an upgrade already runs\n");
        return;
    }
    if (!ota || ota->imageCount == 0) {
        std::fprintf(stderr, "vorx_ota: no firmware file was accepted\n");
        return;
    }
    g_otaRun = OtaRun();
    g_otaRun.progress = progress;
    g_otaRun.context = context;
    g_otaRun.imageCount = ota->imageCount;
    const int result = Start_ota_update(kOtaVendorId, kOtaProductId, otaImageProgress, kOtaPlayingIntervalMs,
                                        kOtaBaseIntervalMs, 0, nullptr);
    std::fprintf(stderr, "vorx_ota: upgrade ended with %d\n", result);
    if (result == 1)
        otaReport(100);
    g_otaRun = OtaRun();
}
