/*
 * Runs the application object against a local test cloud: starts without and with a valid session,
 * repeated sign-in completions, the language cache files and the prompt tone. The helpers store a
 * session, build JSON for replies and cache files, and read results back, while the cases judge by
 * request paths, log lines, live views and file contents. Singletons, settings and files on disk
 * are shared, so the order of the cases counts: the sign-in page case expects that no completion
 * has written a language file yet, and the last tone row leaves the file that the case after it
 * needs.
 */
#include "account/LanguageCache.h"
#include "account/UserAccount.h"
#include "cloud/entity/config/NewLanguageListEntiy.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/LoginEvent.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "startup/App.h"
#include "startup/PresenterManager.h"
#include "startup/PromptToneFetcher.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// Goes into the envelope of the prompt lists whose entries the fetcher is meant to go on and read.
const QString kOk = QStringLiteral("000000");
// Long enough for a loaded sanitizer build to send a sign-in completion's requests.
constexpr int kWaitMs = 30000;

// The settings are shared by the whole process and nothing here puts the old value back, so a case
// that depends on the session sets it first.
void setLogin(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// The expiry is stored as text in whole seconds since the epoch: 30 * 86400 seconds left puts it
// thirty days ahead, a negative number puts it in the past.
void signIn(qint64 secondsLeft)
{
    setLogin(SettingKeys::UserUserId, QStringLiteral("u-1"));
    setLogin(SettingKeys::LocalTokenValidTime, QString::number(QDateTime::currentSecsSinceEpoch() + secondsLeft));
}

// Repeats one code in "lang" and "p_lang" and one name in the other three fields, so that cases
// can tell entries apart by the code alone.
QJsonObject language(const QString &lang, const QString &name)
{
    return QJsonObject{{QStringLiteral("en"), name},
                       {QStringLiteral("lang"), lang},
                       {QStringLiteral("local"), name},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("p_lang"), lang}};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Replaces the whole content, and the data is on disk when the helper returns because the file
// closes with it. A failed QVERIFY leaves only this helper: the case is marked as failed but its
// next lines still run.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The name is joined on without a separator, so tipPath() has to end in one.
QString toneFile()
{
    return SystemConfig::tipPath() + QStringLiteral("SOUND_START_RECORD.pcm");
}

// An address containing "tone" gets prompt_id 3, the entry the fetcher takes; others count up from
// 1. A single address such as other.pcm therefore becomes entry 1 and the list has no entry 3, but
// a third such address would get 3 as well.
QJsonObject promptList(const QStringList &urls)
{
    QJsonArray entries;
    int id = 1;
    for (const QString &url : urls)
        entries.append(QJsonObject{{QStringLiteral("prompt_id"), url.contains(QLatin1String("tone")) ? 3 : id++},
                                   {QStringLiteral("url"), url}});
    return QJsonObject{{QStringLiteral("info_list"), entries}};
}

// How many of this process's threads carry that name (the kernel keeps 15 characters).
int threadsNamed(const QString &name)
{
    int count = 0;
    // "offline-asr-pacer" has 17 characters and is looked for as "offline-asr-pac"; compared in
    // full it would never match and the count would stay 0.
    const QString wanted = name.left(15);
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread may end between the listing and this open and is then simply not counted. The
        // name in comm ends with a newline, which trimmed() takes off.
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == wanted)
            ++count;
    }
    return count;
}

} // namespace

// The application object on the test cloud as built-in cloud and the fake hidapi, with no
// screens yet: the sign-in page or the sign-in completion, the cache files and the prompt tone.
class AppTest : public QObject
{
    Q_OBJECT

private:
    // One cloud serves every case, so a case resets it before counting, or requests made earlier
    // would be counted too.
    TestCloud m_cloud;
    QString m_appDir;

    // The endpoint paths that reached the cloud, sorted (they travel on parallel connections).
    QStringList requestPaths() const
    {
        QStringList paths;
        for (const CloudRequest &request : m_cloud.requests())
            paths << request.path;
        paths.sort();
        return paths;
    }

