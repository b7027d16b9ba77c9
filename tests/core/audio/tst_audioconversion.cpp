/*
 * Runs background audio conversions and checks the answer they give, the thread it arrives on and
 * the files they leave behind. The set-up makes one tone as PCM, MP3 and WAV, which the cases then
 * convert or copy. An answer travels from a pool thread through the event loop of the GUI thread
 * into a shared Heard, which the case polls. The count of running conversions and the testing hold
 * belong to the whole process, so cleanup() releases the hold and waits for the count to reach 0
 * before the next case.
 */
#include "core/audio/AudioConversion.h"
#include "core/audio/AudioTranscoder.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"

#include <QDir>
#include <QSemaphore>
#include <QThreadPool>

#include <cmath>
#include <memory>

// Lets a Kind be a column of a data table; addColumn() and QFETCH need the type registered.
Q_DECLARE_METATYPE(AudioConversion::Kind)

namespace {

// Loose: the sanitizers and a loaded machine slow the transcoder down.
constexpr int kConversionWaitMs = 30000;

// What done() heard: the result and whether it ran on the GUI thread; -1 until it ran.
struct Heard
{
    // An int and not the quint16 of the answer, so that -1 stays apart from every value a
    // conversion can return.
    int result = -1;
    bool onGuiThread = false;
};

} // namespace

class TestAudioConversion : public QObject
{
    Q_OBJECT
private:
    QString m_dir;

    QString path(const QString &name) const { return m_dir + QLatin1Char('/') + name; }
    // Hidden is asked for as well, so a part file whose name starts with a dot is found too.
    QStringList parts() const { return QDir(m_dir).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden); }

    // The callback owns a share of heard, so an answer that arrives after the case has returned
    // still writes to living memory.
    std::shared_ptr<AudioConversion> start(AudioConversion::Kind kind, const QString &source, const QString &target,
                                           QObject *context, const std::shared_ptr<Heard> &heard)
    {
        return AudioConversion::start(kind, source, target, context, [heard](quint16 result) {
            heard->result = result;
            // Compared inside the callback, because only there is the current thread the one the
            // answer came on.
            heard->onGuiThread = QThread::currentThread() == qApp->thread();
        });
    }

