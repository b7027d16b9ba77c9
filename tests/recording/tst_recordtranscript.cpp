/*
 * Feeds recognition results into a RecordManager and checks the transcript it builds in memory,
 * the rows its writer stores and the translation that comes back for a sentence. Most tests call
 * open() to start a recording, push results through feed() or onMicrosoftResultParse(), then read
 * paragraphs(), or read t_sentence once the writer has caught up. The writer works behind the
 * calls, so tests that read sentence rows first stop the recording, flush the writer or poll. Each
 * test and each data row gets a fresh database and fixture, and the fixture goes before the
 * database closes.
 */
#include "RecordingFixture.h"

#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "recording/DBTaskThread.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "support/recording/ToneFrames.h"

#include <QJsonArray>

using E = EquipmentNamespace;

namespace {

const QString kTranslate = QStringLiteral("clientbizservice/trans/literalTranslation");
constexpr int kWaitMs = 10000;

// One engine result: side ("m" or "s"), text, offset and duration in ticks, final, label.
struct Result
{
    // feed() compares this with "m"; any other value counts as the speaker side.
    QString side;
    QString text;
    qulonglong offset = 0;
    qulonglong duration = 0;
    bool final = false;
    QString speaker;
};
using Results = QList<Result>;

// Offset 0 and 10000 ticks make a result from 0 to 1 ms, since the parser divides ticks by 10000.
// Tests that care about times call the manager directly instead.
Result mic(const QString &text, bool final, const QString &speaker = QString())
{
    return {QStringLiteral("m"), text, 0, 10000, final, speaker};
}

Result spk(const QString &text, bool final, const QString &speaker = QString())
{
    return {QStringLiteral("s"), text, 0, 10000, final, speaker};
}

// The transcript as text: paragraphs split by " / ", sentences by ", ", each sentence its
// content followed by "#" and its speaker number when it has one.
QString shape(const TranscriptParagraphs &paragraphs)
{
    QStringList out;
    for (const TranscriptParagraph &paragraph : paragraphs) {
        QStringList sentences;
        for (const SentenceEntity *sentence : paragraph)
            sentences << sentence->CONTENT + (sentence->ROLEID.isEmpty() ? QString() : "#" + sentence->ROLEID);
        out << sentences.join(QStringLiteral(", "));
    }
    // An empty transcript gives an empty string, the same value the paragraph test uses when the
    // manager has no transcript at all.
    return out.join(QStringLiteral(" / "));
}

// Type 0 is a call and 1 a caption; every other number falls through to the scene, which the tests
// here start as type 3.
E::RecordStatus statusFor(int type)
{
    return type == 0 ? E::RS_CALL : type == 1 ? E::RS_CAPTION : E::RS_SCENE;
}

} // namespace

// Lets a Results list travel through QVariant, which addColumn and QFETCH need. The macro
// specializes a Qt template, so it has to stand at global scope, after the type and before its
// first use as a column.
Q_DECLARE_METATYPE(Results)

