#pragma once

#include "cloud/entity/BeanJson.h"

#include <QJsonObject>
#include <QString>

// Reading of one event of the AI summary and to-do streams: "data:" followed by the
// envelope's JSON text written as a quoted JSON string.
class AiStreamEvent
{
public:
    AiStreamEvent() = delete;

    // The event with every backslash-quote turned into a quote, then every backslash-n
    // into a line feed: the form written to the log.
    static QString unescaped(const QString &event);

    // The envelope object of the event, or an empty object when it has none. A quoted
    // payload is decoded as a JSON string and an event without the prefix is read as it
    // is; the unescaped form is read only when that gives nothing, since unescaping
    // breaks texts that hold quotes or backslashes.
    static QJsonObject envelope(const QString &event, const QString &unescapedEvent, const QString &linePrefix);

    // Fills a stream bean's fields from an envelope that is not empty.
    template <typename Bean>
    static void read(Bean &bean, const QJsonObject &envelope)
    {
        bean.desc = BeanJson::text(envelope, "desc");
        bean.error_code = BeanJson::text(envelope, "error_code");
        bean.successFlag = bean.error_code == bean.successCode;
        bean.endFlag = bean.error_code == bean.endCode;
        bean.status = BeanJson::text(envelope, "status");
        const QJsonObject result = BeanJson::object(envelope, "result");
        const QJsonValue text = result.value(QLatin1String("text"));
        if (!result.isEmpty() && !text.isNull())
            bean.text = BeanJson::text(text);
    }

private:
    // The object whose JSON text the quoted JSON string holds.
    static QJsonObject fromJsonString(const QString &quoted);
    static QJsonObject fromUnescaped(const QString &event, const QString &unescapedEvent, const QString &linePrefix);
};
