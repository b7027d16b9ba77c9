#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class SentenceEntity;

// The client's messages on the live-share websocket: compact JSON text
// {"logic_id": <number>, "param": <object>}. Pure functions, any thread.
class LivingMessage
{
public:
    // Items per live-share batch message.
    static constexpr int BatchSize = 20;

    // What a sentence item takes from the recording rather than from the sentence.
    struct Recording
    {
        QString recordId;
        QString device; // the dongle's equipment type key
        int recordType = -1;
    };

    static QString compose(int logicId, const QJsonObject &param);

    static QString heartbeat();
    // Holds the session token: never log it as it stands.
    static QString authentication(const QString &version, const QString &token);
    // The stop, share link and share start messages: {"app_record_id": recordId}.
    static QString forRecord(int logicId, const QString &recordId);
    // One sentence state, without its translation.
    static QString sentence(const SentenceEntity &sentence, const Recording &recording, bool final);
    // The batch messages of items, BatchSize to a message, in order; none for no items.
    static QStringList batches(const QList<QJsonObject> &items);

    // The sentence item; "translate" only when withTranslation (batch items).
    static QJsonObject sentenceItem(const SentenceEntity &sentence, const Recording &recording, int finalFlag,
                                    bool withTranslation);

    LivingMessage() = delete;
};
