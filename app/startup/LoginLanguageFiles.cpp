/*
 * Loads the cached language files into ConfigModel, turning JSON arrays into MoreLanguageInfo
 * lists. An unreadable catalogue or suggestion file leaves the model as it was, while the current
 * transcription languages are repaired with the default language, in the file and in memory.
 * readCatalogue has to run before readSuggestions, which changes lists inside the catalogue the
 * model holds.
 */
#include "startup/LoginLanguageFiles.h"

#include "account/LanguageCache.h"
#include "cloud/entity/config/NewLanguageListEntiy.h"
#include "config/ConfigModel.h"
#include "core/log/LogLine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace LoginLanguageFiles {

namespace {

// A document that is no array gives an empty list, and entries that are no objects are skipped.
// Language codes are not checked here; readCurrentAsrLanguages does that for its own file.
QList<MoreLanguageInfo> languagesOf(const QJsonDocument &document)
{
    QList<MoreLanguageInfo> languages;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        const MoreLanguageInfo language = MoreLanguageInfo::fromJson(value.toObject());
        DEBUG_LINE(language.toString());
        languages.append(language);
    }
    return languages;
}

// Writes the one-language array of the default language; false when it cannot be written.
bool writeDefault(const QString &path)
{
    const MoreLanguageInfo language = ConfigModel::instance()->defaultAsrLanguage();
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the previous file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_LINE(QStringLiteral("default fail path=%1").arg(path));
        return false;
    }
    // An array even for one language, because languagesOf reads nothing else.
    file.write(QJsonDocument(QJsonArray{language.toJson()}).toJson(QJsonDocument::Compact));
    // commit also fails when an earlier write did, which is why the result of write is not tested
    // above.
    if (!file.commit()) {
        LOG_LINE(QStringLiteral("default fail path=%1").arg(path));
        return false;
    }
    LOG_LINE(QStringLiteral("default language=%1 path=%2").arg(language.toString(), path));
    return true;
}

// The languages of a suggestion file, empty when it is missing, empty or malformed.
QList<MoreLanguageInfo> readSuggestionFile(const char *key)
{
    QFile file(LanguageCache::cacheFile(key));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    DEBUG_LINE(QStringLiteral("%1 err=%2").arg(QString::fromUtf8(text), error.errorString()));
    // A parse error looks the same to the caller as a missing file: an empty list, which keeps the
    // suggestions already in the model.
    if (error.error != QJsonParseError::NoError)
        return {};
    return languagesOf(document);
}

} // namespace

void readCatalogue()
{
    QFile file(LanguageCache::catalogueFile());
    // Each early return below leaves the model's current catalogue in place.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    DEBUG_LINE(QStringLiteral("%1 err=%2").arg(QString::fromUtf8(text), error.errorString()));
    if (error.error != QJsonParseError::NoError)
        return;
    NewLanguageListEntiy catalogue;
    catalogue.parse(document.object());
    ConfigModel::instance()->setLanguageBaseList(catalogue);
}

void readCurrentAsrLanguages()
{
    const QString path = LanguageCache::cacheFile("asr_curr_lang");
    // The result can be ignored: if nothing was written, the open below fails, is logged and
    // leaves the model's languages unchanged.
    if (!QFile::exists(path))
        writeDefault(path);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_LINE(QStringLiteral("read asr language fail=%1").arg(path));
        return;
    }
    const QByteArray text = file.readAll();
    // Closed before writeDefault may replace the same path, since Windows refuses to replace a
    // file that is held open.
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    DEBUG_LINE(QStringLiteral("%1 err=%2 code=%3").arg(QString::fromUtf8(text), error.errorString()).arg(error.error));
    // Stays empty after a parse error, which leads to the default further down. From an array
    // holding an entry with code "en", an entry with an empty code and the number 5, only "en"
    // remains.
    QList<MoreLanguageInfo> languages;
    if (error.error == QJsonParseError::NoError)
        languages = languagesOf(document);
    // An entry without a language code is no language.
    languages.erase(std::remove_if(languages.begin(), languages.end(),
                                   [](const MoreLanguageInfo &language) { return language.lang.isEmpty(); }),
                    languages.end());
    // This is the raw array size, so it can be larger than the number of languages kept.
    DEBUG_LINE(QStringLiteral("size=%1").arg(document.array().size()));
    LOG_LINE(QStringLiteral("read asr language=%1 err=%2").arg(path, error.errorString()));
    // A file without a language would leave recordings without one: start again from the default.
    if (languages.isEmpty()) {
        LOG_LINE(QStringLiteral("no asr language in %1, default written").arg(path));
        writeDefault(path);
        // Set apart from the write, so recordings have a language even when the file could not be
        // written.
        languages = {ConfigModel::instance()->defaultAsrLanguage()};
    }
    ConfigModel::instance()->setRecordLanguages(languages);
}

void readSuggestions()
{
    // The two files are independent: one may replace its list while the other leaves the
    // catalogue's own. languageBaseList() gives access to the stored catalogue itself, so the
    // assignment changes the model directly.
    const QList<MoreLanguageInfo> asr = readSuggestionFile("asr_reco_lang");
    if (!asr.isEmpty())
        ConfigModel::instance()->languageBaseList().transferSuggestLanguages = asr;
    const QList<MoreLanguageInfo> trans = readSuggestionFile("trans_reco_lang");
    if (!trans.isEmpty())
        ConfigModel::instance()->languageBaseList().transSuggestLanguages = trans;
}

} // namespace LoginLanguageFiles
