// A program that ends without closing the log: it opens the process-wide appender (file
// prefix "vorx", tag "probe") and two that are never destroyed ("side1" and "side2", tagged
// the same), all with a long delay, has one batch of each written, logs more records and
// returns from main with them still pending. The process-wide one is also closed by its
// destructor; only the exit handler can close the other two. A thread-local object of the main
// thread logs one record more ("late", tagged "late") from its destructor, at exit, before the
// exit handler closes the appender. Arguments: the log folder, the
// cache folder ("" for none), a run name put into every record. Exits 2 when an appender does
// not open.
#include "platform/log/LogAppender.h"
#include "platform/log/LogTestKey.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>

namespace {

// Logs a record when the main thread's thread-local objects are destroyed at exit, after the
// appender's own ones: it is made before the thread logs.
struct LateLogger
{
    ~LateLogger()
    {
        xlog::Record record;
        record.tag = "late";
        record.file = "LogExitProbe.cpp";
        record.function = "~LateLogger";
        record.message = "late";
        xlog::Appender::global().write(record);
    }
    void touch() {}
};

} // namespace

int main(int argc, char *argv[])
{
    thread_local LateLogger late;
    late.touch();
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    xlog::AppenderConfig config;
    config.logDir = QString::fromLocal8Bit(argv[1]);
    config.cacheDir = QString::fromLocal8Bit(argv[2]);
    config.namePrefix = QStringLiteral("vorx");
    config.publicKeyHex = logtestkey::publicHex();
    config.maxDelayMs = 3600 * 1000;
    xlog::Appender &appender = xlog::Appender::global();
    if (!appender.open(config))
        return 2;
    // Reachable through statics, so no leak, and never destroyed, so no destructor closes them.
    static xlog::Appender *const side1 = new xlog::Appender;
    static xlog::Appender *const side2 = new xlog::Appender;
    const QList<QPair<xlog::Appender *, QByteArray>> targets{{&appender, "probe"}, {side1, "side1"}, {side2, "side2"}};
    for (const auto &target : targets) {
        if (target.first == &appender)
            continue;
        xlog::AppenderConfig sideConfig = config;
        sideConfig.namePrefix = QString::fromLatin1(target.second);
        if (!target.first->open(sideConfig))
            return 2;
    }

    const QByteArray run(argv[3]);
    for (const auto &target : targets) {
        xlog::Record record;
        record.tag = target.second;
        record.file = "LogExitProbe.cpp";
        record.function = "main";
        record.message = run + " first";
        target.first->write(record);
        target.first->flushSync(); // the writer has worked once, as in any longer run
        for (int n = 0; n < 20; ++n) {
            record.message = run + " pending " + QByteArray::number(n);
            target.first->write(record);
        }
    }
    return 0;
}
