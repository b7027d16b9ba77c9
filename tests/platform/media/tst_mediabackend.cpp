#include "platform/media/MediaBackend.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gst/gst.h>

#include <memory>

// The multimedia back-end's warm-up on a thread of its own, with a registry file of the
// test's own that it builds as a program's first start does.
class TestMediaBackend : public QObject
{
    Q_OBJECT

private slots:
    void aWarmUpOnAnotherThreadBuildsTheRegistryAndLoadsThePlayersPlugins()
    {
        const QString registry = TestEnvironment::freshFolder(QStringLiteral("gst")) + QStringLiteral("/registry.bin");
        qputenv("GST_REGISTRY", QFile::encodeName(registry));
        QVERIFY(!gst_is_initialized());

        bool ok = false;
        QString error;
        std::unique_ptr<QThread> thread(QThread::create([&] { ok = MediaBackend::warmUp(&error); }));
        thread->start();
        QVERIFY(thread->wait());
        QVERIFY2(ok, qPrintable(error));
        QVERIFY(gst_is_initialized());
        QVERIFY(QFileInfo(registry).size() > 0);
        for (const QString &name : MediaBackend::playerPlugins()) {
            GstPlugin *plugin = gst_registry_find_plugin(gst_registry_get(), name.toLatin1().constData());
            QVERIFY2(plugin, qPrintable(name + QStringLiteral(" is not installed")));
            const bool loaded = gst_plugin_is_loaded(plugin);
            gst_object_unref(plugin);
            QVERIFY2(loaded, qPrintable(name + QStringLiteral(" was not loaded")));
        }
        // Again, here: the back-end is ready already.
        QVERIFY2(MediaBackend::warmUp(&error), qPrintable(error));
    }
};

NERBO_TEST_MAIN(TestMediaBackend)
#include "tst_mediabackend.moc"
