#pragma once

#include "core/util/Singleton.h"

#include <QMutex>
#include <QString>

#include <memory>

// Persistent preferences and sign-in values in two INI files, every value stored as
// the Base64 text of its GBK bytes: setting.ini in the configuration folder, seeded
// once from the copy shipped beside the program and kept open; system.ini in the
// machine-wide settings folder, opened for each call. Safe to use from any thread.
class VorxSetting
{
public:
    static VorxSetting *instance();

    // A store over the given files instead of the program's own.
    VorxSetting(const QString &shippedFile, const QString &settingFile, const QString &systemFile);
    // Writes pending changes of setting.ini.
    ~VorxSetting();
    VorxSetting(const VorxSetting &) = delete;
    VorxSetting &operator=(const VorxSetting &) = delete;

    // setting.ini: the decoded value, or the default when absent or empty.
    QString getValue(const QString &group, const QString &key, const QString &defaultValue = QString());
    QString getCommonValue(const QString &key, const QString &defaultValue = QString());
    void setValue(const QString &group, const QString &key, const QString &value);
    void setCommonValue(const QString &key, const QString &value);

    // Group "common" of setting.ini as plain, undecoded text; the default when empty.
    QString getRawValue(const QString &key, const QString &defaultValue = QString());

    // Group "common" of system.ini; a write is on disk when the call returns. A write that
    // fails, here or when setting.ini is written back, is logged with its keys and the
    // settings status (never the values). While the machine-wide settings folder cannot be
    // created, a read gives the default and a write fails.
    QString getSystemValue(const QString &key, const QString &defaultValue = QString());
    void setSystemValue(const QString &key, const QString &value);

private:
    friend class Singleton<VorxSetting>;
    VorxSetting();

    class IniFile;

    // Opens setting.ini on first use, seeding it from the shipped copy. Needs m_mutex.
    IniFile &settings();
    QString systemFilePath() const;

    static QString encode(const QString &value);
    static QString decode(const QString &stored, const QString &defaultValue);

    QMutex m_mutex;
    std::unique_ptr<IniFile> m_settings;
    const QString m_systemFileName;
    // Empty for the program's own files, which are resolved through SystemConfig.
    const QString m_shippedFile;
    const QString m_settingFile;
    const QString m_systemFile;
};
