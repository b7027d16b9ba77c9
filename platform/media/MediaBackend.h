#pragma once

#include <QString>
#include <QStringList>

// The multimedia back-end beneath Qt Multimedia's plug-in: GStreamer here. Its first
// initialisation in a process reads its plug-in registry and, on a first start or after a
// plug-in changed, rebuilds it by scanning every plug-in in child processes, which holds the
// caller for most of a second; the first player then loads the plug-ins it plays through.
// warmUp does both ahead of the first player, on a thread that may wait.
namespace MediaBackend {

// Initialises the back-end and loads the plug-ins a record player goes through; blocks as
// long as that takes, so never on the GUI thread. Any thread, any number of times: the
// plug-in's own initialisation on another thread waits for a running one and then finds it
// done. False, with the reason in *error, when the back-end does not initialise.
bool warmUp(QString *error);

// The plug-ins warmUp loads where they are installed: Qt's playback pipeline, the sound
// server's sink and what a WAV or an MP3 file goes through.
QStringList playerPlugins();

} // namespace MediaBackend
