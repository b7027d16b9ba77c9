#pragma once

#include <QString>

// The crash-dump writer: a handler of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an
// alternate stack that writes <folder>yyyyMMddHHmmss.dmp (local time of the crash) with the
// signal and a backtrace, using only async-signal-safe calls, then re-raises the signal so
// the process still dies by it. Everything the handler needs (the folder's bytes, the local
// time offset, the unwinder) is prepared by install, so the handler allocates and loads
// nothing. The offset is the one in force at install.
namespace CrashDump {

// Installs the handler once per process; folder ends in "/". Later calls only change the
// folder. False when the folder is too long or the handler cannot be installed.
bool install(const QString &folder);

// The dump file's name for a time: yyyyMMddHHmmss.dmp of epoch + offsetSeconds, written into
// out (at least NameLength + 1 bytes, zero-terminated). Async-signal-safe.
void formatName(long long epochSeconds, long offsetSeconds, char *out);

constexpr int NameLength = 18; // "yyyyMMddHHmmss.dmp"

} // namespace CrashDump
