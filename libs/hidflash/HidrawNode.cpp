/*
 * Works out how long a device's output reports are and writes one to a hidraw node within a time
 * limit. reportDescriptor fetches the raw descriptor from the kernel, outputReportLength derives a
 * byte length from such data, and writeWithin takes a length of that kind to pad short reports.
 * The functions share no state and leave the file descriptor open, so it stays the caller's to
 * close.
 */
#include "HidrawNode.h"

#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <algorithm>
#include <map>
#include <vector>

namespace hidflash {
namespace HidrawNode {

namespace {

std::wstring errorText(const char *what, int error)
{
    const std::string text = std::string(what) + ": " + std::strerror(error);
    return std::wstring(text.begin(), text.end());
}

} // namespace

// Walks the descriptor's items and adds up the output bits for each report id. A report size of 8
// with a count of 64 gives 512 bits, hence 64 bytes plus the id byte, 65. Returns 0 if there is no
// output or the length is out of range.
int outputReportLength(const uint8_t *descriptor, size_t size)
{
    struct Globals
    {
        uint32_t reportSize = 0;
        uint32_t reportCount = 0;
        uint32_t reportId = 0;
    };
    Globals globals;
    // Saved global items for Push and Pop, which may nest.
    std::vector<Globals> stack;
    std::map<uint32_t, uint64_t> outputBits; // by report id

    size_t at = 0;
    while (at < size) {
        const uint8_t prefix = descriptor[at];
        if (prefix == 0xFE) { // long item: size byte, tag byte, data
            if (at + 1 >= size)
                break;
            at += 3 + descriptor[at + 1];
            continue;
        }
        // The two low prefix bits code the data size as 0, 1, 2 or 4 bytes, so the code 3 stands
        // for 4. Prefix 0x95 carries one byte.
        const size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // An item cut off by the end of the data stops the walk; the outputs counted so far still
        // go into the result.
        if (at + 1 + dataSize > size)
            break;
        uint32_t value = 0;
        for (size_t i = 0; i < dataSize; ++i)
            value |= uint32_t(descriptor[at + 1 + i]) << (8 * i);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 0 && tag == 9) { // Output
            // Output items of one report add up. The product is formed in 64 bits, as two 32-bit
            // factors could overflow a narrower type.
            outputBits[globals.reportId] += uint64_t(globals.reportSize) * globals.reportCount;
        } else if (type == 1) {
            switch (tag) {
            case 7: globals.reportSize = value; break;
            case 8: globals.reportId = value; break;
            case 9: globals.reportCount = value; break;
            case 10: stack.push_back(globals); break;
            case 11:
                // A Pop without a matching Push is ignored and the current values stay.
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        }
        at += 1 + dataSize;
    }
    uint64_t longest = 0;
    for (const auto &entry : outputBits)
        longest = std::max(longest, entry.second);
    if (longest == 0)
        return 0;
    // Rounds up to whole bytes and adds one for the report id, which hidraw expects in front even
    // when reports are unnumbered: 12 bits give 2 + 1 = 3.
    const uint64_t bytes = (longest + 7) / 8 + 1;
    return bytes > 65536 ? 0 : int(bytes);
}

std::string reportDescriptor(int fd)
{
    int size = 0;
    // The upper bound is the size of the value array in the kernel structure, so the copy below
    // stays inside it.
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE)
        return std::string();
    hidraw_report_descriptor descriptor{};
    // The kernel reads this field to know how many bytes to deliver, so it must be set before the
    // second ioctl.
    descriptor.size = uint32_t(size);
    if (ioctl(fd, HIDIOCGRDESC, &descriptor) < 0)
        return std::string();
    // Built with an explicit length, because descriptor data may contain zero bytes.
    return std::string(reinterpret_cast<const char *>(descriptor.value), size_t(size));
}

int writeWithin(int fd, const unsigned char *data, size_t length, int reportLength, int milliseconds,
                std::wstring *error)
{
    using Clock = std::chrono::steady_clock;
    if (!data || length == 0) {
        *error = L"hid_write_timeout: nothing to write";
        return -1;
    }
    std::vector<unsigned char> report(data, data + length);
    // Fills a short report with zeros up to the full length. Longer data is sent as it is, and a
    // length of 0 or less means no padding.
    if (reportLength > 0 && report.size() < size_t(reportLength))
        report.resize(size_t(reportLength), 0);

    // Fixed once before the loop, so that retries after signals use up the same time budget
    // instead of starting it afresh.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        // A negative time-out keeps -1, which makes poll wait without limit; 0 makes it a single
        // check that returns at once.
        int wait = -1;
        if (milliseconds >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = int(std::max<long long>(left, 0));
        }
        pollfd node{fd, POLLOUT, 0};
        const int ready = poll(&node, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            *error = errorText("hid_write_timeout: poll", errno);
            return -1;
        }
        if (ready == 0) {
            *error = L"hid_write_timeout: the device took no report within the time-out";
            return -1;
        }
        // Tested before writing, since poll can report these conditions together with POLLOUT.
        if (node.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            *error = L"hid_write_timeout: the device is gone";
            return -1;
        }
        const ssize_t written = ::write(fd, report.data(), report.size());
        if (written < 0 && errno == EINTR)
            continue;
        // The node may be full again by the time of the write. That leads back to poll while time
        // remains; after the deadline it is reported as a write error.
        if (written < 0 && errno == EAGAIN && (milliseconds < 0 || Clock::now() < deadline))
            continue;
        if (written < 0) {
            *error = errorText("hid_write_timeout: write", errno);
            return -1;
        }
        // Counts the padded report, so the result can exceed the length passed in: 10 bytes padded
        // to 65 normally give 65.
        return int(written);
    }
}

} // namespace HidrawNode
} // namespace hidflash
