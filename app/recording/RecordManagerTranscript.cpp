// Transcript assembly: engine results into sentences and paragraphs, their storage, the
// record's subtitle, and the sentence updates and translation.
#include "recording/RecordManager.h"

#include "cloud/entity/quota/TranslateBean.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/web/WebBusinessService.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "recording/DBTaskThread.h"
#include "recording/LiveTranscript.h"
#include "store/db/Dbmanager.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// WP marks of a sentence. kBreak makes placeSentence() move the side on to a new paragraph;
// kOrdinary lets the sentence stay in, or join, the current one.
const QString kOrdinary = QStringLiteral("n");
const QString kBreak = QStringLiteral("g");
const QString kMicSource = QStringLiteral("mic");
const QString kSpeakerSource = QStringLiteral("speaker");
// Turns the size of a side's audio file into time: 1,920,000 bytes / 32 = 60,000 ms.
constexpr int kTranscriptBytesPerMs = 32;

} // namespace

// The members of one side of the transcript.
struct RecordManager::Side
{
    // References and not copies: an assignment through a Side changes the manager's own member,
    // and a change made elsewhere shows through a Side already held. It must not outlive the
    // manager.
    int &paragraph;
    SentenceEntity *&sentence;
    SentenceEntity &last;
    QString &sentenceId;
    qint64 &offsetMs;
    QString &sessionId;
    const QString &source;
    const QString &otherSource;
};

RecordManager::Side RecordManager::side(bool isMic)
{
    if (isMic)
        return {m_micParagraph, m_micSentence, m_lastMicSentence, m_micSentenceId,
                m_micOffsetMs,  m_micSessionId, kMicSource,       kSpeakerSource};
    return {m_speakerParagraph, m_speakerSentence, m_lastSpeakerSentence, m_speakerSentenceId,
            m_speakerOffsetMs,  m_speakerSessionId, kSpeakerSource,       kMicSource};
}

std::shared_ptr<const TranscriptParagraphs> RecordManager::paragraphs() const
{
    if (!m_transcript)
        return nullptr;
    // The pointer addresses the paragraphs but shares ownership of the whole LiveTranscript, so a
    // reader that keeps it also keeps the transcript alive after the manager lets go of its own.
    return std::shared_ptr<const TranscriptParagraphs>(m_transcript, &m_transcript->paragraphs);
}

// Turns one engine result into times in milliseconds, a paragraph mark and a running length. An
// interim result is always ordinary with length 0; the length counts for a final result alone.
void RecordManager::microsoftParser(QString text, quint64 offset, quint64 duration, MicrosoftParseResult *out,
                                    int paragraphLengthBefore, QString *roleId, bool isLast, QString speaker)
{
    if (!out)
        return;
    out->text = text;
    out->isLast = isLast;
    // The engine counts in ticks of 100 ns, 10,000 to the millisecond: offset 25,000,000 with
    // duration 5,000,000 gives begin 2500 and end 3000.
    out->begin = static_cast<int>(offset / 10000);
    out->end = static_cast<int>((offset + duration) / 10000);
    out->wp = kOrdinary;
    out->paragraphLength = 0;
    if (isLast) {
        // The length runs on from the side's last closed sentence: 40 characters after 100 make
        // 140. On reaching ParagraphBreakLength the result becomes a break and its length stays 0,
        // so the next sentence counts from the start again.
        const int n = text.size() + paragraphLengthBefore;
        if (n >= ParagraphBreakLength) {
            out->wp = kBreak;
        } else {
            out->paragraphLength = n;
        }
    }
    // Skips the five letters and one separator, so "Guest-2" gives "2". Without "Guest" the
    // caller's role id is left as it was.
    const int guest = speaker.indexOf(QLatin1String("Guest"));
    if (guest >= 0 && roleId)
        *roleId = speaker.mid(guest + 6);
    LOG_LINE(QStringLiteral("text=%1 offset=%2 duration=%3 before=%4 last=%5 length=%6")
                 .arg(text)
                 .arg(offset)
                 .arg(duration)
                 .arg(paragraphLengthBefore)
                 .arg(isLast ? 1 : 0)
                 .arg(out->paragraphLength));
}

void RecordManager::onMicrosoftResultMic(QString result, qulonglong offset, qulonglong duration, bool islast,
                                         QString language, QString guest)
{
    onMicrosoftResultParse(true, result, offset, duration, islast, language, guest);
}

void RecordManager::onMicrosoftResultSpeaker(QString result, qulonglong offset, qulonglong duration, bool islast,
                                             QString language, QString guest)
{
    onMicrosoftResultParse(false, result, offset, duration, islast, language, guest);
}

