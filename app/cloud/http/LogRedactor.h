#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Makes request and reply texts fit for the log: the values of credential keys (tokens,
// passwords, verification codes and certificates, sign-in keys, engine and storage
// credentials) are replaced, at any depth, and the text is cut to a bounded length.
class LogRedactor
{
public:
    // The compact JSON text of data with every credential value replaced by "***", capped.
    // Data that is no JSON object or array is not shown, only its length.
    static QString redactJson(const QByteArray &data);
    // A message that may be JSON: as redactJson when it is a JSON object or array, else
    // the text itself, capped.
    static QString redactText(const QString &text);
    // The same replacement on a parsed value.
    static QJsonValue redact(const QJsonValue &value);
    // True for a key whose value is a credential (compared without regard to case).
    static bool isSecretKey(const QString &key);
    // The text, cut to kMaxLoggedChars characters with a note of how much was left out.
    static QString cap(const QString &text);

    static constexpr int kMaxLoggedChars = 4096;

    LogRedactor() = delete;
};
