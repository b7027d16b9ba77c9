#pragma once

#include "core/util/Singleton.h"
#include "platform/secrets/SecretProtector.h"

#include <QString>

// The signed-in cloud session, kept in group "login" of the settings store and read from
// there on every call, so that a change is seen at once and the session survives a
// restart. The session token and the refresh token are stored protected for the current
// system user; a value stored in plain form earlier is still read, and stored protected
// from then on.
class UserManager
{
public:
    static UserManager *instance();
    UserManager(const UserManager &) = delete;
    UserManager &operator=(const UserManager &) = delete;

    QString token();
    QString refreshToken();
    QString userId();
    QString userName();
    QString userCaller();
    QString userDomain();
    QString userTag();

    // Store the two credentials protected. When protection is not possible the value is not
    // stored at all (logged), never in plain form.
    void setToken(const QString &token);
    void setRefreshToken(const QString &refreshToken);

    void setUserName(const QString &name);
    // The session counts as valid until now + lifetime (epoch seconds).
    void setTokenValidTime(qint64 lifetimeSeconds);
    // Clears the session record; nothing else.
    void loginOut();

    // The download address of the client, filled by the account configuration requests.
    QString downloadUrl;

private:
    friend class Singleton<UserManager>;
    UserManager();

    QString readCredential(const char *key);
    void writeCredential(const char *key, const QString &value);

    SecretProtector m_protector;
};