int RecordManager::appendParagraph()
{
    m_paragraphs->append(TranscriptParagraph());
    return m_paragraphs->size() - 1;
}

// Indexes behind the removed paragraph move down with it. Removing 2 turns a side at 4 into 3 and
// a side at 2 into -1, which assembleResult() takes as having no paragraph.
void RecordManager::removeParagraph(int index)
{
    m_paragraphs->removeAt(index);
    for (int *current : {&m_micParagraph, &m_speakerParagraph}) {
        if (*current == index)
            *current = -1;
        else if (*current > index)
            --*current;
    }
}

SentenceEntity *RecordManager::newSentence(bool isMic)
{
    SentenceEntity *sentence = m_transcript->newSentence();
    // Two sentences of a side made in one millisecond would share their row key.
    qint64 &last = isMic ? m_micSentenceMs : m_speakerSentenceMs;
    // Takes the clock, or one more than the last value when the clock has not moved on or was set
    // back: with last at 5000 and the clock at 5000, the key gets 5001. The digit appended below
    // keeps the two sides apart within the same millisecond.
    last = qMax(QDateTime::currentMSecsSinceEpoch(), last + 1);
    sentence->SENTENCEID = QString::number(last) + (isMic ? "1" : "2");
    sentence->RECORDID = m_recordId;
    sentence->ID = m_recordId + QLatin1Char('_') + sentence->SENTENCEID;
    sentence->SUMMARY = false;
    return sentence;
}

void RecordManager::onMicrosoftResultParse(bool isMic, QString result, qulonglong offset, qulonglong duration,
                                           bool islast, QString language, QString guest)
{
    // Starts from the last role, so that a result naming no guest does not look like a change of
    // speaker in applyRole().
    QString roleId = m_lastRoleId;
    MicrosoftParseResult r;
    microsoftParser(result, offset, duration, &r, side(isMic).last.paragraphLength, &roleId, islast, guest);
    assembleResult(isMic, r, roleId, m_engineConfig.mappedLanguage(language), r.text, nullptr);
}

// Enters one result into the side's open sentence, or opens one. Interim results overwrite the
// same sentence until a final one closes it, so the row key stays the same while the text grows.
void RecordManager::assembleResult(bool isMic, const MicrosoftParseResult &r, const QString &roleId,
                                   const QString &srcLanguage, const QString &subtitle, const QVParseRecord *service)
{
    // s.sentence follows the member, so the sentence created below is at once the manager's open
    // one.
    Side s = side(isMic);
    if (!m_transcript) {
        m_transcript = std::make_shared<LiveTranscript>();
        m_paragraphs = &m_transcript->paragraphs;
    }
    // Asked once per result; placeSentence() gets the same answer and does not ask again.
    const bool changed = m_engineConfig.takeLanguageChange();
    if (s.paragraph < 0 || changed)
        s.paragraph = appendParagraph();
    // The service's open sentence goes on through a language change, in the new paragraph.
    if (service && changed && s.sentence)
        detachSentence(s.sentence);
    // Without a service result, a language change leaves the open sentence where it stands and
    // starts another for the new language.
    if (!s.sentence || (changed && !service)) {
        // An empty final result is not worth a row when a sentence would have to be created for
        // it. With a sentence already open, and no such language change, it goes on and closes
        // that one.
        if (r.isLast && r.text.isEmpty()) {
            s.last.ID.clear();
            return;
        }
        s.sentence = newSentence(isMic);
    }

    SentenceEntity *sentence = s.sentence;
    // Comes before the assignments below, which overwrite the same fields whatever this call put
    // there.
    if (service)
        enterServiceResult(isMic, *service, sentence);
    sentence->SESSIONID = s.sessionId;
    s.sentenceId = sentence->SENTENCEID;
    // Result times count from the start of the engine's session; the offset moves them to the
    // recording's time. A begin of 1500 with an offset of 60,000 is stored as 61500.
    sentence->STARTTIME = QString::number(r.begin + s.offsetMs);
    sentence->ENDTIME = QString::number(r.end + s.offsetMs);
    sentence->RECORDID = m_recordId;
    sentence->SOURCE = s.source;
    sentence->CONTENT = r.text;
    sentence->WP = r.wp;
    sentence->paragraphLength = r.paragraphLength;
    sentence->SRCLANGUAGE = srcLanguage;
    sentence->TARLANGUAGE = m_engineConfig.translateLanguage;

    // Has to come after WP is set and before the placing: a change of speaker replaces WP with a
    // break, which placeSentence() acts on.
    if (m_roleAuto && (!isMic || m_recordType == 3))
        applyRole(isMic, sentence, roleId);
    // Runs before the row is stored, because it can set PARAGRAPHID.
    placeSentence(isMic, sentence, changed);

    // In result order on this thread: the writer stores the states as they came.
    insertOrUpdate(*sentence, false);
    // Has to precede closeOpenSentence(), which clears the pointer this call reads.
    forwardSentences(isMic, r.isLast);

    if (r.isLast) {
        // The first final result of either side with a text names the record. An empty text leaves
        // m_subtitle empty, so a later final result tries again.
        if (m_subtitle.isEmpty())
            writeSubtitle(subtitle);
        closeOpenSentence(isMic);
    }
    emit recordResult(m_results);
}