private slots:
    void initTestCase()
    {
        m_dir = TestEnvironment::freshFolder(QStringLiteral("conversions"));
        // Three seconds of 16 kHz mono in 16-bit samples: 48000 samples, 96000 bytes.
        QByteArray pcm(16000 * 2 * 3, Qt::Uninitialized);
        auto *samples = reinterpret_cast<qint16 *>(pcm.data());
        // A 440 Hz sine with a peak of 9000, well inside the 16-bit range; sample 9 is close to
        // the first crest and comes to 8999.
        for (int i = 0; i < 16000 * 3; ++i)
            samples[i] = qint16(std::lround(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 16000.0)));
        QVERIFY(TestFiles::write(path(QStringLiteral("source.pcm")), pcm));
        // The WAV is decoded from this MP3, so the order of the two conversions matters.
        QCOMPARE(AudioTranscoder::instance()->pcmToMp3(path(QStringLiteral("source.pcm")), path(QStringLiteral("source.mp3"))),
                 quint16(2));
        QCOMPARE(AudioTranscoder::instance()->mp3ToWav(path(QStringLiteral("source.mp3")), path(QStringLiteral("source.wav"))),
                 quint16(2));
    }
    void cleanup()
    {
        // A case that held conversions lets them go, failed or not.
        AudioConversion::setHoldAtFirstProgressForTesting(false);
        // A conversion left over would break the next held case, which expects running() to be
        // exactly 1.
        QTRY_COMPARE_WITH_TIMEOUT(AudioConversion::running(), 0, kConversionWaitMs);
    }

    // Each kind runs on the pool and answers on the GUI thread, queued; a copy is the same
    // bytes and never replaces a file.
    void theResultComesBackOnTheGuiThread_data()
    {
        QTest::addColumn<AudioConversion::Kind>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("result");
        QTest::newRow("PCM to MP3") << AudioConversion::Kind::PcmToMp3 << "source.pcm" << "made.mp3" << 2;
        QTest::newRow("WAV to MP3") << AudioConversion::Kind::WavToMp3 << "source.wav" << "made-from-wav.mp3" << 2;
        QTest::newRow("MP3 to WAV") << AudioConversion::Kind::Mp3ToWav << "source.mp3" << "made.wav" << 2;
        QTest::newRow("copy") << AudioConversion::Kind::Copy << "source.mp3" << "copy.mp3" << 2;
        // source.wav exists since initTestCase(), so the copy is refused with 0, and the WAV has
        // to keep its bytes for later cases.
        QTest::newRow("copy onto an existing file") << AudioConversion::Kind::Copy << "source.mp3" << "source.wav" << 0;
        QTest::newRow("copy of a missing file") << AudioConversion::Kind::Copy << "missing.mp3" << "never.mp3" << 0;
    }
    void theResultComesBackOnTheGuiThread()
    {
        QFETCH(AudioConversion::Kind, kind);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, result);
        // Read before the start: for a row that answers 0 the target must read the same
        // afterwards.
        const QByteArray before = TestFiles::read(path(target));
        const auto heard = std::make_shared<Heard>();
        const std::shared_ptr<AudioConversion> conversion = start(kind, path(source), path(target), this, heard);
        // Queued: nothing is heard before the event loop runs.
        QCOMPARE(heard->result, -1);
        QTRY_COMPARE(heard->result, result);
        QVERIFY(heard->onGuiThread);
        QVERIFY(conversion->isFinished());
        QVERIFY(parts().isEmpty());
        if (result == 0) {
            QCOMPARE(TestFiles::read(path(target)), before);
            return;
        }
        QCOMPARE(conversion->permille(), 1000);
        const QByteArray made = TestFiles::read(path(target));
        // A plain WAV header is 44 bytes long, so a WAV must hold more than its header.
        QVERIFY(made.size() > 44);
        if (kind == AudioConversion::Kind::Copy)
            QCOMPARE(made, TestFiles::read(path(source)));
    }

    // Cancelled before the pool runs it, a conversion writes nothing and answers 0.
    void aCancelBeforeItRunsWritesNothing_data()
    {
        QTest::addColumn<AudioConversion::Kind>("kind");
        QTest::newRow("WAV to MP3") << AudioConversion::Kind::WavToMp3;
        QTest::newRow("copy") << AudioConversion::Kind::Copy;
    }
    void aCancelBeforeItRunsWritesNothing()
    {
        QFETCH(AudioConversion::Kind, kind);
        const QString target = path(QStringLiteral("cancelled-%1.mp3").arg(int(kind)));
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // With one thread in the pool and that thread blocked on the semaphore, the conversion has
        // to wait in the queue, which lets cancel() come first.
        pool->setMaxThreadCount(1);
        QSemaphore release;
        pool->start([&release] { release.acquire(); });
        const auto heard = std::make_shared<Heard>();
        const std::shared_ptr<AudioConversion> conversion = start(kind, path(QStringLiteral("source.wav")), target, this, heard);
        conversion->cancel();
        // The pool thread is freed only after the cancel; the other way round the conversion could
        // already be running when it is cancelled.
        release.release();
        // 0 differs from the initial -1, so this also proves that a cancelled conversion still
        // answers.
        QTRY_COMPARE(heard->result, 0);
        // The pool is shared by the process, so later conversions need the old limit back.
        pool->setMaxThreadCount(threads);
        QVERIFY(conversion->isCancelled());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(parts().isEmpty());
    }

    // Held at its first piece, a conversion is running, unfinished and shows that piece in its
    // progress; cancelled there, it answers 0 and leaves neither target nor part file. Let go
    // uncancelled, it completes.
    void aConversionHeldAtItsFirstPieceEndsAsItIsTold_data()
    {
        QTest::addColumn<AudioConversion::Kind>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("PCM to MP3, cancelled") << AudioConversion::Kind::PcmToMp3 << "source.pcm" << true;
        QTest::newRow("WAV to MP3, cancelled") << AudioConversion::Kind::WavToMp3 << "source.wav" << true;
        QTest::newRow("MP3 to WAV, cancelled") << AudioConversion::Kind::Mp3ToWav << "source.mp3" << true;
        QTest::newRow("copy, cancelled") << AudioConversion::Kind::Copy << "source.mp3" << true;
        QTest::newRow("MP3 to WAV, let go") << AudioConversion::Kind::Mp3ToWav << "source.mp3" << false;
        QTest::newRow("copy, let go") << AudioConversion::Kind::Copy << "source.mp3" << false;
    }
    void aConversionHeldAtItsFirstPieceEndsAsItIsTold()
    {
        QFETCH(AudioConversion::Kind, kind);
        QFETCH(QString, source);
        QFETCH(bool, cancelled);
        // Kind and flag are both in the name, so the cancelled and the let-go row of one kind do
        // not meet at the same target.
        const QString target = path(QStringLiteral("held-%1-%2").arg(int(kind)).arg(cancelled));
        // Set before the start, or a short conversion could pass its first piece before the hold
        // is in force.
        AudioConversion::setHoldAtFirstProgressForTesting(true);
        const auto heard = std::make_shared<Heard>();
        const std::shared_ptr<AudioConversion> conversion = start(kind, path(source), target, this, heard);
        QTRY_COMPARE_WITH_TIMEOUT(AudioConversion::heldForTesting(), 1, kConversionWaitMs);
        QCOMPARE(AudioConversion::running(), 1);
        QVERIFY(!conversion->isFinished());
        // The first piece shows in the progress before the hold.
        QVERIFY2(conversion->permille() > 0, qPrintable(QString::number(conversion->permille())));
        QVERIFY(!QFileInfo::exists(target));
        if (cancelled)
            conversion->cancel();
        // Let go only after the cancel; in the reverse order the conversion might complete and
        // answer 2.
        AudioConversion::setHoldAtFirstProgressForTesting(false);
        // Waits for whatever answer comes and compares it further down, so a wrong result shows as
        // a value and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(heard->result != -1, kConversionWaitMs);
        QCOMPARE(AudioConversion::heldForTesting(), 0);
        QVERIFY(conversion->isFinished());
        QVERIFY(parts().isEmpty());
        QCOMPARE(heard->result, cancelled ? 0 : 2);
        QCOMPARE(QFileInfo::exists(target), !cancelled);
    }

    // An owner that goes hears nothing, and waits for nothing: the conversion ends alone.
    void anOwnerThatWentHearsNothing()
    {
        const QString target = path(QStringLiteral("alone.wav"));
        const auto heard = std::make_shared<Heard>();
        auto owner = std::make_unique<QObject>();
        // A weak pointer, so that the test can watch the conversion die without keeping it alive
        // itself.
        std::weak_ptr<AudioConversion> handle;
        {
            const std::shared_ptr<AudioConversion> conversion =
                start(AudioConversion::Kind::Mp3ToWav, path(QStringLiteral("source.mp3")), target, owner.get(), heard);
            handle = conversion;
        }
        // The owner goes while the conversion may still be queued or running; nothing here cancels
        // it.
        owner.reset();
        QTRY_COMPARE(AudioConversion::running(), 0);
        // Gives the event loop time to deliver an answer, if one had been queued in spite of the
        // lost owner.
        QTest::qWait(50);
        QCOMPARE(heard->result, -1);
        // Losing the owner is not a cancel: the WAV must be there, with data after its header.
        QVERIFY(QFileInfo(target).size() > 44);
        // The pool's task and the queued answer held the conversion; both are gone.
        QTRY_VERIFY(handle.expired());
    }
};

NERBO_TEST_MAIN(TestAudioConversion)
#include "tst_audioconversion.moc"
