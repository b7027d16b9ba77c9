/*
 * Checks SecretProtector against real key files: a text is protected under a context string and
 * must read back with the same key file and the same context. Protectors in a test share nothing
 * but the key file on disk, so a second object on the same path shows what persists. A refusal
 * shows as an empty optional together with a non-empty lastError(). Where a value is expected,
 * value_or("failed") turns a refusal into a text that differs from the expected one, so the
 * comparison reports it.
 */
#include "platform/secrets/SecretProtector.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link is examined itself and not followed. The mask drops the file type bits:
// 0100600 becomes 0600. A path that cannot be examined gives 0, which fails a comparison with
// 0600.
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
        // The test puts no key file there, so by now the protector has made one itself, open to
        // its owner alone and 32 bytes long.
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
        // Text that is not in the protected form comes back as it is, without an error, so
        // settings stored in plain text stay readable.
        QCOMPARE(protector.reveal(QStringLiteral("plain-old-token"), kContext).value_or(QStringLiteral("failed")),
                 QStringLiteral("plain-old-token"));
        // Empty text stays empty in both directions. A null and an empty QString compare equal, so
        // either passes, while a refusal would read "failed".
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
        // The reader has the same key file as the writer, so without a change the value would be
        // revealed. Each branch below spoils one thing, which ties the refusal to that change.
        std::unique_ptr<SecretProtector> reader(new SecretProtector(folder + QStringLiteral("/secret.key")));
        if (change == QLatin1String("altered")) {
            const int at = stored.size() - 5;
            // An 'A' becomes 'B' and anything else becomes 'A', so the text is certain to differ
            // while its length stays the same. With 60 characters the one at index 55 changes.
            stored[at] = stored.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        } else if (change == QLatin1String("context")) {
            context = QStringLiteral("login/refreshtoken");
        } else if (change == QLatin1String("key")) {
            reader.reset(new SecretProtector(folder + QStringLiteral("/other.key")));
            // Protecting something first gives the reader a working key in other.key. The refusal
            // then comes from the wrong key and not from a missing one.
            QVERIFY(reader->protect(QStringLiteral("x"), kContext));
        } else {
            // The remaining twelve characters must still count as protected: taken for a plain old
            // value, they would be returned unchanged and the check below would fail.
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
        // The result is empty rather than the plain token, so a caller has to deal with the
        // failure and cannot store the token unprotected by accident.
        QVERIFY(!protector.protect(QStringLiteral("token"), kContext));
        QVERIFY(!protector.lastError().isEmpty());
    }

    void openKeyFileIsMadePrivate()
    {
        const QString keyFile = TestEnvironment::freshFolder(QStringLiteral("secrets")) + QStringLiteral("/secret.key");
        const QString stored = SecretProtector(keyFile).protect(QStringLiteral("t"), kContext).value_or(QString());
        // With 0644 the group and others can read the key. The next protector must still reveal
        // the value, and the file must be back at 0600 afterwards.
        QVERIFY(::chmod(QFile::encodeName(keyFile).constData(), 0644) == 0);
        SecretProtector protector(keyFile);
        QCOMPARE(protector.reveal(stored, kContext).value_or(QStringLiteral("failed")), QStringLiteral("t"));
        QCOMPARE(modeOf(keyFile), mode_t(0600));
    }

    // A key file that cannot be used is reported and left alone, never replaced: the
    // values protected under it read again once the file is usable again.
    void unusableKeyFileIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("a link in its place") << "link";
        QTest::newRow("cut short") << "short";
        QTest::newRow("other owner") << "owner";
    }
    void unusableKeyFileIsNeverReplaced()
    {
        QFETCH(QString, damage);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("secrets"));
        const QString keyFile = folder + QStringLiteral("/secret.key");
        const QString saved = folder + QStringLiteral("/saved.key");
        const QByteArray keyPath = QFile::encodeName(keyFile);
        // The temporary protector is gone before the damage is done, so the one tested below can
        // get the key from nowhere but the file.
        const QString stored = SecretProtector(keyFile).protect(QStringLiteral("t"), kContext).value_or(QString());
        QVERIFY(!stored.isEmpty());
        QFile file(keyFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept so that the row that cuts the file short can write the same key back.
        const QByteArray key = file.readAll();
        file.close();

        if (damage == QLatin1String("folder")) {
            QVERIFY(QFile::rename(keyFile, saved));
            QVERIFY(QDir().mkdir(keyFile));
        } else if (damage == QLatin1String("link")) {
            QVERIFY(QFile::rename(keyFile, saved));
            QVERIFY(QFile::link(saved, keyFile)); // never read through a link
        } else if (damage == QLatin1String("short")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("short");
            file.close();
        } else if (::chown(keyPath.constData(), ::geteuid() + 4242, ::getegid()) != 0) {
            // Giving a file away normally needs root, so under an ordinary user this row is
            // skipped.
            QSKIP("cannot give the key file to another user here");
        }

        SecretProtector protector(keyFile);
        QVERIFY(!protector.reveal(stored, kContext));
        QVERIFY(!protector.lastError().isEmpty());
        // Protecting has to fail as well: a new key made here would leave the value in stored
        // unreadable.
        QVERIFY(!protector.protect(QStringLiteral("u"), kContext));
        QVERIFY(!protector.lastError().isEmpty());
        // Looked at after both calls, so it shows what they left in place of the key.
        const QFileInfo left(keyFile);
        if (damage == QLatin1String("folder")) {
            QVERIFY(left.isDir());
            QVERIFY(QDir().rmdir(keyFile));
            QVERIFY(QFile::rename(saved, keyFile));
        } else if (damage == QLatin1String("link")) {
            QVERIFY(left.isSymLink());
            QVERIFY(QFile::remove(keyFile));
            QVERIFY(QFile::rename(saved, keyFile));
        } else if (damage == QLatin1String("short")) {
            // Five bytes are the length of "short", so neither call has written to the damaged
            // file.
            QCOMPARE(left.size(), qint64(5));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(key);
            file.close();
        } else {
            QCOMPARE(left.ownerId(), ::geteuid() + 4242);
            QVERIFY(::chown(keyPath.constData(), ::geteuid(), ::getegid()) == 0);
        }

        // The same protector reads the key again on its next call.
        QCOMPARE(protector.reveal(stored, kContext).value_or(QStringLiteral("failed")), QStringLiteral("t"));
        QVERIFY(protector.protect(QStringLiteral("u"), kContext));
        // Still the length of the original key after protecting with it again.
        QCOMPARE(QFile(keyFile).size(), qint64(32));
    }
};

NERBO_TEST_MAIN(TestSecretProtector)
#include "tst_secretprotector.moc"
