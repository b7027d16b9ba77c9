#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QMap>
#include <QStringList>

// The live transcription engine configuration of a recording, with the run-time state
// the recording manager keeps beside it. A copy takes every member, run-time part
// included; the move assignment takes a fresh configuration and keeps the run-time part.
class TransferConfigEngine final : public BaseEntity
{
public:
    static constexpr qint64 DefaultRecordTime = 14400; // seconds, 4 h

    TransferConfigEngine() = default;
    TransferConfigEngine(const TransferConfigEngine &) = default;
    TransferConfigEngine &operator=(const TransferConfigEngine &) = default;
    // Copies the base fields and the configuration part and exchanges language_mapping
    // and target_languages with fresh, which ends up holding the old ones; the run-time
    // part stays as it was.
    TransferConfigEngine &operator=(TransferConfigEngine &&fresh);
    ~TransferConfigEngine() = default;

    // Merges into language_mapping and appends to target_languages; a reply without an
    // engine keeps the previous credentials.
    void parse(QJsonObject result) override;

    // target_languages joined with ",".
    QString targetLanguagesText() const;
    // True when the elapsed time (ms) is past record_time.
    bool isRecordTimeOver(int elapsedMs) const;
    // An engine is configured but no transcription time is left.
    bool isTransferTimeUsedUp() const;
    bool hasPendingText() const;
    // A finished sentence must go on for translation or live sharing.
    bool canForwardSentence() const;
    // Whether the recognition languages changed since the last call; remembers them.
    bool takeLanguageChange();
    QString languagesJoined() const;
    // The program's code for a code reported by the engine.
    QString mappedLanguage(const QString &code) const;
    // Never shows key or secret.
    QString toString() const;

    // Configuration part.
    int caption_count = 0;
    int engine_flag = 0;
    bool identify_speaker = false;
    qint64 record_time = DefaultRecordTime; // longest recording, seconds
    int trans_count = 0;
    qint64 transfer_time = 0; // transcription time left; 0: none
    QString app_id;
    QString key; // credential
    QString url;
    QString secret; // credential
    QMap<QString, QString> language_mapping;
    QStringList target_languages;
    bool gradeLow = false; // set by the fetching code on error code "010618"
    bool otherTransfer = false;

    // Run-time part, written only by the recording manager.
    QStringList lastLanguages;
    QStringList languages;
    QString lastTranslateLanguage;
    QString translateLanguage; // empty: translation off
    bool living = false;
    bool timing = false;
    int timedSeconds = 0;
    qint64 timingStart = 0; // seconds since the epoch

private:
    // The base fields and the configuration part but its two containers.
    void takeScalars(const TransferConfigEngine &other);
};
