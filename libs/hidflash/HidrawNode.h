#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hidflash {

// What the hidraw device node offers beyond hidapi: the output report length from the
// report descriptor, and a write that waits for the node with a time-out.
namespace HidrawNode {

// The longest output report of the descriptor in bytes, with the report id byte in front
// (hidraw takes it first even when the device numbers no reports); 0 when the descriptor
// declares no output report.
int outputReportLength(const uint8_t *descriptor, size_t size);

// The descriptor of the open node fd, read through the hidraw ioctls; empty on failure.
std::string reportDescriptor(int fd);

// Waits at most milliseconds (below 0: without limit) until fd takes a write, then writes
// data zero-padded to reportLength. The bytes written, or -1 with the cause in *error.
int writeWithin(int fd, const unsigned char *data, size_t length, int reportLength, int milliseconds,
                std::wstring *error);

} // namespace HidrawNode
} // namespace hidflash
