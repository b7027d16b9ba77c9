/*
 * Drives UploadService through its chain against a fake cloud and a fake object store: local
 * tracks become a mixed PCM, a WAV and an MP3, then come the space request, the write permission,
 * the transfer to the store and the sync report. Tests mostly call doWork themselves to fix the
 * moment a record is taken up, then let the event loop carry the chain until workingRid is empty.
 * Announcements are compared as "state|text|id": 0 is a failure before the store, 1 the object
 * stored, 3 a store failure, 2 synced and 4 a failed sync. Database, service and signal recorders
 * are renewed for each test.
 */
#include "sync/upload/UploadService.h"

#include "sync/SyncFixture.h"
#include "core/audio/AudioTranscoder.h"
#include "core/paths/SystemConfig.h"
#include "core/probes/RecordingProbe.h"
#include "platform/oss/Vorx_oss.h"
#include "store/db/Dbmanager.h"
#include "usage/OpcodeManager.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/FakeObjectStore.h"
#include "support/cloud/TestCloud.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QtEndian>

#include <sys/mount.h>
#include <unistd.h>

// Lets a CloudReply travel as a column of the data-driven tests.
Q_DECLARE_METATYPE(CloudReply)

using namespace SyncFixture;

namespace {

const QString kSpace = QStringLiteral("clientbizservice/cloudspace/permission/apply");
const QString kPermission = QStringLiteral("clientbizservice/file/permission/apply");
const QString kSync = QStringLiteral("clientbizservice/transfer/upload/sync");

// Plays a recording in progress with the id a test chooses; an empty id means none is running and
// gives type -1.
class Probe : public RecordingProbe
{
public:
    QString id;
    QString currentRecordId() const override { return id; }
    int currentRecordType() const override { return id.isEmpty() ? -1 : 3; }
};

// The scripted space reply hands out this key, and the tests look the object up in the store under
// it: "r1" gives "rec/u1/r1.mp3".
QString objectKeyOf(const QString &id)
{
    return QStringLiteral("rec/u1/%1.mp3").arg(id);
}

// Past the end it returns 0, so the shorter track reads as silence. The test is on the sample's
// second byte: in 4 bytes, sample 1 ends at byte 3 and is read, while sample 2 would need byte 5
// and gives 0.
qint16 sampleAt(const QByteArray &pcm, int i)
{
    return 2 * i + 1 < pcm.size() ? qFromLittleEndian<qint16>(pcm.constData() + 2 * i) : 0;
}

// The caller makes sure that four bytes exist at the offset; the read itself is unaligned and
// independent of the host's byte order.
quint32 le32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 le16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// Set for the copy of this test that runs in a private mount namespace: the outer namespace.
const char *const kOuterMountNamespace = "NERBO_TEST_OUTER_MOUNT_NS";

// The link text identifies the mount namespace, so two processes share one exactly when their
// texts are equal. readlink adds no terminator, hence the length taken from its result; a failure
// gives an empty array, which callers must treat as unknown.
QByteArray mountNamespace()
{
    char link[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/mnt", link, sizeof link - 1);
    return n > 0 ? QByteArray(link, int(n)) : QByteArray();
}

} // namespace

class TestUploadService : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    // Built on m_cloud, so it has to be declared after it.
    FakeObjectStore m_store{m_cloud};
    std::unique_ptr<UploadService> m_service;
    std::unique_ptr<SignalLines> m_states;
    std::unique_ptr<SignalLines> m_mp3s;
    Probe m_probe;
    QString m_audio;

    // Runs one cycle in the calling thread and returns when that cycle has returned, without
    // waiting for the worker. A QVERIFY in a helper leaves only the helper, so after a failure the
    // test itself goes on.
    void doWork() { QVERIFY(QMetaObject::invokeMethod(m_service.get(), "doWork", Qt::DirectConnection)); }

    // A call recording with unequal tracks, or a single-track one whose FILEPATH is the PCM.
    RecordEntity addRecord(const QString &id, int recordType, int micSamples = 3000, int speakerSamples = 1700)
    {
        RecordEntity record;
        record.ID = id;
        record.USERID = QStringLiteral("u1");
        record.TITLE = QStringLiteral("Call ") + id;
        record.CREATETIME = QStringLiteral("1765790000000");
        record.DURATION = 2;
        record.RECORDTYPE = recordType;
        record.LANGUAGE = QStringLiteral("en-US");
        if (recordType == 0) {
            // A two-track record sets no FILEPATH; the upload fills it with the WAV copy's path.
            record.FILEPATHMIC = m_audio + id + QStringLiteral("_mic.pcm");
            record.FILEPATHSPEAKER = m_audio + id + QStringLiteral("_speaker.pcm");
            // Lengths are counted in 16-bit samples, so 3000 samples make a file of 6000 bytes.
            writeFile(record.FILEPATHMIC, tone(micSamples, 1));
            writeFile(record.FILEPATHSPEAKER, tone(speakerSamples, 2));
        } else {
            record.FILEPATH = m_audio + id + QStringLiteral("_single.pcm");
            writeFile(record.FILEPATH, tone(micSamples, 3));
        }
        insertRecord(record);
        return record;
    }

