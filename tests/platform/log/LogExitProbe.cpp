// A program that ends without closing the log: it opens the process-wide appender with a long
// delay, has one batch written, logs more records and returns from main with them still
// pending. Arguments: the log folder, the cache folder ("" for none), a run name put into every
// record. Exits 2 when the appender does not open.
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
    xlog::Appender &appender = xlog::Appender::global();
    if (!appender.open(config))
        return 2;

    const QByteArray run(argv[3]);
    xlog::Record record;
    record.tag = "probe";
    record.file = "LogExitProbe.cpp";
    record.function = "main";
    record.message = run + " first";
    appender.write(record);
    appender.flushSync(); // the writer has worked once, as in any longer run
    for (int n = 0; n < 20; ++n) {
        record.message = run + " pending " + QByteArray::number(n);
        appender.write(record);
    }
    return 0;
}
