/*
 * Turns the server's JSON texts into plain structs without ever reporting an error: what cannot be
 * read leaves a default. A caller parses the text, tests kind and code with LivingReply::is, then
 * hands the reply's data to LivingTranslation::fromData.
 */
#include "recording/living/LivingReply.h"

#include "recording/living/LivingConstants.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

// A missing key reads as undefined, so it gives the empty string just as a value of another type
// does.
QString stringOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

LivingReply LivingReply::parse(const QString &text)
{
    LivingReply reply;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return reply;
    const QJsonObject object = document.object();
    const QJsonValue code = object.value(QStringLiteral("code"));
    // The default passed to toInt also covers a number that is not whole: 200.5 becomes -1.
    reply.code = code.isDouble() ? code.toInt(LivingConstantsNamespace::EPSocketEngineNoMessageCode)
                                 : LivingConstantsNamespace::EPSocketEngineNoMessageCode;
    // The text "15" gives 15; text that is no number gives 0.
    reply.logicId = stringOf(object, "logic_id").toInt();
    reply.data = object.value(QStringLiteral("data")).toObject();
    return reply;
}

LivingTranslation LivingTranslation::fromData(const QJsonObject &data)
{
    LivingTranslation translation;
    translation.translate = stringOf(data, "translate");
    translation.sentenceId = stringOf(data, "sentence_id");
    translation.appRecordId = stringOf(data, "app_record_id");
    translation.targetLang = stringOf(data, "target_lang");
    const QJsonValue flag = data.value(QStringLiteral("final_flag"));
    translation.finalFlag = flag.isDouble() ? flag.toInt() : 0;
    return translation;
}
