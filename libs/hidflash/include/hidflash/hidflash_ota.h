#pragma once

// The flasher's own functions of libhidflash.so, apart from its hidapi functions (in
// hidflash.h), so that code which also sees another hidapi declaration can use them.

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(HIDFLASH_LIBRARY)
#define HIDFLASH_EXPORT __attribute__((visibility("default")))
#else
#define HIDFLASH_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct hid_device_;
typedef struct hid_device_ hid_device;

// Progress of the image being written: the percentage of its segments the chip verified.
typedef void (*hidflash_progress)(unsigned int percent);

// Reads the container at path (8-bit, NUL-terminated) into the image table. False, with
// the table of an earlier call left in place, when the file cannot be read or is refused.
HIDFLASH_EXPORT bool Add_Bin_File(const char *path);

// Opens the chip's HID interface, authenticates it and writes every image of the table.
// 1: the chip confirmed the new images; -1: empty log folder with the log on, HID open or
// handshake failed; -2: no container loaded, a request could not be sent, a wrong
// current-version answer or a failed data phase; -3: an answer missing or refused.
HIDFLASH_EXPORT int Start_ota_update(unsigned short vendorId, unsigned short productId, hidflash_progress progress,
                                     int playingIntervalMs, int baseIntervalMs, int logSwitch, const char *logFolder);

#ifdef __cplusplus
}
#endif
