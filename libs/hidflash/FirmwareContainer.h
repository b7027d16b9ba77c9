#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace hidflash {

// A firmware container as read: a count N, N entries of 8 bytes (id, 3 unread bytes,
// 32-bit length) and the images back to back, all little-endian; the configure command's
// trailer value comes from the file's bytes at size-4 to size-2.
struct FirmwareImage
{
    uint8_t entry[8] = {};
    uint32_t length = 0;
    size_t offset = 0; // of its bytes in the container

    uint8_t id() const { return entry[0]; }
};

struct FirmwareContainer
{
    std::vector<uint8_t> file;
    std::vector<FirmwareImage> images;

    const uint8_t *bytes(const FirmwareImage &image) const { return file.data() + image.offset; }
    // Bytes size-4, size-3, size-2 and a zero byte, as a little-endian value.
    uint32_t trailer() const;

    // The container in file, or null with the refusal printed.
    static std::unique_ptr<FirmwareContainer> parse(std::vector<uint8_t> file);
};

} // namespace hidflash
