/*
 * Keeps lists of language objects in JSON files between runs. Callers build a path with
 * cacheFile() or catalogueFile(), load entries with read(), bring their labels up to date with
 * refreshed() and store a document with write(). The functions share no state, and a failure shows
 * as an empty list or as false.
 */
#include "account/LanguageCache.h"

#include "cloud/http/LogRedactor.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"

#include <QFile>
#include <QSaveFile>
#include <QJsonArray>
#include <QJsonObject>

namespace LanguageCache {

QString cacheFile(const char *key)
{
    return SystemConfig::cachePath() + QStringLiteral("%1.tsn").arg(QLatin1String(key));
}

QString catalogueFile()
{
    return SystemConfig::appDirPath() + QStringLiteral("/%1.tsn").arg(QStringLiteral("all_lang"));
}

QList<MoreLanguageInfo> read(const QString &path)
{
    QList<MoreLanguageInfo> languages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return languages;
    const QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        return languages;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Logged before the error check, so a text that fails to parse leaves its reason in the log
    // too.
    LOG_LINE(LogRedactor::cap(text) + QLatin1Char(' ') + error.errorString());
    if (error.error != QJsonParseError::NoError)
        return languages;
    // A top-level object gives an empty array here, so the loop then adds nothing.
    for (const QJsonValue &value : document.array())
        if (value.isObject())
            languages.append(MoreLanguageInfo::fromJson(value.toObject()));
    return languages;
}

QList<MoreLanguageInfo> refreshed(QList<MoreLanguageInfo> entries, const QList<MoreLanguageInfo> &catalogue)
{
    // entries is a copy of the caller's list, so changing it in place leaves the caller's own list
    // alone.
    for (MoreLanguageInfo &entry : entries) {
        for (const MoreLanguageInfo &known : catalogue) {
            if (known.lang == entry.lang) {
                entry.en = known.en;
                entry.local = known.local;
                entry.name = known.name;
                entry.p_lang = known.p_lang;
                break;
            }
        }
    }
    return entries;
}

bool write(const QString &path, const QJsonDocument &document)
{
    // Written beside the file and renamed over it, so a crash never leaves it half written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = document.toJson(QJsonDocument::Compact);
    // After a short write, cancelWriting() makes the commit() below discard the temporary file,
    // and the old file stays in place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace LanguageCache
