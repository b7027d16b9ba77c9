/*
 * Checks how UserManager keeps login values: credentials must reach setting.ini in protected form,
 * plain values pass through unchanged, and loginOut wipes the session but leaves other settings
 * alone. A case acts through UserManager and then looks at the same entry through VorxSetting, or
 * at the bytes on disk, so a wrong value cannot hide behind the accessor that wrote it. Both
 * objects are process-wide singletons and the key file stays on disk, so state carries over from
 * case to case. The slots therefore depend on their order: the case that blocks the key file has
 * to run before a key exists.
 */
#include "core/session/UserManager.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "platform/secrets/SecretProtector.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <sys/stat.h>

namespace {

// The default is a marker, not a real value, so a result of "<default>" tells that the entry is
// absent or empty in the store.
QString login(const char *key, const QString &defaultValue = QStringLiteral("<default>"))
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), defaultValue);
}

// Goes round UserManager, so the text enters the store without being protected.
void setLogin(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// setting.ini as it is on disk, once the store has written its changes.
QByteArray settingFileBytes()
{
    QTest::qWait(20); // the store writes from the event loop
    QFile file(SystemConfig::configPath() + QStringLiteral("setting.ini"));
    // An unopenable file gives an empty array, which fileHoldsNo treats as a failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The plain text, and the Base64 form the store would give it, are both absent from the file.
bool fileHoldsNo(const QString &secret)
{
    const QByteArray bytes = settingFileBytes();
    // The empty check comes first because a missing file would hold no secret either and the case
    // would pass without proving anything. The secrets passed in are ASCII, so their UTF-8 bytes
    // equal the GBK bytes the store encodes.
    return !bytes.isEmpty() && !bytes.contains(secret.toUtf8()) && !bytes.contains(secret.toUtf8().toBase64());
}

// The file holds the entry's current value (so it was written after the last change).
bool fileHoldsCurrent(const char *key)
{
    const QString stored =
        VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key));
    return settingFileBytes().contains(stored.toUtf8().toBase64());
}

QString keyFilePath()
{
    return SecretProtector::userKeyFilePath(SystemConfig::configPath());
}

using Reader = QString (UserManager::*)();
using Writer = void (UserManager::*)(const QString &);

} // namespace

// QFETCH and addColumn carry values in a QVariant, which needs these member pointer types
// registered. The macro specialises a Qt template, so it has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Writer)

class TestUserManager : public QObject
{
    Q_OBJECT
private:
    // A plain helper rather than a slot: two _data slots call it, so both credentials go through
    // the same checks.
    void credentials_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<Writer>("writer");
        QTest::newRow("token") << QByteArray(SettingKeys::Token) << &UserManager::token << &UserManager::setToken;
        QTest::newRow("refresh token") << QByteArray(SettingKeys::RefreshToken) << &UserManager::refreshToken
                                       << &UserManager::setRefreshToken;
    }

