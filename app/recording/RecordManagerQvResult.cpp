// The transcription service's own results: decoded, then assembled like the cloud speech
// engine's into the live transcript.
#include "recording/RecordManager.h"

#include "core/log/LogLine.h"
#include "recording/qv/QVResultParser.h"

namespace {

// The wp value with which a final result that is only a mark still goes on to assembleResult.
const QString kQvBreak = QStringLiteral("g");
// Turns a file size into a time: 64000 bytes divided by 32 are 2000 ms.
constexpr int kQvBytesPerMs = 32;

} // namespace

void RecordManager::onQVResultMic(QString result)
{
    onResultParse(true, result);
}

void RecordManager::onQVResultSpeaker(QString result)
{
    onResultParse(false, result);
}

void RecordManager::onResultParse(bool isMic, QString result)
{
    // The parser starts from the last known role and may replace it through the pointer; the
    // member itself is not changed here.
    QString roleId = m_lastRoleId;
    QVParseRecord record;
    const int status = m_qvParser.QVParseResult(isMic, m_engineConfig.languagesJoined(), result, &record, &roleId);
    if (status != 0) {
        LOG_LINE(QStringLiteral(" Parsing failed: %1 %2").arg(status).arg(result));
        return;
    }
    if (record.type == QVParseRecord::SessionStart) {
        startServiceSession(isMic, record);
        return;
    }

    MicrosoftParseResult r;
    r.begin = record.begin;
    r.end = record.end;
    r.text = record.text;
    r.isLast = record.isFinal;
    r.wp = record.wp;
    r.paragraphLength = m_qvParser.paragraphCount(isMic);

    QString mark;
    QString rest;
    // A mark at the head of a final result belongs to the end of the sentence before it. It is
    // moved there and only the rest goes on as this result's text. Interim results keep their
    // mark, as their text may still change.
    if (record.isFinal && QVResultParser::takeLeadingMark(record.text, &mark, &rest)) {
        appendLeadingMark(isMic, mark);
        // Nothing is left after a lone mark, so the result ends here, unless its wp is the break
        // value: then it goes on with empty text.
        if (record.text.size() == 1) {
            if (record.wp != kQvBreak)
                return;
            r.text.clear();
        } else {
            r.text = rest;
        }
    }
    assembleResult(isMic, r, roleId, m_engineConfig.languages.value(0), record.text, &record);
}

void RecordManager::enterServiceResult(bool isMic, const QVParseRecord &record, SentenceEntity *sentence)
{
    // The suffix keeps the two sides apart: segment 7 is "7_1" for the mic and "7_2" for the
    // speaker. The map only points to the sentence.
    m_resultMap.insert(QString::number(record.segId) + (isMic ? QStringLiteral("_1") : QStringLiteral("_2")), sentence);
    if (record.type == QVParseRecord::Translation)
        sentence->TRANSLATION = record.dst;
}

void RecordManager::startServiceSession(bool isMic, const QVParseRecord &record)
{
    LOG_LINE(QStringLiteral("start begin: %1").arg(record.contextId));
    emit sg_EngineState(REC_ERR_ENGINE, QString());
    // Emptied so that a segment id of the new session cannot lead to a sentence from an earlier
    // one.
    m_resultMap.clear();
    if (isMic) {
        m_micSessionId = record.sessionId;
        m_micContextText = record.contextId;
        // The audio already in the file gives the session's starting point within the recording,
        // so it has to be read now, before more is written.
        m_micOffsetMs = m_micFile.size() / kQvBytesPerMs;
    } else {
        m_speakerSessionId = record.sessionId;
        m_speakerContextText = record.contextId;
        m_speakerOffsetMs = m_speakerFile.size() / kQvBytesPerMs;
    }
    closeOpenSentence(isMic);
    LOG_LINE(QStringLiteral("start end"));
}

void RecordManager::appendLeadingMark(bool isMic, const QString &mark)
{
    // This is the manager's own copy of the last sentence, apart from the one in the transcript.
    // The mark therefore has to reach the copy, the transcript and the stored row. Before the
    // first sentence there is nothing to add it to and it is dropped.
    SentenceEntity &last = isMic ? m_lastMicSentence : m_lastSpeakerSentence;
    if (last.ID.isEmpty())
        return;
    last.CONTENT += mark;
    if (m_engineConfig.canForwardSentence())
        liveShareNowSentence(last, true);
    if (m_paragraphs) {
        bool found = false;
        // Searches from the end, where the latest sentence is soonest found.
        for (int p = m_paragraphs->size() - 1; p >= 0 && !found; --p) {
            const TranscriptParagraph &paragraph = m_paragraphs->at(p);
            for (int i = paragraph.size() - 1; i >= 0 && !found; --i) {
                if (paragraph.at(i)->ID == last.ID) {
                    paragraph.at(i)->CONTENT = last.CONTENT;
                    found = true;
                }
            }
        }
    }
    updateContent(last.ID, last.CONTENT);
}

// Takes the sentence out of the transcript without deleting it. m_paragraphs must exist.
void RecordManager::detachSentence(SentenceEntity *sentence)
{
    for (int p = 0; p < m_paragraphs->size(); ++p) {
        if ((*m_paragraphs)[p].removeAll(sentence) > 0 && m_paragraphs->at(p).isEmpty()) {
            removeParagraph(p);
            // Removing a paragraph shifts the indexes after it, so the loop must not go on.
            return;
        }
    }
}
