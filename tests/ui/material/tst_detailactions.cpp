/*
 * Exercises the detail screen of the library page end to end: deleting, recycling, restoring and
 * exporting records. A case stores records and sentences, sets the test cloud's replies, selects
 * records through the list's signal and then works the screen's own buttons and dialogs. It
 * compares the result with the store, the files on disk, the requests sent, the toast and the
 * dialogs shown. init() builds a new page for each case, and cleanup() takes it down before it
 * releases held replies and waits for conversions to end. The export runs event loops while the
 * click that started it is still in progress, so cases that cancel it, change the selection or
 * close the screen arm a timer or a connection first.
 */
#include "LibraryFixture.h"
#include "cloud/http/HttpService.h"
#include "core/audio/AudioConversion.h"
#include "core/audio/AudioTranscoder.h"
#include "device/audio/AudioMediaManager.h"
#include "platform/desktop/FileRevealer.h"
#include "support/ConversionHold.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"
#include "support/dbus/FakeFileManager.h"
#include "support/dbus/PrivateSessionBus.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "sync/download/DownloadService.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/material/DetailMoreMenu.h"
#include "ui/material/DeleteRecordPopupDialog.h"
#include "ui/material/DeleteRecycleRecordDialog.h"
#include "ui/material/ExportFailPopupDialog.h"
#include "ui/material/ExportPopupDialog.h"
#include "ui/material/ExportSuccessPopupDialog.h"
#include "ui/material/ExportingPopupDialog.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"

#include <QDBusConnection>
#include <QDir>
#include <QJsonArray>
#include <QListWidget>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtMath>

#include <memory>

using namespace LibraryFixture;

namespace {

// These paths serve twice: to set the reply of the test cloud and to pick out the requests it
// received.
const QString kTransferDelete = QStringLiteral("clientbizservice/transfer/delete");
const QString kRecycleClear = QStringLiteral("clientbizservice/recycle/clear");
const QString kRecycleRestore = QStringLiteral("clientbizservice/recycle/restore");
// The update time the prepared cloud replies carry. Records are stored with "5" instead, so a test
// can tell whether a reply's time reached the store. The value does not fit into 32 bits.
constexpr qint64 kCloudTime = 1765900000123;
// How long a case holds a conversion at most: then the hold lets go by itself, so a GUI
// thread that waits for the conversion comes free and the case fails.
constexpr int kConversionHoldMs = 30000;

// A file that cannot be opened reads as empty, so a missing export fails a comparison with its
// expected content without a check of its own.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Folders are listed too, so a stray batch folder fails a comparison just as a stray file does.
// The order is by name, where an opening parenthesis comes before a dot: "AxB(1).txt" stands
// before "AxB.txt".
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The quoted message item of a log line, matched as a whole.
bool logged(const LogCapture &log, const QString &message)
{
    // The opening quote makes the match exact: a longer message that merely ends in the same words
    // has its quote further left and does not count.
    const QString item = QLatin1Char('"') + message + QLatin1Char('"');
    for (const QString &line : log.messages()) {
        if (line.endsWith(item))
            return true;
    }
    return false;
}

} // namespace

// The detail screen's deletion, recycling, restoring and export on the library page, with the
// real store, the test cloud and a private session bus for the file manager.
class TestDetailActions : public QObject
{
    Q_OBJECT

    PrivateSessionBus m_bus;
    // Stands in for the desktop's file manager on the private bus. It is there only for cases that
    // register it, and it notes the calls it gets.
    FakeFileManager m_fileManager;
    // Folders handed to the replaced opener, which is how a case sees that a folder was opened in
    // place of a call to the file manager.
    QList<QUrl> m_opened;
    TestCloud m_cloud;
    // Owns the screen under test. Cases that close the screen in the middle of an export do so by
    // resetting this pointer.
    std::unique_ptr<MaterialView> m_page;
    // Made anew by each init() and handed to the page; nothing in this class deletes it.
    MaterialListView *m_list = nullptr;
    QString m_mp3Fixture; // a real MP3 made by the transcoder
    QString m_wavFixture;
    QString m_chosen;     // what the export's folder chooser answers

    // Needs a living page. A case that closes the page has to keep its own QPointer to the screen
    // instead of calling this again.
    MaterialDetailControl *detail() { return m_page->detailControl(); }
    // Searches the whole tree below the detail screen, hidden widgets included, and gives null
    // when nothing matches. With an empty name the first object of the type is taken.
    template<typename T>
    T *child(const QString &name = QString())
    {
        return detail()->findChild<T *>(name);
    }
    // Dialogs that were closed may stay behind as hidden children, so a plain findChild could
    // return an old one. This keeps to those on screen.
    template<typename T>
    QList<T *> visible()
    {
        QList<T *> shown;
        for (T *widget : detail()->findChildren<T *>()) {
            if (widget->isVisible())
                shown << widget;
        }
        return shown;
    }
    // Emits the list's signal as a click on its rows would. The screen takes the selection over
    // during the call, so a case can press buttons right after it.
    void select(const QStringList &ids) { emit m_list->recordDetail(ids, QString()); }
    // A missing list widget gives -1, which cannot be mistaken for an empty list.
    int listRows()
    {
        auto *list = m_list->findChild<QListWidget *>(QStringLiteral("recordList"));
        return list ? list->count() : -1;
    }
    // The name is appended as it is, so the audio path has to end with a separator.
    QString audio(const QString &name) { return SystemConfig::audioPath() + name; }

    // A record that counts as stored in the cloud because it has a remote ID; tests clear REMOTEID
    // to make a local one. For "d1" the remote ID is "r-d1" and the time is 1765800000002, so IDs
    // of equal length share their time.
    RecordEntity cloudRecord(const QString &id, const QString &title, int recycle = 0)
    {
        RecordEntity r = record(id, 1765800000000 + id.size(), title);
        r.REMOTEID = QStringLiteral("r-") + id;
        r.UPDATETIME = QStringLiteral("5");
        r.UPDATETIMELOCAL = QStringLiteral("5");
        r.RECYCLE_FLAG = recycle;
        return r;
    }
    // Numbers the rows from 1 within the record. The second row for "d1" gets SENTENCEID "2", the
    // ID "d1_2" and the times 2000 to 2900. A row needs its five strings, as row.at(4) is read
    // without a check.
    void storeSentences(const QString &recordId, const QList<QStringList> &rows)
    {
        // Each row: paragraph id, source, role name, content, translation.
        QList<SentenceEntity> list;
        int n = 0;
        for (const QStringList &row : rows) {
            SentenceEntity s;
            s.RECORDID = recordId;
            s.SENTENCEID = QString::number(++n);
            s.ID = recordId + QLatin1Char('_') + s.SENTENCEID;
            s.PARAGRAPHID = row.at(0);
            s.SOURCE = row.at(1);
            s.ROLENAME = row.at(2);
            s.CONTENT = row.at(3);
            s.TRANSLATION = row.at(4);
            s.STARTTIME = QString::number(n * 1000);
            s.ENDTIME = QString::number(n * 1000 + 900);
            list << s;
        }
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(list);
    }
    int sentenceCount(const QString &recordId)
    {
        return Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord(recordId).size();
    }
    // Audio files of a record: three in the audio folder and the speaker track elsewhere.
    QStringList giveFiles(RecordEntity &r, const QString &outside)
    {
        // Writes the paths into the caller's record, so the record has to be inserted into the
        // store after this call. The speaker path is the last in the returned list; a caller that
        // treats it separately can cut it off with mid(0, 3).
        r.FILEPATH = audio(r.ID + QStringLiteral(".wav"));
        r.FILEPATHMIC = audio(r.ID + QStringLiteral("_mic.pcm"));
        r.FILEPATHMP3 = audio(r.ID + QStringLiteral(".mp3"));
        r.FILEPATHSPEAKER = outside;
        const QStringList files{r.FILEPATH, r.FILEPATHMIC, r.FILEPATHMP3, r.FILEPATHSPEAKER};
        for (const QString &file : files)
            TestFiles::write(file, "audio");
        return files;
    }

