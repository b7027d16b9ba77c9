#include "VorxSetting.h"

#include "SettingKeys.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTextCodec>

namespace {

// The encoding of stored values, independent of the process's locale codec.
QTextCodec *gbk()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    Q_ASSERT_X(codec, "VorxSetting", "no GBK codec");
    return codec;
}

// setting.ini's long-lived object: QSettings writes itself back from the event loop of
// its thread, which must not overlap a read or write made through the store.
class GuardedSettings : public QSettings
{
public:
    GuardedSettings(const QString &file, QMutex *mutex) : QSettings(file, QSettings::IniFormat), m_mutex(mutex) {}

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QSettings::event(event);
        QMutexLocker lock(m_mutex);
        return QSettings::event(event);
    }

private:
    QMutex *const m_mutex;
};

QString settingsKey(const QString &group, const QString &key)
{
    return group + QLatin1Char('/') + key;
}

} // namespace

VorxSetting *VorxSetting::instance()
{
    return Singleton<VorxSetting>::instance();
}

VorxSetting::VorxSetting() : m_systemFileName(QStringLiteral("system.ini")) {}

VorxSetting::VorxSetting(const QString &shippedFile, const QString &settingFile, const QString &systemFile)
    : m_systemFileName(QStringLiteral("system.ini")),
      m_shippedFile(shippedFile),
      m_settingFile(settingFile),
      m_systemFile(systemFile)
{
}

VorxSetting::~VorxSetting()
{
    QMutexLocker lock(&m_mutex);
    m_settings.reset();
}

QSettings &VorxSetting::settings()
{
    if (m_settings)
        return *m_settings;

    const QString source = m_shippedFile.isEmpty() ? SystemConfig::appDirPath() + QStringLiteral("/setting.ini")
                                                   : m_shippedFile;
    const QString target = m_settingFile.isEmpty() ? SystemConfig::configPath() + QStringLiteral("setting.ini")
                                                   : m_settingFile;
    if (QFile::exists(source) && !QFile::exists(target)) {
        const bool copied = QFile::copy(source, target);
        LOG_LINE(QStringLiteral("ini copy from %1 to %2 ret=%3").arg(source, target).arg(copied ? 1 : 0));
    }

    m_settings.reset(new GuardedSettings(target, &m_mutex));
    // Created on whatever thread came first; the GUI thread's event loop writes it back.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() != m_settings->thread())
        m_settings->moveToThread(app->thread());
    return *m_settings;
}

QString VorxSetting::systemFilePath() const
{
    return m_systemFile.isEmpty() ? SystemConfig::sysConfigPath() + m_systemFileName : m_systemFile;
}

QString VorxSetting::encode(const QString &value)
{
    return QString::fromLatin1(gbk()->fromUnicode(value).toBase64());
}

QString VorxSetting::decode(const QString &stored, const QString &defaultValue)
{
    if (stored.isEmpty())
        return defaultValue;
    const QString value = gbk()->toUnicode(QByteArray::fromBase64(gbk()->fromUnicode(stored)));
    return value.isEmpty() ? defaultValue : value;
}

QString VorxSetting::getValue(const QString &group, const QString &key, const QString &defaultValue)
{
    QMutexLocker lock(&m_mutex);
    return decode(settings().value(settingsKey(group, key), QString()).toString(), defaultValue);
}

QString VorxSetting::getCommonValue(const QString &key, const QString &defaultValue)
{
    return getValue(QLatin1String(SettingKeys::GroupCommon), key, defaultValue);
}

void VorxSetting::setValue(const QString &group, const QString &key, const QString &value)
{
    const QString stored = encode(value);
    QMutexLocker lock(&m_mutex);
    settings().setValue(settingsKey(group, key), stored);
}

void VorxSetting::setCommonValue(const QString &key, const QString &value)
{
    setValue(QLatin1String(SettingKeys::GroupCommon), key, value);
}

QString VorxSetting::getRawValue(const QString &key, const QString &defaultValue)
{
    QMutexLocker lock(&m_mutex);
    const QString value =
        settings().value(settingsKey(QLatin1String(SettingKeys::GroupCommon), key), QString()).toString();
    return value.isEmpty() ? defaultValue : value;
}

QString VorxSetting::getSystemValue(const QString &key, const QString &defaultValue)
{
    QMutexLocker lock(&m_mutex);
    const QSettings system(systemFilePath(), QSettings::IniFormat);
    return decode(system.value(settingsKey(QLatin1String(SettingKeys::GroupCommon), key), QString()).toString(),
                  defaultValue);
}

void VorxSetting::setSystemValue(const QString &key, const QString &value)
{
    const QString stored = encode(value);
    QMutexLocker lock(&m_mutex);
    QSettings system(systemFilePath(), QSettings::IniFormat);
    system.setValue(settingsKey(QLatin1String(SettingKeys::GroupCommon), key), stored);
}
