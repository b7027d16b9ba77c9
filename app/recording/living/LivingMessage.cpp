/*
 * Builds the JSON texts the client sends on the live-share websocket. The message builders end in
 * compose, which wraps their parameters in the common envelope. A sentence travels in one of two
 * ways: alone through sentence(), or as items the caller makes with sentenceItem and hands to
 * batches().
 */
#include "recording/living/LivingMessage.h"

#include "recording/living/LivingConstants.h"
#include "store/entity/SentenceEntity.h"

#include <QJsonDocument>

using namespace LivingConstantsNamespace;

QString LivingMessage::compose(int logicId, const QJsonObject &param)
{
    const QJsonObject message{{QStringLiteral("logic_id"), logicId}, {QStringLiteral("param"), param}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QString LivingMessage::heartbeat()
{
    return compose(EPSocketEngineLogicHeartbeat, QJsonObject());
}

// The nested braces build the param object in place; the version goes out as "fver", while "cver"
// is a fixed text.
QString LivingMessage::authentication(const QString &version, const QString &token)
{
    return compose(EPSocketEngineLogicAuth, {{QStringLiteral("cver"), QStringLiteral("0")},
                                             {QStringLiteral("fver"), version},
                                             {QStringLiteral("platform"), QStringLiteral("windows")},
                                             {QStringLiteral("token"), token}});
}

QString LivingMessage::forRecord(int logicId, const QString &recordId)
{
    return compose(logicId, {{QStringLiteral("app_record_id"), recordId}});
}

// The flag goes out as the number 1 or 0, not as a JSON boolean; LivingTranslation::isFinal
// likewise tests for 1.
QString LivingMessage::sentence(const SentenceEntity &sentence, const Recording &recording, bool final)
{
    return compose(EPSocketEngineSingleSend, sentenceItem(sentence, recording, final ? 1 : 0, false));
}

// Cuts the list by filling one array and sending it when full: 45 items give messages of 20, 20
// and 5.
QStringList LivingMessage::batches(const QList<QJsonObject> &items)
{
    QStringList messages;
    QJsonArray data;
    for (const QJsonObject &item : items) {
        data.append(item);
        if (data.size() == BatchSize) {
            messages << compose(EPSocketEngineLogicLiveShareBatch, {{QStringLiteral("data"), data}});
            // Starts afresh, else the next message would repeat the items just sent.
            data = QJsonArray();
        }
    }
    // Sends the remainder. After exactly 40 items nothing is left, so no third message with an
    // empty array follows.
    if (!data.isEmpty())
        messages << compose(EPSocketEngineLogicLiveShareBatch, {{QStringLiteral("data"), data}});
    return messages;
}

QJsonObject LivingMessage::sentenceItem(const SentenceEntity &sentence, const Recording &recording, int finalFlag,
                                        bool withTranslation)
{
    // Both times are kept as text, and one that is no number counts as 0. A start of "1500" and an
    // end of "4200" give 2700. The difference must fit 32 bits.
    const qint32 duration = static_cast<qint32>(sentence.ENDTIME.toLongLong() - sentence.STARTTIME.toLongLong());
    // Two fields are reduced to numbers: "source" is 1 for "mic" and 2 for any other text,
    // "subsection" is 1 when WP is "g", else 0.
    QJsonObject item{{QStringLiteral("app_record_id"), recording.recordId},
                     {QStringLiteral("sentence_id"), sentence.SENTENCEID},
                     {QStringLiteral("offset"), sentence.STARTTIME},
                     {QStringLiteral("duration"), duration},
                     {QStringLiteral("final_flag"), finalFlag},
                     {QStringLiteral("message"), sentence.CONTENT},
                     {QStringLiteral("source_lang"), sentence.SRCLANGUAGE},
                     {QStringLiteral("target_lang"), sentence.TARLANGUAGE},
                     {QStringLiteral("source"), sentence.SOURCE == QLatin1String("mic") ? 1 : 2},
                     {QStringLiteral("subsection"), sentence.WP == QLatin1String("g") ? 1 : 0},
                     {QStringLiteral("role_name"), sentence.ROLENAME},
                     {QStringLiteral("role_id"), sentence.ROLEID},
                     {QStringLiteral("device"), recording.device},
                     {QStringLiteral("record_type"), recording.recordType}};
    // Without a translation the key is left out altogether, rather than sent empty.
    if (withTranslation)
        item.insert(QStringLiteral("translate"), sentence.TRANSLATION);
    return item;
}
