// The detail screen's player on the library page: real widgets, the real store, services and
// test cloud, and the real player playing into a private sound server. What real timing
// cannot hit exactly is driven by emitting the player's own announcements.

#include "LibraryFixture.h"
#include "cloud/http/HttpService.h"
#include "core/audio/AudioConversion.h"
#include "core/audio/AudioTranscoder.h"
#include "device/audio/AudioMediaManager.h"
#include "platform/lame/WavHeader.h"
#include "platform/oss/Vorx_oss.h"
#include "support/ConversionHold.h"
#include "support/HeldUsageUploads.h"
#include "support/cloud/FakeObjectStore.h"
#include "support/pulse/PulseDaemon.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "sync/download/DownloadService.h"
#include "sync/upload/UploadService.h"
#include "ui/ClickSlider.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialPlaySettingMenu.h"
#include "ui/material/MaterialView.h"
#include "ui/material/ParagraphTextControl.h"
#include "ui/material/VoicePlayControl2.h"
#include "usage/OpcodeManager.h"

#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtEndian>

#include <cmath>
#include <memory>

using namespace LibraryFixture;

// Start and end times of sentences, in ms.
using SentenceTimes = QList<QPair<int, int>>;

namespace {

// The tone generator and the WAV header share this rate, so the milliseconds asked for are the
// milliseconds the file plays. At 2 bytes a sample, 6000 ms is 96000 samples, or 192000 bytes.
constexpr int kDetailRate = 16000;
// Loose: the sanitizers and a loaded machine slow the multimedia back-end down.
constexpr int kDetailWaitMs = 20000;
// The three cloud calls an upload makes, in this order: a place in the cloud space, the right to
// write the file there, and the report that the file has arrived.
const QString kSpacePath = QStringLiteral("clientbizservice/cloudspace/permission/apply");
const QString kPermissionPath = QStringLiteral("clientbizservice/file/permission/apply");
const QString kSyncPath = QStringLiteral("clientbizservice/transfer/upload/sync");
// Compared whole with the cloud icon's tool tip, so a change of wording in the screen has to be
// made here too. Code 010217 leads to this text, 010500 to the one below.
const QString kFullTip = QStringLiteral(
    "Upload failed because the cloud space is fully occupied. Scale out the cloud space in the nerbo app on your phone");
const QString kRetryTip = QStringLiteral("Upload failed. Try again later");

// Headerless samples: a 330 Hz sine, one channel, 16 bits, little-endian. The amplitude of 6000
// stays far inside the range of qint16, so the conversion from double cannot overflow.
QByteArray detailTone(int milliseconds)
{
    // The product is taken in 64 bits: 16000 times a length above 134217 ms would no longer fit an
    // int.
    const int count = int(qint64(kDetailRate) * milliseconds / 1000);
    QByteArray out(count * 2, '\0');
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(qint16(6000 * std::sin(2 * M_PI * 330 * i / double(kDetailRate))), out.data() + 2 * i);
    return out;
}

// A file that cannot be opened and a short write both give false. Truncate drops older contents,
// and the file is closed when the local QFile goes.
bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A file that cannot be opened gives an empty array, which a caller cannot tell from an empty
// file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The samples are made first because the header has to state their size in bytes.
bool writeWav(const QString &path, int milliseconds)
{
    const QByteArray samples = detailTone(milliseconds);
    return writeBytes(path, WavHeader::make(1, kDetailRate, 16, quint32(samples.size())) + samples);
}

// Counts the messages the toast box is given: each one restyles its container.
class ToastCounter : public QObject
{
public:
    // Showing an empty message first makes sure the box has been used before its container is
    // looked up. The filter goes on afterwards, so a restyle done by that first show is not
    // counted. The container must exist under this name, as the pointer is used without a check.
    ToastCounter()
    {
        Toast::instance()->show(0, QString());
        m_container = Toast::instance()->dialog()->findChild<QWidget *>(QStringLiteral("container"));
        m_container->installEventFilter(this);
    }
    // The container belongs to the toast box and not to the counter, so it may be gone already;
    // the guarded pointer is null in that case.
    ~ToastCounter() override
    {
        if (m_container)
            m_container->removeEventFilter(this);
    }
    int count = 0;

protected:
    // Counts and passes the event on: the base class returns false, so the container still gets
    // its style change and the toast looks as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    // Guarded, because the destructor must notice when the toast box was destroyed first.
    QPointer<QWidget> m_container;
};

} // namespace

