/*
 * Gathers facts about the host for callers: machine model, processor name, system version and
 * privileges, plus a probe for file access and a helper that runs a command. Text from system
 * files and commands passes through one cleaning step. The model, processor, version and Windows 8
 * answers are computed on first call and kept for the life of the process, even when the result is
 * empty.
 */
#include "core/system/SystemInfo.h"

#include "core/log/LogLine.h"

#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <unistd.h>

namespace SystemInfo {

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

// Line breaks are deleted, not turned into spaces, so "Name\r\nAB\r\nCD" with header "name"
// becomes "ABCD". The header is removed wherever it occurs, in any letter case.
QString cleanedOutput(QString text, const QString &header)
{
    if (!header.isEmpty())
        text.remove(header, Qt::CaseInsensitive);
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return text.simplified().left(MaxTextLength);
}

QString commandOutput(const QString &command)
{
    // Splits at every single space without regard to quotes, so an argument cannot contain a
    // space. Even an empty command yields one empty word, which keeps words.last() below valid.
    const QStringList words = command.split(QLatin1Char(' '));
    QStringList arguments = words;
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        return QString();
    // Gives the child end-of-file on its input; a command that reads input would otherwise keep
    // the unlimited wait below from ending.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    process.close();
    return cleanedOutput(output, words.last());
}

QString machineModel()
{
    static const QString model = cleanedOutput(readText(QStringLiteral("/sys/class/dmi/id/product_name")), QString());
    return model;
}

QString cpuName()
{
    static const QString name = [] {
        // Multiline mode lets ^ and $ match at each line, and the first match wins, so the first
        // processor listed supplies the name.
        static const QRegularExpression modelName(QStringLiteral("^model name\\s*:\\s*(.*)$"),
                                                  QRegularExpression::MultilineOption);
        return cleanedOutput(modelName.match(readText(QStringLiteral("/proc/cpuinfo"))).captured(1), QString());
    }();
    return name;
}

QString osVersionText()
{
    static const QString text = [] {
        const QOperatingSystemVersion os = QOperatingSystemVersion::current();
        return QStringLiteral("productver=%1 name=%2 ver=%3-%4-%5")
            .arg(QSysInfo::productVersion(), os.name())
            .arg(os.majorVersion())
            .arg(os.minorVersion())
            .arg(os.microVersion());
    }();
    return text;
}

bool isWindows8OrGreater()
{
    // Qt orders versions only within one system type, so this is false on anything but Windows.
    static const bool windows8 = QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8;
    return windows8;
}

bool isFileWritable(const QString &path)
{
    // Append mode would create a missing file, so existence is checked first.
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    const qint64 written = file.write("a", 1);
    file.close();
    // The write is buffered and may fail only when close flushes it, hence the error check after
    // closing.
    return written >= 0 && file.error() == QFileDevice::NoError;
}

bool isAdministrator()
{
    return geteuid() == 0;
}

unsigned runAsAdmin(const QString &path, bool wait)
{
    LOG_LINE(QStringLiteral("elevated start of %1 (wait=%2) is not available on this platform")
                 .arg(path)
                 .arg(wait ? 1 : 0));
    // Nothing is started; the nonzero errno value tells the caller so.
    return EPERM;
}

} // namespace SystemInfo
