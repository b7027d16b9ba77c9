#include "platform/secrets/SecretProtector.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

const QString kContext = QStringLiteral("login/token");

} // namespace

class TestSecretProtector : public QObject
{
    Q_OBJECT
private slots:
    void roundTripThroughAPrivateKeyFile()
    {
        const QString keyFile = TestEnvironment::freshFolder(QStringLiteral("secrets")) + QStringLiteral("/secret.key");
        SecretProtector protector(keyFile);
        const QString token = QStringLiteral("eyJhbGciOi.token-value");
        const std::optional<QString> stored = protector.protect(token, kContext);
        QVERIFY2(stored, qPrintable(protector.lastError()));
        QVERIFY(SecretProtector::isProtected(*stored));
        QVERIFY(!stored->contains(token));
        QCOMPARE(modeOf(keyFile), mode_t(0600));
        QCOMPARE(QFileInfo(keyFile).size(), qint64(32));

        // Fresh nonce each time; a second protector of the same user reads both.
        const std::optional<QString> again = protector.protect(token, kContext);
        QVERIFY(again && *again != *stored);
        SecretProtector later(keyFile);
        QCOMPARE(later.reveal(*stored, kContext).value_or(QStringLiteral("failed")), token);
        QCOMPARE(later.reveal(*again, kContext).value_or(QStringLiteral("failed")), token);
    }

    void plainLegacyValueReadsUnchanged()
    {
        SecretProtector protector(TestEnvironment::freshFolder(QStringLiteral("secrets")) + QStringLiteral("/secret.key"));
        QCOMPARE(protector.reveal(QStringLiteral("plain-old-token"), kContext).value_or(QStringLiteral("failed")),
                 QStringLiteral("plain-old-token"));
        QCOMPARE(protector.protect(QString(), kContext).value_or(QStringLiteral("failed")), QString());
        QCOMPARE(protector.reveal(QString(), kContext).value_or(QStringLiteral("failed")), QString());
    }

    void refusesWhatItCannotVouchFor_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("altered text") << "altered";
        QTest::newRow("other setting") << "context";
        QTest::newRow("other key file") << "key";
        QTest::newRow("truncated") << "truncated";
    }
    void refusesWhatItCannotVouchFor()
    {
        QFETCH(QString, change);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("secrets"));
        SecretProtector protector(folder + QStringLiteral("/secret.key"));
        QString stored = protector.protect(QStringLiteral("refresh-token"), kContext).value_or(QString());
        QVERIFY(!stored.isEmpty());
        QString context = kContext;
        std::unique_ptr<SecretProtector> reader(new SecretProtector(folder + QStringLiteral("/secret.key")));
        if (change == QLatin1String("altered")) {
            const int at = stored.size() - 5;
            stored[at] = stored.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        } else if (change == QLatin1String("context")) {
            context = QStringLiteral("login/refreshtoken");
        } else if (change == QLatin1String("key")) {
            reader.reset(new SecretProtector(folder + QStringLiteral("/other.key")));
            QVERIFY(reader->protect(QStringLiteral("x"), kContext));
        } else {
            stored.truncate(12);
        }
        QVERIFY(!reader->reveal(stored, context));
        QVERIFY(!reader->lastError().isEmpty());
    }

    void noKeyMeansNoProtectedValue()
    {
        // A key file below a regular file can never be created, not even by root.
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("secrets"));
        QFile blocker(folder + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SecretProtector protector(folder + QStringLiteral("/file/secret.key"));
        QVERIFY(!protector.protect(QStringLiteral("token"), kContext));
        QVERIFY(!protector.lastError().isEmpty());
    }

    void openKeyFileIsMadePrivate()
    {
        const QString keyFile = TestEnvironment::freshFolder(QStringLiteral("secrets")) + QStringLiteral("/secret.key");
        const QString stored = SecretProtector(keyFile).protect(QStringLiteral("t"), kContext).value_or(QString());
        QVERIFY(::chmod(QFile::encodeName(keyFile).constData(), 0644) == 0);
        SecretProtector protector(keyFile);
        QCOMPARE(protector.reveal(stored, kContext).value_or(QStringLiteral("failed")), QStringLiteral("t"));
        QCOMPARE(modeOf(keyFile), mode_t(0600));
    }

    void symlinkedOrDamagedKeyFile()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("secrets"));
        const QString keyFile = folder + QStringLiteral("/secret.key");
        const QString elsewhere = folder + QStringLiteral("/elsewhere.key");
        const QString stored = SecretProtector(elsewhere).protect(QStringLiteral("t"), kContext).value_or(QString());
        QVERIFY(QFile::link(elsewhere, keyFile));
        // Never read through a link...
        QVERIFY(!SecretProtector(keyFile).reveal(stored, kContext));
        // ...and a new key replaces the link itself, leaving its target alone.
        SecretProtector protector(keyFile);
        QVERIFY(protector.protect(QStringLiteral("u"), kContext));
        QVERIFY(!QFileInfo(keyFile).isSymLink());
        QCOMPARE(modeOf(keyFile), mode_t(0600));
        QCOMPARE(SecretProtector(elsewhere).reveal(stored, kContext).value_or(QStringLiteral("failed")), QStringLiteral("t"));

        QFile damaged(keyFile);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("short");
        damaged.close();
        SecretProtector renewed(keyFile);
        const std::optional<QString> fresh = renewed.protect(QStringLiteral("v"), kContext);
        QVERIFY(fresh);
        QCOMPARE(QFileInfo(keyFile).size(), qint64(32));
        QCOMPARE(SecretProtector(keyFile).reveal(*fresh, kContext).value_or(QStringLiteral("failed")), QStringLiteral("v"));
    }
};

NERBO_TEST_MAIN(TestSecretProtector)
#include "tst_secretprotector.moc"
