/*
 * Exports one record from start to finish through the real widgets and compares the resulting
 * files byte for byte with what the test cloud served. initTestCase builds the bus, cloud, library
 * and page once, and the single case then drives them with mouse clicks. The cloud's reply handler
 * doubles as a probe: it looks into the temporary folder while the download is under way and
 * leaves its findings for the case to check once a result dialog shows. The chooser and opener
 * hooks are process-wide, so cleanupTestCase takes them out again.
 */
#include "LibraryFixture.h"
#include "core/audio/AudioTranscoder.h"
#include "platform/desktop/FileRevealer.h"
#include "support/TestFiles.h"
#include "support/dbus/PrivateSessionBus.h"
#include "support/ui/UiTestEnvironment.h"
#include "ui/HClickLabel.h"
#include "ui/material/ExportFailPopupDialog.h"
#include "ui/material/ExportPopupDialog.h"
#include "ui/material/ExportSuccessPopupDialog.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QUuid>
#include <QtMath>
#include <QtTest>

#include <memory>

using namespace LibraryFixture;

// The export of a record whose audio is only in the cloud, in a process that keeps Qt's real
// standard locations and the machine's temporary folder, as the program runs for a user.
class TestExportUserFolders : public QObject
{
    Q_OBJECT

    PrivateSessionBus m_bus;
    TestCloud m_cloud;
    std::unique_ptr<MaterialView> m_page;
    MaterialListView *m_list = nullptr;
    // The chooser lambda reads this when it is called, so the case may set it any time before it
    // clicks the change button.
    QString m_chosen; // what the export's folder chooser answers