    // Each reply is worked out from its request, so one script serves any record id. A test that
    // wants one step to fail calls this first and then overrides that step.
    void scriptHappyCloud()
    {
        m_cloud.on(kSpace, [](const CloudRequest &request) {
            const QString name = request.param().value(QLatin1String("file_name")).toString();
            // Cuts off ".mp3": "r1.mp3" gives "r1".
            const QString id = name.chopped(4);
            return CloudReply::envelope(QStringLiteral("000000"),
                                        {{QStringLiteral("file_path"), objectKeyOf(id)},
                                         {QStringLiteral("oss_id"), QStringLiteral("oss-") + id}});
        });
        m_cloud.on(kPermission, [this](const CloudRequest &request) {
            // The store issues the grant itself, so it knows the credentials the service will
            // present and can later list their secrets for verifyNoSecretIn.
            return CloudReply::envelope(QStringLiteral("000000"),
                                        m_store.grant(request.param().value(QLatin1String("file_path")).toString()));
        });
        m_cloud.on(kSync, [](const CloudRequest &request) {
            const QString id = request.param().value(QLatin1String("app_record_id")).toString();
            return CloudReply::envelope(QStringLiteral("000000"), {{QStringLiteral("record_id"), QStringLiteral("cloud-") + id},
                                                                   {QStringLiteral("update_time"), 1765790123456LL}});
        });
    }

    void waitForEnd(const QString &id)
    {
        // Two waits, because letting go of this record is not yet being free: the second also
        // covers another record taken up in between.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->workingRid() != id, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 20000);
    }

