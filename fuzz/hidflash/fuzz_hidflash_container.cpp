// Feeds arbitrary files to libhidflash's container parser, and builds the configure
// request and segment split of every image of an accepted one.
//
//   fuzz_hidflash_container -max_len=4096 corpus/

#include "Console.h"
#include "Crypto.h"
#include "FirmwareContainer.h"
#include "OtaSequence.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    hidflash::Console::setSinkForTesting([](hidflash::Console::Stream, const std::string &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto container = hidflash::FirmwareContainer::parse(std::vector<uint8_t>(data, data + size));
    if (!container)
        return 0;
    uint64_t end = 4 + 8 * uint64_t(container->images.size());
    for (const hidflash::FirmwareImage &image : container->images) {
        if (image.offset != end || image.offset + image.length > container->file.size())
            std::abort();
        end += image.length;
        const std::vector<uint8_t> configure = hidflash::SendConfigureCommand(*container, image);
        if (configure.size() != 98)
            std::abort();
        hidflash::Crypto::crc32(container->bytes(image), image.length);
        (void)hidflash::segmentSize(image.length);
    }
    return 0;
}