    MaterialDetailControl *detail() { return m_page->detailControl(); }
    // Gives the first visible dialog of the type, or null. findChildren also returns hidden
    // children, so without the visibility test a dialog that was closed but not yet deleted would
    // count as shown.
    template<typename T>
    T *shown()
    {
        for (T *dialog : detail()->findChildren<T *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    // The failure dialog's reason; empty without one.
    QString failReason()
    {
        auto *dialog = shown<ExportFailPopupDialog>();
        return dialog ? dialog->findChild<QLabel *>(QStringLiteral("failReason"))->text() : QString();
    }

private slots:
    void initTestCase()
    {
        // The private bus must run before anything asks Qt for the session bus, because Qt opens
        // that shared connection once, on first use.
        QVERIFY(m_bus.start(TestEnvironment::freshFolder(QStringLiteral("bus"))));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(prepare(m_cloud));
        ExportPopupDialog::setFolderChooser([this](QWidget *, const QString &, const QString &) { return m_chosen; });
        FileRevealer::setOpener([](const QUrl &) { return true; });
        m_page = std::make_unique<MaterialView>();
        m_page->load();
        m_list = new MaterialListView;
        m_page->addSubView(static_cast<IBaseView *>(m_list), QStringLiteral("MATERIALLIST"));
        m_list->setSpinnerHoldMs(0);
        m_list->onCheckSync(false, QString());
        m_page->resize(1200, 724);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void cleanupTestCase()
    {
        // The page goes first, while the hooks it may call are still installed. The chooser
        // captures this object and must not outlive it.
        m_page.reset();
        ExportPopupDialog::setFolderChooser({});
        FileRevealer::setOpener(nullptr);
        ToastSink::install(nullptr);
    }

    void aCloudOnlyRecordIsDownloadedThroughTheTemporaryFolder()
    {
        // The machine's temporary folder, not one of the test's.
        const QString temp = QDir::tempPath();
        QCOMPARE(SystemConfig::tempPath(), temp);
        QVERIFY(!SystemConfig::tempPath().startsWith(TestEnvironment::root()));

        const QString fixtures = TestEnvironment::freshFolder(QStringLiteral("fixtures"));
        QByteArray pcm;
        // 16000 samples of two bytes make 32000 bytes, one second of a 440 Hz tone at 16 kHz. The
        // amplitude of 8000 stays well inside the qint16 range.
        for (int i = 0; i < 16000; ++i) {
            const qint16 sample = qint16(8000 * qSin(2 * M_PI * 440 * i / 16000.0));
            pcm.append(reinterpret_cast<const char *>(&sample), sizeof sample);
        }
        QVERIFY(TestFiles::write(fixtures + QStringLiteral("/tone.pcm"), pcm));
        const QString mp3 = fixtures + QStringLiteral("/tone.mp3");
        QCOMPARE(AudioTranscoder::instance()->pcmToMp3(fixtures + QStringLiteral("/tone.pcm"), mp3), quint16(2));
        const QByteArray served = TestFiles::read(mp3);
        // Without this, an empty file would let the byte comparisons at the end pass with nothing
        // delivered.
        QVERIFY(served.size() > 1000);

        // A name of its own: other processes share the temporary folder.
        const QString id = QStringLiteral("e") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        RecordEntity r = record(id, 1765800000000, QStringLiteral("Talk"));
        // The case writes no local mp3 for this id, so the export has to fetch the audio from this
        // address.
        r.REMOTEID = QStringLiteral("r-") + id;
        r.FILEURL = m_cloud.rootUrl() + QStringLiteral("files/talk.mp3");
        QVERIFY(records().insert(r));
        // Where the download is written while the cloud answers.
        QMutex mutex;
        QStringList staging;
        // A folder counts only if it holds this record's partial file, which keeps the export
        // folders of other processes out of the list. The mutex guards staging, filled here and
        // read by the case.
        m_cloud.on(QStringLiteral("files/talk.mp3"), [&](const CloudRequest &) {
            const QStringList found = QDir(temp).entryList({QStringLiteral("export-*")}, QDir::Dirs | QDir::Hidden);
            QMutexLocker lock(&mutex);
            for (const QString &name : found) {
                const QString folder = temp + QLatin1Char('/') + name;
                if (QFileInfo::exists(folder + QLatin1Char('/') + id + QStringLiteral(".mp3.part")))
                    staging << folder;
            }
            CloudReply file;
            file.body = served;
            file.contentType = "audio/mpeg";
            return file;
        }, TestCloud::Route::Raw);

        const QString out = TestEnvironment::freshFolder(QStringLiteral("out"));
        emit m_list->recordDetail({id}, QString());
        auto *button = detail()->findChild<HClickLabel *>(QStringLiteral("btn_export"));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        auto *dialog = shown<ExportPopupDialog>();
        QVERIFY(dialog);
        m_chosen = out;
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("exportChange")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("exportOption1")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("ok")), Qt::LeftButton);

        // Either dialog ends the wait, so a failed export is reported at once with its reason
        // instead of after 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(shown<ExportSuccessPopupDialog>() || shown<ExportFailPopupDialog>(), 30000);
        QVERIFY2(shown<ExportSuccessPopupDialog>(), qPrintable(failReason()));
        QCOMPARE(TestFiles::read(out + QStringLiteral("/Talk.mp3")), served);
        QCOMPARE(m_cloud.requests(QStringLiteral("files/talk.mp3")).size(), 1);
        QMutexLocker lock(&mutex);
        QCOMPARE(staging.size(), 1);
        QVERIFY(!QFileInfo::exists(staging.first())); // gone with the export
        // The download also stays in the library as the record's local mp3, although its staging
        // folder is gone.
        QCOMPARE(TestFiles::read(SystemConfig::mp3FilePath(id)), served);
    }
};

int main(int argc, char *argv[])
{
    // The folders are prepared before any Qt application object exists, and the attribute too has
    // to be set before QApplication is constructed to take effect.
    TestEnvironment::prepareWithUserFolders();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    UiTestEnvironment::prepare();
    TestExportUserFolders test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));
}

#include "tst_exportuserfolders.moc"
