#include "XLogImp.h"

#include "platform/log/LogAppender.h"
#include "core/util/Singleton.h"

#include <QDebug>

namespace {

// Built-in public key the log records are encrypted to; the private key stays outside the program.
#ifndef NERBO_LOG_PUBLIC_KEY
#define NERBO_LOG_PUBLIC_KEY ""
#endif

// The facade exists before main runs, as every log site expects.
XLogImp *const s_facade = XLogImp::instance();

} // namespace

XLogImp::XLogImp(QObject *parent) : QObject(parent) {}

XLogImp *XLogImp::instance()
{
    return Singleton<XLogImp>::instance();
}

void XLogImp::init(const QString &cacheDir, const QString &logDir)
{
    qDebug() << "XLogImp::init" << cacheDir << logDir;
    xlog::Appender &appender = xlog::Appender::global();
    appender.setLevel(xlog::Level::Info);
    appender.setConsoleOutput(false);
    xlog::AppenderConfig config;
    config.cacheDir = cacheDir;
    config.logDir = logDir;
    config.namePrefix = QStringLiteral("vorx");
    config.cacheDays = 0;
    config.publicKeyHex = QByteArrayLiteral(NERBO_LOG_PUBLIC_KEY);
    appender.open(config);
}

void XLogImp::i(const QString &message)
{
    xlog::Appender &appender = xlog::Appender::global();
    if (!appender.admits(xlog::Level::Info))
        return;
    xlog::Record record;
    record.level = xlog::Level::Info;
    record.file = QByteArrayLiteral("Core\\Log\\XLog\\xlogimp.cpp");
    record.function = QByteArrayLiteral("XLogImp::i");
    record.line = 49;
    record.message = message.toUtf8();
    appender.write(record);
}

void XLogImp::flush()
{
    xlog::Appender::global().flush();
}

void XLogImp::close()
{
    xlog::Appender::global().close();
}
