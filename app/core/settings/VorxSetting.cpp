/*
 * Stores text settings in two INI files, each value turned into GBK bytes and then Base64, and
 * hands back the caller's default where nothing usable is stored. setting.ini is opened on first
 * use and kept open: a write changes memory at once and reaches the disk later from the event
 * loop, or at the latest on destruction. system.ini is opened for each call and written before the
 * call returns. One mutex covers both files and the delayed write-back, so code that already holds
 * it must not call a public method of the store.
 */
#include "VorxSetting.h"

#include "SettingKeys.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>

namespace {

// The encoding of stored values, independent of the process's locale codec.
QTextCodec *gbk()
{
    // Encoding and decoding both rest on this codec. Replacing it would garble non-ASCII values
    // already stored.
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    Q_ASSERT_X(codec, "VorxSetting", "no GBK codec");
    return codec;
}

QString statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError:
        return QStringLiteral("NoError");
    case QSettings::AccessError:
        return QStringLiteral("AccessError");
    case QSettings::FormatError:
        return QStringLiteral("FormatError");
    }
    return QString::number(int(status));
}

// Logs a failed write of settings with the keys it carried; values are never logged.
void reportWrite(const QSettings &settings, const QStringList &keys)
{
    if (settings.status() != QSettings::NoError)
        LOG_LINE(QStringLiteral("settings write failed: %1 keys=%2 status=%3")
                     .arg(settings.fileName(), keys.join(QLatin1Char(',')), statusText(settings.status())));
}

QString settingsKey(const QString &group, const QString &key)
{
    // QSettings takes the part before "/" as the section, so "common/uuid" is the entry uuid under
    // [common].
    return group + QLatin1Char('/') + key;
}

} // namespace

// setting.ini's long-lived object: QSettings writes itself back from the event loop of
// its thread, which must not overlap a read or write made through the store.
class VorxSetting::IniFile : public QSettings
{
public:
    // The mutex belongs to the store, which destroys this object before its own members go.
    IniFile(const QString &file, QMutex *mutex) : QSettings(file, QSettings::IniFormat), m_mutex(mutex) {}

    // Needs the mutex.
    void setStoredValue(const QString &key, const QString &stored)
    {
        setValue(key, stored);
        // A key set several times before a write-back is listed once in the failure log.
        if (!m_unwritten.contains(key))
            m_unwritten << key;
    }

    // Writes pending changes now. Needs the mutex.
    void writeBack()
    {
        // Does not lock, since its caller already holds the mutex. The status is checked after
        // sync because only the actual write can reveal a failure.
        sync();
        checkWritten();
    }

protected:
    bool event(QEvent *event) override
    {
        // QSettings posts this event to itself after a change and writes the file when it arrives.
        // No store method is on the stack then, so the mutex has to be taken here; other events
        // touch no settings and pass without it.
        if (event->type() != QEvent::UpdateRequest)
            return QSettings::event(event);
        QMutexLocker lock(m_mutex);
        const bool done = QSettings::event(event);
        checkWritten();
        return done;
    }

private:
    void checkWritten()
    {
        // Nothing was set since the last check, for example when writeBack ran before the posted
        // event arrived. An error status would otherwise be logged with no keys.
        if (m_unwritten.isEmpty())
            return;
        reportWrite(*this, m_unwritten);
        // Cleared after a failure as well, so the next report names only keys set since this one.
        m_unwritten.clear();
    }

    QMutex *const m_mutex;
    QStringList m_unwritten; // keys set since the last write-back
};

VorxSetting *VorxSetting::instance()
{
    return Singleton<VorxSetting>::instance();
}

// The file paths stay empty here and are worked out on first use, so constructing the store
// touches no file.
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
    // QSettings would also write on its own destruction, but without reporting a failure. If the
    // file was never opened there is nothing to write.
    if (m_settings)
        m_settings->writeBack();
    m_settings.reset();
}

