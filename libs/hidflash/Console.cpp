/*
 * Formats the library's messages and hands each finished text to emit(), which gives it to an
 * installed sink or else writes and flushes a standard stream. The time stamp and hex dump helpers
 * only build strings, and their Write variants put those into a stream the caller chooses, past
 * the sink.
 */
#include "Console.h"

#include <chrono>
#include <clocale>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace hidflash {
namespace Console {
namespace {

std::mutex g_sinkLock; // guards g_sink
std::function<void(Stream, const std::string &)> g_sink;

// Formats twice, first without a buffer to learn the length, then into one of that size plus the
// terminator. The first pass uses up its argument list, hence the copy. An empty result or a
// formatting error gives an empty string.
std::string format(const char *format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0)
        return std::string();
    std::vector<char> text(size_t(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    return std::string(text.data(), size_t(size));
}

void emit(Stream stream, const std::string &text)
{
    {
        std::lock_guard<std::mutex> lock(g_sinkLock);
        // The sink runs with the lock held, so it must not print through Console or replace
        // itself: the mutex is not recursive.
        if (g_sink) {
            g_sink(stream, text);
            return;
        }
    }
    std::FILE *file = stream == Stream::Out ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

} // namespace

void print(const char *formatText, ...)
{
    va_list arguments;
    va_start(arguments, formatText);
    const std::string text = format(formatText, arguments);
    va_end(arguments);
    emit(Stream::Out, text);
}

void printError(const char *formatText, ...)
{
    va_list arguments;
    va_start(arguments, formatText);
    const std::string text = format(formatText, arguments);
    va_end(arguments);
    emit(Stream::Err, text);
}

void line(const char *text)
{
    emit(Stream::Out, std::string(text) + "\n");
}

void hidError(const wchar_t *text)
{
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    // Copied because the next setlocale() call may overwrite the string it returned.
    const std::string saved = current ? current : "C";
    // %ls converts by LC_CTYPE, and in the "C" locale a character outside ASCII can make the whole
    // formatting fail. The setting belongs to the process, not the thread, so it is put back right
    // after the line.
    std::setlocale(LC_CTYPE, "");
    print("HID error: %ls\n", text ? text : L"");
    std::setlocale(LC_CTYPE, saved.c_str());
}

void setSinkForTesting(std::function<void(Stream, const std::string &)> sink)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = std::move(sink);
}

} // namespace Console

std::string logTimestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same reading of the clock as the seconds, so both parts of the stamp belong
    // together.
    const long long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "[%.*s.%03lld] ", int(length), text, millis);
    return stamp;
}

std::string hexDump(const uint8_t *bytes, size_t count, size_t perLine)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = logTimestamp();
    text.reserve(text.size() + count * 3 + (perLine ? count / perLine : 0) * 26 + 1);
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        text += ' ';
        // With perLine 2, five bytes break after the second and the fourth, but four bytes only
        // after the second, as nothing follows the last. A perLine of 0 keeps all on one line and
        // avoids the division by zero.
        if (perLine && (i + 1) % perLine == 0 && i + 1 < count) {
            text += '\n';
            text += logTimestamp();
        }
    }
    text += '\n';
    return text;
}

void WriteLogTimestamp(std::FILE *stream)
{
    const std::string stamp = logTimestamp();
    std::fwrite(stamp.data(), 1, stamp.size(), stream);
}

void WriteHexDump(const uint8_t *bytes, size_t count, size_t perLine, std::FILE *stream)
{
    const std::string text = hexDump(bytes, count, perLine);
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace hidflash
