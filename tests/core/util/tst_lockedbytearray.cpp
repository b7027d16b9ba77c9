/*
 * Exercises a byte buffer shared between threads, first from one thread and then under concurrent
 * appends. The single-threaded cases compare each take with the same slice cut from a plain
 * QByteArray. The threaded cases append 4-byte records that carry their own sequence number, so a
 * lost, repeated, torn or reordered append shows when the drained bytes are decoded. Both threaded
 * cases read the remainder only after joining their threads, when nothing can change the buffer
 * between size() and take().
 */
#include "core/util/LockedByteArray.h"
#include "support/TestMain.h"

#include <QThread>

#include <atomic>
#include <climits>

namespace {

QByteArray counting(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, out of step with the 320-byte block: offset 320 holds
    // 69, not 0, so a slice cut one block off does not compare equal.
    for (int i = 0; i < n; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A 4-byte record: producer id, then a 24-bit sequence number.
QByteArray records(int producer, int first, int count)
{
    QByteArray bytes;
    // Low byte first: sequence 300 (0x12c) is stored as 2c 01 00 after the producer id.
    for (int seq = first; seq < first + count; ++seq) {
        bytes += char(producer);
        bytes += char(seq & 0xff);
        bytes += char((seq >> 8) & 0xff);
        bytes += char((seq >> 16) & 0xff);
    }
    return bytes;
}

int sequenceAt(const QByteArray &bytes, int offset)
{
    // The cast keeps bytes of 0x80 and above positive where char is signed; sign extension would
    // otherwise set the upper bits of the result. Sequence 400 is stored as 90 01 00 and reads
    // back as 144 + 256.
    const auto b = [&](int i) { return int(static_cast<unsigned char>(bytes.at(offset + i))); };
    return b(1) | (b(2) << 8) | (b(3) << 16);
}

} // namespace

class TestLockedByteArray : public QObject
{
    Q_OBJECT
private slots:
    void take_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("one byte short of a block") << 319 << 0 << 320 << false;
        QTest::newRow("exactly one block") << 320 << 0 << 320 << true;
        QTest::newRow("block from a longer buffer") << 1000 << 0 << 320 << true;
        QTest::newRow("middle") << 10 << 3 << 4 << true;
        QTest::newRow("ending at the size") << 10 << 6 << 4 << true;
        QTest::newRow("one past the size") << 10 << 7 << 4 << false;
        QTest::newRow("zero length") << 10 << 0 << 0 << false;
        QTest::newRow("negative length") << 10 << 2 << -1 << false;
        QTest::newRow("negative position") << 10 << -2 << 4 << false;
        QTest::newRow("position past the end") << 10 << 10 << 1 << false;
        // The sum does not fit an int, so a bounds check that adds the two first could wrap to a
        // negative number and let the request through.
        QTest::newRow("position + length overflows") << 10 << INT_MAX << 2 << false;
        QTest::newRow("length overflows") << 10 << 5 << INT_MAX << false;
        QTest::newRow("empty buffer") << 0 << 0 << 1 << false;
    }

    void take()
    {
        QFETCH(int, size);
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(bool, taken);
        const QByteArray original = counting(size);
        LockedByteArray buffer;
        buffer.append(original);

        const QByteArray result = buffer.take(position, length);
        // Models what the buffer must still hold: a refused take leaves it whole, a successful one
        // removes just the slice.
        QByteArray rest = original;
        if (taken) {
            QCOMPARE(result, original.mid(position, length));
            rest.remove(position, length);
        } else {
            QVERIFY(result.isEmpty());
        }
        QCOMPARE(buffer.size(), rest.size());
        QCOMPARE(buffer.take(0, buffer.size()), rest);
    }

    void clearEmpties()
    {
        LockedByteArray buffer;
        buffer.append(counting(100));
        buffer.clear();
        QCOMPARE(buffer.size(), 0);
        buffer.append("ab");
        QCOMPARE(buffer.take(0, 2), QByteArray("ab"));
    }

    // Two producers append runs of records while one consumer takes 320-byte blocks:
    // every record comes out once, each producer's in the order it appended them.
    void twoProducersOneConsumer()
    {
        constexpr int kRecords = 20000;
        constexpr int kBlock = 320;
        LockedByteArray buffer;
        std::atomic<int> running{2};
        QVector<QThread *> producers;
        for (int id = 0; id < 2; ++id) {
            producers << QThread::create([&buffer, &running, id] {
                // Runs cycle through 1 to 37 records (4 to 148 bytes), so appends rarely line up
                // with the 320-byte blocks. The comma order matters: seq advances by the run just
                // appended before run changes. qMin trims the last run to end at kRecords.
                for (int seq = 0, run = 1; seq < kRecords; seq += run, run = run % 37 + 1)
                    buffer.append(records(id, seq, qMin(run, kRecords - seq)));
                // Counted down after the last append, so a consumer that reads 0 knows all bytes
                // are in the buffer.
                --running;
            });
        }
        QByteArray consumed;
        QThread *consumer = QThread::create([&] {
            while (running.load() > 0 || buffer.size() >= kBlock) {
                // Only this thread takes while the producers run, so the size can only grow
                // between this check and the take.
                if (buffer.size() >= kBlock)
                    consumed += buffer.take(0, kBlock);
                else
                    QThread::yieldCurrentThread();
            }
        });
        consumer->start();
        for (QThread *p : producers)
            p->start();
        for (QThread *p : producers) {
            QVERIFY(p->wait(60000));
            delete p;
        }
        QVERIFY(consumer->wait(60000));
        delete consumer;
        // 160000 bytes make exactly 500 blocks, so nothing should be left here; adding any
        // remainder lets the checks below account for it.
        consumed += buffer.take(0, buffer.size());
        QCOMPARE(buffer.size(), 0);

        QCOMPARE(consumed.size(), 2 * kRecords * 4);
        int next[2] = {0, 0};
        for (int offset = 0; offset < consumed.size(); offset += 4) {
            const int id = consumed.at(offset);
            // Checked before id is used as an index into next.
            QVERIFY(id == 0 || id == 1);
            QCOMPARE(sequenceAt(consumed, offset), next[id]);
            ++next[id];
        }
        QCOMPARE(next[0], kRecords);
        QCOMPARE(next[1], kRecords);
    }

    // What remains after a clear during appends is exactly the records appended after it.
    void clearDuringAppends()
    {
        constexpr int kRecords = 20000;
        LockedByteArray buffer;
        std::atomic<int> appended{0};
        std::atomic<bool> cleared{false};
        QThread *producer = QThread::create([&] {
            for (int seq = 0; seq < kRecords; ++seq) {
                // Holds the producer at record 15000 until the clear is done, so at least 5000
                // records follow it and the remainder cannot be empty.
                if (seq == kRecords * 3 / 4) // keep some appends after the clear
                    while (!cleared.load())
                        QThread::yieldCurrentThread();
                buffer.append(records(0, seq, 1));
                appended.store(seq + 1);
            }
        });
        producer->start();
        while (appended.load() < kRecords / 4)
            QThread::yieldCurrentThread();
        // Read before the clear: these records were already in the buffer and must be gone. More
        // may slip in before the clear takes effect, so this is only a lower bound for the first
        // survivor.
        const int appendedBeforeClear = appended.load();
        buffer.clear();
        cleared = true;
        QVERIFY(producer->wait(60000));
        delete producer;

        const QByteArray rest = buffer.take(0, buffer.size());
        QVERIFY(rest.size() > 0 && rest.size() % 4 == 0);
        const int first = sequenceAt(rest, 0);
        QVERIFY(first >= appendedBeforeClear);
        QVERIFY(first <= kRecords * 3 / 4);
        for (int offset = 0; offset < rest.size(); offset += 4)
            QCOMPARE(sequenceAt(rest, offset), first + offset / 4);
        // With 5211 as the first survivor, 14789 records must remain to reach 20000.
        QCOMPARE(first + rest.size() / 4, kRecords);
    }
};

NERBO_TEST_MAIN(TestLockedByteArray)
#include "tst_lockedbytearray.moc"
