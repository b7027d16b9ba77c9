/*
 * Builds event-stream bodies for tests and works out what a reader of them should report. A script
 * holds events, from which the expected results are computed, and chunks, the pieces in which
 * reply() sends the bytes. Nothing ties the two together, so each script has to fill both to
 * match. The ready-made scripts differ in where the bytes are cut and how the stream finishes.
 */
#include "support/cloud/AiStreamScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

const QString AiStreamScript::TextCode = QStringLiteral("000000");
const QString AiStreamScript::EndCode = QStringLiteral("010603");

namespace {

// Where each event starts in the body, and the body's length last.
QList<int> eventStarts(const QList<AiStreamScript::Event> &events)
{
    // Events of 40 and 50 bytes give {0, 40, 90}.
    QList<int> starts{0};
    for (const AiStreamScript::Event &event : events)
        starts << starts.last() + AiStreamScript::encode(event).size();
    return starts;
}

} // namespace

QByteArray AiStreamScript::encode(const Event &event)
{
    QJsonObject result;
    // A null text leaves the key out, as for end and failure events; an empty text that is not
    // null is still written.
    if (!event.text.isNull())
        result.insert(QStringLiteral("text"), event.text);
    const QJsonObject envelope{{QStringLiteral("desc"), event.desc},
                               {QStringLiteral("error_code"), event.code},
                               {QStringLiteral("status"), QStringLiteral("1")},
                               {QStringLiteral("result"), result}};
    // The envelope is sent as JSON inside a JSON string, so a reader has to parse twice. A line
    // feed in the text is escaped both times and cannot end the data line early.
    const QString json = QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    // The JSON text as a JSON string: written inside an array, the brackets then dropped.
    QByteArray quoted = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    quoted = quoted.mid(1, quoted.size() - 2);
    return "data:" + quoted + "\n\n";
}

AiStreamScript::Event AiStreamScript::text(const QString &text)
{
    return {TextCode, text, QStringLiteral("ok")};
}

AiStreamScript::Event AiStreamScript::endEvent()
{
    return {EndCode, QString(), QStringLiteral("end")};
}

AiStreamScript::Event AiStreamScript::failure(const QString &code, const QString &desc)
{
    return {code, QString(), desc};
}

QByteArray AiStreamScript::body() const
{
    QByteArray bytes;
    for (const Event &event : events)
        bytes += encode(event);
    return bytes;
}

QString AiStreamScript::expectedText() const
{
    const QStringList infos = expectedInfos();
    return infos.isEmpty() ? QString() : infos.last();
}

QStringList AiStreamScript::expectedInfos() const
{
    QStringList infos;
    QString text;
    for (const Event &event : events) {
        if (event.code == EndCode)
            break;
        // A failure adds no text but still gets an entry, repeating the text so far:
        // failureThenEndOfBody() expects "部分" twice. The end event gets none, and what follows it
        // does not count.
        if (event.code == TextCode)
            text += event.text;
        infos << text;
    }
    return infos;
}

QString AiStreamScript::expectedCompletion() const
{
    // An end event anywhere gives "0"; otherwise the last event's code decides, "010602" for
    // failureThenEndOfBody() and "000000" for noEndEvent(). Without events the result is a null
    // string.
    for (const Event &event : events) {
        if (event.code == EndCode)
            return QStringLiteral("0");
    }
    return events.isEmpty() ? QString() : events.last().code;
}

CloudReply AiStreamScript::reply(int pauseMs) const
{
    return CloudReply::streamed(chunks, pauseMs).endingWith(end);
}

QList<QByteArray> AiStreamScript::cutAt(const QByteArray &bytes, QList<int> offsets)
{
    // The offsets are a copy, so sorting leaves the caller's list alone. Each offset adds one
    // piece: 3 and 5 over 8 bytes give pieces of 3, 2 and 3 bytes, which joined are the input
    // again.
    std::sort(offsets.begin(), offsets.end());
    QList<QByteArray> pieces;
    int from = 0;
    for (int offset : offsets) {
        pieces << bytes.mid(from, offset - from);
        from = offset;
    }
    pieces << bytes.mid(from);
    return pieces;
}

AiStreamScript AiStreamScript::oneEventPerRead(const QList<Event> &events)
{
    AiStreamScript script;
    script.events = events;
    for (const Event &event : events)
        script.chunks << encode(event);
    return script;
}

AiStreamScript AiStreamScript::cutEverywhere()
{
    AiStreamScript script;
    script.events = {text(QStringLiteral("会议纪要：")),
                     text(QStringLiteral("一、")),
                     text(QStringLiteral("He said \"go\" \\ then\nleft")),
                     text(QStringLiteral("第二行\n“全角”引号")),
                     text(QStringLiteral("tail \\n stays")),
                     endEvent()};
    const QByteArray bytes = script.body();
    const QList<int> starts = eventStarts(script.events);
    const int third = starts[2];
    const int fourth = starts[3];
    // Past "data:" the fourth event is ASCII up to its text, which starts with a three-byte
    // character. The search stops at that character's first byte, and the cut after it leaves the
    // other two for the next piece. The cast matters because char may be signed, which would make
    // such bytes negative.
    int multibyte = fourth + 5;
    while (uchar(bytes[multibyte]) < 0x80)
        ++multibyte;
    // Four offsets make five pieces; the first holds two whole events and "dat" of the third.
    script.chunks = cutAt(bytes, {third + 3,                  // inside "data:"
                                  third + 5 + 12,             // inside the quoted JSON
                                  fourth - 1,                 // between the two line feeds
                                  multibyte + 1});            // inside a character
    return script;
}

AiStreamScript AiStreamScript::endThenMore()
{
    AiStreamScript script;
    script.events = {text(QStringLiteral("A \"1\"")), text(QStringLiteral("B\n2")), endEvent(),
                     text(QStringLiteral("C after the end")), text(QStringLiteral("D")),
                     text(QStringLiteral("E in a later read"))};
    // The end event lies in the middle of the second read, so text follows it both in that read
    // and in a later one.
    script.chunks << encode(script.events[0])
                  << encode(script.events[1]) + encode(script.events[2]) + encode(script.events[3])
                         + encode(script.events[4])
                  << encode(script.events[5]);
    return script;
}

AiStreamScript AiStreamScript::failureThenEndOfBody()
{
    return oneEventPerRead({text(QStringLiteral("部分")), failure(QStringLiteral("010602"), QStringLiteral("内容不足"))});
}

AiStreamScript AiStreamScript::noEndEvent()
{
    return oneEventPerRead({text(QStringLiteral("one ")), text(QStringLiteral("two"))});
}

AiStreamScript AiStreamScript::abruptClose()
{
    AiStreamScript script = oneEventPerRead({text(QStringLiteral("before ")), text(QStringLiteral("the cut"))});
    const QByteArray cut = encode(text(QStringLiteral("never whole")));
    // The half event goes into the chunks alone, so the expected texts and the completion leave it
    // out.
    script.chunks << cut.left(cut.size() / 2);
    script.end = CloudReply::StreamEnd::Close;
    return script;
}

AiStreamScript AiStreamScript::stall()
{
    AiStreamScript script = oneEventPerRead({text(QStringLiteral("waiting…"))});
    script.end = CloudReply::StreamEnd::Stall;
    return script;
}

AiStreamScript AiStreamScript::endFirst()
{
    AiStreamScript script = oneEventPerRead({endEvent()});
    // Sent in the same chunk as the end event but not added to events; the expected list of texts
    // stays empty.
    script.chunks.last() += encode(text(QStringLiteral("ignored")));
    return script;
}
