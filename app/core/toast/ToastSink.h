#pragma once

#include <QString>

// Where the services send their transient messages. The UI shell installs a sink that shows
// them as toasts; until then, and whenever none is installed, each message becomes one log
// line. Type 0 is neutral, 1 success, any other value an error. GUI thread only.
class ToastSink
{
public:
    virtual ~ToastSink();

    // Called for every message while this sink is installed.
    virtual void toast(int type, const QString &text) = 0;

    // Hands the message to the installed sink, or logs it.
    static void show(int type, const QString &text);
    // Not owned; null restores the log line. The sink stays installed until replaced.
    static void install(ToastSink *sink);
    static ToastSink *installed();
};