class TestRecordTranscript : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<RecordingFixture> m_fixture;

    RecordManager &manager() { return m_fixture->manager(); }
    // The role setting and the model's record status are put in place before start(), so the
    // recording begins with both already set.
    void open(int type, bool roleAuto)
    {
        SystemConfig::setRecordRoleAuto(roleAuto);
        m_fixture->model().setRecordStatus(statusFor(type), false);
        manager().start(type);
        QVERIFY(manager().isRecording());
    }
    // Results go in by direct calls, in list order, so the transcript can be read as soon as this
    // returns. The language is fixed to en-US; a test that needs another session or time calls the
    // manager itself.
    void feed(const Results &results)
    {
        for (const Result &r : results)
            manager().onMicrosoftResultParse(r.side == "m", r.text, r.offset, r.duration, r.final, QStringLiteral("en-US"),
                                             r.speaker);
    }
    // Reads what the writer has stored so far, which may lag behind paragraphs(). The order is
    // that of the text key, not necessarily that of speech.
    QList<RowMap> storedSentences(const QString &recordId)
    {
        return StoreFixture::rows(QStringLiteral("SELECT * FROM t_sentence WHERE RECORDID = '%1' ORDER BY ID").arg(recordId));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        // Recognition is not started with the recording, so the transcript holds just the results
        // a test feeds.
        SystemConfig::setRecordAutoStartAsr(false);
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }
    // Qt runs this before each data row as well as each plain test, so no sentence, row or
    // recorded request carries over from one row to the next.
    void init()
    {
        m_cloud.reset();
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        m_fixture.reset(new RecordingFixture);
    }
    void cleanup()
    {
        // The fixture owns the manager, so it is destroyed while the database is still open;
        // closing the database first would leave the manager's teardown without a store.
        m_fixture.reset();
        StoreFixture::closeDatabase(m_db);
        QVERIFY(m_cloud.settle());
    }

    // "before" is the paragraph length already counted when the result arrives, and "length" the
    // one returned. The role goes in as "7", so a "7" in the last column means the label left it
    // alone.
    void theParserTurnsTicksAndLengthsIntoItsResult_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qulonglong>("offset");
        QTest::addColumn<qulonglong>("duration");
        QTest::addColumn<bool>("final");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("wp");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("roleId");

        const QString thirty(30, QLatin1Char('a'));
        // The end comes from the sum of the ticks: 9999 + 1 = 10000 gives 1 ms, while truncating
        // both parts first would give 0.
        QTest::newRow("ticks truncate below a millisecond") << "x" << 9999ULL << 1ULL << false << 0 << "" << 0 << 1 << "n" << 0 << "7";
        QTest::newRow("a full millisecond") << "x" << 10000ULL << 19999ULL << false << 0 << "" << 1 << 2 << "n" << 0 << "7";
        // The limit is exclusive: 149 + 30 = 179 keeps "n" and returns 179 as the new count.
        QTest::newRow("179 units stay in the paragraph") << thirty << 0ULL << 0ULL << true << 149 << "" << 0 << 0 << "n" << 179 << "7";
        // 150 + 30 = 180 reaches the limit, so the mark turns to "g" and the count restarts at 0.
        QTest::newRow("180 units break it") << thirty << 0ULL << 0ULL << true << 150 << "" << 0 << 0 << "g" << 0 << "7";
        // Counted, 170 + 30 would pass the limit. A partial is left out, and the returned length
        // is 0 rather than the 170 passed in.
        QTest::newRow("a partial result counts nothing") << thirty << 0ULL << 0ULL << false << 170 << "" << 0 << 0 << "n" << 0 << "7";
        // The six UTF-8 bytes are two UTF-16 units, so 177 + 2 = 179 stays below the limit;
        // counting bytes would give 183 and break the paragraph.
        QTest::newRow("UTF-16 units, not bytes") << QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd") << 0ULL << 0ULL << true << 177
                                                 << "" << 0 << 0 << "n" << 179 << "7";
        // The role is all that follows "Guest" and its separator, so numbers of more than one
        // digit survive whole.
        QTest::newRow("role after Guest and one character") << "x" << 0ULL << 0ULL << true << 0 << "Guest-12" << 0 << 0 << "n" << 1 << "12";
        QTest::newRow("label without Guest keeps the role") << "x" << 0ULL << 0ULL << true << 0 << "Unknown" << 0 << 0 << "n" << 1 << "7";
        QTest::newRow("guest in lower case is no label") << "x" << 0ULL << 0ULL << true << 0 << "guest-3" << 0 << 0 << "n" << 1 << "7";
    }
    void theParserTurnsTicksAndLengthsIntoItsResult()
    {
        QFETCH(QString, text);
        QFETCH(qulonglong, offset);
        QFETCH(qulonglong, duration);
        QFETCH(bool, final);
        QFETCH(int, before);
        QFETCH(QString, speaker);
        MicrosoftParseResult out;
        // The parser reads and writes the role through this pointer; it replaces the value only
        // when the label carries a number after "Guest".
        QString roleId = QStringLiteral("7");
        RecordManager::microsoftParser(text, offset, duration, &out, before, &roleId, final, speaker);
        QTEST(out.begin, "begin");
        QTEST(out.end, "end");
        QTEST(out.wp, "wp");
        QTEST(out.paragraphLength, "length");
        QTEST(roleId, "roleId");
        QCOMPARE(out.text, text);
        QCOMPARE(out.isLast, final);
    }

    void resultsFormParagraphsAndSpeakers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("roleAuto");
        QTest::addColumn<Results>("results");
        QTest::addColumn<QString>("paragraphs");

        // Three results, one sentence: each partial replaces the text before it and the final
        // closes the sentence.
        QTest::newRow("partials update one sentence") << 0 << false << Results{mic("he", false), mic("hello", false), mic("hello.", true)}
                                                      << "hello.";
        QTest::newRow("one side's sentences share a paragraph") << 0 << false << Results{mic("a", true), mic("b", true)} << "a, b";
        QTest::newRow("the other side opens a paragraph")
            << 0 << false << Results{mic("a", true), spk("b", true), spk("c", true), mic("d", true)} << "a / b, c / d";
        // Passes both for a missing transcript and for one without paragraphs, as the check turns
        // either into an empty string.
        QTest::newRow("an empty final without a sentence leaves nothing") << 0 << false << Results{mic("", true)} << "";
        QTest::newRow("speakers 1 2 1 are numbered in order and break paragraphs")
            << 1 << true << Results{spk("a", true, "Guest-1"), spk("b", true, "Guest-2"), spk("c", true, "Guest-1")}
            << "a#1 / b#2 / c#1";
        // "Unknown" yields no new role, so c inherits 2 from b and, with no change of speaker,
        // stays in b's paragraph.
        QTest::newRow("a label without Guest stays with the last speaker")
            << 1 << true << Results{spk("a", true, "Guest-1"), spk("b", true, "Guest-2"), spk("c", true, "Unknown")}
            << "a#1 / b#2, c#2";
        // Labels are ignored here even with role-auto on, so two different guests cause no
        // paragraph break.
        QTest::newRow("the microphone of a call has no speakers")
            << 0 << true << Results{mic("a", true, "Guest-1"), mic("b", true, "Guest-2")} << "a, b";
        QTest::newRow("the microphone of a live scene has speakers")
            << 3 << true << Results{mic("a", true, "Guest-1"), mic("b", true, "Guest-2")} << "a#1 / b#2";
        QTest::newRow("no speakers without role-auto")
            << 1 << false << Results{spk("a", true, "Guest-1"), spk("b", true, "Guest-2")} << "a, b";
        // The final reaches 180 units, but its sentence is already the only one in the paragraph,
        // so moving it would leave an empty paragraph behind. The break takes effect at b instead.
        QTest::newRow("a long sentence alone keeps its paragraph, the next one opens one")
            << 3 << false << Results{mic(QString(180, 'x'), false), mic(QString(180, 'x'), true), mic("b", true)}
            << QString(180, 'x') + " / b";
        // The 1 unit of a plus 179 makes 180, so the long sentence itself moves. The count starts
        // again there, which is why c joins it instead of opening a third paragraph.
        QTest::newRow("a long sentence sharing a paragraph moves to a new one")
            << 3 << false << Results{mic("a", true), mic(QString(179, 'x'), true), mic("c", true)}
            << "a / " + QString(179, 'x') + ", c";
    }
    void resultsFormParagraphsAndSpeakers()
    {
        QFETCH(int, type);
        QFETCH(bool, roleAuto);
        QFETCH(Results, results);
        open(type, roleAuto);
        // Attached after open(), so it records emissions caused by the results and none from the
        // start.
        QSignalSpy signalled(&manager(), &RecordManager::recordResult);
        feed(results);
        const auto paragraphs = manager().paragraphs();
        QTEST(paragraphs ? shape(*paragraphs) : QString(), "paragraphs");
        // The signal's first argument must hold no sentence pointers; the transcript is read
        // through paragraphs(), whose shared pointer keeps the sentences alive.
        for (const QList<QVariant> &emission : qAsConst(signalled))
            QVERIFY(emission.at(0).value<QList<SentenceEntity *>>().isEmpty());

        // Every sentence knows its paragraph and carries the row key of its side.
        const QString recordId = manager().recordId();
        // The transcript pointer may be null, so the loop condition tests it before asking for the
        // size.
        for (int i = 0; paragraphs && i < paragraphs->size(); ++i) {
            for (const SentenceEntity *sentence : paragraphs->at(i)) {
                // Paragraph ids are zero-based positions as text. A sentence moved to a new
                // paragraph by the length limit must have its id changed too, or this fails.
                QCOMPARE(sentence->PARAGRAPHID, QString::number(i));
                QCOMPARE(sentence->ID, recordId + "_" + sentence->SENTENCEID);
                QCOMPARE(sentence->SENTENCEID.right(1), sentence->SOURCE == "mic" ? QStringLiteral("1") : QStringLiteral("2"));
                // A speaker's name and number go together: both set or both empty.
                QCOMPARE(sentence->ROLENAME.isEmpty(), sentence->ROLEID.isEmpty());
            }
        }
    }

    void theFirstFinalTextBecomesTheSubtitleOnce()
    {
        open(0, false);
        // The partial is passed over, the first final is taken although it comes from the speaker
        // side, and the later final does not replace it.
        feed({spk("partial", false), spk("first", true), mic("second", true)});
        QCOMPARE(manager().subtitle(), QStringLiteral("first"));
        // Read without a flush or a stop, so the subtitle must be in the record's row by the time
        // feed() returns.
        const QList<RowMap> row = StoreFixture::rows("SELECT SUBTITLE FROM t_record WHERE ID = '" + manager().recordId() + "'");
        QCOMPARE(row.value(0).value("SUBTITLE"), QStringLiteral("first"));
    }

    void theWriterStoresEachSentencesLastState()
    {
        open(3, false);
        m_fixture->feed(true, ToneFrames::encode(5, 440, 8000));
        // More results than one batch of the writer, partials and finals mixed.
        Results results;
        // Four sentences with five partials and a final each make 24 states, of which four rows
        // may remain.
        for (int i = 0; i < 4; ++i) {
            for (int j = 1; j <= 5; ++j)
                results << mic(QStringLiteral("s%1 part %2").arg(i).arg(j), false);
            results << mic(QStringLiteral("s%1 done").arg(i), true);
        }
        feed(results);
        // Taken while the recording runs, because the rows are looked up by it after the stop.
        const QString id = manager().recordId();
        // The rows are read right after this returns, so Stop() has to let the writer finish its
        // waiting states first.
        manager().Stop(false);
        QStringList stored;
        for (const RowMap &row : storedSentences(id))
            stored << row.value("CONTENT");
        // Sorted so that the comparison does not depend on how the sentence keys order as text.
        stored.sort();
        QCOMPARE(stored, (QStringList{"s0 done", "s1 done", "s2 done", "s3 done"}));
    }

    void theSentencesInProgressAreNamedPerSideUntilFinal()
    {
        open(0, false);
        QVERIFY(manager().micSentenceInProgress().isEmpty());
        QVERIFY(manager().speakerSentenceInProgress().isEmpty());
        manager().onMicrosoftResultParse(true, "mine", 0, 10000, false, "en-US", QString());
        manager().onMicrosoftResultParse(false, "theirs", 0, 10000, false, "en-US", QString());
        const auto paragraphs = manager().paragraphs();
        QVERIFY(paragraphs);
        // A change of side opens a paragraph even while the other side's sentence is unfinished,
        // so the microphone's is at 0 and the speaker's at 1.
        QCOMPARE(paragraphs->size(), 2);
        const QString mine = paragraphs->at(0).at(0)->SENTENCEID;
        const QString theirs = paragraphs->at(1).at(0)->SENTENCEID;
        QCOMPARE(manager().micSentenceInProgress(), mine);
        QCOMPARE(manager().speakerSentenceInProgress(), theirs);
        // A final result closes only its own side.
        manager().onMicrosoftResultParse(true, "mine.", 0, 10000, true, "en-US", QString());
        QVERIFY(manager().micSentenceInProgress().isEmpty());
        QCOMPARE(manager().speakerSentenceInProgress(), theirs);
        manager().onMicrosoftResultParse(false, "theirs.", 0, 10000, true, "en-US", QString());
        QVERIFY(manager().speakerSentenceInProgress().isEmpty());
    }

    void marksLandAfterTheStatesWaitingInTheWriter()
    {
        open(3, false);
        m_fixture->feed(true, ToneFrames::encode(5, 440, 8000));
        manager().onMicrosoftResultParse(true, "abcdefg", 0, 10000, true, "en-US", QString());
        // A pointer into the transcript, which owns the sentence; it must not be used after
        // Stop(), which frees the transcript.
        SentenceEntity *sentence = manager().paragraphs()->at(0).at(0);
        sentence->marks = {MarkIndex(2, 4)};
        // The sentence's own state may still be queued here. The marks have to be applied after
        // it: earlier, they would find no row or be overwritten by the older state.
        manager().updateMarks(*sentence);
        const QString id = manager().recordId();
        manager().Stop(false);
        const QList<RowMap> rows = storedSentences(id);
        // One row holding both values shows that the mark changed the stored sentence and neither
        // replaced its text nor added a second row.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("MARKLIST"), QStringLiteral("[{\"begin_index\":2,\"end_index\":4}]"));
        QCOMPARE(rows.first().value("CONTENT"), QStringLiteral("abcdefg"));
    }

    void aLoneFinalSentenceAndAMarkAreStoredWhileTheRecordingGoesOn()
    {
        open(3, false);
        // The manager's writer lets a task wait about two seconds; here a moment.
        QCOMPARE(manager().dbThread()->maxTaskWait(), 2000);
        // Shortens the wait from 2000 to 20, so that age alone gets a single task written soon,
        // without the batch filling up.
        manager().dbThread()->setMaxTaskWait(20);
        // Capturing starts after open(), so the log checks below cover only what happens from the
        // first result on.
        LogCapture log;
        manager().onMicrosoftResultParse(true, "abcdefg", 0, 10000, true, "en-US", QString());
        const QString id = manager().recordId();
        // The query runs again on each try. While there is no row yet, value(0) gives an empty
        // map, so the comparison simply fails and is retried.
        QTRY_COMPARE_WITH_TIMEOUT(storedSentences(id).value(0).value("CONTENT"), QStringLiteral("abcdefg"), kWaitMs);
        SentenceEntity *sentence = manager().paragraphs()->at(0).at(0);
        sentence->marks = {MarkIndex(2, 4)};
        manager().updateMarks(*sentence);
        QTRY_COMPARE_WITH_TIMEOUT(storedSentences(id).value(0).value("MARKLIST"),
                                  QStringLiteral("[{\"begin_index\":2,\"end_index\":4}]"), kWaitMs);
        // Written for their age: no full batch woke the writer, and the recording runs.
        QVERIFY(manager().isRecording());
        // These two checks match the wording of log lines written elsewhere, so a change of that
        // wording has to be carried over here.
        QVERIFY(log.messages().filter(QStringLiteral("addTask wake")).isEmpty());
        QVERIFY(log.messages().filter(QStringLiteral("Stop begin")).isEmpty());
        QCOMPARE(storedSentences(id).size(), 1);
    }

    void aNewSessionPlacesTimesAfterTheWrittenAudio()
    {
        open(3, false);
        m_fixture->feed(true, ToneFrames::encode(10, 440, 8000)); // 6400 bytes: 200 ms
        manager().onMicrosoftResultParse(true, "open", 0, 10000, false, "en-US", QString());
        // The new session cuts off "open", which was still partial. Without it the next result
        // would have replaced that text instead of adding a sentence.
        manager().setSessionId(QStringLiteral("s2"));
        manager().onMicrosoftResultParse(true, "next", 50000, 20000, true, "en-US", QString());
        const auto paragraphs = manager().paragraphs();
        QVERIFY(paragraphs);
        QCOMPARE(shape(*paragraphs), QStringLiteral("open, next"));
        const SentenceEntity *next = paragraphs->at(0).at(1);
        // The new session's ticks count from the audio already written: 200 ms + 50000 / 10000 =
        // 205, and the end is 200 + 70000 / 10000 = 207.
        QCOMPARE(next->STARTTIME, QStringLiteral("205"));
        QCOMPARE(next->ENDTIME, QStringLiteral("207"));
    }

    // In a call each side has its own engine: a new session of one (a reconnect, or the
    // second engine starting late) leaves the other side's phrase open and its times alone.
    void aSessionOfOneEngineRestartsOnlyItsSide_data()
    {
        QTest::addColumn<bool>("micSession");
        QTest::newRow("microphone engine") << true;
        QTest::newRow("speaker engine") << false;
    }
    void aSessionOfOneEngineRestartsOnlyItsSide()
    {
        QFETCH(bool, micSession);
        m_fixture->model().setStatus(E::SPP_CONNECTED); // the call's audio is written only with the earbuds linked
        open(0, false);
        RecordingEngine &mine = m_fixture->micEngine;
        RecordingEngine &theirs = m_fixture->speakerEngine;
        // The slot's argument names no side. The two rows differ only in which engine emits the
        // signal, so the session must arrive through these connections and not by a direct call.
        for (RecordingEngine *engine : {&mine, &theirs})
            QVERIFY(connect(engine, SIGNAL(setSessionId(QString)), &manager(), SLOT(setSessionId(QString))));
        m_fixture->feed(true, ToneFrames::encode(10, 440, 8000));  // 200 ms each side
        m_fixture->feed(false, ToneFrames::encode(10, 440, 8000));
        manager().onMicrosoftResultParse(true, "Good", 0, 10000, false, "en-US", QString());
        manager().onMicrosoftResultParse(false, "Good", 0, 10000, false, "en-US", QString());
        emit (micSession ? mine : theirs).setSessionId(QStringLiteral("s2"));
        // Both finals start at offset 0. On the restarted side that means 200 + 0 = 200 ms and a
        // second sentence; on the other it closes the open phrase, still at 0.
        manager().onMicrosoftResultParse(true, "Good morning.", 0, 20000, true, "en-US", QString());
        manager().onMicrosoftResultParse(false, "Good morning.", 0, 20000, true, "en-US", QString());

        const auto paragraphs = manager().paragraphs();
        QVERIFY(paragraphs);
        QStringList mic;
        QStringList speaker;
        for (const TranscriptParagraph &paragraph : *paragraphs)
            for (const SentenceEntity *sentence : paragraph)
                (sentence->SENTENCEID.endsWith(QLatin1Char('1')) ? mic : speaker)
                    << sentence->CONTENT + QLatin1Char('@') + sentence->STARTTIME;
        // The restarted side keeps its cut phrase and places the next one after its audio.
        const QStringList restarted{QStringLiteral("Good@0"), QStringLiteral("Good morning.@200")};
        const QStringList untouched{QStringLiteral("Good morning.@0")};
        QCOMPARE(mic, micSession ? restarted : untouched);
        QCOMPARE(speaker, micSession ? untouched : restarted);
    }

    void aLanguageChangeStartsANewSentenceAndParagraph()
    {
        open(3, false);
        TransferConfigEngine config = manager().engineConfig();
        config.languages = QStringList{"en"};
        // Set equal to the languages, so this first configuration does not itself count as a
        // change.
        config.lastLanguages = config.languages;
        manager().setEngineConfig(config);
        feed({mic("one", false)});
        config = manager().engineConfig();
        // Only the current languages are replaced here, so they now differ from the earlier ones
        // and the next result may not continue "one".
        config.languages = QStringList{"de"};
        manager().setEngineConfig(config);
        // The break happens once: "two" opens the new paragraph and "two." then updates that same
        // sentence. "one" stays although no final came for it.
        feed({mic("two", false), mic("two.", true)});
        QCOMPARE(shape(*manager().paragraphs()), QStringLiteral("one / two."));
    }

    void storedSentencesTakeContentAndTranslationUpdates()
    {
        open(3, false);
        m_fixture->feed(true, ToneFrames::encode(5, 440, 8000));
        feed({mic("raw", true)});
        // Despite the variable's name this is ID, the row key made of the record id and
        // SENTENCEID; the updates address the stored row by it.
        const QString sentenceId = manager().paragraphs()->at(0).at(0)->ID;
        manager().updateContent(sentenceId, QStringLiteral("edited"));
        manager().updateTranslation(sentenceId, QStringLiteral("bearbeitet"), QStringLiteral("de"));
        // Waits for the queued sentence and both updates without ending the recording; reading
        // earlier could find the raw text or no row.
        QVERIFY(manager().dbThread()->flush(5000));
        const QList<RowMap> rows = storedSentences(manager().recordId());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value("CONTENT"), QStringLiteral("edited"));
        QCOMPARE(rows.at(0).value("TRANSLATION"), QStringLiteral("bearbeitet"));
        QCOMPARE(rows.at(0).value("TARLANGUAGE"), QStringLiteral("de"));
    }

    void aTranslationReplyFillsItsSentenceWhileRecording_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("reply while recording") << false;
        QTest::newRow("reply after the sentences are gone") << true;
    }
    void aTranslationReplyFillsItsSentenceWhileRecording()
    {
        QFETCH(bool, stopFirst);
        // The reply is kept back so that the test decides whether it arrives before or after the
        // stop.
        m_cloud.reply(kTranslate, CloudReply::heldBackUntilReleased(
                                      CloudReply::envelope("000000", {{"translate_text_list", QJsonArray{"Hallo"}}})));
        open(3, false);
        feed({mic("hello", true)});
        // A weak pointer, because a shared one held here would keep the transcript alive past
        // Stop() and the expiry check below would fail.
        std::weak_ptr<const TranscriptParagraphs> transcript = manager().paragraphs();
        SentenceEntity *sentence = manager().paragraphs()->at(0).at(0);
        manager().httpTrans(sentence, "hello", "en", "de");
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kTranslate).size(), 1, kWaitMs);
        const QJsonObject body = m_cloud.requests(kTranslate).at(0).param();
        QCOMPARE(body.value("original_text_list").toArray(), QJsonArray{"hello"});
        QCOMPARE(body.value("src_language").toString(), QStringLiteral("en"));
        QCOMPARE(body.value("tgt_language").toString(), QStringLiteral("de"));
        if (stopFirst) {
            manager().Stop(false);
            QVERIFY(transcript.expired()); // the sentence is freed before the reply
        }
        // Makes sure the reply is already waiting on the cloud's side; releasing before that would
        // let nothing go.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, kWaitMs);
        LogCapture log;
        m_cloud.releaseHeld();
        if (stopFirst) {
            // The reply is handled and finds no recording to fill.
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("exit record, return")), kWaitMs);
            // Returns before the last check, since the sentence pointer dangles once the
            // transcript is freed.
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(sentence->TRANSLATION, QStringLiteral("Hallo"), kWaitMs);
    }
};

NERBO_TEST_MAIN(TestRecordTranscript)
#include "tst_recordtranscript.moc"
