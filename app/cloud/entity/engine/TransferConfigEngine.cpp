/*
 * Holds the transcription settings from the cloud and answers questions about them during a
 * recording. parse merges a reply into the current values, and move assignment takes over a
 * freshly parsed configuration. The query methods then combine those settings with languages,
 * translateLanguage and living, which neither parse nor the assignment touches.
 */
#include "TransferConfigEngine.h"

#include "cloud/entity/BeanJson.h"
#include "core/log/LogLine.h"

#include <algorithm>

TransferConfigEngine &TransferConfigEngine::operator=(TransferConfigEngine &&fresh)
{
    if (this != &fresh) {
        takeScalars(fresh);
        // Swapping leaves the old mapping and targets in fresh, so its lists must not be read as
        // the new configuration afterwards.
        language_mapping.swap(fresh.language_mapping);
        target_languages.swap(fresh.target_languages);
    }
    return *this;
}

// Copies the base part and the plain fields only; a new plain field must be added here or move
// assignment will lose it.
void TransferConfigEngine::takeScalars(const TransferConfigEngine &other)
{
    BaseEntity::operator=(other);
    caption_count = other.caption_count;
    engine_flag = other.engine_flag;
    identify_speaker = other.identify_speaker;
    record_time = other.record_time;
    trans_count = other.trans_count;
    transfer_time = other.transfer_time;
    app_id = other.app_id;
    key = other.key;
    url = other.url;
    secret = other.secret;
    gradeLow = other.gradeLow;
    otherTransfer = other.otherTransfer;
}

void TransferConfigEngine::parse(QJsonObject result)
{
    caption_count = BeanJson::int32(result, "caption_count");
    engine_flag = BeanJson::int32(result, "engine_flag");
    identify_speaker = BeanJson::flag(result, "identify_speaker");
    // A reply without the limit keeps the default: 0 would end every recording at once.
    record_time = result.contains(QLatin1String("record_time")) ? BeanJson::int32(result, "record_time")
                                                                 : DefaultRecordTime;
    trans_count = BeanJson::int32(result, "trans_count");
    transfer_time = BeanJson::int32(result, "transfer_time");

    // Without an engine object the credentials of the previous configuration stay.
    const QJsonObject engine = BeanJson::object(result, "transfer_engine");
    if (!engine.isEmpty()) {
        const QJsonObject config = BeanJson::object(engine, "config");
        // An empty config keeps the old credentials as well; one with keys replaces all four
        // together, so old and new values do not mix.
        if (!config.isEmpty()) {
            app_id = BeanJson::text(config, "app_id");
            key = BeanJson::text(config, "key");
            url = BeanJson::text(config, "url");
            secret = BeanJson::text(config, "secret");
        }
    }

    // Codes from the reply overwrite equal ones and the others stay, whereas target_languages
    // below simply grows.
    if (result.contains(QLatin1String("language_mapping"))) {
        const QJsonObject mapping = BeanJson::object(result, "language_mapping");
        QStringList codes = mapping.keys();
        std::sort(codes.begin(), codes.end());
        for (const QString &code : qAsConst(codes))
            language_mapping.insert(code, BeanJson::text(mapping.value(code)));
    }
    if (result.contains(QLatin1String("target_languages")))
        target_languages.append(BeanJson::textList(result, "target_languages"));

    // The log shows the merged state after this reply, as pairs such as en:en-US.
    QStringList pairs;
    for (auto it = language_mapping.cbegin(); it != language_mapping.cend(); ++it)
        pairs.append(it.key() + QLatin1Char(':') + it.value());
    DEBUG_LINE(QStringLiteral("language_mapping=%1").arg(pairs.join(QLatin1Char(','))));
    DEBUG_LINE(QStringLiteral("target_languages=%1").arg(target_languages.join(QLatin1Char(','))));
}

QString TransferConfigEngine::targetLanguagesText() const
{
    return target_languages.join(QLatin1Char(','));
}

bool TransferConfigEngine::isRecordTimeOver(int elapsedMs) const
{
    // record_time is in seconds. With 60, an elapsed time of 60000 ms is not over yet and 60001 ms
    // is.
    return record_time * 1000 < static_cast<qint64>(elapsedMs);
}

bool TransferConfigEngine::isTransferTimeUsedUp() const
{
    // A zero transfer_time counts only once a key is present, so a configuration without
    // credentials does not report used-up time.
    return !key.isEmpty() && transfer_time == 0;
}

bool TransferConfigEngine::hasPendingText() const
{
    return !translateLanguage.isEmpty();
}

bool TransferConfigEngine::canForwardSentence() const
{
    // living lets sentences through even when no translation language is set.
    return !translateLanguage.isEmpty() || living;
}

bool TransferConfigEngine::takeLanguageChange()
{
    // The first call has nothing to compare with and reports no change. Order matters: going from
    // en,ja to ja,en is a change.
    const bool changed = !lastLanguages.isEmpty() && lastLanguages != languages;
    // Storing the current list makes each change reported once; a second call without a new change
    // returns false.
    lastLanguages = languages;
    return changed;
}

QString TransferConfigEngine::languagesJoined() const
{
    return languages.join(QLatin1Char(','));
}

// Looks the mapping up backwards, from value to key: with en mapped to en-US, the code en-US gives
// en. If several keys share the value, the first in map order wins.
QString TransferConfigEngine::mappedLanguage(const QString &code) const
{
    if (language_mapping.isEmpty())
        return code;
    for (auto it = language_mapping.cbegin(); it != language_mapping.cend(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    // An unknown code comes back unchanged and an empty one becomes the first key, which exists
    // because an empty mapping returned above.
    return code.isEmpty() ? language_mapping.firstKey() : code;
}

// key and secret are left out of the text.
QString TransferConfigEngine::toString() const
{
    return QStringLiteral("TransferConfigEngine { caption_count=%1 engine_flag=%2 identify_speaker=%3 "
                          "record_time=%4 trans_count=%5 transfer_time=%6 app_id=%7 url=%8 otherTransfer=%9 }")
        .arg(QString::number(caption_count), QString::number(engine_flag),
             identify_speaker ? QStringLiteral("true") : QStringLiteral("false"), QString::number(record_time),
             QString::number(trans_count), QString::number(transfer_time), app_id, url,
             otherTransfer ? QStringLiteral("true") : QStringLiteral("false"));
}
