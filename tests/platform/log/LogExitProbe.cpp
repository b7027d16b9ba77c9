// A program that ends without closing the log: it opens a second appender that is never
// destroyed (file prefix "side", tag "side"), then the process-wide one (tag "probe"), both
// with a long delay, has one batch of each written, logs more records and returns from main
// with them still pending. Only the exit handler can close the second appender, and it is
// not the last opened. Arguments: the log folder, the cache folder ("" for none), a run name
// put into every record. Exits 2 when an appender does not open.
#include "platform/log/LogAppender.h"
#include "platform/log/LogTestKey.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    xlog::AppenderConfig config;
    config.logDir = QString::fromLocal8Bit(argv[1]);
    config.cacheDir = QString::fromLocal8Bit(argv[2]);
    config.namePrefix = QStringLiteral("vorx");
    config.publicKeyHex = logtestkey::publicHex();
    config.maxDelayMs = 3600 * 1000;
    xlog::AppenderConfig sideConfig = config;
    sideConfig.namePrefix = QStringLiteral("side");
    // Reachable through a static, so no leak, and never destroyed, so no destructor closes it.
    static xlog::Appender *const side = new xlog::Appender;
    if (!side->open(sideConfig))
        return 2;
    xlog::Appender &appender = xlog::Appender::global();
    if (!appender.open(config))
        return 2;

    const QByteArray run(argv[3]);
    for (xlog::Appender *const target : {side, &appender}) {
        xlog::Record record;
        record.tag = target == side ? "side" : "probe";
        record.file = "LogExitProbe.cpp";
        record.function = "main";
        record.message = run + " first";
        target->write(record);
        target->flushSync(); // the writer has worked once, as in any longer run
        for (int n = 0; n < 20; ++n) {
            record.message = run + " pending " + QByteArray::number(n);
            target->write(record);
        }
    }
    return 0;
}