    // The endpoint paths in the order the program sent them, from its "url: " log lines.
    QStringList sentPaths(const LogCapture &log) const
    {
        QStringList paths;
        const QString marker = QStringLiteral("url: ") + m_cloud.baseUrl();
        for (const QString &line : log.messages()) {
            const int at = line.indexOf(marker);
            // Skipping 5 characters passes over "url: " and leaves the address, which runs up to
            // the next double quote. Taking only its path drops any query, and cutting off the
            // base address's own path gives the short form used in signInRequests(), such as
            // clientbizservice/user/info.
            if (at >= 0)
                paths << QUrl(line.mid(at + 5).section(QLatin1Char('"'), 0, 0)).path().mid(QUrl(m_cloud.baseUrl()).path().size());
        }
        return paths;
    }

    // Works on a copy, so the list from signInRequests() can be compared in sending order with
    // sentPaths() and sorted with requestPaths().
    static QStringList sorted(QStringList paths)
    {
        paths.sort();
        return paths;
    }

    // Runs the sign-in completion and waits for all its requests, so none arrives in a later case.
    void signInCompletion()
    {
        m_cloud.reset();
        App::instance()->onLoginIn();
        // The completion asks for the prompt list only while the tone file is missing: seven
        // requests go out in any case, and the list makes eight.
        QVERIFY2(m_cloud.waitForRequests(QFileInfo::exists(toneFile()) ? 7 : 8, kWaitMs), qPrintable(requestPaths().join(' ')));
        // its prompt-tone fetch over too, or the next completion asks for no prompt list
        const auto *tone = App::instance()->findChild<PromptToneFetcher *>();
        // Without a fetcher there is nothing to wait for. The wait keeps the event loop running,
        // which the fetcher needs to get its replies.
        QTRY_VERIFY_WITH_TIMEOUT(!tone || !tone->isBusy(), kWaitMs);
    }

    // The order is part of the expectation, since sentPaths() is compared with it as it stands.
    // The prompt list has its place between link/url and demo/config, so it cannot just be
    // appended at the end.
    static QStringList signInRequests(bool withPromptList)
    {
        QStringList paths{QStringLiteral("clientbizservice/base/config/bizall"),
                          QStringLiteral("clientbizservice/base/config/languages"),
                          QStringLiteral("clientbizservice/user/info"),
                          QStringLiteral("clientbizservice/transfer/group"),
                          QStringLiteral("clientbizservice/transfer/record/category"),
                          QStringLiteral("clientbizservice/base/config/link/url")};
        if (withPromptList)
            paths << QStringLiteral("clientbizservice/voice/prompt/list");
        paths << QStringLiteral("clientbizservice/demo/config");
        return paths;
    }

private slots:
    void initTestCase()
    {
        // The cloud has to be up before anything can send a request. If this fails, Qt Test runs
        // none of the cases.
        QVERIFY(m_cloud.startAsBuiltIn());
        UserAccount::install();
        // The test cloud is reached by plain http on the loopback address, which has to be let
        // through explicitly; cleanupTestCase() takes this back.
        CloudUrlPolicy::setAllowedForTesting({QStringLiteral("127.0.0.1")}, true);
        m_appDir = TestEnvironment::freshFolder(QStringLiteral("program"));
        SystemConfig::setAppDirPathForTests(m_appDir);
        // Knows two languages but suggests only "cn", so the suggestion cases can tell the
        // catalogue's list from the "fr" read from a cache file.
        const QJsonObject catalogue{
            {QStringLiteral("transfer"),
             QJsonObject{{QStringLiteral("all_languages"),
                          QJsonArray{language(QStringLiteral("en"), QStringLiteral("English")),
                                     language(QStringLiteral("cn"), QStringLiteral("Chinese"))}},
                         {QStringLiteral("suggest_languages"),
                          QJsonArray{language(QStringLiteral("cn"), QStringLiteral("Chinese"))}}}}};
        writeFile(LanguageCache::catalogueFile(), QJsonDocument(catalogue).toJson());
    }
    // Qt Test calls this after each data row too, so the requests of one row do not run into the
    // count of the next.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void cleanupTestCase()
    {
        // The screens go before the controller, since the main window may still be watching it.
        PresenterManager::instance()->teardown();
        VorxManager::destroyInstance();
        CloudUrlPolicy::resetForTesting();
    }

