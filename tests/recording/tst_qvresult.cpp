/*
 * Checks how messages of the transcription service become a transcript, on two levels:
 * QVResultParser by itself, and a RecordManager with a recording running and a database behind it.
 * The helpers at the top build the JSON messages and flatten a transcript into one string that a
 * test row can state. Parser tests pass messages straight to the parser and read the record, the
 * role and the count kept per side. Recording tests call open() first, then hand messages to
 * onQVResultMic or onQVResultSpeaker. Sentences reach the database through dbThread(), so flush
 * must come before stored rows are read.
 */
#include "recording/qv/QVResultParser.h"

#include "RecordingFixture.h"

#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "recording/DBTaskThread.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QSignalSpy>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One word slot. In the rows below wp is "n" for a plain word, "s" for a filler that is left out
// of the text, and "g" with an empty w for a break mark; an rl of "0" leaves the role as it was.
struct Word
{
    QString w;
    QString wp;
    QString rl;
};

// A recognition message of the transcription service with one candidate per word slot.
QString recognition(int segId, const QString &bg, const QString &ed, bool final, const QList<Word> &words)
{
    QJsonArray wordSlots;
    for (const Word &word : words) {
        const QJsonObject candidate{{"w", word.w}, {"wp", word.wp}, {"rl", word.rl}};
        // The second candidate differs in both text and role, so a parser that read past the first
        // one would fail the comparisons.
        const QJsonObject second{{"w", "IGNORED"}, {"wp", "n"}, {"rl", "9"}};
        wordSlots.append(QJsonObject{{"cw", QJsonArray{candidate, second}}});
    }
    // Times and type are JSON strings here, with type "0" for final and "1" for partial. The
    // translation messages further down carry type as a number instead.
    const QJsonObject st{{"bg", bg}, {"ed", ed}, {"type", final ? "0" : "1"},
                         {"rt", QJsonArray{QJsonObject{{"ws", wordSlots}}}}};
    const QJsonObject message{{"seg_id", segId}, {"cn", QJsonObject{{"st", st}}}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Adds exactly the given number of characters to a side's paragraph count, so a row can land on a
// limit or one past it.
QString finalText(int chars)
{
    return recognition(1, "0", "10", true, {{QString(chars, QLatin1Char('a')), "n", "0"}});
}

// All calls share the same times and, by default, segment 1. The id alone does not join results:
// partial "Hel" and then final "Hello" make one sentence, while two finals with the same id make
// two.
QString said(const QString &text, bool final, int segId = 1)
{
    return recognition(segId, "100", "900", final, {{text, "n", "0"}});
}

const QString kFullStop = QStringLiteral("\u3002");

// One message of a test row: the side ("m" or "s") and the text.
struct Message
{
    QString side;
    QString text;
};
using Messages = QList<Message>;

// The transcript as text: paragraphs split by " / ", sentences by " | ".
QString shape(const TranscriptParagraphs *paragraphs)
{
    // A null list gives the same empty string as an empty one, so a test that must tell them apart
    // has to look at paragraphs() itself. Two paragraphs holding "One" and then "Two", "Three"
    // give "One / Two | Three".
    QStringList out;
    if (paragraphs)
        for (const TranscriptParagraph &paragraph : *paragraphs) {
            QStringList sentences;
            for (const SentenceEntity *sentence : paragraph)
                sentences << sentence->CONTENT;
            out << sentences.join(QStringLiteral(" | "));
        }
    return out.join(QStringLiteral(" / "));
}

} // namespace

// QTest stores column values by meta type, so the list must be declared before addColumn and
// QFETCH can use it. The macro specialises a global template and therefore stands outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Messages)

class TestQvResult : public QObject
{
    Q_OBJECT
private:
    // Members are destroyed in reverse order: fixture, database, cloud. That is the order
    // cleanup() follows too, so keep it when adding a member.
    TestCloud m_cloud;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<RecordingFixture> m_fixture;

    RecordManager &manager() { return m_fixture->manager(); }
    // Starts a recording and then sets its languages, which later decide the paragraph limit and
    // the language stored with a sentence. It returns void because a failing QVERIFY returns from
    // the function it stands in.
    void open(const QStringList &languages = {QStringLiteral("zh")})
    {
        m_fixture->model().setRecordStatus(EquipmentNamespace::RS_SCENE, false);
        manager().start(3);
        QVERIFY(manager().isRecording());
        // This is a local copy, so the edits count only once setEngineConfig hands them back.
        TransferConfigEngine config = manager().engineConfig();
        config.languages = languages;
        config.lastLanguages = languages;
        manager().setEngineConfig(config);
    }
    QString transcript()
    {
        // Holding the returned pointer in a variable keeps the list alive while shape() walks it
        // through the raw pointer.
        const auto paragraphs = manager().paragraphs();
        return shape(paragraphs.get());
    }
    // Reads the table directly, so sentences still queued on the database thread are missed unless
    // the caller has flushed first.
    QStringList storedContents(const QString &recordId)
    {
        QStringList contents;
        const QList<RowMap> rows = StoreFixture::rows(
            QStringLiteral("SELECT CONTENT FROM t_sentence WHERE RECORDID = '%1' ORDER BY ID").arg(recordId));
        for (const RowMap &row : rows)
            contents << row.value("CONTENT");
        return contents;
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy can record the error type argument of sg_EngineState only if the type is
        // registered under the name the signal uses.
        qRegisterMetaType<RecordManager::RecordingErrorType>("RecordManager::RecordingErrorType");
        QVERIFY(m_cloud.startAsBuiltIn());
        // The policy is global state that would outlast this class, so cleanupTestCase() resets
        // it.
        CloudUrlPolicy::setAllowedForTesting({}, true);
        SystemConfig::setRecordAutoStartAsr(false);
        SystemConfig::setRecordRoleAuto(false);
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }
    void init()
    {
        m_cloud.reset();
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        m_fixture.reset(new RecordingFixture);
    }
    void cleanup()
    {
        // The fixture owns the manager whose database thread writes sentences, so it has to go
        // before the database is closed.
        m_fixture.reset();
        StoreFixture::closeDatabase(m_db);
        QVERIFY(m_cloud.settle());
    }

    // Results are 0 for a decoded message, -1 for input that is not a JSON object and -2 for a
    // recognition message without usable words. Types are 0 for recognition, 1 for a session start
    // and 256 for a translation. In rows with a negative result, the columns from type to wp are
    // placeholders that are not compared; the role still is.
    void messagesDecodeByShape_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("final");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("segId");
        QTest::addColumn<QString>("wp");
        QTest::addColumn<QString>("roleId");

        QTest::newRow("final words") << recognition(7, "1200", "2500", true, {{"Hello", "n", "0"}, {" world", "n", "0"}})
                                     << 0 << 0 << "Hello world" << true << 1200 << 2500 << 7 << "n" << "1";
        QTest::newRow("partial") << recognition(8, "40", "90", false, {{"Hel", "n", "0"}})
                                 << 0 << 0 << "Hel" << false << 40 << 90 << 8 << "n" << "1";
        QTest::newRow("fillers skipped") << recognition(2, "0", "500", true, {{"uh", "s", "0"}, {"yes", "n", "0"}})
                                         << 0 << 0 << "yes" << true << 0 << 500 << 2 << "n" << "1";
        // An end of "0" would lie before the begin, so the parser puts in begin plus 1000 ms: 3000
        // becomes 4000.
        QTest::newRow("end 0 is begin plus a second")
            << recognition(3, "3000", "0", false, {{"a", "n", "0"}}) << 0 << 0 << "a" << false << 3000 << 4000 << 3
            << "n" << "1";
        QTest::newRow("break mark ends the paragraph")
            << recognition(4, "0", "9", true, {{"done", "n", "0"}, {"", "g", "0"}}) << 0 << 0 << "done" << true << 0
            << 9 << 4 << "g" << "1";
        // The test passes in role "1". Only a word with a role other than "0" replaces it, here
        // with "3".
        QTest::newRow("role id named") << recognition(5, "0", "9", true, {{"hi", "n", "3"}})
                                       << 0 << 0 << "hi" << true << 0 << 9 << 5 << "n" << "3";
        QTest::newRow("only fillers") << recognition(6, "0", "9", true, {{"uh", "s", "0"}, {"um", "s", "0"}})
                                      << -2 << 0 << "" << false << 0 << 0 << 0 << "n" << "1";
        QTest::newRow("no word slots") << R"({"seg_id":1,"cn":{"st":{"bg":"0","ed":"1","type":"0","rt":[]}}})"
                                       << -2 << 0 << "" << false << 0 << 0 << 0 << "n" << "1";
        QTest::newRow("not JSON") << "{\"seg_id\":" << -1 << 0 << "" << false << 0 << 0 << 0 << "n" << "1";
        QTest::newRow("JSON array") << "[1,2]" << -1 << 0 << "" << false << 0 << 0 << 0 << "n" << "1";
        QTest::newRow("session start") << R"({"contextId":"ctx-1","sessionId":"sess-9"})"
                                       << 0 << 1 << "" << false << 0 << 0 << 0 << "n" << "1";
        // The source text goes into text and the translation into dst. The id key is segId here,
        // not seg_id as in a recognition message.
        QTest::newRow("final translation") << R"({"biz":"trans","segId":12,"type":0,"src":"hallo","dst":"hello"})"
                                           << 0 << 256 << "hallo" << true << 0 << 0 << 12 << "n" << "1";
        QTest::newRow("partial translation") << R"({"biz":"trans","segId":12,"type":1,"src":"hal","dst":"hel"})"
                                             << 0 << 256 << "hal" << false << 0 << 0 << 12 << "n" << "1";
    }
    void messagesDecodeByShape()
    {
        QFETCH(QString, message);
        QFETCH(int, result);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, final);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(int, segId);
        QFETCH(QString, wp);
        QFETCH(QString, roleId);

        LogCapture log;
        QVResultParser parser;
        QVParseRecord record;
        QString role = QStringLiteral("1");
        QCOMPARE(parser.QVParseResult(true, QStringLiteral("zh"), message, &record, &role), result);
        // The "doc is null" line must appear for -1 and be absent otherwise, so a message with
        // only fillers is not reported as broken JSON.
        QCOMPARE(log.contains(QStringLiteral("doc is null")), result == -1);
        QCOMPARE(role, roleId);
        // A failed parse promises nothing about the record, so its fields are compared only after
        // a result of 0.
        if (result != 0)
            return;
        QCOMPARE(record.type, type);
        QCOMPARE(record.text, text);
        QCOMPARE(record.isFinal, final);
        QCOMPARE(record.begin, begin);
        QCOMPARE(record.end, end);
        QCOMPARE(record.segId, segId);
        QCOMPARE(record.wp, wp);
        if (type == 1) {
            QCOMPARE(record.contextId, QStringLiteral("ctx-1"));
            QCOMPARE(record.sessionId, QStringLiteral("sess-9"));
        }
        // The prefix fits both translation rows, "hello" and "hel".
        if (type == 256)
            QVERIFY(record.dst.startsWith(QLatin1String("hel")));
    }

    // Final texts of one side add up until the language's limit is passed; a break mark
    // resets the count; partial results and the other side do not count.
    void paragraphsBreakAfterTheLanguagesLength_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QList<int>>("finalLengths"); // negative: a partial result of that length
        QTest::addColumn<QString>("wps");
        QTest::addColumn<int>("countAfter");
        QTest::newRow("en: 300 is not more") << "en" << QList<int>{150, 150} << "nn" << 300;
        // 150 + 151 = 301 is more than 300, so the second result is marked "g" and the count
        // returns to 0. The third then starts a new count at 10.
        QTest::newRow("en: 301 breaks") << "en" << QList<int>{150, 151, 10} << "ngn" << 10;
        QTest::newRow("zh: 200 is not more") << "zh" << QList<int>{100, 100} << "nn" << 200;
        QTest::newRow("zh: 201 breaks") << "zh" << QList<int>{100, 101} << "ng" << 0;
        // With 201 characters the result breaks, although the list names "en" first and 201 is
        // below the limit for "en" alone.
        QTest::newRow("two languages use 200") << "en,zh" << QList<int>{201} << "g" << 0;
        // The partial of 150 characters is skipped: 190 + 10 = 200, which is not more than 200.
        // Had it counted, 340 would have forced a break.
        QTest::newRow("partials do not count") << "zh" << QList<int>{190, -150, 10} << "nnn" << 200;
    }
    void paragraphsBreakAfterTheLanguagesLength()
    {
        QFETCH(QString, language);
        QFETCH(QList<int>, finalLengths);
        QFETCH(QString, wps);
        QFETCH(int, countAfter);
        QVResultParser parser;
        QString seen;
        for (int length : finalLengths) {
            const QString message = length >= 0 ? finalText(length)
                                                 : recognition(1, "0", "1", false, {{QString(-length, QLatin1Char('b')), "n", "0"}});
            QVParseRecord record;
            QString role;
            QCOMPARE(parser.QVParseResult(false, language, message, &record, &role), 0);
            seen += record.wp;
        }
        QCOMPARE(seen, wps);
        QCOMPARE(parser.paragraphCount(false), countAfter);
        // All results went to the false side, so the count of the other side must not have moved.
        QCOMPARE(parser.paragraphCount(true), 0);
    }

    void leadingMarksBelongToTheSentenceBefore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("rest");
        QTest::newRow("lone full stop") << QStringLiteral("\u3002") << true << QStringLiteral("\u3002") << "";
        // The spaces around the remaining text are trimmed, while the mark is returned alone.
        QTest::newRow("full-width comma then text") << QStringLiteral("\uFF0C \u597D\u7684 ") << true
                                                    << QStringLiteral("\uFF0C") << QStringLiteral("\u597D\u7684");
        QTest::newRow("question mark") << "?Yes" << true << "?" << "Yes";
        QTest::newRow("leading space") << " and then" << true << " " << "and then";
        QTest::newRow("enumeration comma") << QStringLiteral("\u3001a") << true << QStringLiteral("\u3001") << "a";
        // Only one mark is taken; a second one stays at the start of the rest.
        QTest::newRow("semicolons") << QStringLiteral("\uFF1B;") << true << QStringLiteral("\uFF1B") << ";";
        QTest::newRow("word first") << "Yes." << false << "" << "";
        QTest::newRow("colon is no such mark") << ":x" << false << "" << "";
        QTest::newRow("empty") << "" << false << "" << "";
    }
    void leadingMarksBelongToTheSentenceBefore()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(QString, mark);
        QFETCH(QString, rest);
        QString gotMark;
        QString gotRest;
        QCOMPARE(QVResultParser::takeLeadingMark(text, &gotMark, &gotRest), taken);
        QCOMPARE(gotMark, mark);
        QCOMPARE(gotRest, rest);
    }

    // The counts are 150 on one side and 120 on the other before the break mark, so a reset that
    // touched both sides would show.
    void aBreakMarkResetsTheCountAndResetCountersStartsBothSidesAt0()
    {
        QVResultParser parser;
        QVParseRecord record;
        QString role;
        parser.QVParseResult(true, "zh", finalText(150), &record, &role);
        parser.QVParseResult(false, "zh", finalText(120), &record, &role);
        QCOMPARE(parser.paragraphCount(true), 150);
        // The break mark works in a partial result as well, though the text of a partial does not
        // count.
        parser.QVParseResult(true, "zh", recognition(2, "0", "1", false, {{"x", "n", "0"}, {"", "g", "0"}}), &record, &role);
        QCOMPARE(record.wp, QStringLiteral("g"));
        QCOMPARE(parser.paragraphCount(true), 0);
        QCOMPARE(parser.paragraphCount(false), 120);
        parser.resetCounters();
        QCOMPARE(parser.paragraphCount(false), 0);
        // If resetCounters had left the 120 in place, 120 + 100 = 220 would pass the limit of 200
        // and give "g".
        parser.QVParseResult(false, "zh", finalText(100), &record, &role);
        QCOMPARE(record.wp, QStringLiteral("n"));
        QCOMPARE(parser.paragraphCount(false), 100);
    }

    // Each row plays messages into a running recording and states the transcript, the stored
    // sentences and the subtitle. The expected subtitle is the first sentence as first finished,
    // without a mark that is added to it later.
    void serviceResultsBuildTheTranscript_data()
    {
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("partial, then final") << Messages{{"m", said("Hel", false)}, {"m", said("Hello", true)}}
                                             << "Hello" << QStringList{"Hello"} << "Hello";
        QTest::newRow("two sides alternate paragraphs")
            << Messages{{"m", said("Hi", true)}, {"s", said("Yes", true)}, {"m", said("Ok", true)}}
            << "Hi / Yes / Ok" << QStringList{"Hi", "Yes", "Ok"} << "Hi";
        QTest::newRow("a lone full stop extends the sentence before")
            << Messages{{"m", said("Hello", true)}, {"m", said(kFullStop, true)}} << "Hello" + kFullStop
            << QStringList{"Hello" + kFullStop} << "Hello";
        // Only a final mark is joined to the sentence before. A partial one becomes a sentence of
        // its own, as its text may still change.
        QTest::newRow("a partial full stop is text of its own")
            << Messages{{"m", said("Hello", true)}, {"m", said(kFullStop, false)}} << "Hello | " + kFullStop
            << QStringList{"Hello", kFullStop} << "Hello";
        QTest::newRow("a leading comma goes back, the rest goes on")
            << Messages{{"m", said("Hello", true)}, {"m", said(QStringLiteral("\uFF0C world"), true)}}
            << QStringLiteral("Hello\uFF0C | world") << QStringList{QStringLiteral("Hello\uFF0C"), "world"} << "Hello";
        QTest::newRow("a mark before any sentence is dropped") << Messages{{"m", said(kFullStop, true)}} << ""
                                                               << QStringList{} << "";
        // The mark neither extends the microphone's sentence nor opens one for the speaker, so it
        // leaves no trace.
        QTest::newRow("the other side's sentence is not extended")
            << Messages{{"m", said("Hello", true)}, {"s", said("?", true)}} << "Hello" << QStringList{"Hello"}
            << "Hello";
        // The full stop joins "One", and "Two" follows in the same paragraph, as the " | " shows.
        // A break mark that comes with nothing but punctuation opens no new paragraph here.
        QTest::newRow("a lone mark with a break mark ends the paragraph")
            << Messages{{"m", said("One", true)},
                        {"m", recognition(2, "0", "9", true, {{kFullStop, "n", "0"}, {"", "g", "0"}})},
                        {"m", said("Two", true)}}
            << "One" + kFullStop + " | Two" << QStringList{"One" + kFullStop, "Two"} << "One";
        // The break falls before the sentence that carries the mark: "Two" opens the new paragraph
        // and "Three" continues it.
        QTest::newRow("a break mark moves the sentence to a new paragraph")
            << Messages{{"m", said("One", true)}, {"m", recognition(2, "0", "9", true, {{"Two", "n", "0"}, {"", "g", "0"}})},
                        {"m", said("Three", true)}}
            << "One / Two | Three" << QStringList{"One", "Two", "Three"} << "One";
        QTest::newRow("not JSON changes nothing") << Messages{{"m", "{not json"}} << "" << QStringList{} << "";
        QTest::newRow("fillers only change nothing")
            << Messages{{"m", said("Hi", true)}, {"m", recognition(3, "0", "9", true, {{"uh", "s", "0"}})}} << "Hi"
            << QStringList{"Hi"} << "Hi";
    }
    void serviceResultsBuildTheTranscript()
    {
        QFETCH(Messages, messages);
        QFETCH(QString, transcript);
        QFETCH(QStringList, stored);
        QFETCH(QString, subtitle);
        open();
        for (const Message &message : messages) {
            // Any side other than "m" is played to the speaker.
            if (message.side == QLatin1String("m"))
                manager().onQVResultMic(message.text);
            else
                manager().onQVResultSpeaker(message.text);
        }
        // The fetched column hides the method of the same name, hence the explicit this.
        QCOMPARE(this->transcript(), transcript);
        QCOMPARE(manager().subtitle(), subtitle);
        QVERIFY(manager().dbThread()->flush(5000));
        QStringList contents = storedContents(manager().recordId());
        // Both lists are sorted, so the test checks which sentences are stored and not the order
        // of their ids.
        contents.sort();
        stored.sort();
        QCOMPARE(contents, stored);
    }

    void failuresAreLoggedWithTheirValue_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        // The logged line holds the result and then the message itself, so the bad input can be
        // read from the log.
        QTest::newRow("no JSON") << "[[" << " Parsing failed: -1 [[";
        QTest::newRow("fillers only") << recognition(3, "0", "9", true, {{"uh", "s", "0"}}) << " Parsing failed: -2";
    }
    void failuresAreLoggedWithTheirValue()
    {
        QFETCH(QString, message);
        QFETCH(QString, line);
        open();
        QSignalSpy results(&manager(), &RecordManager::recordResult);
        LogCapture log;
        manager().onQVResultSpeaker(message);
        QVERIFY2(log.contains(line), qPrintable(log.messages().join('\n').right(500)));
        QCOMPARE(results.count(), 0);
        // A message that fails to parse must not even create the list. transcript() could not show
        // this, as it gives an empty string either way.
        QVERIFY(!manager().paragraphs());
    }

    // A session start ends the open partial, so "next" becomes a second sentence where it would
    // otherwise have replaced "open". It also fixes the offset for the times that follow.
    void aSessionStartClosesTheSidesSentenceAndTimesWhatFollows()
    {
        open();
        m_fixture->feed(true, ToneFrames::encode(10, 440, 8000)); // 6400 bytes: 200 ms
        manager().onQVResultMic(said("open", false));
        QSignalSpy state(&manager(), &RecordManager::sg_EngineState);
        LogCapture log;
        manager().onQVResultMic(QStringLiteral(R"({"contextId":"ctx-4","sessionId":"sess-4"})"));
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toInt(), int(RecordManager::REC_ERR_ENGINE));
        QCOMPARE(state.at(0).at(1).toString(), QString());
        QVERIFY(log.contains(QStringLiteral("start begin: ctx-4")));
        QVERIFY(log.contains(QStringLiteral("start end")));

        // The service counts from its session start, which came after 200 ms of audio: 50 and 70
        // are stored as 250 and 270.
        manager().onQVResultMic(recognition(2, "50", "70", true, {{"next", "n", "0"}}));
        QCOMPARE(transcript(), QStringLiteral("open | next"));
        const SentenceEntity *next = manager().paragraphs()->at(0).at(1);
        QCOMPARE(next->SESSIONID, QStringLiteral("sess-4"));
        QCOMPARE(next->STARTTIME, QStringLiteral("250"));
        QCOMPARE(next->ENDTIME, QStringLiteral("270"));
        // The closed sentence began before the session was announced, so it must not be given the
        // new session's id.
        QCOMPARE(manager().paragraphs()->at(0).at(0)->SESSIONID, QString());
    }

    // The partial and the final share segId 4 and end up as one sentence holding the final source
    // text and its translation.
    void aTranslationResultCarriesItsTranslatedText()
    {
        open();
        manager().onQVResultSpeaker(QStringLiteral(R"({"biz":"trans","segId":4,"type":1,"src":"Guten","dst":"Good"})"));
        manager().onQVResultSpeaker(
            QStringLiteral(R"({"biz":"trans","segId":4,"type":0,"src":"Guten Tag","dst":"Good day"})"));
        QCOMPARE(transcript(), QStringLiteral("Guten Tag"));
        const SentenceEntity *sentence = manager().paragraphs()->at(0).at(0);
        QCOMPARE(sentence->TRANSLATION, QStringLiteral("Good day"));
        QCOMPARE(sentence->SOURCE, QStringLiteral("speaker"));
        // The language comes from the configuration that open() set, not from the message, whose
        // text is German.
        QCOMPARE(sentence->SRCLANGUAGE, QStringLiteral("zh"));
    }

    // The second recording uses the same manager. If the 150 were carried over, 150 + 100 = 250
    // would pass the limit of 200 and the first sentence would be marked "g".
    void paragraphCountsStartAt0WithEachRecording()
    {
        open();
        manager().onQVResultMic(finalText(150));
        manager().Stop(false);
        open();
        manager().onQVResultMic(finalText(100));
        QCOMPARE(manager().paragraphs()->at(0).at(0)->WP, QStringLiteral("n"));
        // 100 + 101 = 201 passes the limit, so exactly one paragraph break appears. This shows
        // that counting still works after the restart.
        manager().onQVResultMic(finalText(101));
        QCOMPARE(transcript().count(QStringLiteral(" / ")), 1);
    }

    // The final result arrives after the switch to "en" but belongs to the partial from before it.
    // It must replace "Hel" and not leave a second sentence behind, in the transcript or in the
    // database.
    void aLanguageChangeKeepsTheServicesOpenSentence()
    {
        open({QStringLiteral("zh")});
        manager().onQVResultMic(said("Hel", false));
        TransferConfigEngine config = manager().engineConfig();
        config.languages = QStringList{QStringLiteral("en")};
        manager().setEngineConfig(config);
        manager().onQVResultMic(said("Hello", true));
        // One sentence, in one paragraph: the old paragraph went with it.
        QCOMPARE(transcript(), QStringLiteral("Hello"));
        QVERIFY(manager().dbThread()->flush(5000));
        QCOMPARE(storedContents(manager().recordId()), QStringList{"Hello"});
    }
};

NERBO_TEST_MAIN(TestQvResult)
#include "tst_qvresult.moc"
