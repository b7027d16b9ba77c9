/*
 * Tests VorxSetting, which keeps text as the Base64 of its GBK bytes in two INI files:
 * setting.ini, which the event loop writes back later, and system.ini, which is on disk when the
 * call returns. Many cases build a Fixture, act through its store, then look at the file itself or
 * reopen the store to prove the value was saved. Others use the instance() singleton on the
 * program's own paths below the test data root. The folder case has to run first, while the
 * machine-wide folder is still missing. The executable has a second role: started with
 * --read-system, it prints one value for the case that needs another process.
 */
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// One store over its own files in a fresh folder.
struct Fixture
{
    // The parent folders of the shipped file and setting.ini are made before the store is opened.
    // No INI file is created here, so a case starts from missing files unless it writes some.
    explicit Fixture(const QString &name)
        : folder(TestEnvironment::freshFolder(name)),
          shipped(folder + QStringLiteral("/program/setting.ini")),
          setting(folder + QStringLiteral("/config/setting.ini")),
          system(folder + QStringLiteral("/system.ini"))
    {
        QDir().mkpath(folder + QStringLiteral("/program"));
        QDir().mkpath(folder + QStringLiteral("/config"));
        reopen();
    }

    void reopen()
    {
        // Destroying the old store first makes it write its pending changes. With the second reset
        // alone, the new store would be constructed while the old one still held unsaved values.
        store.reset();
        store.reset(new VorxSetting(shipped, setting, system));
    }

    // Writes entries straight into an INI file, as another program would.
    static void writeRaw(const QString &file, const QString &key, const QString &text)
    {
        // The entry is written when this local QSettings is destroyed at the end of the function.
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(key, text);
    }

    // Gives the text as it stands in the file, without the Base64 decoding of VorxSetting. A
    // missing key reads as empty text.
    static QString readRaw(const QString &file, const QString &key)
    {
        const QSettings ini(file, QSettings::IniFormat);
        return ini.value(key).toString();
    }

    // Members are initialised in this order, and the three paths are built from folder, so it has
    // to stay first.
    QString folder;
    QString shipped;
    QString setting;
    QString system;
    std::unique_ptr<VorxSetting> store;
};