    // "Delete record" of the record page's more menu.
    bool deleteFromMenu()
    {
        // Returns true only if the menu entry was really clicked, so a missing button, menu or
        // entry fails the calling test at its QVERIFY.
        auto *more = detail()->findChild<HClickLabel *>(QStringLiteral("btn_more"));
        if (!more || !more->isVisible())
            return false;
        bool clicked = false;
        // The timer goes with this function, fired or not.
        QObject looking;
        // Armed before the click, because the menu has to be handled while mouseClick() is still
        // in progress: the result is returned straight after it. The lambda therefore runs in an
        // event loop that turns during the click.
        QTimer::singleShot(0, &looking, [&] {
            auto *menu = detail()->findChild<DetailMoreMenu *>();
            if (!menu || !QTest::qWaitForWindowExposed(menu))
                return;
            auto *entry = menu->findChild<ClickWidget *>(QStringLiteral("widget"));
            if (!entry)
                return;
            clicked = true;
            QTest::mouseClick(entry, Qt::LeftButton);
            // A menu still open after its entry was clicked would keep the outer click from
            // returning.
            if (menu->isVisible())
                menu->close();
        });
        QTest::mouseClick(more, Qt::LeftButton);
        return clicked;
    }
    // Null unless exactly one dialog of the type is on screen, so two dialogs stacked by mistake
    // fail a case just as a missing one does.
    template<typename T>
    T *confirmation()
    {
        const QList<T *> shown = visible<T>();
        return shown.size() == 1 ? shown.first() : nullptr;
    }
    // Both deletion dialogs call their confirming control "delete", so one helper serves either.
    // The dialog must not be null.
    void confirm(QWidget *dialog) { QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("delete")), Qt::LeftButton); }
    // The check leaves only this helper when it fails. The calling test is marked as failed but
    // runs on to its next statement.
    void clickButton(const char *name)
    {
        auto *button = child<QPushButton>(QLatin1String(name));
        QVERIFY2(button && button->isVisible(), name);
        button->click();
    }
    // Clicks an export button, chooses the folder and the type, and confirms.
    void exportVia(QWidget *button, const QString &folder, int type)
    {
        // The last click, on "ok", runs the whole export and comes back when it has ended, so
        // callers look at files and dialogs right away. Anything that is to happen during the
        // export has to be armed before this call. The type is 0 for audio and text, 1 for audio
        // only and 2 for text only.
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<ExportPopupDialog *> dialogs = visible<ExportPopupDialog>();
        QCOMPARE(dialogs.size(), 1);
        ExportPopupDialog *dialog = dialogs.first();
        // The replaced folder chooser reads m_chosen at the moment it is asked, so the folder has
        // to be set before the click on "exportChange".
        m_chosen = folder;
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("exportChange")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("exportOption%1").arg(type)), Qt::LeftButton);
        // Makes sure that the chosen folder reached the dialog; otherwise the export would write
        // somewhere else and the file checks would mislead.
        QCOMPARE(dialog->exportFolder(), folder);
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("ok")), Qt::LeftButton);
    }
    // For a single record on screen. Its files go straight into the folder, without a batch
    // folder.
    void exportShown(const QString &folder, int type)
    {
        exportVia(detail()->findChild<HClickLabel *>(QStringLiteral("btn_export")), folder, type);
    }
    // For a selection of several records, which has a button of its own and writes into a new
    // batch folder inside the folder.
    void exportSelection(const QString &folder, int type)
    {
        exportVia(child<QPushButton>(QStringLiteral("btn_multi_export")), folder, type);
    }
    // The only batch folder made inside folder.
    QString batchFolder(const QString &folder)
    {
        // Gives an empty string when there is no batch folder or more than one. Cases that may
        // export a single record use the empty result to fall back to the folder itself.
        const QStringList made = QDir(folder).entryList({QStringLiteral("Batch export*")}, QDir::Dirs);
        return made.size() == 1 ? folder + QLatin1Char('/') + made.first() : QString();
    }
    // Whether the failure dialog lays its reason out on two lines.
    bool failReasonWraps()
    {
        // Call this only after failReason() gave a text: first() needs a visible failure dialog.
        return visible<ExportFailPopupDialog>().first()->findChild<QLabel *>(QStringLiteral("failReason"))->wordWrap();
    }
    // Empty when there is no failure dialog, so a comparison with QString() asserts that none was
    // shown. Two dialogs at once also give an empty text and so fail a comparison with a reason.
    QString failReason()
    {
        const QList<ExportFailPopupDialog *> shown = visible<ExportFailPopupDialog>();
        return shown.size() == 1 ? shown.first()->findChild<QLabel *>(QStringLiteral("failReason"))->text() : QString();
    }
    ExportSuccessPopupDialog *success()
    {
        const QList<ExportSuccessPopupDialog *> shown = visible<ExportSuccessPopupDialog>();
        return shown.size() == 1 ? shown.first() : nullptr;
    }
    // seconds of a 440 Hz tone as a 16 kHz mono WAV file.
    static bool writeLongWav(const QString &path, int seconds)
    {
        // The header is put together by hand and the sound is written second by second, so a long
        // file needs no more memory than one second of it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // One second is 16000 samples of 2 bytes, 32000 bytes; 4 seconds give 128000.
        const quint32 data = quint32(seconds) * 32000u;
        QByteArray header("RIFF");
        // Appends the lowest byte first, as WAV requires: 16000 is 0x3E80 and becomes 80 3E 00 00
        // in four bytes.
        const auto put = [&header](quint32 value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                header.append(char((value >> (8 * i)) & 0xff));
        };
        // The RIFF size counts what follows this field: the 44 byte header without its first 8
        // bytes, plus the samples. For 4 seconds that is 128036.
        put(36 + data, 4);
        header.append("WAVEfmt ");
        // The format block in its fixed order: block size 16, format 1 (PCM), 1 channel, 16000
        // samples a second, 32000 bytes a second, 2 bytes per sample frame, 16 bits per sample.
        // Swapping any two of different value or width makes the file unreadable or wrong in
        // pitch.
        put(16, 4);
        put(1, 2);
        put(1, 2);
        put(16000, 4);
        put(32000, 4);
        put(2, 2);
        put(16, 2);
        header.append("data");
        put(data, 4);
        file.write(header);
        // One second is computed once and written again for each second asked for. 440 whole
        // periods fit into it, so the tone runs on without a jump where two copies meet.
        QByteArray second(32000, Qt::Uninitialized);
        for (int i = 0; i < 16000; ++i) {
            const qint16 sample = qint16(8000 * qSin(2 * M_PI * 440 * i / 16000.0));
            memcpy(second.data() + 2 * i, &sample, 2);
        }
        for (int s = 0; s < seconds; ++s) {
            if (file.write(second) != second.size())
                return false;
        }
        return true;
    }
    // A record whose audio is a local MP3 of its own bytes.
    RecordEntity withMp3(RecordEntity r, const QByteArray &bytes)
    {
        // Works on a copy of the record, so the caller has to use the returned one. Giving each
        // record bytes of a different length lets a test tell whose audio an exported file holds.
        r.FILEPATHMP3 = audio(r.ID + QStringLiteral(".mp3"));
        TestFiles::write(r.FILEPATHMP3, bytes);
        return r;
    }

