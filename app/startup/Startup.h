#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <functional>

class QSingleApplication;

// What main runs, from the process environment to the event loop and back: the start-up
// steps in their fixed order, the shut-down with its teardown and the restart on exit code
// 1001. main only calls run; the start-up test program calls it too, with its own options.
namespace Startup {

struct Options
{
    // Before the first settings read (no application object yet): aim the data root.
    std::function<void()> beforeSettings;
    // Once the application object runs, just before the event loop.
    std::function<void(QSingleApplication &)> beforeEventLoop;
};

// The whole program; returns the process exit code.
int run(int argc, char *argv[], const Options &options = Options());

constexpr int RestartCode = 1001;
// Exit code of a copy that could not start because its data root is not writable.
constexpr int NoWritableDataRootCode = 2;

// Sets the web engine's and the multimedia back-end's environment values.
void prepareEnvironment();
// "QT_SCALE_FACTOR" for a stored "display_scale_value": the number in format 'g' with
// precision 6, "0" for a text that is no number.
QByteArray scaleFactorText(const QString &stored);
// The interface language key of a locale's country: "CN" for China, "JA" for Japan, else "EN".
QString localeLanguageKey(QLocale::Country country);
// The language to use: the stored key when there is one, else the locale's.
QString interfaceLanguageKey(const QString &stored, QLocale::Country country);
// What start-up stores under "first_run_type" for a value read: "1" or "0" by the process's
// rights when the value read is empty, else nothing (empty).
QString firstRunTypeToStore(const QString &stored, bool administrator);

// Whether a copy may run: as administrator, with a writable marker file, or with a writable
// data root.
bool passesElevationGate(bool administrator, bool markerWritable, bool dataRootWritable);

// The sign-in pages' releases, run in order at shut-down step 2.
void addSignInRelease(std::function<void()> release);

} // namespace Startup
