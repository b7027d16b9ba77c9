// Feeds arbitrary report sequences to libhidflash's receive path.
//
// Byte 0 picks the receiver: a plaintext packet, an encrypted packet, a 48-byte answer
// (ReceiveData) or the whole handshake. The rest is cut into records of one kind byte and
// 64 report bytes: kind 0 a report as given, 1 a report with id 0xA1, 2 a read that times
// out, 3 a read error. The receiver runs until the reports are used up.
//
//   fuzz_hidflash_receive -max_len=2000 corpus/

#include "Clock.h"
#include "Console.h"
#include "FlasherState.h"
#include "Handshake.h"
#include "PacketTransport.h"
#include "support/hid/FakeHidBus.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Waits end at once; reads never block.
class NoWaitClock : public hidflash::Clock
{
public:
    TimePoint now() override { return m_now; }
    void sleepUntil(TimePoint deadline) override
    {
        if (deadline > m_now)
            m_now = deadline;
    }
    int readTimeout(int) override { return 0; }
    void readTimedOut(int timeoutMs) override { m_now += std::chrono::milliseconds(timeoutMs); }

private:
    TimePoint m_now{};
};

NoWaitClock g_clock;
std::shared_ptr<FakeHidDevice> g_device;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    hidflash::Clock::setForTesting(&g_clock);
    hidflash::Console::setSinkForTesting([](hidflash::Console::Stream, const std::string &) {});
    FakeHidDevice::Identity identity;
    identity.vendorId = 0xBE57;
    identity.productId = 0x0201;
    identity.usagePage = 0xFF88;
    g_device = FakeHidBus::instance().add(identity);
    hidflash::state().device = FakeHidBus::instance().openPath(g_device->identity().path.constData());
    for (size_t i = 0; i < hidflash::state().sessionKey.size(); ++i)
        hidflash::state().sessionKey[i] = uint8_t(0x11 * i);
    hidflash::setChallengeForTesting(std::vector<uint8_t>(18, 7));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int receiver = data[0] % 4;
    for (size_t at = 1; at < size; at += 65) {
        const uint8_t kind = data[at] % 4;
        QByteArray report(reinterpret_cast<const char *>(data + at + 1), int(std::min<size_t>(64, size - at - 1)));
        if (kind == 0 || kind == 1) {
            report = report.leftJustified(64, '\0');
            if (kind == 1)
                report[0] = char(0xA1);
            g_device->pushReport(report);
        } else if (kind == 2) {
            g_device->pushReadTimeout();
        } else {
            g_device->pushReadError();
        }
    }
    std::vector<uint8_t> out(hidflash::kMaxBody);
    for (int round = 0; round < 64 && g_device->pendingReports() > 0; ++round) {
        switch (receiver) {
        case 0: hidflash::Recv_One_Package_Plaintext(out.data()); break;
        case 1: hidflash::Recv_One_Package_Encrypt(out.data()); break;
        case 2: hidflash::ReceiveData(out.data(), 48); break;
        default: hidflash::HandShakeDevice(); break;
        }
    }
    // Drain what a receiver left, so that inputs do not leak into each other.
    while (g_device->pendingReports() > 0)
        hidflash::Recv_One_Package_Plaintext(out.data());
    hidflash::state().readTimedOut = false;
    hidflash::state().extraDelay.store(0);
    return 0;
}