// Qt Test runs the private slots, with init() before and cleanup() after each test function row. A
// typical case stores a record, optionally its sentences, and selects it through the list's
// signal; the detail screen then loads it, and the case checks the bar, the transcript, the player
// and the database. The page is new for each row, but the player manager, the services, the
// settings and the toast box are singletons that outlive it, which is why cleanup() waits for
// their work to end.
class TestDetailPlayback : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Declared after m_cloud because it is constructed with it, and members are initialised in the
    // order of declaration.
    FakeObjectStore m_store{m_cloud};
    // OpcodeManager is given this object's address in initTestCase(), so cleanupTestCase() takes
    // it away again before the member is destroyed.
    HeldUsageUploads m_gate;
    std::unique_ptr<PulseDaemon> m_daemon;
    std::unique_ptr<MaterialView> m_page;
    // Belongs to the page last built: buildPage() replaces both together, so it must not be used
    // between a reset of m_page and the next build.
    MaterialListView *m_list = nullptr;
    QString m_media;
    QString m_wav;     // 6 s
    QString m_longWav; // 9 s
    QString m_pcm;     // 6 s
    QString m_mp3;     // 6 s, made from m_pcm
    // Counts up over the whole run and is not set back by init(), or a later test would meet an id
    // that the player already knows.
    int m_ids = 0;

    // Looked up through m_page on each call, so these accessors follow a rebuilt page. They must
    // not be called while m_page is null, as it is after a test has closed the screen.
    MaterialDetailControl *detail() { return m_page->detailControl(); }
    VoicePlayControl2 *bar() { return detail()->playBar(); }
    AudioMediaManager *media() { return AudioMediaManager::instance(); }
    QMediaPlayer *player() { return media()->player(); }
    ParagraphTextControl *transcript() { return detail()->transcriptView()->textControl(); }
    // Emits the list's own signal, so a record takes the page's normal way to the detail screen
    // without a click on a row. An empty list leaves the shown record.
    void select(const QStringList &ids) { emit m_list->recordDetail(ids, QString()); }
    // The player keeps every record it loaded for the whole run: each test takes new ids.
    QString fresh(const char *stem) { return QStringLiteral("%1-%2").arg(QLatin1String(stem)).arg(++m_ids); }

    // A non-empty remoteId marks the record as being in the cloud, so loading it queues no upload.
    // The default length of 60000 ms is far from the 6 s and 9 s files, so a case that checks the
    // stored length passes its own. The returned copy does not follow later database changes; read
    // those with records().load().
    RecordEntity storeRecord(const QString &id, const QString &filePath, const QString &remoteId, int duration = 60000)
    {
        RecordEntity r = record(id, 1765800000000, QStringLiteral("Title ") + id);
        r.FILEPATH = filePath;
        r.REMOTEID = remoteId;
        r.UPDATETIME = r.UPDATETIMELOCAL = QStringLiteral("5");
        r.DURATION = duration;
        records().insert(r);
        return r;
    }
    // Numbers the sentences from 1 in list order, so an expected highlight of "2" means the second
    // pair. The times are stored as text, as the entity holds them. Cases call this before
    // select(), since the transcript is filled when the record is shown.
    void storeSentences(const QString &id, const QList<QPair<int, int>> &times)
    {
        QList<SentenceEntity> list;
        int n = 0;
        for (const auto &t : times) {
            SentenceEntity s;
            s.RECORDID = id;
            s.SENTENCEID = QString::number(++n);
            s.ID = id + QLatin1Char('_') + s.SENTENCEID;
            s.PARAGRAPHID = QStringLiteral("1");
            s.STARTTIME = QString::number(t.first);
            s.ENDTIME = QString::number(t.second);
            s.CONTENT = QStringLiteral("Sentence number %1 of the record.").arg(n);
            list << s;
        }
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(list);
    }
    // The anchor and the trailing space make the whole event id match: "K0023" finds "K0023 ..."
    // but not an event called "K00231".
    QStringList eventsOf(const QString &eventId)
    {
        return events().filter(QRegularExpression(QStringLiteral("^") + eventId + QStringLiteral(" ")));
    }
    // Events run while it waits, which the load needs in order to finish. A timeout gives false,
    // for the caller to check.
    bool waitForPlayerFace()
    {
        return QTest::qWaitFor([this] { return bar()->currentFace() == VoicePlayControl2::PlayerFace; }, kDetailWaitMs);
    }
    // Succeeds as soon as one reading is near enough, both ends included: with the default
    // tolerance, 2600 accepts 2540 to 2660. While the player is running, a position that is merely
    // passed counts as well.
    bool waitForPosition(qint64 expected, int tolerance = 60)
    {
        return QTest::qWaitFor([&] { return std::abs(player()->position() - expected) <= tolerance; }, kDetailWaitMs);
    }
    // The services' work step is called by name through the meta-object and runs directly in this
    // thread, so the tests decide when queued work starts. A failing QVERIFY leaves just this
    // helper; the test is marked as failed but goes on in the caller.
    void invokeWork(QObject *service)
    {
        QVERIFY(QMetaObject::invokeMethod(service, "doWork", Qt::DirectConnection));
    }
    // An empty id means that the service is working on no record. It says nothing about records
    // still waiting in the queue.
    void waitForUploadEnd()
    {
        QTRY_COMPARE_WITH_TIMEOUT(UploadService::instance()->workingRid(), QString(), kDetailWaitMs);
    }
    // Scripts the three calls of an upload so that they fit together. For "local-7.mp3" the first
    // answers "rec/u1/local-7.mp3" and "oss-local-7", the second has the object store grant that
    // path, and the third names the record "cloud-local-7".
    void scriptHappyCloud()
    {
        m_cloud.on(kSpacePath, [](const CloudRequest &request) {
            // Cuts the four characters of the ".mp3" suffix to get the record's id back. The name
            // must have at least that many characters.
            const QString id = request.param().value(QLatin1String("file_name")).toString().chopped(4);
            return CloudReply::envelope(kOk, {{QStringLiteral("file_path"), QStringLiteral("rec/u1/%1.mp3").arg(id)},
                                              {QStringLiteral("oss_id"), QStringLiteral("oss-") + id}});
        });
        // The grant comes from the object store itself, so the permission handed out is one that
        // the store will accept for this path.
        m_cloud.on(kPermissionPath, [this](const CloudRequest &request) {
            return CloudReply::envelope(kOk, m_store.grant(request.param().value(QLatin1String("file_path")).toString()));
        });
        m_cloud.on(kSyncPath, [](const CloudRequest &request) {
            const QString id = request.param().value(QLatin1String("app_record_id")).toString();
            return CloudReply::envelope(kOk, {{QStringLiteral("record_id"), QStringLiteral("cloud-") + id},
                                              {QStringLiteral("update_time"), 1765790123456LL}});
        });
    }
    // A record only on this computer, with its WAV in the audio folder as recordings are kept.
    QString storeLocalRecord()
    {
        // QFile::copy does not overwrite an existing file, so the fresh id is also what keeps the
        // copy from failing. On failure the result is an empty string and no record is stored;
        // callers check for that.
        const QString id = fresh("local");
        const QString wav = SystemConfig::audioPath() + id + QStringLiteral(".wav");
        if (!QFile::copy(m_wav, wav))
            return QString();
        // The empty remote id is what makes this a record that still has to be uploaded, so
        // selecting it queues it.
        storeRecord(id, wav, QString());
        return id;
    }
    bool showsPicture(QLabel *label, const QString &path)
    {
        // Both sides are brought to one pixel format because QImage compares formats as well as
        // pixels. The null check matters: without it an empty label would equal a picture that
        // could not be loaded, and a wrong path would pass.
        const QImage shown = label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
        return !shown.isNull() && shown == QImage(path).convertToFormat(QImage::Format_ARGB32);
    }
    // Whether some pixel inside the sentence's first characters has the playing colour.
    bool sentencePainted(const QImage &grab, const QString &sentenceId, const QColor &colour)
    {
        // The range gives the sentence's place as character positions in the document, from which
        // a cursor can find its place on the screen.
        const auto range = transcript()->rangeMap().value(sentenceId);
        QTextCursor cursor(transcript()->document());
        cursor.setPosition(range.first);
        const QRect first = transcript()->cursorRect(cursor);
        // Eight characters is the length of the word "Sentence", with which each stored content
        // begins. The rectangle between the two cursor places therefore covers that word, as long
        // as it stands on one line.
        cursor.setPosition(range.first + 8);
        const QRect later = transcript()->cursorRect(cursor);
        const QRect area = QRect(first.topLeft(), later.bottomLeft()).normalized();
        QWidget *viewport = transcript()->viewport();
        // Cursor rectangles are in the viewport's coordinates while the picture was grabbed from
        // the whole transcript view, so each point is mapped before it is read. One pixel within
        // 40 of the colour is enough, as text covers only part of its rectangle.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (WidgetGrab::near(grab, viewport->mapTo(detail()->transcriptView(), QPoint(x, y)), colour, 40))
                    return true;
        return false;
    }

    // The library page as the program builds it, shown.
    void buildPage()
    {
        // The assignment would build the new page before destroying the one it replaces, so
        // callers reset m_page first and two pages never listen to the shared player at once.
        m_page = std::make_unique<MaterialView>();
        m_page->load();
        m_list = new MaterialListView;
        m_page->addSubView(static_cast<IBaseView *>(m_list), QStringLiteral("MATERIALLIST"));
        m_page->addSubView(static_cast<IBaseView *>(new MaterialAIView), QStringLiteral("MATERIALAI"));
        m_list->setSpinnerHoldMs(0);
        m_list->onCheckSync(false, QString());
        m_page->resize(1200, 724);
        // Shown for real because the cases grab widgets, click them and ask whether they are
        // visible, and a child of a hidden window does not count as visible.
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // The splitter takes the detail in and shows it again once events run.
        QTRY_VERIFY(detail()->isVisible());
    }

