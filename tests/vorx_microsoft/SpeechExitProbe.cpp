#include "SpeechPlugin.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

// A host that leaves its end to the application object: once its session started it
// destroys the instance, whose stop the service never answers, and returns from main without
// joining the plug-in's sessions. Arguments: the service's key and URL. Exits with 0 after
// the session started, 2 when the plug-in cannot be loaded, 3 when no session started.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    SpeechPlugin plugin;
    QString error;
    if (!plugin.load(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    void *instance = plugin.createInst(arguments.at(1), arguments.at(2));
    plugin.start(instance, QStringLiteral("en-US"), false);
    SpeechReceiver receiver;
    plugin.connectAll(instance, &receiver);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (receiver.sessionIds.isEmpty())
            return;
        poll.stop();
        plugin.destroyInst(instance);
        app.quit();
    });
    poll.start(10);
    QTimer::singleShot(30000, &app, [&app] { app.exit(3); });
    return app.exec();
}