    // Each row spoils one half of the session: the first has a day left but no user, the second
    // has a user whose time ran out ten seconds ago.
    void withoutAValidSessionTheSignInPageShowsAndNothingStarts_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<qint64>("secondsLeft");
        QTest::newRow("no stored user") << QString() << qint64(86400);
        QTest::newRow("expired session") << QStringLiteral("u-1") << qint64(-10);
    }

    void withoutAValidSessionTheSignInPageShowsAndNothingStarts()
    {
        QFETCH(QString, userId);
        QFETCH(qint64, secondsLeft);
        // Written key by key, because signIn() always stores a user and the first row needs an
        // empty one.
        setLogin(SettingKeys::UserUserId, userId);
        setLogin(SettingKeys::LocalTokenValidTime, QString::number(QDateTime::currentSecsSinceEpoch() + secondsLeft));
        m_cloud.reset();
        // Drops screens left from an earlier row, so the views found live below were made by this
        // Run().
        PresenterManager::instance()->teardown();
        LogCapture log;
        App::instance()->Run(0, nullptr);
        QVERIFY(log.contains(QStringLiteral("启动App userId: ") + userId));
        QVERIFY(PresenterManager::instance()->isLive(QStringLiteral("LOGIN")));
        QVERIFY(PresenterManager::instance()->isLive(QStringLiteral("MAIN")));
        QVERIFY(!PresenterManager::instance()->isLive(QStringLiteral("DEVICE")));
        QVERIFY(QFileInfo::exists(SystemConfig::dbPath() + QStringLiteral("vorxdb.db")));
        // Only the sign-in page's own requests (its country lists and the IP location) go out.
        QVERIFY2(m_cloud.waitForRequests(2, kWaitMs), qPrintable(requestPaths().join(' ')));
        // The wait above is over once two requests are in; these 300 ms give an unwanted third one
        // time to arrive before the exact comparison.
        QTest::qWait(300);
        QCOMPARE(requestPaths(), (QStringList{QStringLiteral("center/base/config/country"),
                                              QStringLiteral("clientbizservice/user/other/ipLocation")}));
        // The main window may watch the controller, but the device link is not started.
        QVERIFY(!log.contains(QStringLiteral("open hid start")));
        // The sign-in completion writes this file, so its absence shows that the completion did
        // not run. This holds only while no earlier case has signed in.
        QVERIFY(!QFileInfo::exists(LanguageCache::cacheFile("asr_curr_lang")));
    }

    // Goes through three completions: the start itself, a LoginEvent handed to the event filter,
    // and a posted one. The refused tone never reaches the disk, so each of them asks for the
    // prompt list again and makes eight requests.
    void aValidSessionRunsTheSignInCompletionWithItsRequestsInOrder()
    {
        signIn(30 * 86400);
        m_cloud.reset();
        // A tone address on a foreign host is refused and nothing is written.
        m_cloud.reply(QStringLiteral("clientbizservice/voice/prompt/list"),
                      CloudReply::envelope(kOk, promptList({QStringLiteral("https://cdn.example.invalid/tone.pcm")})));
        PresenterManager::instance()->teardown();
        LogCapture log;
        App::instance()->Run(0, nullptr);
        QVERIFY(PresenterManager::instance()->isLive(QStringLiteral("DEVICE")));
        QVERIFY(!PresenterManager::instance()->isLive(QStringLiteral("LOGIN")));
        // A later copy's contact brings the main window back.
        QWidget *main = PresenterManager::instance()->view(QStringLiteral("MAIN"));
        QVERIFY(main);
        // Hidden first, so that only the signal can be what makes the window visible again.
        main->hide();
        emit App::instance()->sg_show();
        QTRY_VERIFY(main->isVisible());
        QVERIFY(log.contains(QStringLiteral("open hid start")));
        QVERIFY(m_cloud.waitForRequests(8, kWaitMs));
        // The log shows the order of sending, the cloud shows what really arrived; neither check
        // covers the other.
        QCOMPARE(sentPaths(log), signInRequests(true));
        QCOMPARE(requestPaths(), sorted(signInRequests(true)));
        // The refusal comes only after the reply to the prompt list is handled, which may be later
        // than the arrival of the eighth request.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("prompt tone address refused: https://cdn.example.invalid/tone.pcm")),
                                 kWaitMs);
        QVERIFY(!QFileInfo::exists(toneFile()));
        // Hidden entries are listed too, so a partial download under a temporary name would also
        // be noticed.
        QCOMPARE(QDir(SystemConfig::tipPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());

        // The first sign-in made the current languages from the default and read them back.
        const MoreLanguageInfo fallback = ConfigModel::instance()->defaultAsrLanguage();
        QCOMPARE(fallback.lang, QStringLiteral("en"));
        // Compared byte for byte, so the compact form and the array around the single entry are
        // checked as well.
        QCOMPARE(readAll(LanguageCache::cacheFile("asr_curr_lang")),
                 QJsonDocument(QJsonArray{fallback.toJson()}).toJson(QJsonDocument::Compact));
        QCOMPARE(ConfigModel::instance()->recordLanguages().size(), 1);
        QCOMPARE(ConfigModel::instance()->recordLanguages().first().lang, QStringLiteral("en"));

        // A later sign-in event runs the completion again; the event goes on. Each completion
        // waits for the one before to have handled its prompt list, or it would ask for none.
        const auto *tone = App::instance()->findChild<PromptToneFetcher *>();
        QVERIFY(tone);
        QTRY_VERIFY_WITH_TIMEOUT(!tone->isBusy(), kWaitMs);
        m_cloud.reset();
        log.clear();
        LoginEvent event;
        // A return value of false lets Qt pass the event on to its receiver.
        QVERIFY(!App::instance()->eventFilter(App::instance(), &event));
        QVERIFY2(m_cloud.waitForRequests(8, kWaitMs), qPrintable(requestPaths().join(' ')));
        QCOMPARE(sentPaths(log), signInRequests(true));
        QTRY_VERIFY_WITH_TIMEOUT(!tone->isBusy(), kWaitMs);
        m_cloud.reset();
        log.clear();
        // The event queue owns a posted event and deletes it after delivery, so this one is made
        // with new, while the one handed over directly above can live on the stack.
        QCoreApplication::postEvent(App::instance(), new LoginEvent());
        QVERIFY2(m_cloud.waitForRequests(8, kWaitMs), qPrintable(requestPaths().join(' ')));
        QCOMPARE(sentPaths(log), signInRequests(true));
        QTRY_VERIFY_WITH_TIMEOUT(!tone->isBusy(), kWaitMs);

        // Three sign-in completions, and each background service runs one worker.
        for (const char *worker : {"upload-pacer", "download-pacer", "offline-asr-pacer", "summary-pacer", "todo-pacer"})
            QCOMPARE(threadsNamed(QLatin1String(worker)), 1);
    }

    void currentLanguagesWithoutALanguageAreReplacedByTheDefault_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("malformed") << QByteArray("[{\"lang\":");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("no objects") << QByteArray("[1,2]");
        // Has entries, but one has an empty "lang" and the other none at all, so counting entries
        // would not be enough to accept the file.
        QTest::newRow("an entry without a language") << QByteArray("[{\"lang\":\"\",\"name\":\"\"},{\"name\":\"x\"}]");
    }

    void currentLanguagesWithoutALanguageAreReplacedByTheDefault()
    {
        QFETCH(QByteArray, stored);
        signIn(30 * 86400);
        writeFile(LanguageCache::cacheFile("asr_curr_lang"), stored);
        // Clears what an earlier row left in memory, so the languages checked below must come from
        // this completion.
        ConfigModel::instance()->setRecordLanguages({});
        signInCompletion();
        const MoreLanguageInfo fallback = ConfigModel::instance()->defaultAsrLanguage();
        QCOMPARE(readAll(LanguageCache::cacheFile("asr_curr_lang")),
                 QJsonDocument(QJsonArray{fallback.toJson()}).toJson(QJsonDocument::Compact));
        QCOMPARE(ConfigModel::instance()->recordLanguages().size(), 1);
        QCOMPARE(ConfigModel::instance()->recordLanguages().first().lang, fallback.lang);
    }

    void storedCurrentLanguagesAreReadAsTheyAre()
    {
        // The 7 is not an object and is passed over, so two entries give one language. "ja" is not
        // in the catalogue, yet it is kept.
        writeFile(LanguageCache::cacheFile("asr_curr_lang"),
                  QJsonDocument(QJsonArray{language(QStringLiteral("ja"), QStringLiteral("Japanese")), 7}).toJson());
        signInCompletion();
        QCOMPARE(ConfigModel::instance()->recordLanguages().size(), 1);
        QCOMPARE(ConfigModel::instance()->recordLanguages().first().lang, QStringLiteral("ja"));
    }

    // Three rows hold no language and leave the catalogue's "cn" in place; only the file that
    // names "fr" replaces it.
    void suggestionFilesReplaceTheCataloguesOnlyWithALanguage_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty array") << QByteArray("[]") << QStringLiteral("cn");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("cn");
        QTest::newRow("malformed") << QByteArray("{") << QStringLiteral("cn");
        QTest::newRow("one language")
            << QJsonDocument(QJsonArray{language(QStringLiteral("fr"), QStringLiteral("French"))}).toJson()
            << QStringLiteral("fr");
    }

    void suggestionFilesReplaceTheCataloguesOnlyWithALanguage()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        writeFile(LanguageCache::cacheFile("asr_reco_lang"), stored);
        // The catalogue has only a "transfer" part, so without this file the translation
        // suggestions are expected to stay empty.
        QFile::remove(LanguageCache::cacheFile("trans_reco_lang"));
        signInCompletion();
        const QList<MoreLanguageInfo> suggested = ConfigModel::instance()->languageBaseList().transferSuggestLanguages;
        QCOMPARE(suggested.size(), 1);
        QCOMPARE(suggested.first().lang, expected);
        QVERIFY(ConfigModel::instance()->languageBaseList().transSuggestLanguages.isEmpty());
    }

    void theToneArrivesOnceUnderItsFixedNameFromAnAcceptedAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("stored");
        QTest::newRow("https on a foreign host") << QStringLiteral("https://cdn.example.invalid/tone.pcm") << false;
        QTest::newRow("http on a foreign host") << QStringLiteral("http://cdn.example.invalid/tone.pcm") << false;
        // The host is an accepted one here; the fetch ends without a file because the address is
        // listed as entry 1.
        QTest::newRow("no entry 3") << QStringLiteral("https://127.0.0.1/other.pcm") << false;
        // The empty address is filled in from rootUrl() in the case itself. This row stays last,
        // as the next case starts from the file it stores.
        QTest::newRow("the cloud's own host") << QString() << true;
    }

    void theToneArrivesOnceUnderItsFixedNameFromAnAcceptedAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, stored);
        // The query belongs to the address only and must not show in the name of the stored file.
        if (url.isEmpty())
            url = m_cloud.rootUrl() + QStringLiteral("files/tone.pcm?sig=abc");
        // Every row starts without the file, so one stored earlier cannot pass for the result of
        // this fetch.
        QFile::remove(toneFile());
        m_cloud.reset();
        m_cloud.on(QStringLiteral("files/tone.pcm"), [](const CloudRequest &) { return CloudReply::file(3200, "audio/pcm"); },
                   TestCloud::Route::Raw);
        m_cloud.reply(QStringLiteral("clientbizservice/voice/prompt/list"), CloudReply::envelope(kOk, promptList({url})));
        // A fetcher of its own, apart from the application object's, so the signal and the
        // requests counted below come from this case alone.
        PromptToneFetcher fetcher;
        QSignalSpy finished(&fetcher, &PromptToneFetcher::finished);
        LogCapture log;
        fetcher.fetch();
        fetcher.fetch(); // one fetch at a time
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.first().first().toBool(), stored);
        // Two calls of fetch() but one request: the second call found the first still busy.
        QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/voice/prompt/list")).size(), 1);
        const QStringList tip = QDir(SystemConfig::tipPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (stored) {
            QCOMPARE(tip, QStringList{QStringLiteral("SOUND_START_RECORD.pcm")});
            QCOMPARE(readAll(toneFile()), CloudReply::fileBytes(3200));
            QCOMPARE(m_cloud.requests(QStringLiteral("files/tone.pcm")).size(), 1);
        } else {
            QCOMPARE(tip, QStringList());
            QVERIFY(log.contains(QStringLiteral("prompt tone address refused")));
            // The address is judged before anything is sent, so a refused one causes no request
            // for the file at all.
            QCOMPARE(m_cloud.requests(QStringLiteral("files/tone.pcm")).size(), 0);
        }
    }

    void withTheToneInPlaceTheSignInAsksNoPromptList()
    {
        // Stored by the last row of the case before; this case does not make the file itself.
        QVERIFY(QFileInfo::exists(toneFile()));
        LogCapture log;
        signInCompletion();
        QCOMPARE(sentPaths(log), signInRequests(false));
        QCOMPARE(requestPaths(), sorted(signInRequests(false)));
    }

    void theExitRequestEndsTheLoopWithZero()
    {
        LogCapture log;
        // A request to leave has no effect before the loop runs, so a zero timer sends the signal
        // from inside exec().
        QTimer::singleShot(0, PresenterManager::instance(), &PresenterManager::sg_exitApp);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(log.contains(QStringLiteral("退出App")));
    }
};

NERBO_TEST_MAIN(AppTest)
#include "tst_app.moc"
