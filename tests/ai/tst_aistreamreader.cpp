/*
 * Feeds encoded events to an AiStreamReader and checks the text, code and end state it gathers.
 * The table test cuts each script into pieces of several sizes through readInPieces and expects
 * the same outcome for all of them. The other tests call read() and finish() directly to pin down
 * separators, unreadable events, early stops and the bytes kept between reads.
 */
#include "ai/stream/AiStreamReader.h"
#include "cloud/entity/ai/SummaryBean.h"
#include "support/TestMain.h"
#include "support/cloud/AiStreamScript.h"

namespace {

// The reader's final state, plus the running text as it stood after each event before the end.
struct ReadOutcome
{
    StreamTaskEntity entity;
    QStringList infos;
};

// Reads the bytes in pieces of pieceSize (the whole at once when 0), then finishes.
ReadOutcome readInPieces(const QByteArray &bytes, int pieceSize)
{
    AiStreamReader reader(&AiStreamPiece::read<SummaryBean>);
    ReadOutcome outcome;
    // Reads the entity, not the piece, because the entity holds the text joined so far. Once isEnd
    // is set nothing more is noted, so the end event and anything after it add no info.
    const auto each = [&](const AiStreamPiece &) {
        if (!reader.entity().isEnd)
            outcome.infos << reader.entity().info;
        return true;
    };
    // At least 1, so the loop always advances. Ten bytes in pieces of 3 are read at 0, 3, 6 and 9,
    // and mid() shortens the last piece to one byte.
    const int step = pieceSize > 0 ? pieceSize : qMax(1, bytes.size());
    for (int at = 0; at < bytes.size(); at += step)
        reader.read(bytes.mid(at, step), each);
    // An event with no separator behind it is handed over only here.
    reader.finish(each);
    outcome.entity = reader.entity();
    return outcome;
}

} // namespace

class TestAiStreamReader : public QObject
{
    Q_OBJECT
private slots:
    void textIsWholeHoweverTheReadsCutIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<QStringList>("infos");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("isEnd");

        const QList<AiStreamScript> scripts{AiStreamScript::cutEverywhere(), AiStreamScript::endThenMore(),
                                            AiStreamScript::failureThenEndOfBody(), AiStreamScript::noEndEvent(),
                                            AiStreamScript::endFirst()};
        // Paired with scripts by index, so both lists need the same order and length.
        const QStringList names{"cut everywhere", "end then more", "failure code", "no end event", "end first"};
        for (int i = 0; i < scripts.size(); ++i) {
            const AiStreamScript &script = scripts[i];
            // A completion of "0" stands for a stream that reached its end event, whose entity
            // holds EndCode. Otherwise the completion is the last code itself and serves as the
            // expected err.
            const bool ended = script.expectedCompletion() == QLatin1String("0");
            const QString err = ended ? AiStreamScript::EndCode : script.expectedCompletion();
            // Size 0 reads the body whole, and size 1 cuts inside every separator and every
            // multi-byte character. Five scripts and six sizes give 30 rows.
            for (int size : {0, 1, 2, 3, 7, 64}) {
                QTest::addRow("%s, reads of %d", qPrintable(names[i]), size)
                    << script.body() << size << script.expectedInfos() << err << ended;
            }
        }
    }
    void textIsWholeHoweverTheReadsCutIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pieceSize);
        QFETCH(QStringList, infos);
        QFETCH(QString, err);
        QFETCH(bool, isEnd);

        const ReadOutcome outcome = readInPieces(bytes, pieceSize);
        QCOMPARE(outcome.infos, infos);
        // Each info holds all the text so far, so the last one equals the final text.
        QCOMPARE(outcome.entity.info, infos.isEmpty() ? QString() : infos.last());
        QCOMPARE(outcome.entity.err, err);
        QCOMPARE(outcome.entity.isEnd, isEnd);
    }

    void lastEventWithoutSeparatorIsReadAtTheFinish()
    {
        QByteArray bytes = AiStreamScript::encode(AiStreamScript::text(QStringLiteral("a")));
        bytes += AiStreamScript::encode(AiStreamScript::text(QStringLiteral("b")));
        // Removes the closing "\n\n" of the second event. read() then counts one event and keeps
        // the rest, and finish() counts the other.
        bytes.chop(2);
        AiStreamReader reader(&AiStreamPiece::read<SummaryBean>);
        const auto each = [](const AiStreamPiece &) { return true; };
        QCOMPARE(reader.read(bytes, each), 1);
        QCOMPARE(reader.entity().info, QStringLiteral("a"));
        QCOMPARE(reader.finish(each), 1);
        QCOMPARE(reader.entity().info, QStringLiteral("ab"));
    }

    void blankPartsAreNoEvents()
    {
        const QByteArray event = AiStreamScript::encode(AiStreamScript::text(QStringLiteral("x")));
        AiStreamReader reader(&AiStreamPiece::read<SummaryBean>);
        int calls = 0;
        const auto each = [&](const AiStreamPiece &) { return ++calls > 0; };
        // An encoded event brings its own "\n\n", so splitting yields empty parts, one part with a
        // single space, and two events. Only the events may reach the handler.
        reader.read("\n\n" + event + "\n\n \n\n" + event, each);
        reader.finish(each);
        QCOMPARE(calls, 2);
        QCOMPARE(reader.entity().info, QStringLiteral("xx"));
        QCOMPARE(reader.entity().err, AiStreamScript::TextCode);
    }

    void unreadableEventClearsTheCodeAndKeepsTheText()
    {
        AiStreamReader reader(&AiStreamPiece::read<SummaryBean>);
        const auto each = [](const AiStreamPiece &) { return true; };
        // The broken event resets err, so the code of the event before it does not linger, while
        // the joined text stays.
        reader.read(AiStreamScript::encode(AiStreamScript::text(QStringLiteral("kept"))) + "data:\"{broken\n\n", each);
        QCOMPARE(reader.entity().info, QStringLiteral("kept"));
        QCOMPARE(reader.entity().err, QString());
    }

    void readingStopsWhenTheHandlerSaysSo()
    {
        const QByteArray event = AiStreamScript::encode(AiStreamScript::text(QStringLiteral("x")));
        AiStreamReader reader(&AiStreamPiece::read<SummaryBean>);
        int calls = 0;
        // The handler returns false on its second call, so the third event is never delivered
        // although its bytes were in the same read.
        reader.read(event + event + event, [&](const AiStreamPiece &) { return ++calls < 2; });
        QCOMPARE(calls, 2);
    }

    void keptBytesStayBoundedOverManySmallReads()
    {
        const QByteArray event = AiStreamScript::encode(AiStreamScript::text(QStringLiteral("0123456789")));
        AiStreamReader reader(&AiStreamPiece::read<SummaryBean>);
        const auto each = [](const AiStreamPiece &) { return true; };
        QByteArray bytes;
        for (int i = 0; i < 200; ++i)
            bytes += event;
        for (char byte : bytes)
            reader.read(QByteArray(1, byte), each);
        // The last byte completes a separator, so nothing may be left over. The text is 200 events
        // of 10 characters, 2000 in all.
        QCOMPARE(reader.pending(), 0);
        QCOMPARE(reader.entity().info.size(), 2000);
    }
};

NERBO_TEST_MAIN(TestAiStreamReader)
#include "tst_aistreamreader.moc"
