/*
 * Decodes one JSON message into a QVParseRecord and tracks how long the current paragraph has
 * grown on each side. The keys present decide the kind of message, tested in a fixed order:
 * session start, translation, then recognition as the fallback. Only a recognition result goes
 * through wordsOf and touches the counters, so its paragraph mark depends on the final results
 * decoded before it on the same side.
 */
#include "recording/qv/QVResultParser.h"

#include "core/log/LogLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The first two are compared with a word's "wp". kOrdinary is only written to the record, so a
// word with another "wp", or none, counts as text.
const QString kFiller = QStringLiteral("s");
const QString kBreak = QStringLiteral("g");
const QString kOrdinary = QStringLiteral("n");

// The words of a recognition result: the text, whether a paragraph break was marked, and
// the role id of the last word that named one.
struct Words
{
    QString text;
    bool paragraphBreak = false;
    QString roleId;
};

Words wordsOf(const QJsonObject &st)
{
    Words words;
    const QJsonArray rt = st.value(QStringLiteral("rt")).toArray();
    // Entries of rt after the first are ignored, as are all but the first candidate of a slot.
    // Missing or mistyped keys read as empty, so a malformed result ends as an empty Words.
    const QJsonArray wordSlots = rt.isEmpty() ? QJsonArray() : rt.at(0).toObject().value(QStringLiteral("ws")).toArray();
    for (const QJsonValue &slot : wordSlots) {
        const QJsonArray candidates = slot.toObject().value(QStringLiteral("cw")).toArray();
        if (candidates.isEmpty())
            continue;
        const QJsonObject word = candidates.at(0).toObject();
        const QString wp = word.value(QStringLiteral("wp")).toString();
        // A filler is skipped before the role lookup, so its role id is ignored. A break word
        // loses its text but can still name a role.
        if (wp == kFiller)
            continue;
        if (wp == kBreak)
            words.paragraphBreak = true;
        else
            words.text += word.value(QStringLiteral("w")).toString();
        const QJsonValue rl = word.value(QStringLiteral("rl"));
        if (rl.isString() && rl.toString() != QLatin1String("0")) {
            words.roleId = rl.toString();
            LOG_LINE(QStringLiteral("roleId str = %1").arg(words.roleId));
        }
    }
    return words;
}

} // namespace

int QVResultParser::QVParseResult(bool isMic, const QString &language, const QString &message, QVParseRecord *out,
                                  QString *roleId)
{
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8());
    // A top-level array fails here just like a syntax error. *out is still untouched at this
    // point, whereas a return of -2 leaves it reset.
    if (!doc.isObject()) {
        LOG_LINE(QStringLiteral("doc is null"));
        return -1;
    }
    const QJsonObject object = doc.object();
    QVParseRecord unused;
    if (!out)
        out = &unused;
    *out = QVParseRecord();

    if (object.value(QStringLiteral("contextId")).isString() && object.value(QStringLiteral("sessionId")).isString()) {
        out->type = QVParseRecord::SessionStart;
        out->contextId = object.value(QStringLiteral("contextId")).toString();
        out->sessionId = object.value(QStringLiteral("sessionId")).toString();
        return 0;
    }

    if (object.contains(QStringLiteral("biz"))) {
        out->type = QVParseRecord::Translation;
        out->segId = object.value(QStringLiteral("segId")).toInt();
        // The default of -1 keeps a missing or non-numeric type from passing as final. Recognition
        // results carry the same flag as the string "0".
        out->isFinal = object.value(QStringLiteral("type")).toInt(-1) == 0;
        out->text = object.value(QStringLiteral("src")).toString();
        out->dst = object.value(QStringLiteral("dst")).toString();
        return 0;
    }

    const QJsonObject st = object.value(QStringLiteral("cn")).toObject().value(QStringLiteral("st")).toObject();
    const Words words = wordsOf(st);
    // Handed over before the empty-text return, so a message with a role but no text still updates
    // the caller's role.
    if (!words.roleId.isEmpty() && roleId)
        *roleId = words.roleId;
    if (words.text.isEmpty())
        return -2;

    out->type = QVParseRecord::Recognition;
    out->segId = object.value(QStringLiteral("seg_id")).toInt();
    out->text = words.text;
    out->isFinal = st.value(QStringLiteral("type")).toString() == QLatin1String("0");
    out->begin = st.value(QStringLiteral("bg")).toString().toInt();
    out->end = st.value(QStringLiteral("ed")).toString().toInt();
    // An end that is missing, unreadable or 0 becomes one second after the start: bg "4200" with
    // ed "0" gives 5200.
    if (out->end == 0)
        out->end = out->begin + 1000;

    int &count = isMic ? m_micCount : m_speakerCount;
    bool endsParagraph = words.paragraphBreak;
    if (words.paragraphBreak) {
        count = 0;
    } else if (out->isFinal) {
        count += out->text.size();
        // The whole joined string is compared, so "en,ja" gets the limit of 200. With "en", a
        // count of 290 plus a final text of 15 makes 305, which ends the paragraph and restarts at
        // 0; exactly 300 does not.
        const int limit = language == QLatin1String("en") ? EnglishParagraphChars : OtherParagraphChars;
        if (count > limit) {
            count = 0;
            endsParagraph = true;
        }
    }
    out->wp = endsParagraph ? kBreak : kOrdinary;
    return 0;
}

bool QVResultParser::takeLeadingMark(const QString &text, QString *mark, QString *rest)
{
    // One mark is taken per call: "?! Yes" gives "?" and "! Yes". On false, neither output is
    // written.
    static const QString marks = QStringLiteral("\uFF0C\u3002\uFF1F\uFF01\u3001\uFF1B ,.?!;");
    if (text.isEmpty() || !marks.contains(text.at(0)))
        return false;
    *mark = text.left(1);
    *rest = text.mid(1).trimmed();
    return true;
}

void QVResultParser::resetCounters()
{
    m_micCount = 0;
    m_speakerCount = 0;
}
