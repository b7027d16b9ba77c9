// Flashes an image into the simulated chip on the steady clock and compares the wall time
// with the sum of the waits the transfer is configured to make (the reference), and the
// calling thread's CPU time with both.

#include "Console.h"
#include "hidflash/hidflash_ota.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimChip.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double threadCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

QByteArray container(int length)
{
    QByteArray bytes(12, '\0');
    qToLittleEndian(quint32(1), bytes.data());
    bytes[4] = char(0x31);
    qToLittleEndian(quint32(length), bytes.data() + 8);
    QByteArray image(length, '\0');
    quint32 value = 12345;
    for (int i = 0; i < length; ++i) {
        value = value * 1103515245u + 12345u;
        image[i] = char(value >> 16);
    }
    return bytes + image + QByteArray("\x01\x02\x03\x04", 4);
}

} // namespace

int main(int argc, char *argv[])
{
    const int length = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QList<int> intervals;
    for (int i = 2; i < argc; ++i)
        intervals << std::atoi(argv[i]);
    if (intervals.isEmpty())
        intervals = {0, 1, 5};

    QTemporaryDir folder;
    qputenv("PULSE_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no-server"))));
    const QString path = folder.filePath(QStringLiteral("firmware.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(container(length)) < 0)
        return 1;
    file.close();
    hidflash::Console::setSinkForTesting([](hidflash::Console::Stream, const std::string &) {});
    if (!Add_Bin_File(QFile::encodeName(path).constData()))
        return 1;

    std::printf("image %d bytes\n", length);
    std::printf("base ms   wall s   reference s   over %%   cpu s   cpu/wall %%\n");
    for (int base : intervals) {
        SimChip chip;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        const int result = Start_ota_update(SimChip::VendorId, SimChip::ProductId, nullptr, 0, base, 0, nullptr);
        const double cpu = threadCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != 1) {
            std::printf("upgrade failed: %d\n", result);
            return 1;
        }
        // The configured waits: the base interval after every 32-byte piece, 15 ms after
        // every data packet, 10 ms after every answer packet, 100 ms twice in the handshake.
        int pieces = 0;
        int dataPackets = 0;
        const QList<QByteArray> requests = chip.requests();
        for (const QByteArray &request : requests) {
            pieces += (request.size() + 31) / 32;
            dataPackets += quint8(request.at(5)) == 0x85 ? 1 : 0;
        }
        const int answers = requests.size() - dataPackets;
        const double reference = 0.2 + pieces * base / 1000.0 + dataPackets * 0.015 + answers * 0.010;
        std::printf("%7d %8.2f %13.2f %8.2f %7.3f %11.2f\n", base, wall, reference, 100.0 * (wall - reference) / reference,
                    cpu, 100.0 * cpu / wall);
        std::fflush(stdout);
        FakeHidBus::instance().reset();
    }
    return 0;
}