// Needs the mutex: the first call creates the object, and two threads arriving together would
// otherwise both do so.
VorxSetting::IniFile &VorxSetting::settings()
{
    if (m_settings)
        return *m_settings;

    const QString source = m_shippedFile.isEmpty() ? SystemConfig::appDirPath() + QStringLiteral("/setting.ini")
                                                   : m_shippedFile;
    // Appends the name without a slash, so configPath has to end with a separator, unlike
    // appDirPath above.
    const QString target = m_settingFile.isEmpty() ? SystemConfig::configPath() + QStringLiteral("setting.ini")
                                                   : m_settingFile;
    // Runs before the file is opened, so that the first read already sees the shipped values. An
    // existing target is never overwritten; after a failed copy the store starts without them.
    if (QFile::exists(source) && !QFile::exists(target)) {
        const bool copied = QFile::copy(source, target);
        LOG_LINE(QStringLiteral("ini copy from %1 to %2 ret=%3").arg(source, target).arg(copied ? 1 : 0));
    }

    m_settings.reset(new IniFile(target, &m_mutex));
    // Created on whatever thread came first; the GUI thread's event loop writes it back.
    QCoreApplication *app = QCoreApplication::instance();
    // moveToThread must be called from the object's current thread, which holds here because it
    // was just created. Without an application object it stays on this thread.
    if (app && app->thread() != m_settings->thread())
        m_settings->moveToThread(app->thread());
    return *m_settings;
}

QString VorxSetting::systemFilePath() const
{
    if (!m_systemFile.isEmpty())
        return m_systemFile;
    // Without its folder the bare name would land in the working folder.
    const QString folder = SystemConfig::sysConfigPath();
    // An empty result tells the callers that there is no place for the file, and both test for it
    // before opening anything.
    return folder.isEmpty() ? QString() : folder + m_systemFileName;
}

QString VorxSetting::encode(const QString &value)
{
    // "18" becomes "MTg=". A value has to be expressible in GBK to come back unchanged.
    return QString::fromLatin1(gbk()->fromUnicode(value).toBase64());
}

QString VorxSetting::decode(const QString &stored, const QString &defaultValue)
{
    if (stored.isEmpty())
        return defaultValue;
    const QString value = gbk()->toUnicode(QByteArray::fromBase64(gbk()->fromUnicode(stored)));
    // A stored empty string also ends up as the default, so an entry cannot be set to empty in a
    // way that differs from never having been set.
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
    // Encoding needs no shared state, so it is done before the lock is taken.
    const QString stored = encode(value);
    QMutexLocker lock(&m_mutex);
    settings().setStoredValue(settingsKey(group, key), stored);
}

void VorxSetting::setCommonValue(const QString &key, const QString &value)
{
    setValue(QLatin1String(SettingKeys::GroupCommon), key, value);
}

QString VorxSetting::getRawValue(const QString &key, const QString &defaultValue)
{
    QMutexLocker lock(&m_mutex);
    // Skips decode, so the text is returned just as it stands in the file.
    const QString value =
        settings().value(settingsKey(QLatin1String(SettingKeys::GroupCommon), key), QString()).toString();
    return value.isEmpty() ? defaultValue : value;
}

QString VorxSetting::getSystemValue(const QString &key, const QString &defaultValue)
{
    QMutexLocker lock(&m_mutex);
    const QString file = systemFilePath();
    if (file.isEmpty())
        return defaultValue;
    // A fresh object for this call only, so there is no pending state that would need the event
    // loop.
    const QSettings system(file, QSettings::IniFormat);
    return decode(system.value(settingsKey(QLatin1String(SettingKeys::GroupCommon), key), QString()).toString(),
                  defaultValue);
}

void VorxSetting::setSystemValue(const QString &key, const QString &value)
{
    const QString stored = encode(value);
    QMutexLocker lock(&m_mutex);
    const QString fullKey = settingsKey(QLatin1String(SettingKeys::GroupCommon), key);
    const QString file = systemFilePath();
    if (file.isEmpty()) {
        LOG_LINE(QStringLiteral("settings write failed: %1 keys=%2: its folder cannot be created")
                     .arg(m_systemFileName, fullKey));
        return;
    }
    QSettings system(file, QSettings::IniFormat);
    system.setValue(fullKey, stored);
    // Forces the write now, because the status is read on the next line and the object ends with
    // this method.
    system.sync();
    reportWrite(system, {fullKey});
}
