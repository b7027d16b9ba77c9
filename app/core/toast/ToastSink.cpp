/*
 * Routes each message to the one installed sink, or to the log when there is none.
 */
#include "core/toast/ToastSink.h"

#include "core/log/LogLine.h"

namespace {

ToastSink *g_sink = nullptr; // not owned

} // namespace

ToastSink::~ToastSink()
{
    // Destroying a sink that has been replaced leaves its successor installed.
    if (g_sink == this)
        g_sink = nullptr;
}

void ToastSink::show(int type, const QString &text)
{
    if (g_sink) {
        g_sink->toast(type, text);
        return;
    }
    LOG_LINE(QStringLiteral("toast type=%1 %2").arg(type).arg(text));
}

void ToastSink::install(ToastSink *sink)
{
    g_sink = sink;
}

ToastSink *ToastSink::installed()
{
    return g_sink;
}
