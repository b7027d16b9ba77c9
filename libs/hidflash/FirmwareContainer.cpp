/*
 * Splits a firmware file into its images by walking the entry table once. Images are kept as
 * offsets into the file, not as pointers, so the bytes can be moved into the container at the end.
 */
#include "FirmwareContainer.h"

#include "Console.h"

namespace hidflash {
namespace {

uint32_t le32(const uint8_t *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

uint32_t FirmwareContainer::trailer() const
{
    // A file ending in 11 22 33 44 (hex) gives 0x332211; the last byte is left out.
    const size_t size = file.size();
    return size < 4 ? 0 : uint32_t(file[size - 4]) | uint32_t(file[size - 3]) << 8 | uint32_t(file[size - 2]) << 16;
}

std::unique_ptr<FirmwareContainer> FirmwareContainer::parse(std::vector<uint8_t> file)
{
    const uint64_t size = file.size();
    if (size < 4 || le32(file.data()) == 0) {
        Console::line("get bin file error ");
        return nullptr;
    }
    const uint64_t count = le32(file.data());
    // Checked in 64 bits: a count whose table cannot fit the file is refused at once.
    if (count > (size - 4) / 8) {
        Console::line("Error:  Data may be incomplete or corrupted.");
        return nullptr;
    }
    auto container = std::make_unique<FirmwareContainer>();
    container->images.reserve(size_t(count));
    // The first image follows the table: with two entries these lie at 4 and 12, and the image
    // bytes start at 20.
    uint64_t next = 4 + 8 * count;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entryAt = 4 + 8 * i;
        FirmwareImage image;
        std::copy(file.begin() + long(entryAt), file.begin() + long(entryAt + 8), image.entry);
        image.length = le32(image.entry + 4);
        // next never exceeds size, and the sum is formed in 64 bits, so a huge length cannot wrap
        // around and pass. Bytes left over after the last image are accepted.
        if (next + image.length > size) {
            Console::line("Error: Offset out of range. Data may be incomplete or corrupted.");
            return nullptr;
        }
        image.offset = size_t(next);
        next += image.length;
        container->images.push_back(image);
    }
    container->file = std::move(file);
    return container;
}

} // namespace hidflash
