/*
 * Hides credential values in JSON and bounds the length of log texts. redactJson and redactText
 * parse their input, redact walks the parsed tree and asks isSecretKey about each object key, and
 * cap shortens the outcome. The order matters: a text cut first would no longer parse, and its
 * values could not be found by key.
 */
#include "LogRedactor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QSet<QString> &secretKeys()
{
    // Entries must be lower case, because isSecretKey lowers the key before the lookup.
    static const QSet<QString> keys = {
        QStringLiteral("token"),           QStringLiteral("refreshtoken"),    QStringLiteral("refresh_token"),
        QStringLiteral("access_token"),    QStringLiteral("identity_token"),  QStringLiteral("id_token"),
        QStringLiteral("token_list"),      QStringLiteral("password"),        QStringLiteral("pwd"),
        QStringLiteral("code"),            QStringLiteral("pre_code"),        QStringLiteral("verifycode"),
        QStringLiteral("certificate"),     QStringLiteral("pre_certificate"), QStringLiteral("apple_login_key"),
        QStringLiteral("key"),             QStringLiteral("secret"),          QStringLiteral("access_key_id"),
        QStringLiteral("access_key_secret"), QStringLiteral("security_token"),
    };
    return keys;
}

const QString kHidden = QStringLiteral("***");

} // namespace

bool LogRedactor::isSecretKey(const QString &key)
{
    return secretKeys().contains(key.toLower());
}

// Works on a copy and leaves the caller's value as it was. A secret key's value is replaced whole,
// even when it is an object or array; other values are searched further.
// {"Token":"a","list":[{"pwd":1}]} becomes {"Token":"***","list":[{"pwd":"***"}]}.
QJsonValue LogRedactor::redact(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QJsonValue(kHidden) : redact(it.value());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = redact(*it);
        return array;
    }
    return value;
}

QString LogRedactor::redactJson(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    QByteArray text;
    if (document.isObject())
        text = QJsonDocument(redact(document.object()).toObject()).toJson(QJsonDocument::Compact);
    else if (document.isArray())
        text = QJsonDocument(redact(document.array()).toArray()).toJson(QJsonDocument::Compact);
    else
        return QStringLiteral("[%1 bytes, not JSON]").arg(data.size());
    return cap(QString::fromUtf8(text));
}

QString LogRedactor::redactText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Parsed here just to choose the branch; redactJson parses the bytes again. Plain text has no
    // keys to go by and is only capped.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject() || document.isArray())
        return redactJson(bytes);
    return cap(text);
}

QString LogRedactor::cap(const QString &text)
{
    if (text.size() <= kMaxLoggedChars)
        return text;
    // 5000 characters give the first 4096 and "...[904 more characters]", so the result is longer
    // than the limit by that note.
    return text.left(kMaxLoggedChars) + QStringLiteral("...[%1 more characters]").arg(text.size() - kMaxLoggedChars);
}