// Empty when the file cannot be opened, so a QTRY_VERIFY on its contents keeps polling until the
// file appears.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestVorxSetting : public QObject
{
    Q_OBJECT
private slots:
    // First: nothing has made the machine-wide settings folder yet.
    void aSystemValueNeedsItsFolder()
    {
        const QString blocker = TestEnvironment::dataRoot() + QStringLiteral("/appdata/vorxsyscfg");
        // Makes the parent only; the last path element is left free for the blocking file.
        QVERIFY(QDir().mkpath(QFileInfo(blocker).path()));
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly)); // a file where the folder belongs
        // An empty working folder acts as a trap: a value written to a relative path after the
        // folder failed would show up in it.
        const QString work = TestEnvironment::freshFolder(QStringLiteral("work"));
        const QString before = QDir::currentPath();
        // Whatever fails below, the cases after find the folder free and the process where it was.
        const auto restore = qScopeGuard([&] {
            QDir::setCurrent(before);
            // Once the case has got as far as creating the real folder, it stays; otherwise the
            // blocking file is removed for the later cases.
            if (!QFileInfo(blocker).isDir())
                QFile::remove(blocker);
        });
        QVERIFY(QDir::setCurrent(work));
        VorxSetting *store = VorxSetting::instance();
        LogCapture log;
        // Written twice on purpose. Each failed write has to be logged, so two lines are expected,
        // while the reason the folder cannot be made is logged once.
        store->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), QStringLiteral("1.5"));
        store->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), QStringLiteral("1.5"));
        const QString read = store->getSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), QStringLiteral("1.0"));
        QVERIFY(QDir::setCurrent(before));
        // The default comes back, so a value that never reached the file is not served from
        // memory.
        QCOMPARE(read, QStringLiteral("1.0"));
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(log.messages().filter(QStringLiteral("settings write failed: system.ini keys=common/display_scale_value: "
                                                      "its folder cannot be created")).size(),
                 2);
        QCOMPARE(log.messages().filter(QStringLiteral("folder %1/ cannot be created: %1 is no folder").arg(blocker)).size(), 1);

        // Once the folder can be made the value goes into it.
        QVERIFY(QFile::remove(blocker));
        store->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), QStringLiteral("1.5"));
        QCOMPARE(store->getSystemValue(QLatin1String(SettingKeys::DisplayScaleValue)), QStringLiteral("1.5"));
        // MS41 is the Base64 of the three bytes of "1.5". The file is checked without running the
        // event loop, as a system value is written within the call.
        QVERIFY(fileBytes(blocker + QStringLiteral("/system.ini")).contains("display_scale_value=MS41"));
    }

    void storesGbkBase64_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        // The GBK bytes are D6 D0 CE C4, four in all, hence the padded eight characters. UTF-8
        // would take six bytes and encode to something else, so this row pins the charset.
        QTest::newRow("chinese") << QString::fromUtf8("中文") << QStringLiteral("1tDOxA==");
        QTest::newRow("ascii") << QStringLiteral("abc") << QStringLiteral("YWJj");
        QTest::newRow("digit") << QStringLiteral("0") << QStringLiteral("MA==");
    }
    void storesGbkBase64()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        Fixture f(QStringLiteral("known"));
        f.store->setCommonValue(QStringLiteral("k"), value);
        f.store->setSystemValue(QStringLiteral("k"), value);
        f.reopen(); // writes setting.ini back

        // The same key goes to both files under the common group, so one pair of checks covers
        // both write paths.
        QCOMPARE(Fixture::readRaw(f.setting, QStringLiteral("common/k")), stored);
        QCOMPARE(Fixture::readRaw(f.system, QStringLiteral("common/k")), stored);
        const QByteArray bytes = fileBytes(f.setting);
        QVERIFY(bytes.contains(stored.toLatin1()));
        // Whatever the value, the file has to be pure ASCII. The cast is needed because char may
        // be signed, and a byte above 0x7F would then compare as negative.
        QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        QCOMPARE(f.store->getCommonValue(QStringLiteral("k")), value);
        QCOMPARE(f.store->getSystemValue(QStringLiteral("k")), value);
    }

    // What a read makes of the text found in the file.
    void decodesStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("base64") << QStringLiteral("YWJj") << QStringLiteral("d") << QStringLiteral("abc");
        QTest::newRow("gbk") << QStringLiteral("1tDOxA==") << QString() << QString::fromUtf8("中文");
        // A decoded "0" is a real value and must not be mistaken for a missing one.
        QTest::newRow("zero beats default") << QStringLiteral("MA==") << QStringLiteral("1") << QStringLiteral("0");
        QTest::newRow("empty text") << QString() << QStringLiteral("d") << QStringLiteral("d");
        // Not empty in the file, but it decodes to no bytes at all, so it counts as empty and
        // gives the default.
        QTest::newRow("padding only") << QStringLiteral("====") << QStringLiteral("d") << QStringLiteral("d");
        // The characters * and ! are skipped, which leaves YWJj and so "abc".
        QTest::newRow("outside alphabet skipped") << QStringLiteral("YW*Jj!") << QString() << QStringLiteral("abc");
    }
    void decodesStoredText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        Fixture f(QStringLiteral("decode"));
        Fixture::writeRaw(f.setting, QStringLiteral("login/k"), stored);
        Fixture::writeRaw(f.system, QStringLiteral("common/k"), stored);
        // The same text lies in both files, so user and machine-wide reads are held to one set of
        // decoding rules.
        QCOMPARE(f.store->getValue(QStringLiteral("login"), QStringLiteral("k"), defaultValue), expected);
        QCOMPARE(f.store->getSystemValue(QStringLiteral("k"), defaultValue), expected);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // An empty value cannot be told from a missing one: storing it has the effect of going
        // back to the default.
        QTest::newRow("empty reads as default") << QString() << QStringLiteral("default");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0");
        // Equals sign, semicolon, comma, quotes, brackets, newline and hash would all mean
        // something to an INI parser; encoded as Base64 they never reach it.
        QTest::newRow("ini syntax") << QStringLiteral("a=b; c,d \"e\" [f]\n#g")
                                    << QStringLiteral("a=b; c,d \"e\" [f]\n#g");
        QTest::newRow("mixed chinese") << QString::fromUtf8("会议 record 1") << QString::fromUtf8("会议 record 1");
    }
    void roundTrips()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Fixture f(QStringLiteral("roundtrip"));
        f.store->setValue(QStringLiteral("login"), QStringLiteral("k"), value);
        // Checked twice: here from the store that took the value, and after reopen() from what was
        // saved.
        QCOMPARE(f.store->getValue(QStringLiteral("login"), QStringLiteral("k"), QStringLiteral("default")), expected);
        f.reopen();
        QCOMPARE(f.store->getValue(QStringLiteral("login"), QStringLiteral("k"), QStringLiteral("default")), expected);
    }

    void groupsAreSeparate()
    {
        Fixture f(QStringLiteral("groups"));
        f.store->setValue(QStringLiteral("login"), QStringLiteral("token"), QStringLiteral("L"));
        f.store->setCommonValue(QStringLiteral("token"), QStringLiteral("C"));
        QCOMPARE(f.store->getValue(QStringLiteral("login"), QStringLiteral("token")), QStringLiteral("L"));
        QCOMPARE(f.store->getValue(QStringLiteral("common"), QStringLiteral("token")), QStringLiteral("C"));
        // No such entry was written in this group, so a lookup that ignored the group would return
        // L or C instead.
        QCOMPARE(f.store->getValue(QStringLiteral("sys"), QStringLiteral("token"), QStringLiteral("none")),
                 QStringLiteral("none"));
        // System values also live in a group called common, but in another file, so the common
        // token must not appear here.
        QCOMPARE(f.store->getSystemValue(QStringLiteral("token"), QStringLiteral("none")), QStringLiteral("none"));
    }

    void missingFilesYieldDefaults()
    {
        Fixture f(QStringLiteral("missing"));
        QCOMPARE(f.store->getCommonValue(QStringLiteral("guide_over"), QStringLiteral("0")), QStringLiteral("0"));
        QCOMPARE(f.store->getRawValue(QStringLiteral("aec_type"), QStringLiteral("2")), QStringLiteral("2"));
        QCOMPARE(f.store->getSystemValue(QStringLiteral("display_scale_value"), QStringLiteral("1.0")),
                 QStringLiteral("1.0"));
        // Reading alone must not create the file.
        QVERIFY(!QFile::exists(f.system));
    }

    void rawEntriesAreNotDecoded()
    {
        Fixture f(QStringLiteral("raw"));
        Fixture::writeRaw(f.setting, QStringLiteral("common/webrtc_level"), QStringLiteral("abc"));
        // Valid Base64 for "abc", yet the raw read has to return the four characters as they are.
        Fixture::writeRaw(f.setting, QStringLiteral("common/webrtc_delay"), QStringLiteral("YWJj"));
        Fixture::writeRaw(f.setting, QStringLiteral("common/speex_filter"), QString());
        QCOMPARE(f.store->getRawValue(QStringLiteral("webrtc_level"), QStringLiteral("1")), QStringLiteral("abc"));
        QCOMPARE(f.store->getRawValue(QStringLiteral("webrtc_delay"), QStringLiteral("60")), QStringLiteral("YWJj"));
        // An entry that exists but is empty falls back to the default, just as a decoded read
        // does.
        QCOMPARE(f.store->getRawValue(QStringLiteral("speex_filter"), QStringLiteral("160")), QStringLiteral("160"));
        QCOMPARE(f.store->getRawValue(QStringLiteral("aec_type"), QStringLiteral("2")), QStringLiteral("2"));
    }

    void seedsFromShippedFileOnce()
    {
        Fixture f(QStringLiteral("seed"));
        Fixture::writeRaw(f.shipped, QStringLiteral("common/webrtc_level"), QStringLiteral("3"));
        Fixture::writeRaw(f.shipped, QStringLiteral("common/guide_over"), QStringLiteral("MQ=="));
        // A fresh store, so that it starts with the shipped file in place.
        f.reopen();
        const QByteArray shippedBytes = fileBytes(f.shipped);

        LogCapture log;
        // MQ== decodes to "1", which differs from the default "0", so the value can only have come
        // from the shipped file.
        QCOMPARE(f.store->getCommonValue(QStringLiteral("guide_over"), QStringLiteral("0")), QStringLiteral("1"));
        QCOMPARE(f.store->getRawValue(QStringLiteral("webrtc_level")), QStringLiteral("3"));
        // The copy is byte for byte. The log capture began after reopen() and still gets the copy
        // line, so the copying belongs to the first read and not to the constructor.
        QCOMPARE(fileBytes(f.setting), shippedBytes);
        QVERIFY(log.contains(QStringLiteral("ini copy from %1 to %2 ret=1").arg(f.shipped, f.setting)));

        // The user's copy lives on without the shipped file, which is never read again.
        f.store->setCommonValue(QStringLiteral("guide_over"), QStringLiteral("2"));
        // Saves the "2" and starts a new store, which now finds a user file and has no reason to
        // copy.
        f.reopen();
        QVERIFY(QFile::remove(f.shipped));
        // The shipped file returns with a different value, "3". Copying it again would overwrite
        // the user's "2".
        Fixture::writeRaw(f.shipped, QStringLiteral("common/guide_over"), QStringLiteral("Mw=="));
        log.clear();
        QCOMPARE(f.store->getCommonValue(QStringLiteral("guide_over")), QStringLiteral("2"));
        QCOMPARE(f.store->getRawValue(QStringLiteral("webrtc_level")), QStringLiteral("3"));
        QVERIFY(!log.contains(QStringLiteral("ini copy")));
    }

    void noShippedFileStartsEmpty()
    {
        Fixture f(QStringLiteral("noseed"));
        LogCapture log;
        QCOMPARE(f.store->getCommonValue(QStringLiteral("uuid")), QString());
        QVERIFY(!log.contains(QStringLiteral("ini copy")));
        f.store->setCommonValue(QStringLiteral("uuid"), QStringLiteral("u1"));
        // Destroys the store and so forces the write; the event loop is not needed for it.
        f.reopen();
        QCOMPARE(Fixture::readRaw(f.setting, QStringLiteral("common/uuid")), QStringLiteral("dTE="));
    }

    void firstUseFromWorkerIsWrittenBackByEventLoop()
    {
        Fixture f(QStringLiteral("worker"));
        // The worker runs just this lambda and no event loop of its own, so the write back has to
        // be done by the main thread's loop.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            f.store->setCommonValue(QStringLiteral("vorx_last_sn"), QStringLiteral("SN1"));
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        // The thread object is gone before the file is checked, so the write cannot depend on it.
        worker.reset();
        // Read the disk: QSettings objects of one process share what they hold in memory.
        QTRY_VERIFY(fileBytes(f.setting).contains("vorx_last_sn=U04x"));
    }

    // A write that does not reach the disk is logged with its key and the status, never
    // with the value. A folder below a regular file is unwritable even for root.
    void failedWriteIsLogged_data()
    {
        // Two files by two outcomes. The writable rows are the counterpart that shows no failure
        // is logged when the write succeeds.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("writable");
        QTest::newRow("system.ini") << "system" << false;
        QTest::newRow("setting.ini, written back by the event loop") << "setting" << false;
        QTest::newRow("system.ini written") << "system" << true;
        QTest::newRow("setting.ini written") << "setting" << true;
    }
    void failedWriteIsLogged()
    {
        QFETCH(QString, file);
        QFETCH(bool, writable);
        Fixture f(QStringLiteral("unwritable"));
        // For the unwritable rows the INI files are placed below a path that is a regular file, so
        // neither their folder nor the files can be created.
        const QString folder = writable ? f.folder : f.folder + QStringLiteral("/blocker");
        QFile blocker(f.folder + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A store of its own over the chosen folder; the fixture only lends its paths.
        VorxSetting store(f.shipped, folder + QStringLiteral("/setting.ini"), folder + QStringLiteral("/system.ini"));
        const QString value = QStringLiteral("secret-value");
        const QString stored = QStringLiteral("c2VjcmV0LXZhbHVl"); // its GBK Base64 form

        LogCapture log;
        // Evaluated anew at each call, so QTRY_COMPARE sees lines that arrive while it waits.
        const auto failures = [&log] { return log.messages().filter(QStringLiteral("settings write failed")); };
        if (file == QLatin1String("system")) {
            store.setSystemValue(QStringLiteral("token"), value);
            // The system write happens within the call, so the count is final here and needs no
            // waiting.
            QCOMPARE(failures().size(), writable ? 0 : 1);
        } else {
            // Two keys change before the event loop runs, and their shared write back is expected
            // to produce one failure line rather than one per key.
            store.setCommonValue(QStringLiteral("token"), value);
            store.setCommonValue(QStringLiteral("uuid"), QStringLiteral("u1"));
            if (writable)
                QTRY_VERIFY(fileBytes(folder + QStringLiteral("/setting.ini")).contains(stored.toLatin1()));
            else
                QTRY_COMPARE(failures().size(), 1);
        }
        if (!writable) {
            const QString line = failures().value(0);
            QVERIFY2(line.contains(QStringLiteral("common/token")) && line.contains(QStringLiteral("AccessError")),
                     qPrintable(line));
            QVERIFY(!line.contains(value) && !line.contains(stored));
        }
        // Looks at all captured messages in all four rows, not just the failure line, for the
        // value in plain or encoded form.
        for (const QString &message : log.messages())
            QVERIFY(!message.contains(value) && !message.contains(stored));
    }

    void manyThreadsLoseNothing()
    {
        Fixture f(QStringLiteral("threads"));
        constexpr int threadCount = 8;
        constexpr int perThread = 150;
        // The threads spin on this flag until all have been started, which makes their writes
        // overlap instead of running one after the other.
        std::atomic<bool> go{false};
        std::atomic<int> wrongReads{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back(QThread::create([&, t] {
                while (!go.load()) {
                }
                for (int i = 0; i < perThread; ++i) {
                    // The thread number is part of the key, so no two threads write the same entry
                    // and a wrong read back can only come from interference.
                    const QString key = QStringLiteral("k%1_%2").arg(t).arg(i);
                    const QString value = QString::fromUtf8("值%1-%2").arg(t).arg(i);
                    f.store->setCommonValue(key, value);
                    if (f.store->getCommonValue(key) != value)
                        ++wrongReads;
                    // Six of the 150 rounds (0, 25, up to 125) also write system.ini, which makes
                    // 48 of those slower direct writes among 1200 common ones.
                    if (i % 25 == 0)
                        f.store->setSystemValue(key, value);
                }
            }));
            threads.back()->start();
        }
        go = true;
        // Let the event loop write setting.ini back while the writers run.
        for (auto &thread : threads)
            while (!thread->wait(1))
                QCoreApplication::processEvents();
        QCOMPARE(wrongReads.load(), 0);

        // Drops the store and reads everything back through a new one, so values still held in
        // memory have to reach the file.
        f.reopen();
        const QSettings ini(f.setting, QSettings::IniFormat);
        const QSettings system(f.system, QSettings::IniFormat);
        for (int t = 0; t < threadCount; ++t) {
            for (int i = 0; i < perThread; ++i) {
                const QString key = QStringLiteral("k%1_%2").arg(t).arg(i);
                const QString value = QString::fromUtf8("值%1-%2").arg(t).arg(i);
                QCOMPARE(f.store->getCommonValue(key), value);
                // Asks the INI file directly, independent of what the store returns for the key.
                QVERIFY(!ini.value(QStringLiteral("common/") + key).toString().isEmpty());
                if (i % 25 == 0)
                    QCOMPARE(f.store->getSystemValue(key), value);
            }
        }
    }

    void instanceUsesProgramFiles()
    {
        VorxSetting *store = VorxSetting::instance();
        QCOMPARE(VorxSetting::instance(), store);
        store->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserName),
                        QStringLiteral("abc"));
        const QString setting = SystemConfig::configPath() + QStringLiteral("setting.ini");
        // Guards against a run on a person's real settings. The slash makes the prefix a whole
        // folder name, so /tmp/a1 does not pass for /tmp/a.
        QVERIFY(setting.startsWith(TestEnvironment::dataRoot() + QLatin1Char('/')));
        // setting.ini is written later by the event loop, hence the polling; the system.ini check
        // below has to hold at once.
        QTRY_VERIFY(fileBytes(setting).contains("user_name=YWJj"));

        const QString system = SystemConfig::sysConfigPath() + QStringLiteral("system.ini");
        QVERIFY(system.startsWith(TestEnvironment::dataRoot() + QLatin1Char('/')));
        store->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), QStringLiteral("1.5"));
        QVERIFY(fileBytes(system).contains("display_scale_value=MS41"));
    }

    // Another process reading system.ini sees a write as soon as the call returns.
    void systemValueVisibleToSecondProcess()
    {
        const QString value = QString::fromUtf8("1.25 缩放");
        VorxSetting::instance()->setSystemValue(QStringLiteral("display_scale_value_last"), value);
        QProcess child;
        // Starts this same executable with three arguments, which makes argc 4 and selects the
        // branch at the top of main. A second process shares no QSettings memory with this one, so
        // it sees only what is on disk.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--read-system"), TestEnvironment::dataRoot(),
                     QStringLiteral("display_scale_value_last")});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        // An exact comparison, so the child must print the value alone, in UTF-8 and without a
        // newline.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), value);
    }
};

// Child of systemValueVisibleToSecondProcess: prints one machine-wide value.
static int readSystemValue(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Comes before the first use of instance(), so that the store works on the parent's folder and
    // not on the default one.
    SystemConfig::setDataRootForTests(QString::fromLocal8Bit(argv[2]));
    // The "?" default lets the parent tell a missing entry from a stored value.
    const QString value = VorxSetting::instance()->getSystemValue(QString::fromLatin1(argv[3]), QStringLiteral("?"));
    std::fputs(value.toUtf8().constData(), stdout);
    return 0;
}

int main(int argc, char *argv[])
{
    // Tested before any preparation: the child takes its data root from the parent and must not
    // set up an environment of its own.
    if (argc == 4 && std::strcmp(argv[1], "--read-system") == 0)
        return readSystemValue(argc, argv);
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    TestVorxSetting test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));
}

#include "tst_vorxsetting.moc"
