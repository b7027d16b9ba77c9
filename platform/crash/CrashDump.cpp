/*
 * Writes a small text dump when the process gets a fatal signal. install() stores the folder and
 * the time offset in globals and registers the handler, which joins folder and formatted time into
 * a path, writes the signal number and stack addresses there and raises the signal again. The date
 * is worked out by plain arithmetic, since the C library's local time functions may take locks or
 * allocate, which a signal handler must not risk.
 */
#include "platform/crash/CrashDump.h"

#include <QFile>

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace CrashDump {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kFolderCapacity = 4096;
constexpr int kMaxFrames = 128;

// Written by install on the GUI thread before the handler can run, read only by the handler.
char g_folder[kFolderCapacity];
volatile sig_atomic_t g_offsetSeconds = 0;
bool g_installed = false;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long days, int &year, int &month, int &day)
{
    // Counts from 1 March of year 0, so a leap day falls at the end of its year. Day 0 becomes
    // 719468: era 4, year 369 of that era, day 306 of the March-based year, which comes out as 1
    // January 1970.
    days += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down to the
    // earlier era.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

char *putDigits(char *out, long long value, int width)
{
    // Fills from the right, so short values get leading zeros: 7 in width 2 gives "07".
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

void writeText(int fd, const char *text)
{
    size_t left = strlen(text);
    // write may accept only part of the text, so the loop goes on with the remainder.
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

void onSignal(int signal)
{
    // Fits without a check, because install refuses a folder of kFolderCapacity bytes or more.
    char path[kFolderCapacity + NameLength + 1];
    const size_t folderLength = strlen(g_folder);
    memcpy(path, g_folder, folderLength);
    formatName(static_cast<long long>(time(nullptr)), g_offsetSeconds, path + folderLength);

    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char line[32] = "signal ";
        char number[8];
        int digits = 0;
        int value = signal;
        // The digits come out lowest first, and the loop below copies them in reverse.
        do {
            number[digits++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && digits < 7);
        size_t at = strlen(line);
        while (digits > 0)
            line[at++] = number[--digits];
        line[at++] = '\n';
        line[at] = '\0';
        writeText(fd, line);
        void *frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, count, fd);
        close(fd);
    }
    // SA_RESETHAND restored the default action: the re-raised signal ends the process once
    // this handler returns (a fault re-executes its instruction and ends it the same way).
    raise(signal);
}

} // namespace

void formatName(long long epochSeconds, long offsetSeconds, char *out)
{
    long long local = epochSeconds + offsetSeconds;
    long long days = local / 86400;
    long long secondsOfDay = local % 86400;
    // The remainder of a time before 1970 is negative, so a day is borrowed: -1 becomes second
    // 86399 of day -1, named 19691231235959.dmp.
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        --days;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    char *at = putDigits(out, year, 4);
    at = putDigits(at, month, 2);
    at = putDigits(at, day, 2);
    at = putDigits(at, secondsOfDay / 3600, 2);
    at = putDigits(at, secondsOfDay / 60 % 60, 2);
    at = putDigits(at, secondsOfDay % 60, 2);
    // Five bytes, so the terminating zero is copied along with the extension.
    memcpy(at, ".dmp", 5);
}

bool install(const QString &folder)
{
    const QByteArray bytes = QFile::encodeName(folder);
    if (size_t(bytes.size()) >= kFolderCapacity)
        return false;
    memcpy(g_folder, bytes.constData(), size_t(bytes.size()) + 1);

    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        g_offsetSeconds = sig_atomic_t(local.tm_gmtoff);

    // A repeated call has refreshed both the folder and the time offset by this point.
    if (g_installed)
        return true;

    // The first backtrace loads the unwinder, which the handler must not do.
    void *frames[4];
    backtrace(frames, 4);

    // A stack overflow leaves no room on the normal stack for the handler to run. The memory is
    // static because it must outlive this call.
    static char alternateStack[65536];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    if (sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action{};
    action.sa_handler = &onSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        if (sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    g_installed = true;
    return true;
}

} // namespace CrashDump
