/*
 * Tests DownloadService with a scripted TestCloud, the real database and real files in the audio
 * folder. A test serves a link, stores a record that carries it, queues the record with addTask()
 * and drives the service through doWork() or start(). The outcome arrives as one line in m_states,
 * after which the record, the files and the cloud's request list are compared. init() empties the
 * tables and the folder and builds a fresh service; cleanup() destroys the service before the
 * cloud has to settle.
 */
#include "sync/download/DownloadService.h"

#include "core/audio/AudioTranscoder.h"
#include "core/paths/SystemConfig.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "sync/SyncFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

// addColumn<CloudReply>() and QFETCH need the type known to Qt's meta-type system.
Q_DECLARE_METATYPE(CloudReply)

using namespace SyncFixture;

namespace {

// urlOf() and the redirect in serve() put this into their links as the query, so a test can search
// log lines and error texts for it and notice a link that was written out in full.
const QString kSignature = QStringLiteral("sig=Q2xvdWRTaWduYXR1cmU");

} // namespace

class TestDownloadService : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    std::unique_ptr<DownloadService> m_service;
    std::unique_ptr<SignalLines> m_states;
    QString m_audio;
    QByteArray m_mp3;
    QByteArray m_otherMp3; // of another tone
    QByteArray m_pcm;

    // Invoked by name and directly, so the step runs on the test's own thread and has returned
    // before the next line, with no worker started. A failed QVERIFY in a helper leaves only the
    // helper; the calling test goes on, though it is marked as failed.
    void doWork() { QVERIFY(QMetaObject::invokeMethod(m_service.get(), "doWork", Qt::DirectConnection)); }

    void addRecord(const QString &id, const QString &fileUrl)
    {
        RecordEntity record;
        record.ID = id;
        record.USERID = QStringLiteral("u1");
        record.REMOTEID = QStringLiteral("c-") + id;
        record.FILEURL = fileUrl;
        QVERIFY(insertRecord(record));
    }
    QString urlOf(const QString &name) const { return m_cloud.rootUrl() + QStringLiteral("files/") + name + "?" + kSignature; }
    // Scripts two replies for each file: files/<name> redirects to /store/<name>, and that one
    // carries the bytes. A null mp3 selects m_mp3, while an empty array that is not null would be
    // served as it is.
    void serve(const QString &name, const QByteArray &mp3 = QByteArray())
    {
        m_cloud.reply(QStringLiteral("files/") + name, CloudReply::redirect(("/store/" + name + "?" + kSignature).toLatin1()),
                      TestCloud::Route::Raw);
        CloudReply file = CloudReply::json(mp3.isNull() ? m_mp3 : mp3);
        file.contentType = "audio/mpeg";
        m_cloud.reply(QStringLiteral("store/") + name, file, TestCloud::Route::Raw);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        m_audio = SystemConfig::audioPath();
        // A real MP3 of a generated tone, made once.
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("source"));
        // 16000 samples make 32000 bytes, the size that the converted WAV is later measured
        // against.
        m_pcm = tone(16000, 4);
        QVERIFY(writeFile(folder + QStringLiteral("/t.pcm"), m_pcm));
        QCOMPARE(AudioTranscoder::instance()->pcmToMp3(folder + QStringLiteral("/t.pcm"), folder + QStringLiteral("/t.mp3")),
                 quint16(2));
        m_mp3 = readFile(folder + QStringLiteral("/t.mp3"));
        QVERIFY(!m_mp3.isEmpty());
        QVERIFY(writeFile(folder + QStringLiteral("/o.pcm"), tone(8000, 5)));
        QCOMPARE(AudioTranscoder::instance()->pcmToMp3(folder + QStringLiteral("/o.pcm"), folder + QStringLiteral("/o.mp3")),
                 quint16(2));
        m_otherMp3 = readFile(folder + QStringLiteral("/o.mp3"));
        // The two files must differ, or eachRecordKeepsItsOwnFile() could not tell r3's download
        // from r2's.
        QVERIFY(!m_otherMp3.isEmpty() && m_otherMp3 != m_mp3);
    }
    void init()
    {
        QVERIFY(resetDatabase());
        signIn(QStringLiteral("u1"));
        m_cloud.reset();
        // Files left by an earlier test would show up in the folder listing and would count as an
        // existing WAV.
        for (const QFileInfo &file : QDir(m_audio).entryInfoList(QDir::Files))
            QFile::remove(file.filePath());
        m_service.reset(new DownloadService);
        m_states.reset(new SignalLines(m_service.get(), &DownloadService::sg_notifyDownloadState));
    }
    void cleanup()
    {
        m_states.reset();
        m_service.reset();
        QVERIFY(m_cloud.settle());
    }

    // Only a final, lower-case ".mp3" is replaced. Folder names that contain it stay as they are,
    // and any other ending is kept with ".wav" added, so r1.MP3 becomes r1.MP3.wav.
    void wavPathOf_data()
    {
        QTest::addColumn<QString>("mp3");
        QTest::addColumn<QString>("wav");
        QTest::newRow("final suffix") << "/a/r1.mp3" << "/a/r1.wav";
        QTest::newRow("folder named like an mp3") << "/a.mp3/b.mp3/r1.mp3" << "/a.mp3/b.mp3/r1.wav";
        QTest::newRow("no suffix") << "/a/r1" << "/a/r1.wav";
        QTest::newRow("other suffix") << "/a/r1.MP3" << "/a/r1.MP3.wav";
    }
    void wavPathOf()
    {
        QFETCH(QString, mp3);
        QFETCH(QString, wav);
        QCOMPARE(DownloadService::wavPathOf(mp3), wav);
    }

    // Follows one record from the queue to the converted file. It is added twice on purpose: the
    // first doWork() takes the job, the second finds nothing to do, and the request counts at the
    // end show a single download.
    void downloadsThroughARedirectAndConverts()
    {
        LogCapture log;
        serve(QStringLiteral("r1.mp3"));
        addRecord(QStringLiteral("r1"), urlOf(QStringLiteral("r1.mp3")));
        m_service->addTask(QStringLiteral("r1"));
        m_service->addTask(QStringLiteral("r1"));
        QVERIFY(!m_service->hasTask(QStringLiteral("r1"))); // only queued
        doWork();
        QVERIFY(m_service->hasTask(QStringLiteral("r1")));
        doWork(); // the second add was dropped
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines().size(), 1, 20000);
        QVERIFY(!m_service->hasTask(QStringLiteral("r1")));

        const RecordEntity record = loadRecord(QStringLiteral("r1"));
        QVERIFY(record.FILEPATHMP3.endsWith(QLatin1String("/r1.mp3")));
        QCOMPARE(readFile(record.FILEPATHMP3), m_mp3);
        QCOMPARE(record.FILESIZEMP3, m_mp3.size());
        QCOMPARE(record.FILEPATH, DownloadService::wavPathOf(record.FILEPATHMP3));
        // A line reads id|WAV path|error, so the bare "|" at its end means that there was no
        // error.
        QCOMPARE(m_states->lines(), QStringList{QStringLiteral("r1|%1|").arg(record.FILEPATH)});
        const QByteArray wav = readFile(record.FILEPATH);
        QCOMPARE(record.FILESIZE, wav.size());
        // A plain PCM WAV file has a 44-byte header. The remainder must be 32000 bytes, as in the
        // source, so the way through MP3 may neither add nor lose samples.
        QCOMPARE(wav.size() - 44, m_pcm.size());
        QCOMPARE(m_cloud.requests(QStringLiteral("files/r1.mp3")).size(), 1);
        QCOMPARE(m_cloud.requests(QStringLiteral("store/r1.mp3")).size(), 1);
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(kSignature), qPrintable(line));
    }

    // The local name comes from the record's id and not from the end of its link. Named after the
    // links, r1's download would overwrite r2's microphone track, and r2 and r3 would share one
    // audio.mp3.
    void eachRecordKeepsItsOwnFile()
    {
        // r1's link ends in the name of r2's microphone track; r2's and r3's links end alike.
        const QString r2Track = m_audio + QStringLiteral("r2_mic.pcm");
        QVERIFY(writeFile(r2Track, "r2's microphone"));
        const QList<QPair<QString, QString>> links{{QStringLiteral("r1"), QStringLiteral("a/r2_mic.pcm")},
                                                   {QStringLiteral("r2"), QStringLiteral("b/audio.mp3")},
                                                   {QStringLiteral("r3"), QStringLiteral("c/audio.mp3")}};
        const QMap<QString, QByteArray> served{{QStringLiteral("r1"), m_mp3},
                                               {QStringLiteral("r2"), m_mp3},
                                               {QStringLiteral("r3"), m_otherMp3}};
        for (const auto &link : links) {
            serve(link.second, served.value(link.first));
            addRecord(link.first, urlOf(link.second));
            m_service->addTask(link.first);
            // Each job is begun without waiting for the one before, so downloads may overlap and
            // finish in any order; the lines are therefore looked up with contains() below.
            doWork();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines().size(), 3, 20000);

        QCOMPARE(readFile(r2Track), QByteArray("r2's microphone"));
        for (const auto &link : links) {
            const RecordEntity record = loadRecord(link.first);
            QCOMPARE(QDir::cleanPath(record.FILEPATHMP3), QDir::cleanPath(SystemConfig::mp3FilePath(link.first)));
            QCOMPARE(readFile(record.FILEPATHMP3), served.value(link.first));
            QCOMPARE(record.FILEPATH, DownloadService::wavPathOf(record.FILEPATHMP3));
            QVERIFY(m_states->lines().contains(QStringLiteral("%1|%2|").arg(link.first, record.FILEPATH)));
        }
        // The whole folder is compared: an MP3 and a WAV for each record plus the untouched track.
        // A temporary file left behind would fail the test.
        QStringList files = QDir(m_audio).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{"r1.mp3", "r1.wav", "r2.mp3", "r2.wav", "r2_mic.pcm", "r3.mp3", "r3.wav"}));
    }

    void failedDownloadKeepsTheOlderFile_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::newRow("cut off") << CloudReply::cutOff(QByteArray(5000, 'x'), 1000);
        QTest::newRow("not found") << CloudReply::httpStatus(404, "gone");
    }
    // Whether the transfer breaks off or the server answers with an error, the job must end once
    // with an error text, and a file already at the target path must keep its content.
    void failedDownloadKeepsTheOlderFile()
    {
        QFETCH(CloudReply, reply);
        m_cloud.reply(QStringLiteral("files/r1.mp3"), reply, TestCloud::Route::Raw);
        const QString older = m_audio + QStringLiteral("r1.mp3");
        QVERIFY(writeFile(older, "older audio"));
        addRecord(QStringLiteral("r1"), urlOf(QStringLiteral("r1.mp3")));
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines().size(), 1, 20000);
        // "r1||some error" splits into the id, an empty WAV path and the error text.
        const QStringList parts = m_states->lines().value(0).split(QLatin1Char('|'));
        QCOMPARE(parts.value(0), QStringLiteral("r1"));
        QCOMPARE(parts.value(1), QString());
        QVERIFY(!parts.value(2).isEmpty());
        QVERIFY2(!parts.value(2).contains(kSignature), qPrintable(parts.value(2)));
        QVERIFY(!m_service->hasTask(QStringLiteral("r1")));
        QCOMPARE(readFile(older), QByteArray("older audio"));
        // The older file is left on disk, but the record must not be made to point to it.
        QCOMPARE(loadRecord(QStringLiteral("r1")).FILEPATHMP3, QString());
    }

    void recordWithoutALinkFails()
    {
        addRecord(QStringLiteral("r1"), QString());
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines().size(), 1, 10000);
        QVERIFY(m_states->lines().value(0).startsWith(QLatin1String("r1||")));
        // "r1||" is four characters long, so a longer line carries an error text.
        QVERIFY(m_states->lines().value(0).size() > 4);
        QVERIFY(!m_service->hasTask(QStringLiteral("r1")));
    }

    void existingWav_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<bool>("converted");
        QTest::newRow("with content, kept") << QByteArray("RIFF kept as it is") << false;
        QTest::newRow("empty, stale, converted") << QByteArray() << true;
    }
    // A WAV with content at the target path is used as it is, even though the MP3 is downloaded
    // again. An empty one counts as stale and is replaced by a conversion. Either way the record
    // takes the path and the actual size.
    void existingWav()
    {
        QFETCH(QByteArray, existing);
        QFETCH(bool, converted);
        serve(QStringLiteral("r1.mp3"));
        addRecord(QStringLiteral("r1"), urlOf(QStringLiteral("r1.mp3")));
        // Worked out from the expected MP3 path, since the record has no local path before the
        // download.
        const QString wavPath = DownloadService::wavPathOf(m_audio + QStringLiteral("r1.mp3"));
        QVERIFY(writeFile(wavPath, existing));
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines().size(), 1, 20000);
        QCOMPARE(m_states->lines(), QStringList{QStringLiteral("r1|%1|").arg(wavPath)});
        const QByteArray wav = readFile(wavPath);
        // In the first row the bytes stay equal and converted is false, so true is compared with
        // true; in the second the new WAV differs from the empty one, so both sides are false.
        QCOMPARE(wav == existing, !converted);
        QCOMPARE(loadRecord(QStringLiteral("r1")).FILESIZE, wav.size());
    }

    void startTwiceAndPromptTeardown()
    {
        // The shared one is stopped by the application object's teardown at exit.
        QCOMPARE(DownloadService::instance(), DownloadService::instance());
        // The shared object is not the one under test, so destroying m_service below leaves it
        // alone.
        QVERIFY(DownloadService::instance() != m_service.get());
        serve(QStringLiteral("r1.mp3"));
        addRecord(QStringLiteral("r1"), urlOf(QStringLiteral("r1.mp3")));
        m_service->addTask(QStringLiteral("r1"));
        m_service->start();
        m_service->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines().size(), 1, 20000);
        // Only the teardown is timed. Half a second is the limit, so a destructor that waited out
        // a long idle pause of its worker would fail here.
        QElapsedTimer timer;
        timer.start();
        m_states.reset();
        // cleanup() resets both pointers again, which does nothing once they are null.
        m_service.reset();
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    }
};

NERBO_TEST_MAIN(TestDownloadService)
#include "tst_downloadservice.moc"
