#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Shows a file selected in the user's file manager: the FileManager1 "ShowItems" call on the
// session bus with the file's URL; without a bus or that service, the file's folder opened
// through the opener. The path travels only as a file URL, never as a command argument.
// GUI thread only: the bus call waits for its answer with the event loop running.
class FileRevealer
{
public:
    // Opens a folder's URL; true when the desktop took it.
    using Opener = std::function<bool(const QUrl &folder)>;

    // False, with one log line, when neither the file manager nor the opener took it, and
    // for an empty path.
    static bool reveal(const QString &filePath);
    // Replaces the folder opener; an empty one restores QDesktopServices::openUrl.
    static void setOpener(Opener opener);

    static constexpr int CallTimeoutMs = 3000;
};