private slots:
    void initTestCase()
    {
        // Before anything asks for the session bus.
        QVERIFY(m_bus.start(TestEnvironment::freshFolder(QStringLiteral("bus"))));
        // Qt keeps one session bus connection for the process. Opening it here, with the private
        // bus running, ties later users in this process to that bus.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(prepare(m_cloud));
        // Replaces the folder dialog, which would otherwise wait for a person. The function holds
        // this object's address, so cleanupTestCase() takes it back out.
        ExportPopupDialog::setFolderChooser([this](QWidget *, const QString &, const QString &) { return m_chosen; });
        // Only notes the folder and returns true, so no program is started on the machine that
        // runs the tests.
        FileRevealer::setOpener([this](const QUrl &folder) {
            m_opened << folder;
            return true;
        });
        // One second of a 440 Hz tone, made into MP3 and back to WAV by the transcoder.
        const QString fixtures = TestEnvironment::freshFolder(QStringLiteral("fixtures"));
        // 16000 samples of 2 bytes make 32000 bytes of raw sound, the input for the MP3.
        QByteArray pcm;
        for (int i = 0; i < 16000; ++i) {
            const qint16 sample = qint16(8000 * qSin(2 * M_PI * 440 * i / 16000.0));
            pcm.append(reinterpret_cast<const char *>(&sample), sizeof sample);
        }
        QVERIFY(TestFiles::write(fixtures + QStringLiteral("/tone.pcm"), pcm));
        m_mp3Fixture = fixtures + QStringLiteral("/tone.mp3");
        m_wavFixture = fixtures + QStringLiteral("/tone.wav");
        // The order matters: the WAV is decoded from the MP3 made in the line before. Both files
        // are fixtures that cases read or copy, so they must not be changed.
        QCOMPARE(AudioTranscoder::instance()->pcmToMp3(fixtures + QStringLiteral("/tone.pcm"), m_mp3Fixture), quint16(2));
        QCOMPARE(AudioTranscoder::instance()->mp3ToWav(m_mp3Fixture, m_wavFixture), quint16(2));
    }
    void init()
    {
        // Store and cloud are emptied before the page is built, so the page does not load records
        // of the case before.
        clear(m_cloud);
        m_opened.clear();
        m_fileManager.calls.clear();
        // An empty function takes out the probe that an earlier case may have set. It is set
        // through a static call and so outlives the page.
        MaterialDetailControl::setFreeSpaceProbe({});
        // Cases check the audio folder for leftovers such as *.part files and for MP3s that must
        // not exist, so files of earlier cases have to go.
        for (const QString &name : QDir(SystemConfig::audioPath()).entryList(QDir::Files))
            QFile::remove(audio(name));
        m_page = std::make_unique<MaterialView>();
        m_page->load();
        m_list = new MaterialListView;
        // The cast hands the list over through its interface base, the type the page deals with
        // for its sub views.
        m_page->addSubView(static_cast<IBaseView *>(m_list), QStringLiteral("MATERIALLIST"));
        m_list->setSpinnerHoldMs(0);
        m_list->onCheckSync(false, QString());
        m_page->resize(1200, 724);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }
    void cleanup()
    {
        // A case that held conversions lets them go, failed or not.
        AudioConversion::setHoldAtFirstProgressForTesting(false);
        // The page goes before held replies are released, so a late reply finds no screen to act
        // on and cannot open dialogs or start new work. Then come the conversions, and last the
        // cloud has to settle.
        m_fileManager.unregister();
        m_page.reset();
        m_cloud.releaseHeld();
        // A screen stops its conversions without waiting; the next test starts after them.
        QTRY_COMPARE_WITH_TIMEOUT(AudioConversion::running(), 0, 30000);
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        // These hooks hold the address of the test object or are kept in static places, so they
        // are taken out while the object still exists.
        ExportPopupDialog::setFolderChooser({});
        FileRevealer::setOpener(nullptr);
        MaterialDetailControl::setFreeSpaceProbe({});
        // Replies are direct children of the HTTP service while they exist. Waiting up to 10
        // seconds for the last one keeps them from being torn down together with the application.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        ToastSink::install(nullptr);
    }

    // --- Deletion from the record page's menu -------------------------------------------

    void deleteAsksByCloudCopy_data()
    {
        QTest::addColumn<bool>("inCloud");
        QTest::newRow("cloud record goes to the recycle bin") << true;
        QTest::newRow("local record goes for good") << false;
    }
    void deleteAsksByCloudCopy()
    {
        QFETCH(bool, inCloud);
        const QString outside = TestEnvironment::freshFolder(QStringLiteral("elsewhere")) + QStringLiteral("/speaker.pcm");
        RecordEntity r = cloudRecord(QStringLiteral("d1"), QStringLiteral("Standup"));
        // The missing remote ID alone makes this record a local one; everything else is the same
        // in both rows.
        if (!inCloud)
            r.REMOTEID.clear();
        const QStringList files = giveFiles(r, outside);
        QVERIFY(records().insert(r));
        QVERIFY(records().insert(cloudRecord(QStringLiteral("d2"), QStringLiteral("Other"))));
        storeSentences(r.ID, {{"1", "mic", "", "One.", ""}, {"1", "mic", "", "Two.", ""}});
        // The reply is set for the local row as well, where it must stay unused: that row ends
        // with a request count of 0.
        m_cloud.reply(kTransferDelete, CloudReply::envelope(kOk, {{QStringLiteral("update_time"), kCloudTime}}));
        m_list->reloadList();
        QCOMPARE(listRows(), 2);
        select({r.ID});

        QVERIFY(deleteFromMenu());
        auto *recycleAsk = confirmation<DeleteRecordPopupDialog>();
        auto *permanentAsk = confirmation<DeleteRecycleRecordDialog>();
        // Checks both dialogs in both rows, so the wrong question and two questions at once fail
        // alike.
        QCOMPARE(recycleAsk != nullptr, inCloud);
        QCOMPARE(permanentAsk != nullptr, !inCloud);
        QWidget *asked = inCloud ? static_cast<QWidget *>(recycleAsk) : permanentAsk;
        const QImage picture = WidgetGrab::grab(asked->findChild<QWidget *>(QStringLiteral("root")),
                                                inCloud ? QStringLiteral("recycle") : QStringLiteral("permanent"));
        QVERIFY(WidgetGrab::hasContent(picture));
        QVERIFY(WidgetGrab::near(picture, QPoint(12, 12), QColor(0xF9, 0xF9, 0xF9)));
        QWidget *deleteButton = asked->findChild<QWidget *>(QStringLiteral("delete"));
        // A point on the button's fill, 4 pixels from its left edge. Two reds are accepted because
        // the mouse pointer may rest on the button, which then shows its hover colour.
        const QPoint inDelete = deleteButton->geometry().topLeft() + QPoint(4, deleteButton->height() / 2);
        QVERIFY2(WidgetGrab::near(picture, inDelete, QColor(0xDF, 0x3B, 0x3B))
                     || WidgetGrab::near(picture, inDelete, QColor(0xF2, 0x6D, 0x6D)),
                 qPrintable(WidgetGrab::pixel(picture, inDelete).name()));

        QSignalSpy deleted(detail(), &MaterialDetailControl::sg_deleteRecord);
        confirm(asked);
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().first().toStringList(), QStringList{r.ID});
        // The row has to be gone at once. For the cloud record this is checked before the reply is
        // waited for, so the list does not depend on the network.
        QCOMPARE(listRows(), 1);
        if (inCloud) {
            QVERIFY(m_cloud.waitForRequests(1));
            const QList<CloudRequest> sent = m_cloud.requests(kTransferDelete);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().param().value(QStringLiteral("record_ids")).toArray(), QJsonArray{"r-d1"});
            QTRY_COMPARE(toast(), QStringLiteral("green Record deleted"));
            // The recycle bin keeps everything: the record stays in the store with the flag set,
            // and its two sentences and all its files remain. Both update times and the saved list
            // time take over the time of the reply.
            const RecordEntity kept = records().load(r.ID);
            QCOMPARE(kept.RECYCLE_FLAG, 1);
            QCOMPARE(kept.UPDATETIME, QString::number(kCloudTime));
            QCOMPARE(kept.UPDATETIMELOCAL, QString::number(kCloudTime));
            QCOMPARE(VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::CloudRecordListUpdateTime)),
                     QString::number(kCloudTime));
            QCOMPARE(sentenceCount(r.ID), 2);
            for (const QString &file : files)
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        } else {
            QCOMPARE(toast(), QStringLiteral("green Record permanently deleted"));
            QVERIFY(records().load(r.ID).ID.isEmpty());
            QCOMPARE(sentenceCount(r.ID), 0);
            // The three files in the audio folder are deleted, while the speaker track outside of
            // it stays. The comparison is thus true on both sides for that one file and false on
            // both sides for the others.
            for (const QString &file : files)
                QCOMPARE(QFileInfo::exists(file), file == outside);
            // Nothing signals that a request was not sent, so a wrongly sent one gets 100 ms to
            // arrive before the count is read.
            QTest::qWait(100);
            QCOMPARE(m_cloud.requestCount(), 0);
        }
        // The neighbouring record must not have been touched by either kind of deletion.
        QCOMPARE(records().load(QStringLiteral("d2")).RECYCLE_FLAG, 0);
    }

    void multiDeleteAsksPermanentlyOnceOneIsLocal_data()
    {
        QTest::addColumn<QStringList>("remoteIds"); // empty: a local record
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QString>("done");
        QTest::newRow("two cloud records and a local one")
            << QStringList{"r-m1", "", "r-m3"} << true << QStringLiteral("green Record permanently deleted");
        QTest::newRow("all in the cloud") << QStringList{"r-m1", "r-m2"} << false << QStringLiteral("green Record deleted");
    }
    // One local record in the selection turns the question and the closing toast to the permanent
    // wording. What happens still goes by record: with "r-m1", "" and "r-m3" the local m2 is
    // erased along with its sentences, while m1 and m3 are flagged as recycled and keep theirs.
    void multiDeleteAsksPermanentlyOnceOneIsLocal()
    {
        QFETCH(QStringList, remoteIds);
        QFETCH(bool, permanent);
        QFETCH(QString, done);
        QStringList ids;
        QJsonArray sentIds;
        for (int i = 0; i < remoteIds.size(); ++i) {
            RecordEntity r = cloudRecord(QStringLiteral("m%1").arg(i + 1), QStringLiteral("Meeting"));
            r.REMOTEID = remoteIds.at(i);
            QVERIFY(records().insert(r));
            storeSentences(r.ID, {{"1", "mic", "", "Text.", ""}});
            ids << r.ID;
            // The request is to name the cloud records only, in the order of the selection: r-m1
            // and r-m3 in the mixed row.
            if (!r.REMOTEID.isEmpty())
                sentIds << r.REMOTEID;
        }
        m_cloud.reply(kTransferDelete, CloudReply::envelope(kOk, {{QStringLiteral("update_time"), kCloudTime}}));
        select(ids);
        clickButton("btn_multi_delete");
        QWidget *asked = permanent ? static_cast<QWidget *>(confirmation<DeleteRecycleRecordDialog>())
                                   : confirmation<DeleteRecordPopupDialog>();
        QVERIFY(asked);
        // The other dialog must not be on screen, so the selection is asked about once.
        QVERIFY(permanent ? !confirmation<DeleteRecordPopupDialog>() : !confirmation<DeleteRecycleRecordDialog>());
        confirm(asked);
        QVERIFY(m_cloud.waitForRequests(1));
        QTRY_COMPARE(toast(), done);
        const QList<CloudRequest> sent = m_cloud.requests(kTransferDelete);
        // One request covers the whole selection; a request per record would fail here.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().param().value(QStringLiteral("record_ids")).toArray(), sentIds);
        for (int i = 0; i < ids.size(); ++i) {
            const RecordEntity stored = records().load(ids.at(i));
            if (remoteIds.at(i).isEmpty()) {
                QVERIFY(stored.ID.isEmpty());
                QCOMPARE(sentenceCount(ids.at(i)), 0);
            } else {
                QCOMPARE(stored.RECYCLE_FLAG, 1);
                QCOMPARE(sentenceCount(ids.at(i)), 1);
            }
        }
    }

    // Asking again replaces the remembered dialog: only the newest one confirms.
    void aRepeatedAskConfirmsOnce()
    {
        RecordEntity r = cloudRecord(QStringLiteral("q1"), QStringLiteral("Q"));
        r.REMOTEID.clear();
        QVERIFY(records().insert(r));
        select({r.ID});
        QVERIFY(deleteFromMenu());
        // Held by a QPointer because the case depends on the first dialog outliving its Cancel and
        // the second ask. Both are checked before its signal is emitted.
        QPointer<DeleteRecycleRecordDialog> first = confirmation<DeleteRecycleRecordDialog>();
        QVERIFY(first);
        QTest::mouseClick(first->findChild<QWidget *>(QStringLiteral("cancel")), Qt::LeftButton);
        QVERIFY(deleteFromMenu());
        QSignalSpy deleted(detail(), &MaterialDetailControl::sg_deleteRecord);
        QVERIFY(first);
        // Emitted by hand, as the hidden dialog can no longer be clicked. If the screen were still
        // connected to it, a confirmation of the new dialog and one of the old could delete twice.
        emit first->sg_delete();
        QCOMPARE(deleted.size(), 0);
        confirm(confirmation<DeleteRecycleRecordDialog>());
        QCOMPARE(deleted.size(), 1);
    }

    // --- The recycle bin -----------------------------------------------------------------

    void recycledRecordsGoForGood_data()
    {
        QTest::addColumn<QStringList>("remoteIds");
        QTest::addColumn<QString>("sent"); // empty: no request
        QTest::newRow("one cloud record") << QStringList{"r-b1"} << QStringLiteral("r-b1");
        QTest::newRow("two cloud records and a local one") << QStringList{"r-b1", "", "r-b3"} << QStringLiteral("r-b1,r-b3");
        QTest::newRow("local records only") << QStringList{"", ""} << QString();
    }
    // Erasing from the bin removes record, sentences, audio files and to-dos locally, and the
    // cloud is told about the records it knows. The rows vary how many of those there are, down to
    // none.
    void recycledRecordsGoForGood()
    {
        QFETCH(QStringList, remoteIds);
        QFETCH(QString, sent);
        const QString outside = TestEnvironment::freshFolder(QStringLiteral("elsewhere")) + QStringLiteral("/speaker.pcm");
        QStringList ids;
        QStringList files;
        QList<RecordTodoEntity> todos;
        for (int i = 0; i < remoteIds.size(); ++i) {
            RecordEntity r = cloudRecord(QStringLiteral("b%1").arg(i + 1), QStringLiteral("Binned"), 1);
            r.REMOTEID = remoteIds.at(i);
            // The first record alone gets a speaker track, outside the audio folder. mid(0, 3)
            // leaves that path out of the list of files that must disappear, and it is checked
            // separately as one that must stay.
            files << giveFiles(r, i == 0 ? outside : QString()).mid(0, 3);
            QVERIFY(records().insert(r));
            storeSentences(r.ID, {{"1", "mic", "", "Text.", ""}});
            if (!r.REMOTEID.isEmpty()) {
                RecordTodoEntity todo;
                // All to-dos share the ID "t" and differ in RECORDREMOTEID only. Deleting by ID
                // alone would also take the to-do of the record that is not selected.
                todo.ID = QStringLiteral("t");
                todo.RECORDREMOTEID = r.REMOTEID;
                todos << todo;
            }
            ids << r.ID;
        }
        RecordTodoEntity keptTodo;
        keptTodo.ID = QStringLiteral("t");
        keptTodo.RECORDREMOTEID = QStringLiteral("r-other");
        todos << keptTodo;
        Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false).insertList(todos);
        m_cloud.reply(kRecycleClear, CloudReply::envelope(kOk));
        select(ids);
        // The screen has separate buttons for one record and for several, so the number of
        // selected records decides which one is visible.
        clickButton(ids.size() == 1 ? "btn_recycle_delete" : "btn_multi_recycle_delete");
        auto *asked = confirmation<DeleteRecycleRecordDialog>();
        QVERIFY(asked);
        confirm(asked);
        // Checked before the request is waited for: the local erasure does not depend on the
        // cloud's answer.
        for (const QString &id : ids) {
            QVERIFY(records().load(id).ID.isEmpty());
            QCOMPARE(sentenceCount(id), 0);
        }
        for (const QString &file : files)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        QVERIFY(QFileInfo::exists(outside));
        const QList<RecordTodoEntity> left =
            Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false).loadByRecord(QStringLiteral("r-other"));
        QCOMPARE(left.size(), 1);
        for (const QString &remoteId : remoteIds) {
            if (!remoteId.isEmpty())
                QVERIFY(Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false).loadByRecord(remoteId).isEmpty());
        }
        // With local records only there is nothing to tell the cloud. The toast has to be there at
        // once, and no request may follow within 100 ms.
        if (sent.isEmpty()) {
            QCOMPARE(toast(), QStringLiteral("green Record permanently deleted"));
            QTest::qWait(100);
            QCOMPARE(m_cloud.requestCount(), 0);
            return;
        }
        QVERIFY(m_cloud.waitForRequests(1));
        // This call names the records in one string joined with commas, "r-b1,r-b3", whereas the
        // deletion above sends an array under record_ids.
        QCOMPARE(m_cloud.requests(kRecycleClear).first().param().value(QStringLiteral("record_id")).toString(), sent);
        QTRY_COMPARE(toast(), QStringLiteral("green Record permanently deleted"));
    }

    void restoreSendsTheCloudIdsJoined()
    {
        // The local record stands in the middle on purpose of the check: it has to be left out
        // without a trace, giving "r-a,r-b" and not "r-a,,r-b".
        QStringList ids{QStringLiteral("a"), QStringLiteral("l"), QStringLiteral("b")};
        for (const QString &id : ids) {
            RecordEntity r = cloudRecord(id, QStringLiteral("Binned"), 1);
            if (id == QLatin1String("l"))
                r.REMOTEID.clear();
            QVERIFY(records().insert(r));
        }
        m_cloud.reply(kRecycleRestore, CloudReply::envelope(kOk, {{QStringLiteral("update_time"), kCloudTime}}));
        select(ids);
        // The screen uses the same signal for restoring as for deleting, since in both cases the
        // records leave the list shown. It names all three, the local one included.
        QSignalSpy restored(detail(), &MaterialDetailControl::sg_deleteRecord);
        clickButton("btn_multi_recycle_restore");
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored.first().first().toStringList(), ids);
        for (const QString &id : ids)
            QCOMPARE(records().load(id).RECYCLE_FLAG, 0);
        // The batch counts as one event, not one per record.
        QCOMPARE(events().filter(QRegularExpression(QStringLiteral("^K0019 "))).size(), 1);
        QVERIFY(m_cloud.waitForRequests(1));
        QCOMPARE(m_cloud.requests(kRecycleRestore).first().param().value(QStringLiteral("record_id")).toString(),
                 QStringLiteral("r-a,r-b"));
        QTRY_COMPARE(toast(), QStringLiteral("green Record restored"));
        QCOMPARE(records().load(QStringLiteral("a")).UPDATETIME, QString::number(kCloudTime));
        QCOMPARE(records().load(QStringLiteral("b")).UPDATETIMELOCAL, QString::number(kCloudTime));
        // The local record was not part of the request, so the reply's time must not reach it and
        // it keeps the "5" it was stored with.
        QCOMPARE(records().load(QStringLiteral("l")).UPDATETIME, QStringLiteral("5"));
    }

    void restoringLocalRecordsOnlySendsNothing()
    {
        RecordEntity r = cloudRecord(QStringLiteral("l1"), QStringLiteral("Binned"), 1);
        r.REMOTEID.clear();
        QVERIFY(records().insert(r));
        select({r.ID});
        clickButton("btn_recycle_restore");
        QCOMPARE(records().load(r.ID).RECYCLE_FLAG, 0);
        QTest::qWait(100);
        QCOMPARE(m_cloud.requestCount(), 0);
        // The success toast for restoring comes with the cloud's reply; without a request none is
        // shown.
        QCOMPARE(toast(), QString());
    }

    void aFailedCloudCallKeepsTheLocalChange_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("refused"); // else an HTTP error
        QTest::addColumn<QString>("shown");
        const QString deletion = QStringLiteral("red Deletion failed. Try again later");
        const QString clearing = QStringLiteral("red Permanent deletion failed. Try again later");
        const QString restoring = QStringLiteral("red Restoration failed. Try again later");
        QTest::newRow("delete refused") << QStringLiteral("delete") << true << deletion;
        QTest::newRow("delete, server error") << QStringLiteral("delete") << false << deletion;
        QTest::newRow("clear refused") << QStringLiteral("clear") << true << clearing;
        QTest::newRow("clear, server error") << QStringLiteral("clear") << false << clearing;
        QTest::newRow("restore refused") << QStringLiteral("restore") << true << restoring;
        QTest::newRow("restore, server error") << QStringLiteral("restore") << false << restoring;
    }
    // The local change is made first and is not undone when the cloud refuses or breaks down. The
    // user gets a red toast in the wording of the operation, and the update time stays at "5"
    // because no valid reply brought another.
    void aFailedCloudCallKeepsTheLocalChange()
    {
        QFETCH(QString, operation);
        QFETCH(bool, refused);
        QFETCH(QString, shown);
        // Clearing and restoring start from a record in the recycle bin, deleting from one outside
        // of it. The flag also decides which buttons the screen offers.
        const bool binned = operation != QLatin1String("delete");
        const QString path = operation == QLatin1String("delete") ? kTransferDelete
                             : operation == QLatin1String("clear") ? kRecycleClear
                                                                   : kRecycleRestore;
        m_cloud.reply(path, refused ? refusal(QStringLiteral("no")) : CloudReply::httpStatus(500));
        const RecordEntity r = cloudRecord(QStringLiteral("f1"), QStringLiteral("F"), binned ? 1 : 0);
        QVERIFY(records().insert(r));
        select({r.ID});
        if (operation == QLatin1String("delete")) {
            QVERIFY(deleteFromMenu());
            confirm(confirmation<DeleteRecordPopupDialog>());
        } else if (operation == QLatin1String("clear")) {
            clickButton("btn_recycle_delete");
            confirm(confirmation<DeleteRecycleRecordDialog>());
        } else {
            clickButton("btn_recycle_restore");
        }
        QVERIFY(m_cloud.waitForRequests(1));
        QTRY_COMPARE(toast(), shown);
        const RecordEntity stored = records().load(r.ID);
        // A cleared record is gone from the store even though the cloud still has it. The other
        // two keep the flag they were given locally: 1 after deleting, 0 after restoring.
        if (operation == QLatin1String("clear")) {
            QVERIFY(stored.ID.isEmpty());
        } else {
            QCOMPARE(stored.RECYCLE_FLAG, operation == QLatin1String("delete") ? 1 : 0);
            QCOMPARE(stored.UPDATETIME, QStringLiteral("5"));
        }
    }

    // --- Export ------------------------------------------------------------------------------

    void batchExportWritesNamedTextsAndAudio()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        // Two records carry the same title, and the slash in it is not allowed in a file name, so
        // sanitising and numbering are tested together. The lengths 3000, 4000 and 5000 show which
        // record's audio ended up under which name.
        RecordEntity call = withMp3(cloudRecord(QStringLiteral("x1"), QStringLiteral("A/B")), CloudReply::fileBytes(3000));
        // With type 0 a paragraph without a role name is labelled by its source, "Me :" for mic
        // and "Counterpart:" for speaker. The second record keeps the type it was built with and
        // its paragraph gets no label.
        call.RECORDTYPE = 0;
        RecordEntity plain = withMp3(cloudRecord(QStringLiteral("x2"), QStringLiteral("A/B")), CloudReply::fileBytes(4000));
        RecordEntity notes = withMp3(cloudRecord(QStringLiteral("x3"), QStringLiteral("Notes")), CloudReply::fileBytes(5000));
        for (const RecordEntity &r : {call, plain, notes})
            QVERIFY(records().insert(r));
        // Sentences with the same paragraph ID are joined: "Hello." and " Again." become one line,
        // and the translation follows in a paragraph of its own. The paragraph "-1" must not show
        // up in the text. A role name such as Ann takes the place of the label by source.
        storeSentences(call.ID, {{"1", "mic", "", "Hello.", "Hallo."},
                                 {"1", "mic", "", " Again.", ""},
                                 {"2", "speaker", "", "Hi.", ""},
                                 {"-1", "speaker", "", "Hidden.", ""},
                                 {"10", "speaker", "Ann", "Bye.", "Tschüss."}});
        storeSentences(plain.ID, {{"3", "speaker", "", "Plain.", ""}});
        // Two role names in one paragraph: the first sentence's name labels the whole, so the text
        // reads "Bob:Text. More." and Eve is not named.
        storeSentences(notes.ID, {{"1", "speaker", "Bob", "Text.", ""}, {"1", "speaker", "Eve", " More.", ""}});
        select({call.ID, plain.ID, notes.ID});

        QSignalSpy progress(detail(), &MaterialDetailControl::sg_exportFileProgress);
        exportSelection(folder, 0);
        const QString batch = batchFolder(folder);
        QVERIFY(!batch.isEmpty());
        QVERIFY(QRegularExpression(QStringLiteral("/Batch export\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d$"))
                    .match(batch)
                    .hasMatch());
        QCOMPARE(filesIn(folder), QStringList{QDir(batch).dirName()});
        // The slash becomes an x. The second record with that name gets the suffix (1), and its
        // text and audio share it, so the pair can still be matched.
        QCOMPARE(filesIn(batch), (QStringList{"AxB(1).mp3", "AxB(1).txt", "AxB.mp3", "AxB.txt", "Notes.mp3", "Notes.txt"}));
        QCOMPARE(readAll(batch + QStringLiteral("/AxB.txt")),
                 QStringLiteral("AxB\n\n\nMe :Hello. Again.\n\nHallo.\n\nCounterpart:Hi.\n\nAnn:Bye.\n\nTschüss.\n\n").toUtf8());
        // The heading is the name of the file with its suffix, not the title of the record.
        QCOMPARE(readAll(batch + QStringLiteral("/AxB(1).txt")), QByteArray("AxB(1)\n\n\nPlain.\n\n"));
        QCOMPARE(readAll(batch + QStringLiteral("/Notes.txt")), QByteArray("Notes\n\n\nBob:Text. More.\n\n"));
        QCOMPARE(readAll(batch + QStringLiteral("/AxB.mp3")), CloudReply::fileBytes(3000));
        QCOMPARE(readAll(batch + QStringLiteral("/AxB(1).mp3")), CloudReply::fileBytes(4000));
        QCOMPARE(readAll(batch + QStringLiteral("/Notes.mp3")), CloudReply::fileBytes(5000));
        // One report at the start and one after each record: with three records the last argument
        // runs through 0, 1, 2 and 3 while the total stays 3.
        QCOMPARE(progress.size(), 4);
        for (int i = 0; i < progress.size(); ++i) {
            QCOMPARE(progress.at(i).at(1).value<ushort>(), ushort(3));
            QCOMPARE(progress.at(i).at(2).value<ushort>(), ushort(i));
        }
        QVERIFY(visible<ExportingPopupDialog>().isEmpty());
        ExportSuccessPopupDialog *done = success();
        QVERIFY(done);
        const QImage picture = WidgetGrab::grab(done->findChild<QWidget *>(QStringLiteral("root")), QStringLiteral("success"));
        QVERIFY(WidgetGrab::hasContent(picture));
        // The pixel at (44, 64), 20 left of (64, 64), has to be green here. The failure dialogs
        // are checked at the same spot for red.
        QVERIFY(WidgetGrab::near(picture, QPoint(24 + 40 - 20, 24 + 40), QColor(0x00, 0xA2, 0x43)));
        QCOMPARE(toast(), QString());
    }

    void namesStayUniqueInTheBatch_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("files");
        // The second record takes "Meeting(1)", which the third has as its real title. That name
        // is used up by then, so the third becomes "Meeting(1)(1)".
        QTest::newRow("a suffix meets a title")
            << QStringList{"Meeting", "Meeting", "Meeting(1)"}
            << QStringList{"Meeting(1)(1).txt", "Meeting(1).txt", "Meeting.txt"};
        QTest::newRow("three alike") << QStringList{"Day", "Day", "Day"}
                                     << QStringList{"Day(1).txt", "Day(2).txt", "Day.txt"};
        // Nine forbidden characters stand between the letters a to j, and each one becomes an x.
        // The second title is there because one record alone would not make a batch.
        QTest::newRow("every forbidden character")
            << QStringList{"a/b:c*d?e\"f<g>h|i\\j", "k"} << QStringList{"axbxcxdxexfxgxhxixj.txt", "k.txt"};
    }
    void namesStayUniqueInTheBatch()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, files);
        QStringList ids;
        for (int i = 0; i < titles.size(); ++i) {
            const RecordEntity r = cloudRecord(QStringLiteral("n%1").arg(i), titles.at(i));
            QVERIFY(records().insert(r));
            storeSentences(r.ID, {{"1", "speaker", "", "x", ""}});
            ids << r.ID;
        }
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        select(ids);
        exportSelection(folder, 2);
        const QString batch = batchFolder(folder);
        QCOMPARE(filesIn(batch), files);
        // The heading in each file has to match its final name, so a text written before its name
        // was settled would fail here.
        for (const QString &file : files)
            QVERIFY(readAll(batch + QLatin1Char('/') + file).startsWith(QFileInfo(file).completeBaseName().toUtf8() + "\n\n\n"));
    }

    void singleExportNeverReplacesAFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("written");
        // The user's report.txt blocks the name for text. The MP3 moves to "report(1)" with it,
        // although report.mp3 would be free, because the pair shares one name. Exporting audio
        // only meets no clash and keeps the plain name.
        QTest::newRow("audio and text") << 0 << QStringList{"report(1).mp3", "report(1).txt"};
        QTest::newRow("audio only") << 1 << QStringList{"report.mp3"};
        QTest::newRow("text only") << 2 << QStringList{"report(1).txt"};
    }
    void singleExportNeverReplacesAFile()
    {
        QFETCH(int, type);
        QFETCH(QStringList, written);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        QVERIFY(TestFiles::write(folder + QStringLiteral("/report.txt"), "the user's report"));
        const RecordEntity r = withMp3(cloudRecord(QStringLiteral("s1"), QStringLiteral("report")), CloudReply::fileBytes(2000));
        QVERIFY(records().insert(r));
        storeSentences(r.ID, {{"1", "speaker", "", "Body.", ""}});
        select({r.ID});
        exportShown(folder, type);
        // The user's own file belongs to the expected listing, next to what the export wrote, and
        // its content is compared afterwards to show that it was not overwritten.
        QStringList expected = written;
        expected << QStringLiteral("report.txt");
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
        QCOMPARE(readAll(folder + QStringLiteral("/report.txt")), QByteArray("the user's report"));
        if (type != 1)
            QCOMPARE(readAll(folder + QStringLiteral("/report(1).txt")), QByteArray("report(1)\n\n\nBody.\n\n"));
        QVERIFY(success());
    }

    // Without stored sentences the transcript is fetched first, and the batch waits for it.
    void aCloudTranscriptIsFetchedFirst()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        const RecordEntity r = cloudRecord(QStringLiteral("c1"), QStringLiteral("Cloud"));
        QVERIFY(records().insert(r));
        // Builds one sentence in the form of the cloud's reply. Both sentences below use paragraph
        // "1", so the export has to join them to "From. There."
        const auto section = [](const QString &id, const QString &paragraph, qint64 start, const QString &role,
                                const QString &content) {
            return QJsonObject{{"sentence_id", id},     {"paragraph_id", paragraph}, {"start_time", start},
                               {"end_time", start + 900}, {"role_id", "r" + id},      {"role_name", role},
                               {"content", content},     {"source", "speaker"},       {"sid", "sid-" + id},
                               {"source_language", "en-US"}, {"target_language", ""}, {"translation", ""},
                               {"summary", false},       {"mark_list", QJsonArray()}};
        };
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/detail"),
                      CloudReply::envelope(kOk, {{"app_record_id", r.ID},
                                                 {"record_id", r.REMOTEID},
                                                 {"title", "Cloud"},
                                                 {"only_record", 0},
                                                 {"update_time", kCloudTime},
                                                 {"text_section_list", QJsonArray{section("1", "1", 0, "Ann", "From."),
                                                                                  section("2", "1", 1000, "Ann", " There.")}},
                                                 {"todo_list", QJsonArray()}}));
        select({r.ID});
        exportShown(folder, 2);
        const QList<CloudRequest> asked = m_cloud.requests(QStringLiteral("clientbizservice/transfer/detail"));
        // The count covers both showing the record and exporting it: the two together may ask for
        // the transcript once, not twice.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().param().value(QStringLiteral("record_id")).toString(), r.REMOTEID);
        // Read right after the click returns, so this also proves that the export held on until
        // the transcript had arrived and was stored.
        QCOMPARE(readAll(folder + QStringLiteral("/Cloud.txt")), QByteArray("Cloud\n\n\nAnn:From. There.\n\n"));
    }

    // A cancel while the batch waits for a cloud transcript ends that wait at once.
    void cancelEndsTheTranscriptWait()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        const RecordEntity r = cloudRecord(QStringLiteral("c2"), QStringLiteral("Waiting"));
        QVERIFY(records().insert(r));
        // The cloud accepts the request but leaves it unanswered, so the export would wait until
        // its limit unless the cancel gets through.
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/detail"), CloudReply::noReply());
        select({r.ID});
        // Armed before the export, as exportShown() comes back only at its end. The timer fires in
        // the event loop the export runs while it waits.
        QTimer::singleShot(300, this, [this] {
            ExportingPopupDialog *dialog = child<ExportingPopupDialog>();
            if (dialog && dialog->isVisible())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QSignalSpy complete(detail(), &MaterialDetailControl::sg_exportFileComplete);
        QElapsedTimer timer;
        timer.start();
        exportShown(folder, 2);
        // Leaves ample room above the 300 ms of the timer for a slow machine, and still fails if
        // the cancel does not cut the wait short.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/transfer/detail")).size(), 1);
        // A cancelled export reports its completion like any other, but it shows neither the
        // success nor the failure dialog and leaves the folder empty.
        QCOMPARE(complete.size(), 1);
        QCOMPARE(filesIn(folder), QStringList());
        QVERIFY(!success());
        QCOMPARE(failReason(), QString());
    }

    void recordedOnlyGivesTheNameLine()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        RecordEntity r = cloudRecord(QStringLiteral("o1"), QStringLiteral("Memo"));
        // For a record marked as recorded only, stored sentences are ignored, and the text file
        // consists of the heading and its three line breaks.
        r.ONLYRECORD = 1;
        QVERIFY(records().insert(r));
        storeSentences(r.ID, {{"1", "speaker", "", "Not exported.", ""}});
        select({r.ID});
        exportShown(folder, 2);
        QCOMPARE(readAll(folder + QStringLiteral("/Memo.txt")), QByteArray("Memo\n\n\n"));
    }

    // Each row removes or breaks one more source. Rows with code 0 must produce Talk.mp3; for the
    // others the test checks only that the code is not 0, and then expects the failure dialog.
    void audioComesFromWhereTheRecordHasIt_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("code");
        QTest::newRow("local MP3") << QStringLiteral("mp3") << 0;
        QTest::newRow("WAV only, converted") << QStringLiteral("wav") << 0;
        QTest::newRow("cloud only, downloaded") << QStringLiteral("url") << 0;
        QTest::newRow("cloud file named like another record's") << QStringLiteral("url-other") << 0;
        QTest::newRow("no audio anywhere") << QStringLiteral("none") << 3;
        QTest::newRow("download refused") << QStringLiteral("url-404") << 3;
        QTest::newRow("no staging folder for the download") << QStringLiteral("url-nostaging") << 3;
    }
    void audioComesFromWhereTheRecordHasIt()
    {
        QFETCH(QString, source);
        QFETCH(int, code);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        RecordEntity r = cloudRecord(QStringLiteral("u1"), QStringLiteral("Talk"));
        const QByteArray served = readAll(m_mp3Fixture);
        // Belongs to another record and has the same file name as the URL in the row "url-other".
        // A download saved under the name from its URL would overwrite it.
        const QString otherFile = audio(QStringLiteral("other.mp3"));
        if (source == QLatin1String("mp3")) {
            r = withMp3(r, served);
        } else if (source == QLatin1String("wav")) {
            r.FILEPATH = audio(QStringLiteral("u1.wav"));
            // Only FILEPATH is set and FILEPATHMP3 stays empty, so the export has to make the MP3
            // itself.
            QVERIFY(QFile::copy(m_wavFixture, r.FILEPATH));
        } else if (source.startsWith(QLatin1String("url"))) {
            const QString name = source == QLatin1String("url-other") ? QStringLiteral("other.mp3") : QStringLiteral("talk.mp3");
            r.FILEURL = m_cloud.rootUrl() + QStringLiteral("files/") + name;
            CloudReply file;
            file.body = served;
            file.contentType = "audio/mpeg";
            m_cloud.reply(QStringLiteral("files/") + name,
                          source == QLatin1String("url-404") ? CloudReply::httpStatus(404) : file, TestCloud::Route::Raw);
            QVERIFY(TestFiles::write(otherFile, "another record's audio"));
        }
        // A file where the temporary folder was keeps the staging folder from being made.
        const QString temp = SystemConfig::tempPath();
        const bool blockTemp = source == QLatin1String("url-nostaging");
        if (blockTemp) {
            QVERIFY(QFile::rename(temp, temp + QStringLiteral(".aside")));
            QVERIFY(TestFiles::write(temp, "not a folder"));
        }
        // A failing check returns from the test at once, and the temporary folder is shared with
        // later cases, so putting it back must not depend on reaching the end. The placeholder
        // file has to be removed before the folder can take its name again.
        const auto unblock = qScopeGuard([&] {
            if (blockTemp && QFile::remove(temp))
                QFile::rename(temp + QStringLiteral(".aside"), temp);
        });
        QVERIFY(records().insert(r));
        select({r.ID});
        LogCapture log;
        exportShown(folder, 1);
        const RecordEntity stored = records().load(r.ID);
        if (blockTemp) {
            QVERIFY2(!log.messages().filter(QStringLiteral("export download of u1: staging folder in %1 cannot be created: ").arg(temp)).isEmpty(),
                     qPrintable(log.messages().join(QLatin1Char('\n'))));
            // Without a place to put the file the download is not even asked for.
            QCOMPARE(m_cloud.requests(QStringLiteral("files/talk.mp3")).size(), 0);
        }
        if (code != 0) {
            QCOMPARE(failReason(), QStringLiteral("Download the audio file first."));
            QVERIFY(!failReasonWraps());
            // A failed export leaves neither a file in the folder nor a path in the stored record.
            QCOMPARE(filesIn(folder), QStringList());
            QVERIFY(stored.FILEPATHMP3.isEmpty());
            return;
        }
        QCOMPARE(filesIn(folder), QStringList{"Talk.mp3"});
        const QByteArray exported = readAll(folder + QStringLiteral("/Talk.mp3"));
        // The converted MP3 is kept for the record: it lies at the record's own path, its size is
        // stored, and the exported file is a copy of it. The lower bound of 1000 bytes rules out
        // an MP3 without real content.
        if (source == QLatin1String("wav")) {
            QCOMPARE(stored.FILEPATHMP3, SystemConfig::mp3FilePath(r.ID));
            QCOMPARE(exported, readAll(stored.FILEPATHMP3));
            QCOMPARE(stored.FILESIZEMP3, exported.size());
            QVERIFY(exported.size() > 1000);
        } else {
            QCOMPARE(exported, served);
        }
        // A download is kept as well, under the record's ID instead of the name in the URL, and a
        // WAV is made next to it for playback. A WAV header takes 44 bytes, so a larger file holds
        // samples.
        if (source.startsWith(QLatin1String("url"))) {
            QCOMPARE(stored.FILEPATHMP3, SystemConfig::mp3FilePath(r.ID));
            QCOMPARE(readAll(stored.FILEPATHMP3), served);
            QCOMPARE(stored.FILEPATH, DownloadService::wavPathOf(stored.FILEPATHMP3));
            QVERIFY(QFileInfo(stored.FILEPATH).size() > 44);
            QCOMPARE(stored.FILESIZE, QFileInfo(stored.FILEPATH).size());
            QCOMPARE(readAll(otherFile), QByteArray("another record's audio"));
        }
    }

    // A download for the shown record exported alone gives the player its new WAV.
    void aDownloadReloadsThePlayerOfTheShownRecord_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::newRow("the shown record alone") << true;
        QTest::newRow("in a batch") << false;
    }
    void aDownloadReloadsThePlayerOfTheShownRecord()
    {
        QFETCH(bool, alone);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        // The player is the process's own: each row has a record of its own.
        RecordEntity r = cloudRecord(alone ? QStringLiteral("pl1") : QStringLiteral("pl3"), QStringLiteral("Played"));
        r.FILEURL = m_cloud.rootUrl() + QStringLiteral("files/played.mp3");
        CloudReply file;
        file.body = readAll(m_mp3Fixture);
        file.contentType = "audio/mpeg";
        m_cloud.reply(QStringLiteral("files/played.mp3"), file, TestCloud::Route::Raw);
        QVERIFY(records().insert(r));
        const RecordEntity other = withMp3(cloudRecord(QStringLiteral("pl2"), QStringLiteral("Other")), CloudReply::fileBytes(50));
        QVERIFY(records().insert(other));
        select({r.ID});
        if (alone) {
            exportShown(folder, 1);
        } else {
            // The record was shown alone first, so the player has already dealt with it. The batch
            // must not load its new WAV into the player, although the download makes one just the
            // same.
            select({r.ID, other.ID});
            exportSelection(folder, 1);
        }
        const QString wav = records().load(r.ID).FILEPATH;
        QCOMPARE(wav, DownloadService::wavPathOf(SystemConfig::mp3FilePath(r.ID)));
        const QString playing =
            AudioMediaManager::instance()->player()->currentMedia().request().url().toLocalFile();
        // Checks both rows at once: the player has the new WAV when the record was exported alone,
        // and must have something else after the batch.
        QCOMPARE(playing == wav, alone);
    }

    void aStalledDownloadFailsAloneAfterTheWait()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        RecordEntity stalled = cloudRecord(QStringLiteral("w1"), QStringLiteral("Stalled"));
        stalled.FILEURL = m_cloud.rootUrl() + QStringLiteral("files/stalled.mp3");
        m_cloud.reply(QStringLiteral("files/stalled.mp3"), CloudReply::noReply(), TestCloud::Route::Raw);
        const RecordEntity fine = withMp3(cloudRecord(QStringLiteral("w2"), QStringLiteral("Fine")), CloudReply::fileBytes(900));
        QVERIFY(records().insert(stalled));
        QVERIFY(records().insert(fine));
        select({stalled.ID, fine.ID});
        // Shortens the wait for a download to 400 ms. It is set on this screen object, so it ends
        // with the page and needs no resetting.
        detail()->setExportWaitLimit(400);
        QElapsedTimer timer;
        timer.start();
        exportSelection(folder, 1);
        // The lower bound shows that the export really waited for the download, the upper one that
        // it gave up by the short limit.
        QVERIFY(timer.elapsed() >= 400);
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(filesIn(batchFolder(folder)), QStringList{"Fine.mp3"});
        // One record got through, so the batch as a whole counts as a success. The record that
        // failed is reported by the toast and not by the failure dialog.
        QVERIFY(success());
        QCOMPARE(failReason(), QString());
        QCOMPARE(toast(), QStringLiteral("red Download the audio file first."));
        QVERIFY(records().load(stalled.ID).FILEPATHMP3.isEmpty());
    }

    void freeSpaceDecidesOnlyWhenKnown_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("copied");
        // The MP3 has 2000 bytes. With 100 bytes free the copy is refused, exactly 2000 are
        // enough, and -1 stands for an unknown amount, which must not stop the export.
        QTest::newRow("less than the MP3") << qint64(100) << false;
        QTest::newRow("just enough") << qint64(2000) << true;
        QTest::newRow("unknown") << qint64(-1) << true;
    }
    void freeSpaceDecidesOnlyWhenKnown()
    {
        QFETCH(qint64, free);
        QFETCH(bool, copied);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        QStringList asked;
        MaterialDetailControl::setFreeSpaceProbe([&asked, free](const QString &where) {
            asked << where;
            return free;
        });
        const RecordEntity r = withMp3(cloudRecord(QStringLiteral("v1"), QStringLiteral("Full")), CloudReply::fileBytes(2000));
        QVERIFY(records().insert(r));
        select({r.ID});
        exportShown(folder, 1);
        // The probe is asked once, and about the folder the user chose.
        QCOMPARE(asked, QStringList{folder});
        QCOMPARE(filesIn(folder), copied ? QStringList{"Full.mp3"} : QStringList());
        if (copied) {
            QVERIFY(success());
            return;
        }
        QCOMPARE(failReason(), QStringLiteral("Insufficient disk space. Retry after freeing up."));
        QVERIFY(!failReasonWraps());
        const QImage picture = WidgetGrab::grab(
            visible<ExportFailPopupDialog>().first()->findChild<QWidget *>(QStringLiteral("root")), QStringLiteral("failure"));
        QVERIFY(WidgetGrab::hasContent(picture));
        QVERIFY(WidgetGrab::near(picture, QPoint(24 + 40 - 20, 24 + 40), QColor(0xDF, 0x3B, 0x3B)));
    }

    // A folder nobody may write into, whatever the user's rights: /proc.
    void anUnwritableFolderFailsWithCodeFour()
    {
        const QString folder = QStringLiteral("/proc");
        // Reports the free space as unknown, so the export gets as far as the copy and fails there
        // rather than at the space check.
        MaterialDetailControl::setFreeSpaceProbe([](const QString &) { return qint64(-1); });
        const RecordEntity r = withMp3(cloudRecord(QStringLiteral("p1"), QStringLiteral("Locked")), CloudReply::fileBytes(100));
        QVERIFY(records().insert(r));
        storeSentences(r.ID, {{"1", "speaker", "", "x", ""}});
        select({r.ID});
        LogCapture log;
        exportShown(folder, 0);
        // The failed copy of the MP3 ends the export of the record, so no text may follow. The log
        // line names the MP3 as the file that could not be written.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Locked.txt")));
        QCOMPARE(failReason(), QStringLiteral("Access to the folder for export is restricted. Change the folder and then try again."));
        QVERIFY(failReasonWraps());
        QVERIFY(logged(log, QStringLiteral("COPY ERROR, DIR: /proc , FILEPATH: /proc/Locked.mp3")));
    }

    void aMissingFolderFailsBeforeAnything()
    {
        // The parent folder exists, "gone" does not. The export must not create it, which the last
        // check confirms.
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out")) + QStringLiteral("/gone");
        const RecordEntity r = withMp3(cloudRecord(QStringLiteral("g1"), QStringLiteral("Gone")), CloudReply::fileBytes(100));
        QVERIFY(records().insert(r));
        select({r.ID});
        QSignalSpy progress(detail(), &MaterialDetailControl::sg_exportFileProgress);
        exportShown(folder, 0);
        QCOMPARE(failReason(),
                 QStringLiteral("The folder for export does not exist. Change the folder and then try again."));
        QVERIFY(failReasonWraps());
        const QImage picture = WidgetGrab::grab(
            visible<ExportFailPopupDialog>().first()->findChild<QWidget *>(QStringLiteral("root")), QStringLiteral("failure"));
        QVERIFY(WidgetGrab::hasContent(picture));
        QVERIFY(WidgetGrab::near(picture, QPoint(24 + 40 - 20, 24 + 40), QColor(0xDF, 0x3B, 0x3B)));
        // The folder is checked before any work starts: there is no progress report, and the
        // progress dialog was not even made, as child() would find a hidden one too.
        QVERIFY(progress.isEmpty());
        QVERIFY(!child<ExportingPopupDialog>());
        QVERIFY(!QFileInfo::exists(folder));
    }

    void escapeMidBatchRemovesOnlyWhatTheBatchWrote_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("one record beside the user's file") << 1;
        QTest::newRow("a batch of three") << 3;
    }
    void escapeMidBatchRemovesOnlyWhatTheBatchWrote()
    {
        // This local variable hides the function records() of the fixture, which is why the
        // insertion below spells out its namespace.
        QFETCH(int, records);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        QVERIFY(TestFiles::write(folder + QStringLiteral("/Keep.txt"), "mine"));
        QStringList ids;
        for (int i = 0; i < records; ++i) {
            // Every record is titled like the user's Keep.txt. A single export has to step aside
            // to "Keep(1)", while in the new batch folder the first record can be plain "Keep".
            const RecordEntity r = withMp3(cloudRecord(QStringLiteral("e%1").arg(i), QStringLiteral("Keep")), CloudReply::fileBytes(300));
            QVERIFY(LibraryFixture::records().insert(r));
            storeSentences(r.ID, {{"1", "speaker", "", "x", ""}});
            ids << r.ID;
        }
        select(ids);
        QStringList seenWritten;
        bool grabbed = false;
        // Dies before the locals, and the connection with it, on every way out.
        QObject listening;
        // The report with done at 1 comes once the first record is written. Escape is pressed
        // inside the emission, so the cancel falls between two records, or after the only one.
        connect(detail(), &MaterialDetailControl::sg_exportFileProgress, &listening, [&](QString, ushort, ushort done) {
            if (done != 1)
                return;
            ExportingPopupDialog *dialog = child<ExportingPopupDialog>();
            // Leaves only this lambda when it fails; grabbed then stays false and the test stops
            // at its own check below.
            QVERIFY(dialog && dialog->isVisible());
            const QImage picture = WidgetGrab::grab(dialog->findChild<QWidget *>(QStringLiteral("root")), QStringLiteral("progress"));
            grabbed = WidgetGrab::hasContent(picture) && WidgetGrab::near(picture, QPoint(12, 12), QColor(0xF9, 0xF9, 0xF9));
            const QString batch = batchFolder(folder);
            // Lists the files at the moment of the cancel. Without this proof that something had
            // been written, an empty folder at the end would say nothing about removal.
            seenWritten = filesIn(batch.isEmpty() ? folder : batch);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        LogCapture log;
        QSignalSpy complete(detail(), &MaterialDetailControl::sg_exportFileComplete);
        if (records == 1)
            exportShown(folder, 0);
        else
            exportSelection(folder, 0);
        QVERIFY(grabbed);
        QVERIFY(seenWritten.contains(QStringLiteral("Keep(1).txt")) || seenWritten.contains(QStringLiteral("Keep.txt")));
        QCOMPARE(complete.size(), 1);
        // The completion carries the records handled before the cancel, which is one in both rows.
        QCOMPARE(complete.first().at(1).value<QList<ExportEntity>>().size(), 1);
        QVERIFY(logged(log, QStringLiteral("export cancel: ") + detail()->getRecordId()));
        // What the batch wrote is gone, including the batch folder itself, and the user's file of
        // the same title is left with its content.
        QCOMPARE(filesIn(folder), QStringList{"Keep.txt"});
        QCOMPARE(readAll(folder + QStringLiteral("/Keep.txt")), QByteArray("mine"));
        QVERIFY(!success());
        QCOMPARE(failReason(), QString());
        QVERIFY(!child<ExportingPopupDialog>()->isVisible());
    }

    // The MP3 an export makes from a record's WAV is made off the GUI thread: the progress bar
    // moves meanwhile, and Cancel stops the conversion before the export ends, leaving neither
    // the MP3 nor a part of it. The conversion is held after its first piece until Cancel, so
    // it is still running then and the bar shows that piece. Should the bar never move, or
    // Cancel wait for the held conversion, the hold's deadline lets it go and the case fails.
    void cancelStopsTheConversionAndLeavesNothing()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        RecordEntity r = cloudRecord(QStringLiteral("w1"), QStringLiteral("Long"));
        r.FILEPATH = audio(QStringLiteral("w1.wav"));
        // The path is set but no file exists there, so the export has to convert. After the cancel
        // that path must still be empty.
        r.FILEPATHMP3 = audio(QStringLiteral("w1.mp3"));
        // Several pieces: the first one leaves the bar between its ends.
        QVERIFY(writeLongWav(r.FILEPATH, 4));
        QVERIFY(records().insert(r));
        select({r.ID});
        bool cancelled = false;
        bool moved = false;
        // Set up before the export starts, because the conversion must find the hold in place when
        // it reports its first piece.
        ConversionHold hold(kConversionHoldMs);
        // Polls from the GUI thread every 10 ms. The fact that it fires during the export shows
        // that the conversion does not block that thread.
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *dialog = child<ExportingPopupDialog>();
            auto *bar = dialog ? dialog->findChild<QProgressBar *>(QStringLiteral("exportProgress")) : nullptr;
            // Nothing is judged before the conversion is really held, so the bar's value comes
            // from the held piece. The flag keeps later ticks from pressing Escape again.
            if (cancelled || !bar || AudioConversion::heldForTesting() == 0)
                return;
            moved = moved || (bar->value() > 0 && bar->value() < bar->maximum());
            if (!moved)
                return;
            cancelled = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Only after Escape: the conversion then goes on with the cancel already made and has
            // to stop by itself. Letting go earlier would give it the chance to finish first.
            hold.letGo();
        });
        watch.start();
        // Stays at -1 if the completion does not come. The expected 0 means that the conversion
        // had ended by the time the export reported its end, and not some time later.
        int runningAtTheEnd = -1;
        // Dies before the locals, and the connection with it, on every way out.
        QObject listening;
        connect(detail(), &MaterialDetailControl::sg_exportFileComplete, &listening,
                [&] { runningAtTheEnd = AudioConversion::running(); });
        LogCapture log;
        exportShown(folder, 1);
        watch.stop();
        QVERIFY2(!hold.expired(), "the bar never moved, or Cancel waited for the held conversion");
        QVERIFY(moved);
        QVERIFY(cancelled);
        QCOMPARE(runningAtTheEnd, 0);
        QVERIFY(logged(log, QStringLiteral("export cancel: ") + r.ID));
        QCOMPARE(filesIn(folder), QStringList());
        QVERIFY(!QFileInfo::exists(r.FILEPATHMP3));
        // A conversion that was stopped must not leave its unfinished *.part file in the audio
        // folder either.
        QCOMPARE(QDir(SystemConfig::audioPath()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
        QCOMPARE(records().load(r.ID).FILESIZEMP3, 0);
        QVERIFY(!success());
        QCOMPARE(failReason(), QString());
    }

    // The screen may go while an export waits: the export stops where it is, the conversion
    // with it, and nothing touches the screen afterwards.
    void theScreenMayGoInTheMiddleOfAnExport_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("during a conversion") << QStringLiteral("conversion");
        QTest::newRow("between two records") << QStringLiteral("between");
        QTest::newRow("waiting for the cloud transcript") << QStringLiteral("transcript");
        QTest::newRow("waiting for a download") << QStringLiteral("download");
    }
    void theScreenMayGoInTheMiddleOfAnExport()
    {
        QFETCH(QString, when);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        RecordEntity first = cloudRecord(QStringLiteral("g1"), QStringLiteral("First"));
        // Each row needs an export that really waits at the named point. Here the only source of
        // audio is a URL whose reply does not come; the other rows have a WAV and a free MP3 path
        // and so lead to a conversion.
        if (when == QLatin1String("download")) {
            first.FILEURL = m_cloud.rootUrl() + QStringLiteral("files/held.mp3");
            m_cloud.reply(QStringLiteral("files/held.mp3"), CloudReply::noReply(), TestCloud::Route::Raw);
        } else {
            first.FILEPATH = audio(QStringLiteral("g1.wav"));
            first.FILEPATHMP3 = audio(QStringLiteral("g1.mp3"));
            QVERIFY(writeLongWav(first.FILEPATH, 1));
        }
        // Without sentences the export asks the cloud for them and is kept waiting there. In the
        // other rows the sentences are stored, so that wait does not get in the way.
        if (when == QLatin1String("transcript"))
            m_cloud.reply(QStringLiteral("clientbizservice/transfer/detail"), CloudReply::noReply());
        else
            storeSentences(first.ID, {{"1", "speaker", "", "Said.", ""}});
        // Leaves work to do after the first record, so an export that carried on without its
        // screen would have something to touch.
        const RecordEntity second = withMp3(cloudRecord(QStringLiteral("g2"), QStringLiteral("Second")), CloudReply::fileBytes(100));
        QVERIFY(records().insert(first));
        QVERIFY(records().insert(second));
        select({first.ID, second.ID});
        // Turns null when the page takes the screen down, which is checked below. detail() cannot
        // be used for that, as it goes through the page.
        QPointer<MaterialDetailControl> screen = detail();
        std::unique_ptr<ConversionHold> hold;
        bool completed = false;
        // Dies before completed, and the connection with it, on every way out.
        QObject listening;
        connect(screen, &MaterialDetailControl::sg_exportFileComplete, &listening, [&] { completed = true; });
        QTimer watch;
        watch.setInterval(10);
        // The page is reset one turn of the event loop after the signal, because destroying the
        // screen inside its own emission would return into a deleted object. That next turn runs
        // while the export is still under way.
        if (when == QLatin1String("between")) {
            connect(screen, &MaterialDetailControl::sg_exportFileProgress, this, [&](QString, ushort, ushort done) {
                if (done == 1)
                    QTimer::singleShot(0, this, [&] { m_page.reset(); });
            });
        } else {
            // The screen goes once the export waits: for its conversion, held at its first piece
            // until then, or for a reply held back. A close that waits for the held conversion
            // is let go by the hold's deadline.
            const bool converting = when == QLatin1String("conversion");
            if (converting)
                hold = std::make_unique<ConversionHold>(kConversionHoldMs);
            // The flag is captured by copy because it belongs to the enclosing block, which has
            // ended by the time the timer fires. The other captures live as long as the test.
            connect(&watch, &QTimer::timeout, this, [&, converting] {
                if (m_page && (converting ? AudioConversion::heldForTesting() > 0 : m_cloud.heldCount() > 0))
                    m_page.reset();
            });
        }
        // In the row "between" nothing is connected to this timer, so starting it has no effect
        // there.
        watch.start();
        // Started from the event loop, as a queued call: no widget of the screen is on the stack.
        QVERIFY(QMetaObject::invokeMethod(screen, "onFileExport", Qt::QueuedConnection, Q_ARG(QString, folder),
                                          Q_ARG(ushort, ushort(0))));
        QTRY_VERIFY_WITH_TIMEOUT(!m_page, 30000);
        QVERIFY2(!hold || !hold->expired(), "closing the screen waited for its held conversion");
        QVERIFY(screen.isNull());
        // Now the late results may come: the held reply and the end of the conversion. They have
        // to arrive without the screen, and a completion reported after all would set the flag
        // checked below.
        hold.reset();
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(AudioConversion::running(), 0, 30000);
        QTest::qWait(50);
        QVERIFY(!completed);
        QCOMPARE(QDir(SystemConfig::audioPath()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    }

    // The batch is the selection of the click: another record chosen while the export waits for
    // a cloud transcript neither joins the batch nor takes a record out of it.
    void aSelectionMadeDuringTheExportLeavesTheBatchAsItWas()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        const RecordEntity first = cloudRecord(QStringLiteral("b1"), QStringLiteral("First"));
        // The reply is held until the test releases it, which gives a known moment in the middle
        // of the export. It has no sentences, so First.txt will hold little more than its name.
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/detail"),
                      CloudReply::heldBackUntilReleased(CloudReply::envelope(kOk, {{"app_record_id", first.ID},
                                                                                   {"record_id", first.REMOTEID},
                                                                                   {"title", "First"},
                                                                                   {"only_record", 0},
                                                                                   {"update_time", kCloudTime},
                                                                                   {"text_section_list", QJsonArray()},
                                                                                   {"todo_list", QJsonArray()}})));
        QVERIFY(records().insert(first));
        QStringList others;
        for (const QString &title : {QStringLiteral("Second"), QStringLiteral("Third"), QStringLiteral("Later")}) {
            const RecordEntity r = cloudRecord(QStringLiteral("b") + title, title);
            QVERIFY(records().insert(r));
            storeSentences(r.ID, {{"1", "speaker", "", "Said.", ""}});
            others << r.ID;
        }
        // Takes "Later" out of the list, so others keeps Second and Third for the batch, and the
        // last record is the one selected during the export.
        const QString later = others.takeLast();
        // A list of its own, held by the screen alone, as a click on the list gives it.
        select({first.ID, others.at(0), others.at(1)});
        QTimer watch;
        watch.setInterval(10);
        // A held request means that the export is waiting for the transcript. The timer stops
        // first, so the selection changes once, and the reply is released after the change.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (m_cloud.heldCount() == 0)
                return;
            watch.stop();
            select({later});
            m_cloud.releaseHeld();
        });
        watch.start();
        exportSelection(folder, 2);
        // A stopped timer proves that the selection was changed during the export; otherwise the
        // file check would pass without having tested anything.
        QVERIFY(!watch.isActive());
        // The screen has moved on to the other record, while the batch still consists of the three
        // chosen at the click.
        QCOMPARE(detail()->getRecordId(), later);
        QCOMPARE(filesIn(batchFolder(folder)), (QStringList{"First.txt", "Second.txt", "Third.txt"}));
        QVERIFY(success());
    }

    void displayInFolderShowsTheLastSuccess_data()
    {
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("shown");
        // With audio in the export the MP3 of the last record is selected, with text only its text
        // file. Second is the last record of the batch in each row.
        QTest::newRow("file manager selects the MP3") << true << 0 << QStringLiteral("Second.mp3");
        QTest::newRow("file manager selects the text") << true << 2 << QStringLiteral("Second.txt");
        QTest::newRow("no file manager: the folder opens") << false << 0 << QString();
    }
    void displayInFolderShowsTheLastSuccess()
    {
        QFETCH(bool, fileManager);
        QFETCH(int, type);
        QFETCH(QString, shown);
        // Registered only where the row wants a file manager. In the last row the name is missing
        // on the private bus, so the call fails and the folder has to be opened instead.
        if (fileManager)
            QVERIFY(m_fileManager.registerOn(m_bus.address()));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("out"));
        const RecordEntity first = withMp3(cloudRecord(QStringLiteral("i1"), QStringLiteral("First")), CloudReply::fileBytes(10));
        const RecordEntity second = withMp3(cloudRecord(QStringLiteral("i2"), QStringLiteral("Second")), CloudReply::fileBytes(20));
        QVERIFY(records().insert(first));
        QVERIFY(records().insert(second));
        select({first.ID, second.ID});
        exportSelection(folder, type);
        const QString batch = batchFolder(folder);
        ExportSuccessPopupDialog *done = success();
        QVERIFY(done);
        QTest::mouseClick(done->findChild<QWidget *>(QStringLiteral("showInFolder")), Qt::LeftButton);
        if (fileManager) {
            QCOMPARE(m_fileManager.calls.size(), 1);
            // The file manager gets a fully encoded file URI and not a plain path; folder names
            // with spaces, such as that of the batch, depend on it.
            QCOMPARE(m_fileManager.calls.first().uris,
                     QStringList{QUrl::fromLocalFile(batch + QLatin1Char('/') + shown).toString(QUrl::FullyEncoded)});
            QVERIFY(m_opened.isEmpty());
        } else {
            // Without a file manager the batch folder itself is opened, not the folder the user
            // chose.
            QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(batch)});
        }
    }
};

// As the test class is declared in this source file, the generated moc code is included after it.
NERBO_UI_TEST_MAIN(TestDetailActions)
#include "tst_detailactions.moc"
