/*
 * Keeps the signed-in session as text entries of the settings store and judges from a stored
 * deadline whether it is still valid. The two credentials pass through the protector on their way
 * in and out, while the other fields are stored as they are. checkToken ties the parts together:
 * it compares the deadline with the clock, clears the session once it has passed, or hands the
 * refresh token to the installed operations when little time is left. Requests to the cloud go
 * through one shared pointer that is looked up anew on each call.
 */
#include "UserManager.h"

#include "core/log/LogLine.h"
#include "core/session/AccountOperations.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"

#include <QDateTime>
#include <QObject>

#include <atomic>

namespace {

std::atomic<AccountOperations *> g_operations{nullptr}; // not owned

// An entry that is missing and one that holds an empty string both come back as defaultValue,
// which is why loginOut can clear by writing empty strings.
QString loginValue(const char *key, const QString &defaultValue = QString())
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), defaultValue);
}

void setLoginValue(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// What binds a protected value to its entry.
QString credentialContext(const char *key)
{
    // Token gives "login/token". Protecting and revealing must use the same text for a key, so a
    // renamed group or key also affects credentials already stored.
    return QLatin1String(SettingKeys::GroupLogin) + QLatin1Char('/') + QLatin1String(key);
}

} // namespace

UserManager *UserManager::instance()
{
    return Singleton<UserManager>::instance();
}

UserManager::UserManager() : m_protector(SecretProtector::userKeyFilePath(SystemConfig::configPath())) {}

QString UserManager::readCredential(const char *key)
{
    // An empty entry means signed out and returns before the protector is asked, so it logs
    // nothing.
    const QString stored = loginValue(key);
    if (stored.isEmpty())
        return QString();
    const std::optional<QString> plain = m_protector.reveal(stored, credentialContext(key));
    // The caller sees an unreadable credential as an empty one, but the stored entry is left
    // untouched and can be tried again on the next read.
    if (!plain) {
        LOG_LINE(QStringLiteral("%1 unreadable: %2").arg(QLatin1String(key), m_protector.lastError()));
        return QString();
    }
    // A value from before protection: store it protected now. Should that fail, the value
    // stays as it was stored rather than ending the session.
    if (!SecretProtector::isProtected(stored)) {
        // Rewrites the entry during the read, so the next call finds it protected and skips this
        // branch. The caller gets the plain text whether or not the rewrite works.
        if (const std::optional<QString> protectedValue = m_protector.protect(*plain, credentialContext(key)))
            setLoginValue(key, *protectedValue);
        else
            LOG_LINE(QStringLiteral("%1 left in its old plain form, it cannot be protected: %2")
                         .arg(QLatin1String(key), m_protector.lastError()));
    }
    return *plain;
}

void UserManager::writeCredential(const char *key, const QString &value)
{
    const std::optional<QString> stored = m_protector.protect(value, credentialContext(key));
    if (!stored) {
        LOG_LINE(QStringLiteral("%1 not stored, it cannot be protected: %2").arg(QLatin1String(key), m_protector.lastError()));
        // Empties the entry instead of leaving it alone, since the previous credential would
        // otherwise stay in place and be read as if it were the new one.
        setLoginValue(key, QString());
        return;
    }
    setLoginValue(key, *stored);
}

QString UserManager::token()
{
    return readCredential(SettingKeys::Token);
}

QString UserManager::refreshToken()
{
    return readCredential(SettingKeys::RefreshToken);
}

QString UserManager::userId()
{
    return loginValue(SettingKeys::UserUserId);
}

QString UserManager::userName()
{
    return loginValue(SettingKeys::UserName);
}

QString UserManager::userCaller()
{
    return loginValue(SettingKeys::UserCaller);
}

QString UserManager::userDomain()
{
    return loginValue(SettingKeys::UserDomain);
}

QString UserManager::userTag()
{
    return loginValue(SettingKeys::UserTag);
}

void UserManager::setToken(const QString &token)
{
    writeCredential(SettingKeys::Token, token);
}

void UserManager::setRefreshToken(const QString &refreshToken)
{
    writeCredential(SettingKeys::RefreshToken, refreshToken);
}

void UserManager::setUserName(const QString &name)
{
    setLoginValue(SettingKeys::UserName, name);
}

void UserManager::setTokenValidTime(qint64 lifetimeSeconds)
{
    // Turns a lifetime into an absolute deadline by this machine's clock: 3600 set at second 1000
    // stores "4600". checkToken reads the same clock, so the two stay comparable across a restart.
    setLoginValue(SettingKeys::LocalTokenValidTime, QString::number(QDateTime::currentSecsSinceEpoch() + lifetimeSeconds));
}

