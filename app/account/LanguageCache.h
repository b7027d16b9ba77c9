#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"

#include <QJsonDocument>
#include <QList>
#include <QString>

// The language lists kept between runs: asr_reco_lang.tsn, trans_reco_lang.tsn and
// asr_curr_lang.tsn in the cache folder (arrays of language objects) and all_lang.tsn, the
// catalogue, in the program's folder. Each file is one compact JSON document, rewritten whole.
namespace LanguageCache {

// cachePath() + key + ".tsn".
QString cacheFile(const char *key);
// appDirPath() + "/all_lang.tsn".
QString catalogueFile();

// The language objects of the file's top-level array; empty when the file cannot be read,
// is empty, is no JSON or holds no array. Elements that are no objects are skipped.
QList<MoreLanguageInfo> read(const QString &path);
// Each entry with "en", "local", "name" and "p_lang" taken from the first catalogue entry of
// the same "lang" (exact comparison); entries the catalogue lacks stay as they were.
QList<MoreLanguageInfo> refreshed(QList<MoreLanguageInfo> entries, const QList<MoreLanguageInfo> &catalogue);
// Replaces the file with the document in compact form, all at once (the old file stays
// whole when writing fails); false when it cannot be written.
bool write(const QString &path, const QJsonDocument &document);

} // namespace LanguageCache
