#include "BaseParamSource.h"

#include <QFile>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

namespace {

constexpr int kMaxDescriptionLength = 50;

QString cleaned(QString text)
{
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return text.simplified().left(kMaxDescriptionLength);
}

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

BaseParamSource::~BaseParamSource() = default;

QJsonObject BaseParamSource::dongleInfo() const
{
    return QJsonObject();
}

EarbudIdentity BaseParamSource::earbuds() const
{
    return EarbudIdentity();
}

QString BaseParamSource::interfaceLanguage() const
{
    return QString();
}

QString BaseParamSource::cpuName() const
{
    static const QString name = [] {
        static const QRegularExpression modelName(QStringLiteral("^model name\\s*:\\s*(.*)$"),
                                                  QRegularExpression::MultilineOption);
        return cleaned(modelName.match(readFile(QStringLiteral("/proc/cpuinfo"))).captured(1));
    }();
    return name;
}

QString BaseParamSource::machineModel() const
{
    static const QString model = cleaned(readFile(QStringLiteral("/sys/class/dmi/id/product_name")));
    return model;
}

QString BaseParamSource::osVersionText() const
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

bool BaseParamSource::isWindows8OrGreater() const
{
    static const bool windows8 = QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8;
    return windows8;
}