void UserManager::loginOut()
{
    LOG_LINE(QStringLiteral("loginOut"));
    // UserAutoBackup is in the same group but not in this list, so it outlives the sign-out. A new
    // key that belongs to the session has to be added here to be cleared.
    for (const char *key : {SettingKeys::LoginType, SettingKeys::RefreshToken, SettingKeys::RefreshTokenExpire,
                            SettingKeys::Token, SettingKeys::TokenExpire, SettingKeys::UserUserId,
                            SettingKeys::UserCaller, SettingKeys::UserHeadUrl, SettingKeys::UserName,
                            SettingKeys::UserWsDomain, SettingKeys::UserDomain, SettingKeys::UserTag,
                            SettingKeys::UserNickname, SettingKeys::UserSex})
        setLoginValue(key, QString());
    // A deadline of 0 has already passed, so the next checkToken returns false.
    setLoginValue(SettingKeys::LocalTokenValidTime, QStringLiteral("0"));
}

void UserManager::save(const LoginBean &bean)
{
    if (AccountOperations *ops = operations("save"))
        ops->save(bean);
}

bool UserManager::checkToken()
{
    // Text that is no base-10 number reads as 0, an expired session.
    const qint64 deadline = loginValue(SettingKeys::LocalTokenValidTime, QStringLiteral("0")).toLongLong(nullptr, 10);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The deadline second itself counts as expired: with deadline 4600, 4599 is still valid and
    // 4600 is not.
    if (now >= deadline) {
        loginOut();
        return false;
    }
    // Exactly 604800 seconds left sends nothing, 604799 does. The session is still valid here, so
    // the result is true whether or not the renewal could be sent. No note is kept of a renewal
    // under way, so each call inside the window asks again until the deadline moves.
    if (deadline - now < RenewalWindowSeconds) {
        if (AccountOperations *ops = operations("token renewal"))
            ops->renewToken(refreshToken());
    }
    return true;
}

QString UserManager::selfSpeakerName()
{
    QString name = userName();
    if (name.isEmpty()) {
        const QString phone = userCaller();
        // Keeps the first three and last four digits: "12345678901" becomes "123 **** 8901". A
        // number of another length is shown whole, and an empty one stays empty for the fallback
        // below.
        name = phone.size() == 11 ? phone.left(3) + QStringLiteral(" **** ") + phone.right(4) : phone;
    }
    return name.isEmpty() ? QObject::tr("Me :") : name + QObject::tr(":");
}

QString UserManager::speakerName(const QString &roleKey, qint16 number) const
{
    // The number is appended without a space, so 2 gives "Speaker2" when no translation applies.
    Q_UNUSED(roleKey)
    return QObject::tr("Speaker") + QString::number(number);
}

void UserManager::httpBizAll()
{
    if (AccountOperations *ops = operations("httpBizAll"))
        ops->httpBizAll();
}

void UserManager::httpSetConfig()
{
    if (AccountOperations *ops = operations("httpSetConfig"))
        ops->httpSetConfig();
}

void UserManager::httpRecordCategory()
{
    if (AccountOperations *ops = operations("httpRecordCategory"))
        ops->httpRecordCategory();
}

void UserManager::httpCategorySort(const QList<RecordCategoryEntity> &categories)
{
    if (AccountOperations *ops = operations("httpCategorySort"))
        ops->httpCategorySort(categories);
}

void UserManager::httpLanguages()
{
    if (AccountOperations *ops = operations("httpLanguages"))
        ops->httpLanguages();
}

void UserManager::transferPackages()
{
    if (AccountOperations *ops = operations("transferPackages"))
        ops->transferPackages();
}

void UserManager::httpUserInfo()
{
    if (AccountOperations *ops = operations("httpUserInfo"))
        ops->httpUserInfo();
}

void UserManager::httpConfiglinkUrl()
{
    if (AccountOperations *ops = operations("httpConfiglinkUrl"))
        ops->httpConfiglinkUrl();
}

void UserManager::httpLogout(std::function<void()> callback)
{
    // The callback is moved only when operations are installed, so it is still intact for the
    // other branch, where it runs before this method returns. A caller must therefore cope with
    // both an immediate and a later call.
    if (AccountOperations *ops = operations("httpLogout"))
        ops->httpLogout(std::move(callback));
    else if (callback)
        callback(); // the caller signs out locally all the same
}

void UserManager::setAccountOperations(AccountOperations *operations)
{
    g_operations.store(operations);
}

AccountOperations *UserManager::operations(const char *what)
{
    // Loaded once into a local, so the pointer tested for null is the one returned. Callers use it
    // at once and do not keep it, because the installed object can be replaced or removed.
    AccountOperations *ops = g_operations.load();
    if (!ops)
        LOG_LINE(QStringLiteral("%1 not sent: no account operations installed").arg(QLatin1String(what)));
    return ops;
}
