/*
 * Runs LanguageCache::write against real folders and checks both the returned flag and what is on
 * disk afterwards. The data table pairs a starting state with the expected result, and one test
 * body builds that state, writes a single entry and inspects the path and its folder.
 */
#include "account/LanguageCache.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

// Writing the language cache files: whole or not at all.
class TestLanguageCache : public QObject
{
    Q_OBJECT
private slots:
    // The two failing rows differ in cause: a folder already occupies the file's path, or the
    // parent folder does not exist.
    void writeReplacesTheFileWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("before");  // "file", "folder" (a folder in the file's place) or "none"
        QTest::addColumn<bool>("parentExists");
        QTest::addColumn<bool>("written");
        QTest::newRow("replaces a file") << "file" << true << true;
        QTest::newRow("creates a file") << "none" << true << true;
        QTest::newRow("folder in the way") << "folder" << true << false;
        QTest::newRow("missing folder") << "none" << false << false;
    }
    void writeReplacesTheFileWholeOrNotAtAll()
    {
        QFETCH(QString, before);
        QFETCH(bool, parentExists);
        QFETCH(bool, written);
        // The row's tag is part of the folder name, so the listing at the end cannot pick up
        // another row's files.
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("cache-") + QTest::currentDataTag());
        // The "/missing" folder is not created here, and the write is expected to return false
        // instead of creating it.
        const QString parent = parentExists ? folder : folder + QStringLiteral("/missing");
        const QString path = parent + QStringLiteral("/asr_curr_lang.tsn");
        const QByteArray old = "[{\"lang\":\"old\"}]";
        if (before == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        } else if (before == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        }
        const QJsonArray array{QJsonObject{{QStringLiteral("lang"), QStringLiteral("ja-JP")},
                                           {QStringLiteral("name"), QStringLiteral("日本語")}}};
        QCOMPARE(LanguageCache::write(path, QJsonDocument(array)), written);

        QFile file(path);
        if (written) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The bytes are compared exactly: compact JSON, keys in sorted order as QJsonObject
            // keeps them, and the name as plain UTF-8.
            QCOMPARE(file.readAll(), QStringLiteral("[{\"lang\":\"ja-JP\",\"name\":\"日本語\"}]").toUtf8());
            QCOMPARE(LanguageCache::read(path).size(), 1);
        } else if (before == QLatin1String("folder")) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QVERIFY(!file.exists());
        }
        // Nothing is left beside the file.
        if (parentExists)
            QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     before == QLatin1String("none") && !written ? QStringList() : QStringList{"asr_curr_lang.tsn"});
    }
};

NERBO_TEST_MAIN(TestLanguageCache)
#include "tst_languagecache.moc"
