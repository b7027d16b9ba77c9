#include "XLogImp.h"

#include "core/log/LogPublicKey.h"
#include "core/util/Singleton.h"
#include "platform/log/LogAppender.h"

#include <QDebug>

namespace {

// The facade exists before main runs, as every log site expects.
XLogImp *const s_facade = XLogImp::instance();

} // namespace

XLogImp::XLogImp(QObject *parent) : QObject(parent)
{
    // Constructed first, so the appender outlives every object created after the
    // facade, including singletons that log from their destructors.
    xlog::Appender::global();
}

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
    // The cache folder keeps the buffer's file, so a session that ends without closing
    // loses no buffered record.
    xlog::AppenderConfig config;
    config.cacheDir = cacheDir;
    config.logDir = logDir;
    config.namePrefix = QStringLiteral("vorx");
    config.publicKeyHex = logPublicKeyHex();
    if (!appender.open(config))
        qWarning() << "XLogImp::init: log files cannot be written to" << logDir;
}

void XLogImp::i(const QString &message)
{
    if (!xlog::Appender::global().admits(xlog::Level::Info))
        return;
    const QByteArray utf8 = message.toUtf8();
    i(utf8.constData(), utf8.size());
}

void XLogImp::i(const char *utf8, int size)
{
    // The literals carry static data: nothing is allocated per record.
    xlog::Appender::global().write(xlog::Level::Info, QByteArray(), QByteArrayLiteral("Core\\Log\\XLog\\xlogimp.cpp"),
                                   QByteArrayLiteral("XLogImp::i"), 49, utf8, size);
}

void XLogImp::flush()
{
    xlog::Appender::global().flush();
}

void XLogImp::close()
{
    xlog::Appender::global().close();
}