private slots:
    void initTestCase()
    {
        // The sound server comes first, so that it is already running when the first player is
        // made.
        m_daemon = std::make_unique<PulseDaemon>(TestEnvironment::freshFolder(QStringLiteral("pulse")));
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->error()));
        QVERIFY(prepare(m_cloud));
        // The services set the usage gate when they are made; the test's own keeps the events.
        UploadService::instance();
        DownloadService::instance();
        // Has to follow the two instance() calls above, since making a service sets the gate and
        // would replace this one.
        OpcodeManager::setUploadGate(&m_gate);
        // Lets the upload client talk plain HTTP to a store on this machine. The switch is global,
        // so cleanupTestCase() turns it off again.
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(true);
        // Ten minutes, longer than a case should take, so a toast is still there when its text is
        // checked.
        Toast::instance()->setDuration(600000);

        // These files are made once and shared by the whole run. Cases that need a file in the
        // audio folder copy it there, so the originals stay as they are for the next case.
        m_media = TestEnvironment::freshFolder(QStringLiteral("media"));
        m_wav = m_media + QStringLiteral("/tone.wav");
        m_longWav = m_media + QStringLiteral("/long.wav");
        QVERIFY(writeWav(m_wav, 6000));
        // The longer file gives the slider test room: a press at three quarters lies near 6750 ms
        // and still leaves about two seconds to play after the seek.
        QVERIFY(writeWav(m_longWav, 9000));
        m_pcm = m_media + QStringLiteral("/tone.pcm");
        QVERIFY(writeBytes(m_pcm, detailTone(6000)));
        m_mp3 = m_media + QStringLiteral("/tone.mp3");
        // The MP3 comes from the program's own transcoder and the same samples as the WAV, so both
        // describe 6 s of sound. Stopping here keeps a failed encoding from showing up later as a
        // playback failure.
        QCOMPARE(int(AudioTranscoder::instance()->pcmToMp3(m_pcm, m_mp3)), 2);
    }
    void init()
    {
        clear(m_cloud);
        // A case may have left the store in another mode, and the store lives as long as the test
        // object.
        m_store.setMode(FakeObjectStore::Mode::Store);
        // The settings outlive the page, so a speed or smart playback chosen by an earlier case
        // would carry over. They are set before the page is built, so it starts with normal speed
        // and smart playback off.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordPlaySpeed), QStringLiteral("1"));
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordPlayAi), QStringLiteral("0"));
        buildPage();
    }
    void cleanup()
    {
        // A case that held conversions lets them go, failed or not.
        AudioConversion::setHoldAtFirstProgressForTesting(false);
        waitForUploadEnd();
        // A download still held by the cloud would keep its task for ever, so the answers go out
        // before the wait for that task.
        m_cloud.releaseHeld();
        // The page is null when a case has closed the screen itself, and detail() would then
        // dereference it.
        if (m_page)
            QTRY_VERIFY_WITH_TIMEOUT(!DownloadService::instance()->hasTask(detail()->getRecordId()), kDetailWaitMs);
        // The page goes before the wait for conversions, because it is closing the screen that
        // tells them to stop.
        m_page.reset();
        // The screen stopped its conversions without waiting; the next test starts after them.
        QTRY_COMPARE_WITH_TIMEOUT(AudioConversion::running(), 0, kDetailWaitMs);
        // Stopped once the page is gone, so the report of the stop reaches no screen. The player
        // itself stays for the next case.
        player()->stop();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        // The pages' cloud requests answer before the process ends, or their replies leak.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        // The player goes while the sound server is still running; the server is stopped last, by
        // m_daemon.reset() below.
        AudioMediaManager::destroyInstance();
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(false);
        // The gate points at a member of this object, so the usage code must let go of it before
        // the object dies.
        OpcodeManager::setUploadGate(nullptr);
        m_daemon.reset();
    }

    // The page's build makes no player: the multimedia back-end's first start would hold the
    // GUI thread. The first record with its audio here makes it.
    void thePlayerIsMadeByTheFirstRecordWithItsAudioHere_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<int>("face");
        QTest::addColumn<bool>("made");
        QTest::newRow("a record with its audio here") << true << int(VoicePlayControl2::PlayerFace) << true;
        QTest::newRow("a record in the cloud only") << false << int(VoicePlayControl2::DownloadFace) << false;
    }
    void thePlayerIsMadeByTheFirstRecordWithItsAudioHere()
    {
        QFETCH(bool, local);
        QFETCH(int, face);
        QFETCH(bool, made);
        // The page is dropped first so that no screen is left using the manager while it is
        // destroyed. Rebuilding then shows what the page alone creates: a manager without a
        // player.
        m_page.reset();
        AudioMediaManager::destroyInstance();
        buildPage();
        QVERIFY(AudioMediaManager::hasInstance());
        QVERIFY(!media()->hasPlayer());

        // Both in the cloud already, so that neither waits for an upload.
        const QString id = fresh("first");
        storeRecord(id, local ? m_wav : QString(), QStringLiteral("r-") + id, 6000);
        select({id});
        QTRY_COMPARE_WITH_TIMEOUT(bar()->currentFace(), face, kDetailWaitMs);
        // Checked before player() is called below, so the test's own access cannot be what made
        // the player.
        QCOMPARE(media()->hasPlayer(), made);
        if (made)
            QCOMPARE(player()->currentMedia().request().url().toLocalFile(), records().load(id).FILEPATH);
    }

    void aRecordPlaysPausesSeeksAndEnds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("wav") << QStringLiteral("tone.wav") << 50;
        // An MP3's length carries the encoder's padding.
        QTest::newRow("mp3") << QStringLiteral("tone.mp3") << 100;
    }
    void aRecordPlaysPausesSeeksAndEnds()
    {
        QFETCH(QString, file);
        QFETCH(int, tolerance);
        const QString id = fresh("play");
        storeRecord(id, m_media + QLatin1Char('/') + file, QStringLiteral("r-") + id);
        // Positions from 2500 to 2599 belong to neither sentence. The gap is far too short for
        // smart playback, which is off here anyway.
        storeSentences(id, {{0, 2500}, {2600, 5900}});
        select({id});
        // Read straight after the selection: the player finishes loading only once events run, so
        // the waiting face is still up and can be grabbed.
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::LoadingFace));
        const QImage loading = WidgetGrab::grab(bar(), QStringLiteral("loading"));
        QVERIFY(WidgetGrab::hasContent(loading));
        QVERIFY(waitForPlayerFace());
        // The length arrives separately from the end of loading, so it is waited for and not read
        // once. The label and the slider below are then compared with the bar's own value, which
        // may be a little off 6000.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(bar()->duration() - 6000) <= tolerance, kDetailWaitMs);
        QCOMPARE(bar()->totalLabel()->text(), VoicePlayControl2::formatPlayTime(bar()->duration()));
        QCOMPARE(bar()->slider()->maximum(), int(bar()->duration()));

        // Play: the event, then the position in the bar and the transcript.
        QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
        QCOMPARE(eventsOf(QStringLiteral("K0023")).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(player()->state(), QMediaPlayer::PlayingState, kDetailWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(bar()->slider()->value() > 0, kDetailWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(transcript()->playIds(), QStringList{QStringLiteral("1")}, kDetailWaitMs);
        const QImage playing = WidgetGrab::grab(detail()->transcriptView(), QStringLiteral("playing-highlight"));
        // The blue must be in sentence 1 and absent from sentence 2, so a highlight spread over
        // the whole paragraph would fail here too.
        QVERIFY(sentencePainted(playing, QStringLiteral("1"), QColor(0x1B, 0x7A, 0xEC)));
        QVERIFY(!sentencePainted(playing, QStringLiteral("2"), QColor(0x1B, 0x7A, 0xEC)));
        // The play button shows the pause glyph: white bars on the dark disc.
        const QImage face = WidgetGrab::grab(bar(), QStringLiteral("player"));
        const QPoint button = bar()->playButton()->mapTo(bar(), bar()->playButton()->rect().center());
        // Measured from the centre of the button: 8 pixels to the left is still the dark disc, 3
        // pixels to the left is the left bar of the pause glyph.
        QVERIFY2(WidgetGrab::near(face, button - QPoint(8, 0), QColor(0x11, 0x11, 0x11), 40),
                 qPrintable(WidgetGrab::pixel(face, button - QPoint(8, 0)).name()));
        QVERIFY2(WidgetGrab::near(face, button - QPoint(3, 0), Qt::white, 40),
                 qPrintable(WidgetGrab::pixel(face, button - QPoint(3, 0)).name()));

        // Pause holds the position.
        QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(player()->state(), QMediaPlayer::PausedState, kDetailWaitMs);
        const qint64 pausedAt = player()->position();
        // Long enough for a player that had not really paused to move on, so the exact comparison
        // below means something.
        QTest::qWait(1200);
        QCOMPARE(player()->position(), pausedAt);

        // Back 15 s lands at 0; a sentence click at its start; forward 15 s 100 ms before the end.
        QTest::mouseClick(bar()->backButton(), Qt::LeftButton);
        // The position is well under 15 s, so going back is limited to the start and does not give
        // a negative position.
        QVERIFY2(waitForPosition(0), qPrintable(QString::number(player()->position())));
        detail()->transcriptView()->onPlayId(QStringLiteral("2"));
        QVERIFY2(waitForPosition(2600), qPrintable(QString::number(player()->position())));
        // Whole seconds are shown and the rest is cut off, so 2600 ms reads 00:02 and not 00:03.
        QCOMPARE(bar()->elapsedLabel()->text(), QStringLiteral("00:02"));
        QTRY_COMPARE_WITH_TIMEOUT(transcript()->playIds(), QStringList{QStringLiteral("2")}, kDetailWaitMs);
        QTest::mouseClick(bar()->frontButton(), Qt::LeftButton);
        // 2600 + 15000 lies beyond the 6 s file, so the jump stops 100 ms before the end. The
        // player is thus left short of its end, and the next click has something to play.
        QVERIFY2(waitForPosition(player()->duration() - 100), qPrintable(QString::number(player()->position())));

        // The end stops the bar and clears the highlight; playing again starts from the top.
        QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bar()->playerState(), STOP, kDetailWaitMs);
        QCOMPARE(bar()->elapsedLabel()->text(), QStringLiteral("00:00"));
        QCOMPARE(bar()->slider()->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(transcript()->playIds().isEmpty(), kDetailWaitMs);
        QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(player()->state() == QMediaPlayer::PlayingState && player()->position() > 0, kDetailWaitMs);
        // Distinguishes a start from the top from going on near 5900 ms, with room for a slow
        // machine.
        QVERIFY2(player()->position() < 3000, qPrintable(QString::number(player()->position())));
        // The play button was clicked four times, but one click paused: only the three that
        // started playback leave an event.
        QCOMPARE(eventsOf(QStringLiteral("K0023")).size(), 3);
    }

    void theStoredSpeedIsAppliedAtLoadAndFromThePanel()
    {
        // Set before the record is selected, because the stored speed is applied when the player
        // loads it.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordPlaySpeed), QStringLiteral("0.5"));
        const QString id = fresh("speed");
        storeRecord(id, m_wav, QStringLiteral("r-") + id);
        select({id});
        QVERIFY(waitForPlayerFace());
        QCOMPARE(player()->playbackRate(), 0.5);
        QVERIFY(showsPicture(bar()->speedButton(), QStringLiteral(":/img/Resources/image/ic_material_set_050_black_nor.png")));

        // The panel opens left of the button's corner and its choices reach the player.
        HClickLabel *button = bar()->speedButton();
        QTest::mouseClick(button, Qt::LeftButton);
        // Guarded so that the check before the second choice can tell whether the first one
        // destroyed the panel.
        const QPointer<MaterialPlaySettingMenu> panel =
            detail()->findChild<MaterialPlaySettingMenu *>(QStringLiteral("category"));
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->size(), QSize(344, 252));
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
        const QPoint corner = button->mapToGlobal(QPoint(0, 0)) + QPoint(button->width(), button->height());
        // The corner is the button's lower right. The panel is 344 wide and starts 324 left of it,
        // so it reaches 20 pixels past the button, with its top at the button's bottom edge.
        QCOMPARE(panel->pos(), corner - QPoint(324, 0));
        // The choice has to show in two places: the player's rate and the picture on the bar's
        // button. The sixth dot gives 2.0, and the first returns to the stored 0.5.
        QTest::mouseClick(panel->findChild<HClickLabel *>(QStringLiteral("speedDot6")), Qt::LeftButton);
        QCOMPARE(player()->playbackRate(), 2.0);
        QVERIFY(showsPicture(bar()->speedButton(), QStringLiteral(":/img/Resources/image/ic_material_set_200_black_nor.png")));
        QVERIFY(panel);
        QTest::mouseClick(panel->findChild<HClickLabel *>(QStringLiteral("speedDot1")), Qt::LeftButton);
        QCOMPARE(player()->playbackRate(), 0.5);
        QVERIFY(showsPicture(bar()->speedButton(), QStringLiteral(":/img/Resources/image/ic_material_set_050_black_nor.png")));
    }

    void draggingTheSliderHoldsItAndTheReleaseSeeks()
    {
        const QString id = fresh("drag");
        storeRecord(id, m_longWav, QStringLiteral("r-") + id);
        select({id});
        QVERIFY(waitForPlayerFace());
        // The slider counts in milliseconds, so once its maximum is 9000 its value can be compared
        // directly with player positions.
        QTRY_COMPARE_WITH_TIMEOUT(bar()->slider()->maximum(), 9000, kDetailWaitMs);
        QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(player()->position() > 300, kDetailWaitMs);

        ClickSlider *slider = bar()->slider();
        // Three quarters of the width is about 6750 ms. The check below asks for just over 6000,
        // leaving room for the way the handle's width enters the calculation.
        const QPoint held(slider->width() * 3 / 4, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, held);
        const int heldValue = slider->value();
        QVERIFY2(heldValue > 6000, qPrintable(QString::number(heldValue)));
        // The player goes on and reports its positions; the slider stays under the hand.
        const qint64 before = player()->position();
        // More than two report intervals, so position reports do arrive while the button is down.
        // Without them an unchanged slider would prove nothing.
        QTest::qWait(2 * AudioMediaManager::NotifyIntervalMs + 300);
        QVERIFY(player()->position() > before);
        // The held place is above 6000, so a position under 5000 shows that the press alone did
        // not seek.
        QVERIFY2(player()->position() < 5000, qPrintable(QString::number(player()->position())));
        QCOMPARE(slider->value(), heldValue);

        QTest::mouseRelease(slider, Qt::LeftButton, {}, held);
        // The player keeps running after the seek, so the tolerance is wider than for a paused
        // one.
        QVERIFY2(waitForPosition(heldValue, 400), qPrintable(QString::number(player()->position())));
        // Its positions reach the bar again.
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() > heldValue, kDetailWaitMs);
    }

    void thePlayersDurationIsStoredOnlyWhenFarFromTheStoredOne_data()
    {
        QTest::addColumn<int>("stored");
        // The file lasts 9000 ms, and a difference of exactly 8000 still counts as near: 1000 and
        // 17000 stay as stored, while 999 and 17001, at 8001, are replaced by 9000.
        QTest::addColumn<bool>("written");
        QTest::newRow("8000 ms under") << 1000 << false;
        QTest::newRow("8001 ms under") << 999 << true;
        QTest::newRow("8000 ms over") << 17000 << false;
        QTest::newRow("8001 ms over") << 17001 << true;
    }
    void thePlayersDurationIsStoredOnlyWhenFarFromTheStoredOne()
    {
        QFETCH(int, stored);
        QFETCH(bool, written);
        const QString id = fresh("duration");
        storeRecord(id, m_longWav, QStringLiteral("r-") + id, stored);
        // Set up before the selection so that no report is missed. Its arguments are the record's
        // id and the length.
        QSignalSpy durations(media(), &AudioMediaManager::sg_durationChanged);
        select({id});
        QVERIFY(waitForPlayerFace());
        // Waits for a length above zero, since a back-end may announce 0 before it knows the real
        // one.
        QTRY_VERIFY_WITH_TIMEOUT(!durations.isEmpty() && durations.last().at(1).toLongLong() > 0, kDetailWaitMs);
        const qint64 reported = durations.last().at(1).toLongLong();
        QCOMPARE(reported, qint64(9000));
        QCOMPARE(records().load(id).DURATION, written ? int(reported) : stored);
        // The bar takes the player's length in all four rows; the limit applies to what is written
        // to the database.
        QCOMPARE(bar()->duration(), reported);
    }

    void emittedDurationsForTheShownRecordOnly_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("storedAfter");
        QTest::addColumn<QString>("total");
        // A length of 0 is still shown, as 00:01, while the database keeps its 60000.
        QTest::newRow("zero is never stored") << true << qint64(0) << 60000 << "00:01";
        // 125000 is 65000 away from the stored 60000, well over the limit of 8000, so it is
        // written. 125 s reads 02:05.
        QTest::newRow("far off is stored") << true << qint64(125000) << 125000 << "02:05";
        QTest::newRow("another record") << false << qint64(125000) << 60000 << "00:00";
    }
    void emittedDurationsForTheShownRecordOnly()
    {
        QFETCH(bool, shown);
        QFETCH(qint64, duration);
        QFETCH(int, storedAfter);
        QFETCH(QString, total);
        const QString id = fresh("emitted");
        // Without a file path the player has nothing to load, so it makes no announcement of its
        // own that could mix with the emitted one.
        storeRecord(id, QString(), QStringLiteral("r-") + id, 60000);
        const QString other = fresh("other");
        storeRecord(other, QString(), QStringLiteral("r-") + other, 60000);
        select({id});
        // Receiver and sender are in the same thread, so the screen has handled the report when
        // emit returns and no waiting is needed.
        emit media()->sg_durationChanged(shown ? id : other, duration);
        QCOMPARE(records().load(id).DURATION, storedAfter);
        QCOMPARE(records().load(other).DURATION, 60000);
        QCOMPARE(bar()->totalLabel()->text(), total);
    }

    void smartPlaybackJumpsOnlyOverLongSilences_data()
    {
        QTest::addColumn<QString>("smart");
        QTest::addColumn<bool>("sentences");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("position");
        // The jump is relative. The player really stands at 0 while the report claims another
        // position, so after a claimed 6999 it ends at 3001 and not at the sentence's start at
        // 10000.
        QTest::addColumn<qint64>("jump"); // how far the player moves; 0 for none
        QTest::addColumn<QStringList>("highlight");
        const QStringList none;
        QTest::newRow("inside a sentence") << "1" << true << true << qint64(5500) << qint64(0) << QStringList{"2"};
        // The end is treated in two ways: at 6000 the sentence is no longer highlighted, yet there
        // is no jump, although the next one starts 4000 ms later.
        QTest::newRow("at a sentence's end") << "1" << true << true << qint64(6000) << qint64(0) << none;
        // The silence ahead has to be longer than 3000 ms. From 7000 to 10000 is exactly 3000 and
        // is played; from 6999 it is 3001 and is skipped.
        QTest::newRow("next sentence 3000 ms ahead") << "1" << true << true << qint64(7000) << qint64(0) << none;
        QTest::newRow("next sentence 3001 ms ahead") << "1" << true << true << qint64(6999) << qint64(3001) << none;
        QTest::newRow("past the last sentence") << "1" << true << true << qint64(12000) << qint64(0) << none;
        QTest::newRow("no sentences") << "1" << false << true << qint64(6999) << qint64(0) << none;
        QTest::newRow("smart playback off") << "0" << true << true << qint64(6999) << qint64(0) << none;
        // An empty setting counts as off, just as "0" does.
        QTest::newRow("smart playback never set") << "" << true << true << qint64(6999) << qint64(0) << none;
        QTest::newRow("another record") << "1" << true << false << qint64(6999) << qint64(0) << none;
    }
    void smartPlaybackJumpsOnlyOverLongSilences()
    {
        QFETCH(QString, smart);
        QFETCH(bool, sentences);
        QFETCH(bool, shown);
        QFETCH(qint64, position);
        QFETCH(qint64, jump);
        QFETCH(QStringList, highlight);
        const QString id = fresh("smart");
        storeRecord(id, m_wav, QStringLiteral("r-") + id);
        if (sentences)
            storeSentences(id, {{1000, 2000}, {5000, 6000}, {10000, 11000}});
        // Written after buildPage() has run and before the selection, so the screen cannot rely on
        // a value read when it was built.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordPlayAi), smart);
        select({id});
        QVERIFY(waitForPlayerFace());
        // A seek needs a seekable medium, and that can come later than the player face. Without
        // this wait a jump could be lost.
        QTRY_VERIFY_WITH_TIMEOUT(player()->isSeekable(), kDetailWaitMs);
        QTest::qWait(300); // the back-end's own reports after a load
        QCOMPARE(player()->position(), qint64(0));

        emit media()->sg_positionChanged(shown ? id : QStringLiteral("other"), position);
        QCOMPARE(transcript()->playIds(), highlight);
        if (jump > 0) {
            QVERIFY2(waitForPosition(jump), qPrintable(QString::number(player()->position())));
            // The player's report of where it landed moves the bar.
            QTRY_COMPARE(bar()->elapsedLabel()->text(), VoicePlayControl2::formatPlayTime(jump));
        } else {
            // For another record's report the bar stays at the start; for the shown record it
            // takes the reported position even though no jump follows.
            QCOMPARE(bar()->elapsedLabel()->text(), VoicePlayControl2::formatPlayTime(shown ? position : 0));
            // A jump that should not happen might come late, so the position is read after events
            // have run for a while.
            QTest::qWait(300);
            QCOMPARE(player()->position(), qint64(0));
        }
    }

    // Sentences stored without an end time (a cloud transcript's "0") run until the next one.
    void smartPlaybackKeepsSentencesWithoutAnEnd_data()
    {
        QTest::addColumn<SentenceTimes>("times");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("jump"); // how far the player moves; 0 for none
        // The first sentence runs until 10000, where the next begins, so 2000 is inside it. Taken
        // literally, its end of 0 would make this a silence of 8000 ms and cause a jump.
        QTest::newRow("inside one without an end")
            << SentenceTimes{{1000, 0}, {10000, 0}} << qint64(2000) << qint64(0);
        // At 2100 the second sentence has ended and the first ran only to 1500, so this is
        // silence: 5500 - 2100 = 3400, over the limit of 3000.
        QTest::newRow("after one that ended")
            << SentenceTimes{{1000, 0}, {1500, 2000}, {5500, 0}} << qint64(2100) << qint64(3400);
        // The audio lasts 6 s: the player lands at its end and stays there.
        QTest::newRow("next one past the audio's end")
            << SentenceTimes{{1000, 2000}, {9000, 10000}} << qint64(2100) << qint64(5900);
        // At 5000 the sentence that started last is over, but the first still runs to 9000. The
        // search must look at earlier sentences too, or it would skip ahead to 12000.
        QTest::newRow("inside one of two overlapping")
            << SentenceTimes{{1000, 9000}, {2000, 3000}, {12000, 13000}} << qint64(5000) << qint64(0);
    }
    void smartPlaybackKeepsSentencesWithoutAnEnd()
    {
        QFETCH(SentenceTimes, times);
        QFETCH(qint64, position);
        QFETCH(qint64, jump);
        const QString id = fresh("noend");
        storeRecord(id, m_wav, QStringLiteral("r-") + id);
        storeSentences(id, times);
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordPlayAi), QStringLiteral("1"));
        select({id});
        QVERIFY(waitForPlayerFace());
        QTRY_VERIFY_WITH_TIMEOUT(player()->isSeekable(), kDetailWaitMs);
        QTest::qWait(300); // the back-end's own reports after a load
        // The jump is added to where the player stands, so the expected positions hold only from
        // 0.
        QCOMPARE(player()->position(), qint64(0));
        emit media()->sg_positionChanged(id, position);
        if (jump > 0) {
            QVERIFY2(waitForPosition(jump), qPrintable(QString::number(player()->position())));
        } else {
            QTest::qWait(300);
            QCOMPARE(player()->position(), qint64(0));
        }
    }

    void reportsForAnotherRecordChangeNothingButEndAndStop_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("face");
        // The record has no audio here, so the bar starts on the download offer, and a load report
        // that gets through shows as a change of face.
        const int offer = VoicePlayControl2::DownloadFace;
        QTest::newRow("loaded, another") << "load" << false << false << offer;
        QTest::newRow("loaded, the shown") << "load" << true << false << int(VoicePlayControl2::PlayerFace);
        QTest::newRow("load failed, another") << "loadFailed" << false << false << offer;
        QTest::newRow("load failed, the shown") << "loadFailed" << true << true << offer;
        QTest::newRow("duration, another") << "duration" << false << false << offer;
        QTest::newRow("position, another") << "position" << false << false << offer;
        // An end or a stop resets the bar whatever record it names; the reports of the other kinds
        // have to carry the shown record's id.
        QTest::newRow("end, another") << "end" << false << true << offer;
        QTest::newRow("stop, another") << "stop" << false << true << offer;
    }
    void reportsForAnotherRecordChangeNothingButEndAndStop()
    {
        QFETCH(QString, report);
        QFETCH(bool, shown);
        QFETCH(bool, reset);
        QFETCH(int, face);
        const QString id = fresh("shown");
        storeRecord(id, QString(), QStringLiteral("r-") + id, 6000);
        storeSentences(id, {{0, 2000}, {2500, 4000}});
        select({id});
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::DownloadFace));
        // Builds a state in which each possible change can be seen: a length of 6 s, a position of
        // 3 s inside sentence 2, and a paused bar. The reports below use other values, 125000 and
        // 5000, so one that got through would show.
        emit media()->sg_durationChanged(id, 6000);
        emit media()->sg_positionChanged(id, 3000);
        bar()->pause(id);
        QCOMPARE(transcript()->playIds(), QStringList{QStringLiteral("2")});

        const QString to = shown ? id : QStringLiteral("other");
        if (report == QLatin1String("load"))
            emit media()->sg_load(to);
        else if (report == QLatin1String("loadFailed"))
            emit media()->sg_loadFailed(to);
        else if (report == QLatin1String("duration"))
            emit media()->sg_durationChanged(to, 125000);
        else if (report == QLatin1String("position"))
            emit media()->sg_positionChanged(to, 5000);
        else if (report == QLatin1String("end"))
            emit media()->sg_playEnd(to);
        else
            emit media()->sg_audioStop(to);

        QCOMPARE(bar()->currentFace(), face);
        // The expected bar follows from one flag: either stopped at 00:00 or still paused at
        // 00:03. The total stays at 00:06 in both cases.
        QCOMPARE(bar()->playerState(), reset ? STOP : PAUSE);
        QCOMPARE(bar()->elapsedLabel()->text(), reset ? QStringLiteral("00:00") : QStringLiteral("00:03"));
        QCOMPARE(bar()->totalLabel()->text(), QStringLiteral("00:06"));
        // Only an end or a stop takes the highlight; a failed load leaves the transcript alone.
        const bool highlightGone = report == QLatin1String("end") || report == QLatin1String("stop");
        QCOMPARE(transcript()->playIds(), highlightGone ? QStringList() : QStringList{QStringLiteral("2")});
        QCOMPARE(records().load(id).DURATION, 6000);
    }

    void aCloudOnlyRecordOffersItsDownloadAndPlaysIt()
    {
        const QString id = fresh("cloud");
        const QString name = id + QStringLiteral(".mp3");
        // The helper is used for its plain body; the content type is then set to that of an MP3.
        CloudReply file = CloudReply::json(readBytes(m_mp3));
        file.contentType = "audio/mpeg";
        // Held back so that the download stays under way until the case lets it go. Otherwise it
        // could finish before the "downloading" page is checked.
        m_cloud.reply(QStringLiteral("files/") + name, CloudReply::heldBackUntilReleased(file), TestCloud::Route::Raw);
        // The path names a file that does not exist here, and no MP3 lies beside it, so the record
        // counts as being in the cloud only.
        storeRecord(id, SystemConfig::audioPath() + id + QStringLiteral(".pcm"), QStringLiteral("r-") + id);
        // 3407872 bytes divided by 1048576 is 3.25, the size that the offer shows.
        records().update(id, {{QStringLiteral("FILESIZEMP3"), QStringLiteral("3407872")},
                              {QStringLiteral("FILEURL"), m_cloud.rootUrl() + QStringLiteral("files/") + name}});
        const QString other = fresh("other");
        storeRecord(other, QString(), QStringLiteral("r-") + other);

        select({id});
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::DownloadFace));
        QCOMPARE(bar()->currentDownloadPage(), 0);
        QCOMPARE(bar()->sizeLabel()->text(), QStringLiteral("3.25M"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(bar(), QStringLiteral("download-offer"))));

        auto *prompt = bar()->findChild<ClickWidget *>();
        QVERIFY(prompt);
        QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(eventsOf(QStringLiteral("K0021")).size(), 1);
        QCOMPARE(bar()->currentDownloadPage(), 1);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(bar(), QStringLiteral("downloading"))));
        // Queued only: shown again, it is offered again.
        select({other});
        select({id});
        QCOMPARE(bar()->currentDownloadPage(), 0);

        // While it downloads, showing the record again shows the download running.
        invokeWork(DownloadService::instance());
        QVERIFY(DownloadService::instance()->hasTask(id));
        // Waits until the request has reached the cloud, so the switch to another record and back
        // happens during the transfer itself.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(QStringLiteral("files/") + name).size(), 1, kDetailWaitMs);
        select({other});
        select({id});
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::DownloadFace));
        QCOMPARE(bar()->currentDownloadPage(), 1);

        m_cloud.releaseHeld();
        QVERIFY(waitForPlayerFace());
        QCOMPARE(toast(), QStringLiteral("green Downloaded"));
        const RecordEntity stored = records().load(id);
        // The stored path is that of the WAV made from the downloaded MP3, and it replaces the PCM
        // path the record began with.
        QCOMPARE(stored.FILEPATH, DownloadService::wavPathOf(SystemConfig::mp3FilePath(id)));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(bar()->duration() - 6000) <= 100, kDetailWaitMs);
        QTest::mouseClick(bar()->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(player()->state() == QMediaPlayer::PlayingState && player()->position() > 0, kDetailWaitMs);
        QCOMPARE(player()->currentMedia().request().url().toLocalFile(), stored.FILEPATH);
    }

    void aFailedDownloadGivesOneRedToastAndTheOfferAgain()
    {
        const QString id = fresh("failing");
        storeRecord(id, QString(), QStringLiteral("r-") + id);
        // The cloud has no reply scripted for this file, so the download fails. The size of
        // 1048576 bytes reads 1.00M.
        records().update(id, {{QStringLiteral("FILESIZEMP3"), QStringLiteral("1048576")},
                              {QStringLiteral("FILEURL"), m_cloud.rootUrl() + QStringLiteral("files/missing.mp3")}});
        select({id});
        QTest::mouseClick(bar()->findChild<ClickWidget *>(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(bar()->currentDownloadPage(), 1);
        // Made after the click and before the service works, so it counts the toasts of the
        // download's outcome alone.
        ToastCounter toasts;
        QSignalSpy outcome(DownloadService::instance(), &DownloadService::sg_notifyDownloadState);
        invokeWork(DownloadService::instance());
        QTRY_COMPARE_WITH_TIMEOUT(outcome.count(), 1, kDetailWaitMs);
        QCOMPARE(toast(), QStringLiteral("red Download failed"));
        // Leaves time for a second toast, which would come if two places reported the same
        // failure.
        QTest::qWait(300);
        QCOMPARE(toasts.count, 1);
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::DownloadFace));
        QCOMPARE(bar()->currentDownloadPage(), 0);
        QCOMPARE(bar()->sizeLabel()->text(), QStringLiteral("1.00M"));
        QCOMPARE(records().load(id).FILEPATH, QString());
    }

    void aMissingWavIsMadeFromTheMp3StoredAndPlayed()
    {
        const QString id = fresh("missing");
        const QString wav = SystemConfig::audioPath() + id + QStringLiteral(".wav");
        // The record names a WAV that is not there, but its MP3 is in the place where the screen
        // looks for it. That leads to a conversion instead of a download offer.
        QVERIFY(QFile::copy(m_mp3, SystemConfig::mp3FilePath(id)));
        storeRecord(id, wav, QStringLiteral("r-") + id);
        select({id});
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::LoadingFace));
        QVERIFY(waitForPlayerFace());
        const RecordEntity stored = records().load(id);
        QCOMPARE(stored.FILEPATH, wav);
        // 44 bytes is the size of a plain WAV header, so more than that means there are samples in
        // the file.
        QVERIFY(stored.FILESIZE > 44);
        QCOMPARE(qint64(stored.FILESIZE), QFileInfo(wav).size());
        QCOMPARE(player()->currentMedia().request().url().toLocalFile(), wav);
    }

    void aConversionFinishingAfterAnotherRecordWasSelectedWritesNothing()
    {
        const QString id = fresh("left");
        const QString wav = SystemConfig::audioPath() + id + QStringLiteral(".wav");
        QVERIFY(QFile::copy(m_mp3, SystemConfig::mp3FilePath(id)));
        storeRecord(id, wav, QStringLiteral("r-") + id);
        const QString other = fresh("other");
        storeRecord(other, QString(), QStringLiteral("r-") + other);
        // Shows that the conversion really ended. Without it, the unchanged record could simply
        // mean that it was still running.
        QSignalSpy done(detail(), &MaterialDetailControl::sg_trans2WAVComplete);
        // No events run between the two selections, so the first record's result can arrive only
        // after the second is shown.
        select({id});
        select({other});
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kDetailWaitMs);
        QCOMPARE(done.first().at(1).toString(), wav);
        QTest::qWait(200);
        QCOMPARE(records().load(id).FILESIZE, 0);
        // -1 means that the player holds no position for this record, so it was not loaded behind
        // the record now shown.
        QCOMPARE(media()->savedPosition(id), qint64(-1));
        QCOMPARE(bar()->recordId(), other);
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::DownloadFace));
    }

    // Closing the screen never waits for the WAV it is having made: the conversion is
    // cancelled, leaves no file and reports nowhere. The conversion is held at its first
    // piece until the screen has gone, so it is still running when the screen closes; a
    // close that waited for it is let go by the hold's deadline.
    void closingTheScreenNeverWaitsForItsConversion()
    {
        const QString id = fresh("closing");
        const QString wav = SystemConfig::audioPath() + id + QStringLiteral(".wav");
        QVERIFY(QFile::copy(m_mp3, SystemConfig::mp3FilePath(id)));
        storeRecord(id, wav, QStringLiteral("r-") + id);
        QVERIFY(!QFileInfo::exists(wav)); // the screen makes it
        // In place before the selection, so the conversion cannot get past its first piece. The
        // limit of 40 s is twice the longest wait below, so the hold does not run out during the
        // wait for the conversion.
        ConversionHold hold(2 * kDetailWaitMs);
        select({id});
        QTRY_COMPARE_WITH_TIMEOUT(AudioConversion::heldForTesting(), 1, kDetailWaitMs);
        QCOMPARE(AudioConversion::running(), 1);
        m_page.reset();
        QVERIFY2(!hold.expired(), "closing the screen waited for its held conversion");
        // Still running after the page has gone: this is the proof that closing did not wait for
        // it.
        QCOMPARE(AudioConversion::running(), 1);
        hold.letGo();
        // The transcoder removes what it wrote before it returns.
        QTRY_COMPARE_WITH_TIMEOUT(AudioConversion::running(), 0, kDetailWaitMs);
        QVERIFY(!QFileInfo::exists(wav));
        // Hidden files are listed as well, so a partial file is found even if its name begins with
        // a dot.
        QCOMPARE(QDir(SystemConfig::audioPath()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(records().load(id).FILESIZE, 0);
        QCOMPARE(records().load(id).FILEPATH, wav);
    }

    void conversionsReportTheirTarget_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<bool>("made");
        QTest::newRow("pcm to mp3") << "trans2MP3" << "tone.pcm" << "a.mp3" << true << true << true;
        QTest::newRow("wav to mp3, another record") << "trans2MP3" << "tone.wav" << "b.mp3" << false << true << true;
        // The suffix is compared with its case: "PCM" is not taken for raw samples and nothing is
        // converted, yet the target is reported. So this row expects a report without a file.
        QTest::newRow("upper-case suffix passes unchanged") << "trans2MP3" << "tone.PCM" << "c.mp3" << false << true << false;
        QTest::newRow("missing pcm") << "trans2MP3" << "gone.pcm" << "d.mp3" << true << false << false;
        QTest::newRow("mp3 to wav") << "trans2WAV" << "tone.mp3" << "e.wav" << true << true << true;
        QTest::newRow("missing mp3") << "trans2WAV" << "gone.mp3" << "f.wav" << true << false << false;
    }
    void conversionsReportTheirTarget()
    {
        QFETCH(QString, slot);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, shown);
        QFETCH(bool, reported);
        QFETCH(bool, made);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("conversion"));
        QVERIFY(QFile::copy(m_pcm, folder + QStringLiteral("/tone.pcm")));
        // Both spellings stand side by side in one folder, which needs a file system that tells
        // upper from lower case.
        QVERIFY(QFile::copy(m_pcm, folder + QStringLiteral("/tone.PCM")));
        QVERIFY(QFile::copy(m_wav, folder + QStringLiteral("/tone.wav")));
        QVERIFY(QFile::copy(m_mp3, folder + QStringLiteral("/tone.mp3")));
        const QString id = fresh("convert");
        storeRecord(id, QString(), QStringLiteral("r-") + id);
        select({id});
        const QString from = folder + QLatin1Char('/') + source;
        const QString to = folder + QLatin1Char('/') + target;
        const bool toMp3 = slot == QLatin1String("trans2MP3");
        // The spy listens to the signal that belongs to the slot under test; both signals carry
        // the record's id and the target.
        QSignalSpy done(detail(), toMp3 ? &MaterialDetailControl::sg_trans2MP3Complete
                                        : &MaterialDetailControl::sg_trans2WAVComplete);
        const QString reportedId = shown ? id : QStringLiteral("other");
        // trans2MP3 takes the source first, trans2WAV the WAV to make.
        QVERIFY(QMetaObject::invokeMethod(detail(), slot.toLatin1().constData(), Qt::DirectConnection,
                                          Q_ARG(QString, reportedId), Q_ARG(QString, toMp3 ? from : to),
                                          Q_ARG(QString, toMp3 ? to : from)));
        // The direct call has finished the conversion by the time it returns, so the count is read
        // without waiting.
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().at(0).toString(), reportedId);
        // A failed conversion still reports, with an empty target, so whoever waits for it learns
        // of its end.
        QCOMPARE(done.first().at(1).toString(), reported ? to : QString());
        QCOMPARE(QFileInfo(to).size() > 0, made);

        const RecordEntity stored = records().load(id);
        // The database and the player are touched only when the record is the shown one and the
        // conversion gave a target. The rows for another record check the first condition, those
        // with a missing source the second.
        const bool written = shown && reported;
        QCOMPARE(toMp3 ? stored.FILEPATHMP3 : stored.FILEPATH, written ? to : QString());
        QCOMPARE(qint64(toMp3 ? stored.FILESIZEMP3 : stored.FILESIZE), written ? QFileInfo(to).size() : 0);
        // A loaded record has a saved position of 0, one that was not loaded gives -1.
        QCOMPARE(media()->savedPosition(id), written ? qint64(0) : qint64(-1));
        if (written)
            QVERIFY(waitForPlayerFace());
    }

    void uploadFailuresShowTheWarning_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tip");
        QTest::newRow("cloud space full") << "010217" << kFullTip;
        QTest::newRow("another refusal") << "010500" << kRetryTip;
    }
    void uploadFailuresShowTheWarning()
    {
        QFETCH(QString, code);
        QFETCH(QString, tip);
        const QString id = storeLocalRecord();
        QVERIFY(!id.isEmpty());
        // The upload is refused at its first call, so nothing reaches the object store and the
        // number of requests on this path equals the number of attempts.
        m_cloud.reply(kSpacePath, CloudReply::envelope(code, {}, QStringLiteral("refused")));
        select({id});
        HClickLabel *cloud = detail()->cloudStateLabel();
        QVERIFY(cloud->isVisible());
        QVERIFY(showsPicture(cloud, QStringLiteral(":/img/Resources/image/ic_material_cloud_nor.png")));
        QCOMPARE(cloud->toolTip(), QString());
        const QImage normal = WidgetGrab::grab(cloud, QStringLiteral("cloud-normal"));
        QVERIFY(WidgetGrab::hasContent(normal));
        // This point lies in the part of the icon that is red in the warning picture. Checking it
        // in the normal picture first shows that the later match comes from the change.
        QVERIFY(!WidgetGrab::near(normal, QPoint(10, 11), QColor(0xDF, 0x3B, 0x3B)));

        // The load queued the record; the service converts it, which reloads the player too.
        invokeWork(UploadService::instance());
        QTRY_COMPARE_WITH_TIMEOUT(cloud->toolTip(), tip, kDetailWaitMs);
        QVERIFY(showsPicture(cloud, QStringLiteral(":/img/Resources/image/ic_material_cloud_warn.png")));
        QVERIFY(cloud->isVisible());
        const QImage warning = WidgetGrab::grab(cloud, QStringLiteral("cloud-warning"));
        QVERIFY2(WidgetGrab::near(warning, QPoint(10, 11), QColor(0xDF, 0x3B, 0x3B)),
                 qPrintable(WidgetGrab::pixel(warning, QPoint(10, 11)).name()));
        QCOMPARE(m_cloud.requests(kSpacePath).size(), 1);
        waitForUploadEnd();

        // A click turns it back at once and queues the record once, however often clicked.
        QTest::mouseClick(cloud, Qt::LeftButton);
        QVERIFY(showsPicture(cloud, QStringLiteral(":/img/Resources/image/ic_material_cloud_nor.png")));
        QCOMPARE(cloud->toolTip(), QString());
        QTest::mouseClick(cloud, Qt::LeftButton);
        invokeWork(UploadService::instance());
        QTRY_COMPARE_WITH_TIMEOUT(cloud->toolTip(), tip, kDetailWaitMs);
        waitForUploadEnd();
        invokeWork(UploadService::instance());
        QTest::qWait(300);
        // The first attempt and one retry: the second click added nothing, and the extra work step
        // found an empty queue.
        QCOMPARE(m_cloud.requests(kSpacePath).size(), 2);
        QCOMPARE(UploadService::instance()->workingRid(), QString());

        // Shown again, it starts from the normal icon.
        select(QStringList());
        select({id});
        QVERIFY(showsPicture(cloud, QStringLiteral(":/img/Resources/image/ic_material_cloud_nor.png")));
        QCOMPARE(cloud->toolTip(), QString());
        // That load queued it again: let it fail once more, so that nothing is left waiting.
        invokeWork(UploadService::instance());
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kSpacePath).size(), 3, kDetailWaitMs);
    }

    void aLocalRecordPlaysOnceTheUploadMadeItsWav()
    {
        const QString id = fresh("recorded");
        const QString pcm = SystemConfig::audioPath() + id + QStringLiteral(".pcm");
        QVERIFY(QFile::copy(m_pcm, pcm));
        storeRecord(id, pcm, QString());
        // The refusal comes after the service has made the audio files, so the record can be
        // played although its upload fails.
        m_cloud.reply(kSpacePath, CloudReply::envelope(QStringLiteral("010217")));
        select({id});
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::LoadingFace));
        // The upload's WAV of another record leaves the bar waiting.
        emit UploadService::instance()->sg_uploadMP3Completed(QStringLiteral("other"), m_wav);
        QTest::qWait(300);
        QCOMPARE(bar()->currentFace(), int(VoicePlayControl2::LoadingFace));

        // Created after the emitted report above, so that one is not counted and the single signal
        // is the service's own.
        QSignalSpy made(UploadService::instance(), &UploadService::sg_uploadMP3Completed);
        invokeWork(UploadService::instance());
        QVERIFY(waitForPlayerFace());
        QCOMPARE(made.count(), 1);
        const QString wav = made.first().at(1).toString();
        QCOMPARE(player()->currentMedia().request().url().toLocalFile(), wav);
        QCOMPARE(records().load(id).FILEPATH, wav);
        QTRY_COMPARE_WITH_TIMEOUT(detail()->cloudStateLabel()->toolTip(), kFullTip, kDetailWaitMs);
    }

    void uploadReportsOfOtherRecordsOrStagesChangeNothing_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("shown");
        // The rows vary two things. The first two use a final failure and a success, but for
        // another record; the last three use the stages in between for the shown one. In neither
        // case may the icon, its tip or the remote id change.
        QTest::newRow("failure of another record") << 0 << "010217" << false;
        QTest::newRow("success of another record") << 2 << "" << false;
        QTest::newRow("stored, the shown") << 1 << "" << true;
        QTest::newRow("store failed, the shown") << 3 << "refused" << true;
        QTest::newRow("sync failed, the shown") << 4 << "refused" << true;
    }
    void uploadReportsOfOtherRecordsOrStagesChangeNothing()
    {
        QFETCH(int, state);
        QFETCH(QString, err);
        QFETCH(bool, shown);
        const QString id = fresh("quiet");
        storeRecord(id, QString(), QString());
        select({id});
        emit UploadService::instance()->sg_notifyState(state, err, shown ? id : QStringLiteral("other"));
        HClickLabel *cloud = detail()->cloudStateLabel();
        QVERIFY(cloud->isVisible());
        QVERIFY(showsPicture(cloud, QStringLiteral(":/img/Resources/image/ic_material_cloud_nor.png")));
        QCOMPARE(cloud->toolTip(), QString());
        QCOMPARE(detail()->remoteId(), QString());
        // The load queued it; it has no audio, so the service drops it.
        invokeWork(UploadService::instance());
        waitForUploadEnd();
    }

    void aSuccessfulUploadHidesTheIconAndGivesTheRemoteId()
    {
        scriptHappyCloud();
        const QString id = storeLocalRecord();
        QVERIFY(!id.isEmpty());
        const QString remote = fresh("remote");
        storeRecord(remote, QString(), QStringLiteral("r-") + remote);
        // A record with a remote id has its icon hidden. Showing it first means that the local
        // record has to bring the icon back, not just leave it as it was.
        select({remote});
        QVERIFY(detail()->cloudStateLabel()->isHidden());
        select({id});
        QVERIFY(!detail()->cloudStateLabel()->isHidden());
        QVERIFY(waitForPlayerFace());
        // Serves as the sign that the screen loads a record again. It is watched from after the
        // first load, so a count of 0 shows that the finished upload updated the icon and the id
        // in place, without disturbing the player.
        QSignalSpy reloads(detail(), &MaterialDetailControl::sg_externalLabelHide);
        invokeWork(UploadService::instance());
        QTRY_VERIFY_WITH_TIMEOUT(detail()->cloudStateLabel()->isHidden(), kDetailWaitMs);
        QCOMPARE(detail()->remoteId(), QStringLiteral("cloud-") + id);
        QCOMPARE(records().load(id).REMOTEID, QStringLiteral("cloud-") + id);
        QCOMPARE(reloads.count(), 0);
        // One object in the store: the file was really sent, and just once.
        QCOMPARE(m_store.storedCount(), 1);
    }
};

// Provides main() for this class. The class with Q_OBJECT is declared in a source file and not in
// a header, so the moc output has to be included here, after it.
NERBO_UI_TEST_MAIN(TestDetailPlayback)
#include "tst_detailplayback.moc"
