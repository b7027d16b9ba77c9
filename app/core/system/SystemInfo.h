#pragma once

#include <QString>

// Questions about the machine and the process, and the elevated start. The four machine
// answers are computed once per process (an empty one too) and then kept; the others keep
// nothing. Any thread may call them.
namespace SystemInfo {

// The machine's model name from "/sys/class/dmi/id/product_name", cleaned as
// commandOutput cleans; empty when it cannot be read.
QString machineModel();
// The first "model name" of "/proc/cpuinfo", cleaned the same way; empty when there is none.
QString cpuName();
// The standard output of the command: every occurrence of the command's last word removed
// (case ignored), carriage returns and line feeds dropped, white space simplified, at most
// 50 characters. Waits for the command without a time limit; empty when it cannot start.
QString commandOutput(const QString &command);
// "productver=%1 name=%2 ver=%3-%4-%5" of the operating system.
QString osVersionText();
// Never true on this platform.
bool isWindows8OrGreater();

// True when the file exists and accepted a one-byte append of "a" (it grows by one byte);
// a missing file gives false and is not created.
bool isFileWritable(const QString &path);
// Whether the process runs with an effective user id of 0.
bool isAdministrator();
// Elevated starts are not offered here: logs and returns a non-zero error code (EPERM).
unsigned runAsAdmin(const QString &path, bool wait);

// The cleaning of commandOutput on a text, with header the word to remove (none when empty).
QString cleanedOutput(QString text, const QString &header);

constexpr int MaxTextLength = 50;

} // namespace SystemInfo