private slots:
    // First, while the manager has no key yet: a key that cannot be had keeps the
    // credential out of the file altogether.
    void credentialNeverStoredInPlain()
    {
        // A folder at this path can be neither read nor created as a file, so no key can be
        // obtained.
        QVERIFY(QDir().mkpath(keyFilePath())); // a folder where the key file belongs
        LogCapture log;
        UserManager::instance()->setToken(QStringLiteral("tok-unprotectable"));
        QCOMPARE(login(SettingKeys::Token), QStringLiteral("<default>"));
        QVERIFY(fileHoldsNo(QStringLiteral("tok-unprotectable")));
        QVERIFY(log.contains(QStringLiteral("token not stored, it cannot be protected")));
        QVERIFY(!log.contains(QStringLiteral("tok-unprotectable")));
        // Frees the path again; the cases below need a real key file there.
        QVERIFY(QDir(keyFilePath()).removeRecursively());
    }

    void credentialsProtectedAtRest_data() { credentials_data(); }
    void credentialsProtectedAtRest()
    {
        QFETCH(QByteArray, key);
        QFETCH(Reader, reader);
        QFETCH(Writer, writer);
        // The key name is part of the secret, so a mix-up between the two credentials would show
        // as a wrong value.
        const QString secret = QStringLiteral("cred-") + QString::fromLatin1(key) + QStringLiteral("-7f3a9c");
        (UserManager::instance()->*writer)(secret);
        QCOMPARE((UserManager::instance()->*reader)(), secret);
        // Reads the entry beneath UserManager: the reader returning the secret says nothing about
        // how it is stored.
        QVERIFY(SecretProtector::isProtected(login(key.constData())));
        // Has to come before the absence check. On a file not yet rewritten, the secret would be
        // missing simply because nothing had been saved.
        QVERIFY(fileHoldsCurrent(key.constData()));
        QVERIFY(fileHoldsNo(secret));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(keyFilePath()).constData(), &info), 0);
        // The mask drops the file type bits of st_mode, leaving the permissions: read and write
        // for the owner, nothing for group and others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void legacyPlainValueReadThenProtected_data() { credentials_data(); }
    void legacyPlainValueReadThenProtected()
    {
        QFETCH(QByteArray, key);
        QFETCH(Reader, reader);
        const QString legacy = QStringLiteral("legacy-") + QString::fromLatin1(key) + QStringLiteral("-0b1d");
        setLogin(key.constData(), legacy);
        QVERIFY(settingFileBytes().contains(legacy.toUtf8().toBase64())); // as an older version left it
        // This read has a side effect: it returns the plain text and also replaces the stored
        // entry with its protected form, which the next lines confirm.
        QCOMPARE((UserManager::instance()->*reader)(), legacy);
        QVERIFY(SecretProtector::isProtected(login(key.constData())));
        QVERIFY(fileHoldsCurrent(key.constData()));
        QVERIFY(fileHoldsNo(legacy));
        // The second read takes the other path, since the entry is now protected, and has to give
        // the same text.
        QCOMPARE((UserManager::instance()->*reader)(), legacy);
    }

    void unreadableCredentialReadsEmpty()
    {
        setLogin(SettingKeys::Token, QStringLiteral("nbsec1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        // The stored text must not be handed out as if it were the token.
        QCOMPARE(UserManager::instance()->token(), QString());
    }

    void plainAccessors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<Reader>("reader");
        QTest::newRow("user id") << QByteArray(SettingKeys::UserUserId) << &UserManager::userId;
        QTest::newRow("user name") << QByteArray(SettingKeys::UserName) << &UserManager::userName;
        QTest::newRow("caller") << QByteArray(SettingKeys::UserCaller) << &UserManager::userCaller;
        QTest::newRow("domain") << QByteArray(SettingKeys::UserDomain) << &UserManager::userDomain;
        QTest::newRow("tag") << QByteArray(SettingKeys::UserTag) << &UserManager::userTag;
    }
    void plainAccessors()
    {
        QFETCH(QByteArray, key);
        QFETCH(Reader, reader);
        // Clears what an earlier row or case left, and shows that an empty entry reads as empty
        // text.
        setLogin(key.constData(), QString());
        QCOMPARE((UserManager::instance()->*reader)(), QString());
        // Two Chinese characters, a space and ASCII, written as escapes so the result does not
        // depend on the source file's encoding.
        setLogin(key.constData(), QStringLiteral("\u5f20\u4e09 value"));
        QCOMPARE((UserManager::instance()->*reader)(), QStringLiteral("\u5f20\u4e09 value"));
        // Read afresh on every call.
        setLogin(key.constData(), QStringLiteral("changed"));
        QCOMPARE((UserManager::instance()->*reader)(), QStringLiteral("changed"));
    }

    void userNameAndValidity()
    {
        UserManager::instance()->setUserName(QStringLiteral("Ada"));
        QCOMPARE(login(SettingKeys::UserName), QStringLiteral("Ada"));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        UserManager::instance()->setTokenValidTime(86400);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        const qint64 stored = login(SettingKeys::LocalTokenValidTime).toLongLong();
        // The stored value is an absolute time, now plus the duration. The clock may tick during
        // the call, so it is bracketed: with before = 1000 and after = 1001, both 87400 and 87401
        // are accepted.
        QVERIFY(stored >= before + 86400 && stored <= after + 86400);
    }

    void loginOutClearsTheSessionOnly()
    {
        const QList<const char *> session = {SettingKeys::LoginType,    SettingKeys::RefreshTokenExpire,
                                             SettingKeys::TokenExpire,  SettingKeys::UserUserId,
                                             SettingKeys::UserCaller,   SettingKeys::UserHeadUrl,
                                             SettingKeys::UserName,     SettingKeys::UserWsDomain,
                                             SettingKeys::UserDomain,   SettingKeys::UserTag,
                                             SettingKeys::UserNickname, SettingKeys::UserSex};
        // Every entry gets a value first, otherwise one that loginOut forgets would look cleared.
        for (const char *key : session)
            setLogin(key, QStringLiteral("x"));
        UserManager::instance()->setToken(QStringLiteral("t"));
        UserManager::instance()->setRefreshToken(QStringLiteral("r"));
        UserManager::instance()->setTokenValidTime(3600);
        // This entry, the common uuid and downloadUrl have to survive the logout.
        setLogin(SettingKeys::UserAutoBackup, QStringLiteral("1"));
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::Uuid), QStringLiteral("install-id"));
        UserManager::instance()->downloadUrl = QStringLiteral("https://dl.example/x");

        LogCapture log;
        UserManager::instance()->loginOut();
        for (const char *key : session)
            QVERIFY2(login(key) == QStringLiteral("<default>"), key);
        QCOMPARE(login(SettingKeys::Token), QStringLiteral("<default>"));
        QCOMPARE(login(SettingKeys::RefreshToken), QStringLiteral("<default>"));
        QCOMPARE(UserManager::instance()->token(), QString());
        // The validity time is reset to "0" instead of being emptied, so the marker default does
        // not appear here.
        QCOMPARE(login(SettingKeys::LocalTokenValidTime), QStringLiteral("0"));
        QCOMPARE(login(SettingKeys::UserAutoBackup), QStringLiteral("1"));
        QCOMPARE(VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::Uuid)), QStringLiteral("install-id"));
        QCOMPARE(UserManager::instance()->downloadUrl, QStringLiteral("https://dl.example/x"));
        QVERIFY(log.contains(QStringLiteral("loginOut")));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
NERBO_TEST_MAIN(TestUserManager)
#include "tst_usermanager.moc"