    // Until the service announced something or let its record go without a word. A failure
    // is announced before the record is let go, so its line is in by then.
    void waitForFirstState()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_states->lines().isEmpty() || m_service->workingRid().isEmpty(), 20000);
        // Delivers what is already queued for this thread, so that a line still under way is in
        // before the caller compares.
        QCoreApplication::sendPostedEvents();
    }

    // Useful only after a permission reply was handed out: without a granted secret there is
    // nothing to look for.
    void verifyNoSecretIn(const QStringList &lines)
    {
        for (const QString &secret : m_store.secretsGranted()) {
            for (const QString &line : lines)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    // False in this process, where it runs the named test function again in a private mount
    // namespace (a small file system can be laid over the audio folder there without touching
    // the machine's) and passes on its outcome; true in that copy.
    bool inPrivateMountNamespace(const char *function)
    {
        // The variable both marks the copy and carries the machine's namespace for it to compare
        // with. Without it the copy would start a copy of its own.
        const QByteArray outer = qgetenv(kOuterMountNamespace);
        if (!outer.isEmpty()) {
            // The copy: never mount anything in the namespace of the machine.
            const bool own = !mountNamespace().isEmpty() && mountNamespace() != outer;
            // qFail only records the failure and does not leave the function; the false returned
            // below is what keeps the caller from mounting.
            if (!own)
                QTest::qFail("the copy runs in the machine's mount namespace", __FILE__, __LINE__);
            return own;
        }
        // A trial run with a command that does nothing tells whether a private namespace can be
        // had at all. A missing tool and a missing right both end as a skip, not as a failure.
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            QTest::qSkip("needs unshare -m (root) for a private mount namespace: not permitted here", __FILE__, __LINE__);
            return false;
        }
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kOuterMountNamespace), QString::fromLatin1(mountNamespace()));
        copy.setProcessEnvironment(environment);
        // Merged, so that the output quoted on a failure also holds what the copy wrote to stderr.
        copy.setProcessChannelMode(QProcess::MergedChannels);
        // Private propagation keeps mounts made in the copy from reaching the machine's namespace.
        // The function name as argument makes QtTest run just that test there.
        copy.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"),
                                               QStringLiteral("private"), QCoreApplication::applicationFilePath(),
                                               QString::fromLatin1(function)});
        const bool finished = copy.waitForFinished(60000);
        if (!finished) {
            // The wait after the kill collects the ended process, so its output so far can still
            // be read and quoted.
            copy.kill();
            copy.waitForFinished(5000);
        }
        const QString output = QString::fromLocal8Bit(copy.readAll());
        // A skip inside the copy, such as a refused tmpfs, becomes a skip here with the same line
        // of text. It is looked for before the pass check, which would otherwise report it as a
        // failure.
        const int skip = output.indexOf(QLatin1String("SKIP   : "));
        if (skip >= 0) {
            QTest::qSkip(qPrintable(output.mid(skip, output.indexOf(QLatin1Char('\n'), skip) - skip)), __FILE__, __LINE__);
            return false;
        }
        // The exit code alone does not show that the function ran, so its own PASS line is
        // required too. The spacing has to match what QtTest prints.
        const QString passed = QStringLiteral("PASS   : TestUploadService::%1()").arg(QLatin1String(function));
        if (!finished || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0 || !output.contains(passed)) {
            const QString why = finished ? QStringLiteral("the copy in a private mount namespace failed")
                                         : QStringLiteral("the copy in a private mount namespace did not end in 60 s");
            QTest::qFail(qPrintable(why + QLatin1Char('\n') + output), __FILE__, __LINE__);
        }
        // False after success as well: the test body has already run in the copy, and the caller
        // must return without running it here.
        return false;
    }

    // The audio folder as a 64 KB file system of its own while this lives; skips the test when
    // it cannot be mounted. Only in the private mount namespace.
    struct SmallAudioFolder
    {
        explicit SmallAudioFolder(const QString &folder) : path(QFile::encodeName(folder))
        {
            // The mount hides whatever the folder held, so files the test needs there have to be
            // written after this.
            mounted = ::mount("nerbo-full", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
            if (!mounted)
                QTest::qSkip(qPrintable(QStringLiteral("a tmpfs cannot be mounted over the audio folder: %1")
                                            .arg(qt_error_string(errno))),
                             __FILE__, __LINE__);
        }
        ~SmallAudioFolder()
        {
            // Detached, because the service lives on until cleanup and may still have a file open
            // here; a plain unmount would then be refused as busy.
            if (mounted)
                ::umount2(path.constData(), MNT_DETACH);
        }
        // A copy would unmount the same folder a second time.
        SmallAudioFolder(const SmallAudioFolder &) = delete;
        SmallAudioFolder &operator=(const SmallAudioFolder &) = delete;
        QByteArray path;
        bool mounted = false;
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        // The fake store is reached over plain HTTP on loopback. The switch is static and outlives
        // the service objects, so cleanupTestCase turns it off again.
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(true);
        m_audio = SystemConfig::audioPath();
        qRegisterMetaType<RecordEntity>("RecordEntity");
    }
    void cleanupTestCase() { Vorx_oss::setLoopbackPlainHttpAllowedForTesting(false); }
    void init()
    {
        QVERIFY(resetDatabase());
        signIn(QStringLiteral("u1"));
        m_cloud.reset();
        m_store.setMode(FakeObjectStore::Mode::Store);
        // Both timeouts are static: the 400 ms one test sets would otherwise still hold in the
        // next.
        Vorx_oss::setTransferTimeoutMs(Vorx_oss::DefaultTransferTimeoutMs);
        UploadService::setRequestTimeoutMs(UploadService::DefaultRequestTimeoutMs);
        m_service.reset(new UploadService);
        m_states.reset(new SignalLines(m_service.get(), &UploadService::sg_notifyState));
        m_mp3s.reset(new SignalLines(m_service.get(), &UploadService::sg_uploadMP3Completed));
        // Leftovers change the outcome: an MP3 with content from an earlier test would be uploaded
        // as it is instead of being converted.
        for (const QFileInfo &file : QDir(m_audio).entryInfoList(QDir::Files))
            QFile::remove(file.filePath());
    }
    // The recorders go before the service they listen to, and the service goes before the held
    // replies are released, so that no late reply drives a chain into the next test. The cloud
    // then has to come to rest before that test begins.
    void cleanup()
    {
        m_states.reset();
        m_mp3s.reset();
        m_service.reset();
        m_cloud.releaseHeld();
        RecordingProbe::install(nullptr);
        QVERIFY(m_cloud.settle());
    }

    void mixPcmChunk_data()
    {
        QTest::addColumn<QVector<qint16>>("mic");
        QTest::addColumn<QVector<qint16>>("speaker");
        QTest::addColumn<QVector<qint16>>("mixed");
        // The sum is formed wider than 16 bits and then halved, so the extremes need no clamping:
        // (32767 + 32767) / 2 is 32767 again.
        QTest::newRow("both at the top") << QVector<qint16>{32767} << QVector<qint16>{32767} << QVector<qint16>{32767};
        QTest::newRow("both at the bottom") << QVector<qint16>{-32768} << QVector<qint16>{-32768}
                                            << QVector<qint16>{-32768};
        // (1 - 2) / 2 gives 0 and -3 / 2 gives -1. An arithmetic shift would round down to -1 and
        // -2 instead.
        QTest::newRow("truncated toward zero") << QVector<qint16>{1, 3, -3} << QVector<qint16>{-2, 0, 0}
                                               << QVector<qint16>{0, 1, -1};
        QTest::newRow("silent speaker halves") << QVector<qint16>{1000, -1001} << QVector<qint16>{0, 0}
                                               << QVector<qint16>{500, -500};
    }
    void mixPcmChunk()
    {
        QFETCH(QVector<qint16>, mic);
        QFETCH(QVector<qint16>, speaker);
        QFETCH(QVector<qint16>, mixed);
        QCOMPARE(UploadService::mixPcmChunk(pcm(mic), pcm(speaker)), pcm(mixed));
    }

    void mixPcmChunkKeepsAnOddTrailingByte()
    {
        // The whole samples are mixed, (10 + 30) / 2 = 20 and (20 + 40) / 2 = 30. The odd byte is
        // half a sample and cannot be mixed; the microphone's 0x7f is kept, not the speaker's
        // 0x01.
        const QByteArray mic = pcm({10, 20}) + QByteArray(1, '\x7f');
        const QByteArray speaker = pcm({30, 40}) + QByteArray(1, '\x01');
        QCOMPARE(UploadService::mixPcmChunk(mic, speaker), pcm({20, 30}) + QByteArray(1, '\x7f'));
    }

    void wavPathOf_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("wav");
        // Only a ".pcm" at the very end is replaced. In a path such as "/a.pcm/rec.pcm/7.pcm" the
        // folders stay as they are, and a name without that suffix gets ".wav" appended.
        QTest::newRow("final suffix") << "/a/7.pcm" << "/a/7.wav";
        QTest::newRow("folder named like a pcm") << "/a.pcm/rec.pcm/7.pcm" << "/a.pcm/rec.pcm/7.wav";
        QTest::newRow("no dot before pcm") << "/a/7pcm" << "/a/7pcm.wav";
        QTest::newRow("no suffix") << "/a/7" << "/a/7.wav";
    }
    void wavPathOf()
    {
        QFETCH(QString, source);
        QFETCH(QString, wav);
        QCOMPARE(UploadService::wavPathOf(source), wav);
    }

    void callRecordingGoesUpWhole_data()
    {
        QTest::addColumn<int>("micSamples");
        QTest::addColumn<int>("speakerSamples");
        // Both orders, because the tail of the mix may come from either track.
        QTest::newRow("longer microphone") << 3000 << 1700;
        QTest::newRow("longer speaker") << 1700 << 3000;
    }
    void callRecordingGoesUpWhole()
    {
        QFETCH(int, micSamples);
        QFETCH(int, speakerSamples);
        scriptHappyCloud();
        LogCapture log;
        const RecordEntity record = addRecord(QStringLiteral("r1"), 0, micSamples, speakerSamples);
        m_service->addTask(record.ID);
        doWork();
        // The record is held as soon as doWork returns; the announcements arrive later, through
        // the event loop.
        QCOMPARE(m_service->workingRid(), record.ID);
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines(), (QStringList{"1||r1", "2||r1"}), 20000);
        QCOMPARE(m_service->workingRid(), QString());

        // The mix: halved sums while both tracks run, the longer one halved after.
        const QByteArray mic = readFile(record.FILEPATHMIC);
        const QByteArray speaker = readFile(record.FILEPATHSPEAKER);
        const QByteArray mixed = readFile(SystemConfig::pcmFilePath(record.ID));
        QCOMPARE(mixed.size(), std::max(mic.size(), speaker.size()));
        const int shorter = std::min(micSamples, speakerSamples);
        const int longer = std::max(micSamples, speakerSamples);
        // The samples around the seam: with 3000 and 1700 these are 0, 1, 1699, 1700 and 2999.
        // From 1700 on the shorter track counts as 0, so the longer one is expected at half its
        // level, with no jump in loudness.
        for (int i : {0, 1, shorter - 1, shorter, longer - 1}) {
            const qint16 expected = qint16((int(sampleAt(mic, i)) + int(sampleAt(speaker, i))) / 2);
            QCOMPARE(sampleAt(mixed, i), expected);
        }

        // The WAV copy: the exact 44-byte header, then the mixed PCM.
        const QString wavPath = m_audio + QStringLiteral("r1.wav");
        const QByteArray wav = readFile(wavPath);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first 8 bytes: 44 + data - 8 = data + 36, so 6000 bytes
        // of PCM give 6036.
        QCOMPARE(le32(wav, 4), quint32(mixed.size() + 36));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(wav, 16), 16u);
        QCOMPARE(le16(wav, 20), quint16(1));
        QCOMPARE(le16(wav, 22), quint16(1));
        // One channel of 2-byte samples at 16000 a second makes 32000 bytes a second and a block
        // of 2 bytes, the values checked next.
        QCOMPARE(le32(wav, 24), 16000u);
        QCOMPARE(le32(wav, 28), 32000u);
        QCOMPARE(le16(wav, 32), quint16(2));
        QCOMPARE(le16(wav, 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(wav, 40), quint32(mixed.size()));
        QCOMPARE(wav.mid(44), mixed);

        // The MP3 decodes back to the mixed length, and the store holds exactly it.
        const QString mp3Path = SystemConfig::mp3FilePath(record.ID);
        const QString back = TestEnvironment::freshFolder(QStringLiteral("back")) + QStringLiteral("/back.wav");
        QCOMPARE(AudioTranscoder::instance()->mp3ToWav(mp3Path, back), quint16(2));
        // The decoded file's 44 header bytes are taken off before the lengths are compared.
        QCOMPARE(readFile(back).size() - 44, mixed.size());
        QCOMPARE(m_store.object(objectKeyOf(record.ID)), readFile(mp3Path));
        QVERIFY(m_store.rejections().isEmpty());
        QCOMPARE(m_mp3s->lines(), QStringList{QStringLiteral("r1|") + wavPath});

        // The bodies as the cloud received them.
        const QJsonObject space = m_cloud.requests(kSpace).value(0).param();
        QCOMPARE(space, (QJsonObject{{"file_name", "r1.mp3"}, {"duration", 2}, {"record_type", "0"}}));
        // The duration must go out as a JSON number, while record_type beside it is a string.
        QVERIFY(space.value(QLatin1String("duration")).isDouble());
        const QJsonObject permission = m_cloud.requests(kPermission).value(0).param();
        QCOMPARE(permission, (QJsonObject{{"file_path", objectKeyOf(record.ID)},
                                          {"biz_type", "call_record"},
                                          {"permission", QJsonArray{"write"}}}));
        const QJsonObject sync = m_cloud.requests(kSync).value(0).param();
        QCOMPARE(sync.value(QLatin1String("app_record_id")).toString(), record.ID);
        QCOMPARE(sync.value(QLatin1String("oss_id")).toString(), QStringLiteral("oss-r1"));
        // 0 reports that the store took the object; the store failures below send 1.
        QCOMPARE(sync.value(QLatin1String("upload_state")), QJsonValue(0));
        QCOMPARE(sync.value(QLatin1String("file_size")).toInt(), readFile(mp3Path).size());

        const RecordEntity stored = loadRecord(record.ID);
        QCOMPARE(stored.OSSID, QStringLiteral("oss-r1"));
        QCOMPARE(stored.REMOTEID, QStringLiteral("cloud-r1"));
        // The reply carries this time as a number too large for 32 bits, and the row keeps it as
        // text with no digit lost.
        QCOMPARE(stored.UPDATETIME, QStringLiteral("1765790123456"));
        QCOMPARE(stored.UPDATETIMELOCAL, QStringLiteral("1765790123456"));
        QCOMPARE(stored.FILEPATH, wavPath);
        QCOMPARE(stored.FILESIZE, wav.size());
        QCOMPARE(stored.FILEPATHMP3, mp3Path);
        QCOMPARE(stored.FILESIZEMP3, readFile(mp3Path).size());
        verifyNoSecretIn(log.messages());

        // Uploaded now: taken up again, it is skipped without a word.
        m_service->addTask(record.ID);
        doWork();
        QCOMPARE(m_service->workingRid(), QString());
        // Still the one request from the first run, so the second doWork asked the cloud for
        // nothing.
        QCOMPARE(m_cloud.requests(kSpace).size(), 1);
    }

    void failuresAnnounceAndFreeTheService_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<int>("storeMode");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("syncUploadState");
        // The store mode travels as an int and is cast back in the test.
        const int store = int(FakeObjectStore::Mode::Store);
        // For this code the code itself is announced, not the message that came with it; the
        // refusals further down announce their message. In the last column -1 means that no sync
        // request may be sent.
        QTest::newRow("cloud space full")
            << kSpace << CloudReply::envelope(QStringLiteral("010217"), {}, QStringLiteral("space is full")) << store
            << QStringList{"0|010217|r1"} << -1;
        QTest::newRow("space reply not json") << kSpace << CloudReply::json(QByteArray("<html>")) << store
                                              << QStringList{"0|-1|r1"} << -1;
        QTest::newRow("permission refused")
            << kPermission << CloudReply::envelope(QStringLiteral("010500"), {}, QStringLiteral("no permission"))
            << store << QStringList{"0|no permission|r1"} << -1;
        // A store failure does not end the chain: state 3 is followed by a sync that tells the
        // cloud of the failure with upload_state 1, and that sync succeeds with state 2.
        QTest::newRow("store refuses") << QString() << CloudReply() << int(FakeObjectStore::Mode::Refuse)
                                       << QStringList{QStringLiteral("3|object store answered HTTP 403: AccessDenied ")
                                                          + FakeObjectStore::RefusalMessage + QStringLiteral("|r1"),
                                                      "2||r1"}
                                       << 1;
        // The 400 ms in the text is the transfer timeout set in the test.
        QTest::newRow("store stalls") << QString() << CloudReply() << int(FakeObjectStore::Mode::Stall)
                                      << QStringList{"3|object store silent for 400 ms, upload abandoned|r1", "2||r1"}
                                      << 1;
        QTest::newRow("sync refused")
            << kSync << CloudReply::envelope(QStringLiteral("010300"), {}, QStringLiteral("sync refused")) << store
            << QStringList{"1||r1", "4|sync refused|r1"} << 0;
    }
    void failuresAnnounceAndFreeTheService()
    {
        QFETCH(QString, failing);
        QFETCH(CloudReply, reply);
        QFETCH(int, storeMode);
        QFETCH(QStringList, states);
        QFETCH(int, syncUploadState);
        scriptHappyCloud();
        // An empty name leaves the whole cloud script working; in those rows it is the store that
        // misbehaves.
        if (!failing.isEmpty())
            m_cloud.reply(failing, reply);
        m_store.setMode(FakeObjectStore::Mode(storeMode));
        Vorx_oss::setTransferTimeoutMs(400);
        addRecord(QStringLiteral("r1"), 1);
        addRecord(QStringLiteral("r2"), 1);
        m_service->addTask(QStringLiteral("r1"));
        m_service->addTask(QStringLiteral("r2"));
        // The worker is not started, so this one cycle takes r1 and leaves r2 waiting for the
        // doWork further down.
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines(), states, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 5000);
        const QList<CloudRequest> syncs = m_cloud.requests(kSync);
        if (syncUploadState < 0) {
            QVERIFY(syncs.isEmpty());
        } else {
            QCOMPARE(syncs.size(), 1);
            QCOMPARE(syncs[0].param().value(QLatin1String("upload_state")), QJsonValue(syncUploadState));
        }
        // The cloud id is stored whenever the sync succeeded, even if the store had refused the
        // object.
        const bool synced = states.last().startsWith(QLatin1String("2|"));
        QCOMPARE(loadRecord(QStringLiteral("r1")).REMOTEID, synced ? QStringLiteral("cloud-r1") : QString());

        // The next record is taken up.
        m_cloud.releaseHeld();
        m_states->clear();
        doWork();
        QCOMPARE(m_service->workingRid(), QStringLiteral("r2"));
        // r2 meets the same broken step, so its outcome is left open; it only has to be taken up
        // and let go again.
        waitForEnd(QStringLiteral("r2"));
    }

    void transportErrorsAnnounceTheirText_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<int>("state");
        // A reply that is an HTTP error rather than a refusal in the cloud's own format.
        const CloudReply broken = CloudReply::httpStatus(502, "bad gateway");
        QTest::newRow("cloud space") << kSpace << broken << 0;
        QTest::newRow("permission") << kPermission << broken << 0;
        QTest::newRow("sync") << kSync << broken << 4;
        // A cloud that takes the request and never answers.
        QTest::newRow("cloud space silent") << kSpace << CloudReply::noReply() << 0;
        QTest::newRow("permission silent") << kPermission << CloudReply::noReply() << 0;
        QTest::newRow("sync silent") << kSync << CloudReply::noReply() << 4;
    }
    void transportErrorsAnnounceTheirText()
    {
        QFETCH(QString, failing);
        QFETCH(CloudReply, reply);
        QFETCH(int, state);
        scriptHappyCloud();
        // Bounds the rows without an answer; with the default they would last as long as that
        // timeout.
        UploadService::setRequestTimeoutMs(400);
        m_cloud.reply(failing, reply);
        addRecord(QStringLiteral("r1"), 1);
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        // The sync rows announce state 1 for the stored object first, so the last line is the one
        // to look at.
        QTRY_VERIFY_WITH_TIMEOUT(!m_states->lines().isEmpty()
                                     && m_states->lines().last().startsWith(QString::number(state) + QLatin1Char('|')),
                                 20000);
        const QStringList parts = m_states->lines().last().split(QLatin1Char('|'));
        // The wording comes from the network layer, so the test only asks that there is some.
        QVERIFY2(!parts.value(1).isEmpty(), qPrintable(m_states->lines().last()));
        QCOMPARE(m_service->workingRid(), QString());
    }

    void vanishedRowCannotOpenItsTrack()
    {
        // No row has this id, so there is no track path to open. The failure is announced like
        // that of any other track, and the cloud is not contacted.
        m_service->addTask(QStringLiteral("gone"));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines(), QStringList{"0|PCM1 OPEN Error |gone"}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 5000);
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    void fullDiskFailsTheMix()
    {
        if (!inPrivateMountNamespace("fullDiskFailsTheMix"))
            return;
        SmallAudioFolder small(m_audio);
        if (!small.mounted)
            return;

        // The tracks lie elsewhere; their mix (200 KB) cannot fit in the audio folder.
        const QString tracks = TestEnvironment::freshFolder(QStringLiteral("tracks"));
        // Built by hand, because addRecord would put the tracks into the small folder itself.
        RecordEntity record;
        record.ID = QStringLiteral("r1");
        record.USERID = QStringLiteral("u1");
        record.DURATION = 6;
        record.RECORDTYPE = 0;
        record.FILEPATHMIC = tracks + QStringLiteral("/r1_mic.pcm");
        record.FILEPATHSPEAKER = tracks + QStringLiteral("/r1_speaker.pcm");
        // 100000 samples are 200000 bytes, about three times what the folder holds. The writes are
        // checked so that a failed setup cannot pass for the failure under test.
        QVERIFY(writeFile(record.FILEPATHMIC, tone(100000, 1)));
        QVERIFY(writeFile(record.FILEPATHSPEAKER, tone(90000, 2)));
        QVERIFY(insertRecord(record));
        scriptHappyCloud();
        m_service->addTask(record.ID);
        doWork();
        // The first announcement decides: a mix that went on would fail elsewhere, later.
        waitForFirstState();
        QCOMPARE(m_states->lines(), QStringList{"0|MixPcm WRITE Error |r1"});
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 5000);
        QTest::qWait(300); // nothing goes on after the failure
        QCOMPARE(m_states->lines().size(), 1);
        QVERIFY(m_mp3s->lines().isEmpty());
        QCOMPARE(m_cloud.requestCount(), 0);
        // Neither a partial mix nor an MP3 may stay behind: an MP3 with content would be uploaded
        // unchanged by the next attempt.
        QVERIFY(!QFile::exists(SystemConfig::pcmFilePath(record.ID)));
        QVERIFY(!QFile::exists(SystemConfig::mp3FilePath(record.ID)));
    }

    // A one-track recording has no mix: its PCM is copied into a WAV beside it, and a full
    // disk there fails the record before anything is converted or sent.
    void fullDiskFailsTheWavCopy()
    {
        if (!inPrivateMountNamespace("fullDiskFailsTheWavCopy"))
            return;
        SmallAudioFolder small(m_audio);
        if (!small.mounted)
            return;

        // 40 KB of PCM fit in the 64 KB folder; its WAV copy does not fit beside it.
        const RecordEntity record = addRecord(QStringLiteral("r1"), 1, 20000);
        QCOMPARE(QFileInfo(record.FILEPATH).size(), qint64(40000));
        scriptHappyCloud();
        m_service->addTask(record.ID);
        doWork();
        waitForFirstState();
        QCOMPARE(m_states->lines(), QStringList{"0|PCM2WAV Error |r1"});
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 5000);
        QTest::qWait(300);
        QCOMPARE(m_states->lines().size(), 1);
        QVERIFY(m_mp3s->lines().isEmpty());
        QCOMPARE(m_cloud.requestCount(), 0);
        QVERIFY(!QFile::exists(UploadService::wavPathOf(record.FILEPATH)));
        QVERIFY(!QFile::exists(SystemConfig::mp3FilePath(record.ID)));
        // The row still names the PCM, so a later attempt finds its source.
        QCOMPARE(loadRecord(record.ID).FILEPATH, record.FILEPATH);
    }

    void recordsLeftAloneWithoutASignal_data()
    {
        QTest::addColumn<int>("recordType");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("remoteId");
        QTest::newRow("being recorded") << 0 << true << "";
        QTest::newRow("already on the cloud") << 1 << false << "c-9";
        QTest::newRow("live recording without a file") << 3 << false << "";
    }
    void recordsLeftAloneWithoutASignal()
    {
        QFETCH(int, recordType);
        QFETCH(bool, recording);
        QFETCH(QString, remoteId);
        scriptHappyCloud();
        // Type 3 is first written as a two-track record and then changed by the update below,
        // which also clears the microphone path; the speaker path stays set.
        RecordEntity record = addRecord(QStringLiteral("r1"), recordType == 3 ? 0 : recordType);
        RowMap columns{{QStringLiteral("REMOTEID"), remoteId}, {QStringLiteral("RECORDTYPE"), QString::number(recordType)}};
        if (recordType == 3)
            columns.insert(QStringLiteral("FILEPATHMIC"), QString());
        Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).update(record.ID, columns);
        // The other rows have a different record being recorded, so their skip cannot be owed to
        // the probe.
        m_probe.id = recording ? record.ID : QStringLiteral("other");
        RecordingProbe::install(&m_probe);
        m_service->addTask(record.ID);
        doWork();
        // The decision falls within doWork itself, so the service is free at once. The wait that
        // follows gives a wrongly started chain time to show itself.
        QCOMPARE(m_service->workingRid(), QString());
        QTest::qWait(300);
        QVERIFY(m_states->lines().isEmpty());
        QVERIFY(!QFile::exists(SystemConfig::pcmFilePath(record.ID)));
        QVERIFY(!QFile::exists(SystemConfig::mp3FilePath(record.ID)));
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    void userChangeMidChainUploadsNothing()
    {
        scriptHappyCloud();
        // The space reply waits until the user signed out and another signed in.
        m_cloud.on(kSpace, [](const CloudRequest &request) {
            const QString id = request.param().value(QLatin1String("file_name")).toString().chopped(4);
            return CloudReply::heldBackUntilReleased(
                CloudReply::envelope(QStringLiteral("000000"), {{QStringLiteral("file_path"), objectKeyOf(id)},
                                                                {QStringLiteral("oss_id"), QStringLiteral("oss-x")}}));
        });
        addRecord(QStringLiteral("ru"), 1);
        m_service->addTask(QStringLiteral("ru"));
        doWork();
        // One held reply means that the request has arrived and its answer is waiting, so the
        // change of user falls exactly between two steps of the chain.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, 20000);
        QCOMPARE(m_cloud.requests(kSpace).size(), 1);
        signIn(QStringLiteral("u2"));
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 20000);
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests(kPermission).size(), 0);
        QCOMPARE(m_cloud.requests(kSync).size(), 0);
        QVERIFY(m_store.object(objectKeyOf(QStringLiteral("ru"))).isEmpty());
        // Dropped silently: the user now signed in has nothing to do with this record.
        QVERIFY(m_states->lines().isEmpty());
        signIn(QStringLiteral("u1"));
        // The late reply did carry "oss-x"; an empty column shows that it was not stored either.
        QCOMPARE(loadRecord(QStringLiteral("ru")).OSSID, QString());
    }

    // The user changes while the object is at the store: the store's outcome is announced,
    // and nothing is synced for the user who left.
    void userChangeBeforeTheSyncSyncsNothing()
    {
        scriptHappyCloud();
        m_store.setMode(FakeObjectStore::Mode::Stall);
        addRecord(QStringLiteral("ru"), 1);
        m_service->addTask(QStringLiteral("ru"));
        doWork();
        // The stalled transfer counts as held too, so the permission step is over and the object
        // is on its way when the user changes.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, 20000);
        QCOMPARE(m_cloud.requests(kPermission).size(), 1);
        signIn(QStringLiteral("u2"));
        m_cloud.releaseHeld(); // the store answers now, with a failure
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 20000);
        QTest::qWait(200);
        QCOMPARE(m_states->lines().size(), 1);
        // The text depends on how the transfer broke off, so only the state and the id are
        // compared.
        QVERIFY2(m_states->lines().first().startsWith(QLatin1String("3|"))
                     && m_states->lines().first().endsWith(QLatin1String("|ru")),
                 qPrintable(m_states->lines().first()));
        QCOMPARE(m_cloud.requests(kSync).size(), 0);
        signIn(QStringLiteral("u1"));
        QCOMPARE(loadRecord(QStringLiteral("ru")).REMOTEID, QString());
    }

    void existingMp3IsTrustedOnlyWithContent_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<bool>("converted");
        // These bytes are no real MP3: the service asks only whether the file has content and does
        // not decode it.
        QTest::newRow("with content, uploaded unchanged") << QByteArray("ID3 not really an mp3") << false;
        QTest::newRow("empty, converted again") << QByteArray() << true;
    }
    void existingMp3IsTrustedOnlyWithContent()
    {
        QFETCH(QByteArray, existing);
        QFETCH(bool, converted);
        scriptHappyCloud();
        addRecord(QStringLiteral("r1"), 1);
        const QString mp3Path = SystemConfig::mp3FilePath(QStringLiteral("r1"));
        QVERIFY(writeFile(mp3Path, existing));
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines(), (QStringList{"1||r1", "2||r1"}), 20000);
        const QByteArray stored = m_store.object(objectKeyOf(QStringLiteral("r1")));
        QCOMPARE(stored, readFile(mp3Path));
        // An unchanged file means that nothing was converted, a changed one that the empty file
        // was replaced.
        QCOMPARE(stored == existing, !converted);
        QVERIFY(!stored.isEmpty());
        // Despite its name, this signal follows a conversion and not an upload: both rows upload,
        // but only the converted one announces it and fills FILEPATHMP3.
        QCOMPARE(m_mp3s->lines().size(), converted ? 1 : 0);
        QCOMPARE(loadRecord(QStringLiteral("r1")).FILEPATHMP3, converted ? mp3Path : QString());
    }

    void retryConvertsTheWavCopy()
    {
        scriptHappyCloud();
        // Set after the working script, so it replaces only the space step. The audio has been
        // converted by then, which leaves the WAV for the second attempt.
        m_cloud.reply(kSpace, CloudReply::envelope(QStringLiteral("010217")));
        addRecord(QStringLiteral("r1"), 0);
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines(), QStringList{"0|010217|r1"}, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 5000);
        const QString wavPath = m_audio + QStringLiteral("r1.wav");
        QCOMPARE(loadRecord(QStringLiteral("r1")).FILEPATH, wavPath);

        // Second attempt: the MP3 is gone, the mixed PCM too; the WAV copy is the source.
        QVERIFY(QFile::remove(SystemConfig::mp3FilePath(QStringLiteral("r1"))));
        QVERIFY(QFile::remove(SystemConfig::pcmFilePath(QStringLiteral("r1"))));
        // Puts the working space reply back in place of the refusal.
        scriptHappyCloud();
        m_states->clear();
        m_mp3s->clear();
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_states->lines(), (QStringList{"1||r1", "2||r1"}), 20000);
        QCOMPARE(m_mp3s->lines(), QStringList{QStringLiteral("r1|") + wavPath});
        // The mixed PCM was not made again, so the tracks were not mixed a second time.
        QVERIFY(!QFile::exists(SystemConfig::pcmFilePath(QStringLiteral("r1"))));
        QVERIFY(!m_store.object(objectKeyOf(QStringLiteral("r1"))).isEmpty());
    }

    void queueingRules()
    {
        addRecord(QStringLiteral("old"), 1);
        RecordEntity newer = addRecord(QStringLiteral("new"), 1);
        // addRecord gives the same creation time to all; a later one here makes "new" come first
        // when the list is filled from the database.
        Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).update(
            newer.ID, {{QStringLiteral("CREATETIME"), QStringLiteral("1765799999999")}});
        addRecord(QStringLiteral("done"), 1);
        Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).update(
            QStringLiteral("done"), {{QStringLiteral("REMOTEID"), QStringLiteral("c9")}});

        m_service->addTaskFromDB();
        // Already queued from the database, so this adds no second entry; the idle check at the
        // end would otherwise find one left.
        m_service->addTask(QStringLiteral("old"));
        QVERIFY(m_service->isIdle()); // never started
        m_service->start();
        QVERIFY(!m_service->isIdle());

        // The event loop has not turned since start, so the worker's own posts cannot have taken a
        // record yet. With this flag set, doWork leaves the list alone.
        m_service->m_listUpdating = true;
        doWork();
        QCOMPARE(m_service->workingRid(), QString());
        m_service->m_listUpdating = false;

        // Without an answer "new" stays in flight, so the next doWork has a busy service to meet.
        m_cloud.reply(kSpace, CloudReply::noReply());
        doWork();
        QCOMPARE(m_service->workingRid(), QStringLiteral("new"));
        doWork(); // one record in flight
        QCOMPARE(m_service->workingRid(), QStringLiteral("new"));
        QVERIFY(!m_service->isIdle());
        QVERIFY(m_cloud.waitForRequests(1, 20000));
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->workingRid(), QString(), 10000);
        doWork();
        QCOMPARE(m_service->workingRid(), QStringLiteral("old"));
        // Idle means that nothing is waiting, which also proves that "done" was not queued.
        QVERIFY(m_service->isIdle()); // the record in flight does not count
    }

    void usageEventsWaitForTheService()
    {
        const QString usage = QStringLiteral("clientbizservice/user/log/upload");
        m_cloud.reply(usage, CloudReply::envelope(QStringLiteral("000000")));
        m_service->m_listUpdating = true;
        // Padded to four digits: 7 gives "K0007".
        for (int i = 0; i < 10; ++i)
            OpcodeManager::instance()->addEvent(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
        QTest::qWait(100);
        QCOMPARE(m_cloud.requests(usage).size(), 0);

        m_service->m_listUpdating = false;
        addRecord(QStringLiteral("r1"), 1);
        m_service->start();
        // The event loop does not turn between start and the next event, so the record is surely
        // still waiting when that event comes in.
        m_service->addTask(QStringLiteral("r1")); // waiting: not idle
        OpcodeManager::instance()->addEvent(QStringLiteral("K0010"));
        QTest::qWait(100);
        QCOMPARE(m_cloud.requests(usage).size(), 0);

        // Keeps the record in flight after it is taken up, which shows that the events wait for
        // queued records and not for a running one.
        m_cloud.reply(kSpace, CloudReply::noReply());
        QTRY_VERIFY_WITH_TIMEOUT(m_service->isIdle(), 5000); // taken up by the worker
        OpcodeManager::instance()->addEvent(QStringLiteral("K0011"));
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(usage).size(), 1, 5000);
    }

    void startTwiceAndPromptTeardown()
    {
        auto service = std::make_unique<UploadService>();
        service->start();
        service->start();
        const QList<QThread *> pacers = service->findChildren<QThread *>();
        QVERIFY(pacers.isEmpty()); // the worker has no parent
        QTest::qWait(200);
        QElapsedTimer timer;
        timer.start();
        // The worker is between two cycles by now, so a quick end means that its sleep was
        // interrupted.
        service.reset();
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    }

    void teardownEndsARunningStoreUpload()
    {
        scriptHappyCloud();
        m_store.setMode(FakeObjectStore::Mode::Stall);
        addRecord(QStringLiteral("r1"), 1);
        m_service->addTask(QStringLiteral("r1"));
        doWork();
        // The transfer is now at the stalled store. The timeout has its default value here, so the
        // quick end has to come from the service's destructor.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, 20000);
        QElapsedTimer timer;
        timer.start();
        m_states.reset();
        m_mp3s.reset();
        m_service.reset();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }
};

NERBO_TEST_MAIN(TestUploadService)
#include "tst_uploadservice.moc"
