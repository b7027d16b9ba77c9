/*
 * Starts GStreamer and pulls a fixed set of its plug-ins into memory by name, stopping early only
 * when GStreamer itself does not start. The list it loads is also the one it reports, so the two
 * cannot drift apart.
 */
#include "platform/media/MediaBackend.h"

#include <gst/gst.h>

namespace {

const char *const kPlayerPlugins[] = {
    "coreelements", "playback", "typefindfunctions", "autodetect", "pulseaudio", "volume",
    "audioconvert", "audioresample", "audiofx", "wavparse", "audioparsers", "mpg123",
};

} // namespace

QStringList MediaBackend::playerPlugins()
{
    QStringList names;
    for (const char *name : kPlayerPlugins)
        names << QString::fromLatin1(name);
    return names;
}

bool MediaBackend::warmUp(QString *error)
{
    GError *failure = nullptr;
    if (!gst_init_check(nullptr, nullptr, &failure)) {
        if (error)
            *error = failure ? QString::fromUtf8(failure->message) : QStringLiteral("no reason given");
        // Accepts a null failure as well, the case the fallback text above covers.
        g_clear_error(&failure);
        return false;
    }
    GstRegistry *registry = gst_registry_get();
    for (const char *name : kPlayerPlugins) {
        GstPlugin *plugin = gst_registry_find_plugin(registry, name);
        if (!plugin)
            continue; // not installed: the player reports what it then cannot play
        // Gives a reference of its own, or null when loading fails, which is passed over. The
        // reference from the registry lookup is a second one, so both are dropped.
        GstPlugin *loaded = gst_plugin_load(plugin);
        if (loaded)
            gst_object_unref(loaded);
        gst_object_unref(plugin);
    }
    return true;
}