void RecordManager::applyRole(bool isMic, SentenceEntity *sentence, const QString &roleId)
{
    // m_lastRoleId is common to both sides. It is updated along with the break, so one change of
    // speaker gives one break and not one per result.
    if (roleId != m_lastRoleId) {
        m_lastRoleId = roleId;
        sentence->WP = kBreak;
        LOG_LINE(QStringLiteral("role G"));
    }
    // Numbers follow the order in which speakers first appear and are kept: from a count of 0, the
    // ids a, b, a get 1, 2, 1.
    if (!m_roleNumbers.contains(roleId)) {
        ++m_roleCount;
        m_roleNumbers.insert(roleId, m_roleCount);
    }
    const qint16 number = m_roleNumbers.value(roleId);
    sentence->ROLEID = QString::number(number);
    sentence->ROLENAME = UserManager::instance()->speakerName(roleId, number);
    LOG_LINE(QStringLiteral("featureId=%1 roleId=%2 lastroleId=%3 roleName=%4 roleCount=%5")
                 .arg(roleId, sentence->ROLEID, side(isMic).last.ROLEID, sentence->ROLENAME)
                 .arg(m_roleCount));
}

// Decides whether the sentence stays in the side's paragraph or starts a new one at the end of the
// list. A new one is needed on a break, on a language change, or when a sentence not yet placed
// would land above the other side's latest paragraph.
void RecordManager::placeSentence(bool isMic, SentenceEntity *sentence, bool changed)
{
    Side s = side(isMic);
    const bool inPara = m_paragraphs->at(s.paragraph).contains(sentence);
    // The first sentence tells whose paragraph it is. An empty last paragraph belongs to nobody
    // here and does not count as the other side's.
    const bool otherLast = !m_paragraphs->isEmpty() && !m_paragraphs->last().isEmpty()
        && m_paragraphs->last().first()->SOURCE == s.otherSource;
    const bool isBreak = sentence->WP == kBreak;
    // A sentence already placed stays put when the other side starts talking; only a break or a
    // language change moves it.
    if (!isBreak && (inPara || !otherLast) && !changed) {
        if (!inPara) {
            (*m_paragraphs)[s.paragraph].append(sentence);
            sentence->PARAGRAPHID = QString::number(s.paragraph);
        }
        return;
    }
    // Taken before the removal, so it still counts the sentence itself; the test after the new
    // paragraph is made depends on that.
    const int n = m_paragraphs->at(s.paragraph).size();
    // With three sentences and a break on the third, the third is taken out to open the next
    // paragraph. removeLast() relies on the open sentence being the last of its paragraph.
    if ((isBreak || changed) && ((n > 1 && inPara) || changed) && !m_paragraphs->at(s.paragraph).isEmpty())
        (*m_paragraphs)[s.paragraph].removeLast();
    // A paragraph that never got a sentence is dropped so that no blank one stays in the list.
    // This sets s.paragraph to -1, and the next step gives it a new index.
    if (m_paragraphs->at(s.paragraph).isEmpty())
        removeParagraph(s.paragraph);
    s.paragraph = appendParagraph();
    // A break on the sole sentence of a paragraph (n is 1 and it is inside) leaves it there; the
    // new paragraph stays empty for the side's next sentence.
    if (n > 1 || !inPara) {
        (*m_paragraphs)[s.paragraph].append(sentence);
        sentence->PARAGRAPHID = QString::number(s.paragraph);
    }
    LOG_LINE(QStringLiteral("%1=%2 index=%3 contains=%4 isLastDiff=%5")
                 .arg(isMic ? QStringLiteral("micid") : QStringLiteral("spkid"), sentence->ID)
                 .arg(s.paragraph)
                 .arg(inPara ? 1 : 0)
                 .arg(otherLast ? 1 : 0));
}

