#pragma once

#include <QJsonObject>
#include <QString>

// A server reply on the live-share websocket: a JSON object whose "code" is a JSON number
// and whose "logic_id" is a JSON string holding the decimal message kind. A text that is
// no JSON object, a "code" that is no number and a "logic_id" that is no string (a
// numeric one included) leave the empty values: code -1, logic id 0, which match nothing.
struct LivingReply
{
    int code = -1;
    int logicId = 0;
    QJsonObject data;

    static LivingReply parse(const QString &text);
    bool is(int kind, int replyCode) const { return logicId == kind && code == replyCode; }
};

// The "data" of a translation reply; a field of another JSON type reads as empty (0).
struct LivingTranslation
{
    QString translate;
    QString sentenceId;
    QString appRecordId;
    QString targetLang;
    int finalFlag = 0;

    static LivingTranslation fromData(const QJsonObject &data);
    bool isFinal() const { return finalFlag == 1; }
};
