/*
 * Extracts the envelope object from one stream event. envelope strips the prefix and decodes the
 * payload, through fromJsonString when it is quoted; an empty outcome sends control to
 * fromUnescaped, which reads the text that unescaped made earlier. Failure shows as an empty
 * object at each stage.
 */
#include "AiStreamEvent.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonObject objectOf(const QString &json)
{
    // Text that is not valid JSON, or whose top level is not an object, gives an empty object, so
    // callers need only test isEmpty.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The text without its first and its last character.
QString withoutEnds(const QString &text)
{
    return text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
}

} // namespace

QString AiStreamEvent::unescaped(const QString &event)
{
    QString copy = event;
    copy.replace(QLatin1String("\\\""), QLatin1String("\""));
    copy.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return copy;
}

QJsonObject AiStreamEvent::envelope(const QString &event, const QString &unescapedEvent, const QString &linePrefix)
{
    // Four characters or fewer end here, before the fallback is tried.
    if (event.size() <= 4)
        return {};
    const bool prefixed = event.startsWith(linePrefix);
    const QString payload = (prefixed ? event.mid(linePrefix.size()) : event).trimmed();
    QJsonObject object;
    if (payload.startsWith(QLatin1Char('"')))
        object = fromJsonString(payload);
    else if (!prefixed)
        object = objectOf(payload);
    return object.isEmpty() ? fromUnescaped(event, unescapedEvent, linePrefix) : object;
}

QJsonObject AiStreamEvent::fromJsonString(const QString &quoted)
{
    // A JSON string cannot stand alone as a document; inside an array it can.
    const QJsonArray wrapped = QJsonDocument::fromJson((QLatin1Char('[') + quoted + QLatin1Char(']')).toUtf8()).array();
    // A payload such as "a","b" would wrap into two elements, so the count is checked too.
    if (wrapped.size() != 1 || !wrapped.first().isString())
        return {};
    return objectOf(wrapped.first().toString());
}

QJsonObject AiStreamEvent::fromUnescaped(const QString &event, const QString &unescapedEvent,
                                         const QString &linePrefix)
{
    // data:"{\"desc\":\"ok\"}" unescapes to data:"{"desc":"ok"}"; dropping the prefix and the
    // outer quotes leaves {"desc":"ok"}, which parses.
    if (event.startsWith(linePrefix))
        return objectOf(withoutEnds(unescapedEvent.mid(linePrefix.size()).trimmed()));

    QJsonObject object = objectOf(unescapedEvent);
    if (object.isEmpty() && unescapedEvent.startsWith(QLatin1Char('"')))
        object = objectOf(withoutEnds(unescapedEvent));
    return object;
}