void RecordManager::forwardSentences(bool isMic, bool isLast)
{
    // Only the processed side's sentence goes on, with its own final flag.
    SentenceEntity *sentence = side(isMic).sentence;
    if (sentence && m_engineConfig.canForwardSentence())
        liveShareNowSentence(*sentence, isLast);
}

// The copy in last outlives the open state: its paragraphLength is where the next result goes on
// counting. The sentence itself stays in its paragraph.
void RecordManager::closeOpenSentence(bool isMic)
{
    Side s = side(isMic);
    if (!s.sentence)
        return;
    s.last = *s.sentence;
    s.sentence = nullptr;
}

void RecordManager::writeSubtitle(const QString &text)
{
    Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).update(m_recordId, {{QStringLiteral("SUBTITLE"), text}});
    m_subtitle = text;
}

void RecordManager::setSessionId(QString id)
{
    Q_UNUSED(id)
    emit sg_EngineState(REC_ERR_ENGINE, QString());
    // A new session of one engine restarts its own side only: the other engine's phrase in
    // progress and its times go on. A call from no known engine restarts both.
    QObject *engine = sender();
    // The null test matters: a direct call has no sender, and null would otherwise equal the cast
    // of an engine that is not set.
    const bool fromMic = engine && engine == dynamic_cast<QObject *>(m_micEngine);
    const bool fromSpeaker = engine && engine == dynamic_cast<QObject *>(m_speakerEngine);
    const bool mic = fromMic || !fromSpeaker;
    const bool speaker = fromSpeaker || !fromMic;
    // The new session counts from zero again, so what is already recorded becomes the offset of
    // its times.
    if (mic)
        m_micOffsetMs = m_micFile.size() / kTranscriptBytesPerMs;
    if (speaker)
        m_speakerOffsetMs = m_speakerFile.size() / kTranscriptBytesPerMs;
    LOG_LINE(QStringLiteral("%1-------%2").arg(m_micOffsetMs).arg(m_speakerOffsetMs));
    // Left open, the old sentence would be overwritten by the new session's first result.
    if (mic)
        closeOpenSentence(true);
    if (speaker)
        closeOpenSentence(false);
}

// Changes the stored row through the database thread, not the sentence in memory.
void RecordManager::updateContent(QString id, QString content)
{
    LOG_LINE(QStringLiteral("updateContent id=%1").arg(id));
    m_dbThread->addTask(DBTaskThread::updateSentenceTask(id, {{QStringLiteral("CONTENT"), content}}));
}

void RecordManager::updateTranslation(QString id, QString translation, QString tarlanguage)
{
    LOG_LINE(QStringLiteral("updateTranslation id=%1").arg(id));
    m_dbThread->addTask(DBTaskThread::updateSentenceTask(
        id, {{QStringLiteral("TRANSLATION"), translation}, {QStringLiteral("TARLANGUAGE"), tarlanguage}}));
}

void RecordManager::httpTrans(SentenceEntity *entity, QString content, QString srcLan, QString tarLan)
{
    if (!entity)
        return;
    QJsonObject body;
    body.insert(QStringLiteral("original_text_list"), QJsonArray{content});
    body.insert(QStringLiteral("src_language"), srcLan);
    body.insert(QStringLiteral("tgt_language"), tarLan);
    // The reply finds its sentence again by key: the sentence may be gone by then.
    const QPointer<RecordManager> self(this);
    // Weak, so that a request under way does not keep the transcript of an ended recording in
    // memory.
    const std::weak_ptr<LiveTranscript> transcript = m_transcript;
    const QString id = entity->ID;
    WebBusinessService::transLiteralTranslation(body, [self, transcript, id](QByteArray data) {
        if (!self || !self->m_isRecording) {
            LOG_LINE(QStringLiteral("exit record, return"));
            return;
        }
        const std::shared_ptr<LiveTranscript> held = transcript.lock();
        // Another recording may have started meanwhile with a transcript of its own; the
        // comparison drops a reply meant for the earlier one.
        SentenceEntity *sentence = held && held == self->m_transcript ? held->find(id) : nullptr;
        if (!sentence) {
            LOG_LINE(QStringLiteral("translation of %1 arrived after its sentence went").arg(id));
            return;
        }
        TranslateBean bean;
        ResponseResult result;
        result.bean = &bean;
        // Sets the sentence in memory and does not write the row. A failed or empty reply leaves
        // the former translation.
        if (parseResponse(data, result) && !bean.translate_text_list.isEmpty())
            sentence->TRANSLATION = bean.translate_text_list.first();
    });
}
