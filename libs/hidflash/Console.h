#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace hidflash {

// The library's progress and error lines: standard output, "Failed to open log file."
// on standard error. A test build may take the lines instead.
namespace Console {

enum class Stream { Out, Err };

void print(const char *format, ...) __attribute__((format(printf, 1, 2)));
void printError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// text and a line end
void line(const char *text);
// "HID error: <text>" in the user's locale, as hid_error texts are wide.
void hidError(const wchar_t *text);

// Null restores the real streams.
void setSinkForTesting(std::function<void(Stream, const std::string &)> sink);

} // namespace Console

// "[%Y-%m-%d %H:%M:%S.mmm] " in local time.
std::string logTimestamp();
// A time stamp, then each byte as two upper-case hex digits and a blank, a line end and a
// new time stamp after every perLine bytes (not after the last one), and a final line end.
std::string hexDump(const uint8_t *bytes, size_t count, size_t perLine);
void WriteLogTimestamp(std::FILE *stream);
void WriteHexDump(const uint8_t *bytes, size_t count, size_t perLine, std::FILE *stream);

} // namespace hidflash
