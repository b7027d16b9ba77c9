#pragma once

// The plain C interface of the dongle firmware module libvorx_ota.so, which the firmware
// upgrade page loads at run time by its full path and resolves by these names.
//
// The progress callable is a C function with a context pointer: the module hands back the
// context it was given, so the caller finds its own object without any global state.

#ifdef __cplusplus
extern "C" {
#endif

// One overall percentage of the upgrade, rising; 100 only once the dongle confirmed it.
// Called on the thread that runs hidOtaProgress.
typedef void (*vorx_ota_progress)(void *context, int percent);

// A new module instance; it lives until the module is unloaded. Null when none can be made.
typedef void *(*vorxOta_createInst_fn)(void);
// Hands the firmware container at path (NUL-terminated, local 8-bit encoding) to the flasher;
// true when it accepted the file. False while an upgrade runs.
typedef bool (*addfilePath_fn)(void *instance, const char *path);
// Writes the accepted container into the dongle, blocking the calling thread until the
// upgrade ended, and reports its progress through progress(context, percent). One upgrade
// at a time: a call while another runs returns at once without a report.
typedef void (*hidOtaProgress_fn)(void *instance, vorx_ota_progress progress, void *context);

#define VORX_OTA_CREATE_INST "vorxOta_createInst"
#define VORX_OTA_ADD_FILE_PATH "addfilePath"
#define VORX_OTA_PROGRESS "hidOtaProgress"

#ifdef __cplusplus
}
#endif
