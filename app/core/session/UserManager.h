#pragma once

#include "core/util/Singleton.h"
#include "platform/secrets/SecretProtector.h"

#include <QList>
#include <QString>

#include <functional>

class AccountOperations;
class LoginBean;
class RecordCategoryEntity;

// The signed-in cloud session, kept in group "login" of the settings store and read from
// there on every call, so that a change is seen at once and the session survives a
// restart. The session token and the refresh token are stored protected for the current
// system user; a value stored in plain form earlier is still read, and stored protected
// from then on.
//
// Storing a sign-in reply, the token renewal and the account configuration requests are
// carried out by the account layer's AccountOperations, once installed; before that they are
// logged and dropped (httpLogout still calls back). Not a QObject; GUI thread only.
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

    // Stores a sign-in reply as the session.
    void save(const LoginBean &bean);
    // False when the session's deadline has come (the session is cleared then); true
    // otherwise, sending the token renewal when fewer than RenewalWindowSeconds remain.
    bool checkToken();
    // The label of the user's own voice: the name, else the phone number (an 11-digit one
    // masked), followed by ":"; "Me :" without either.
    QString selfSpeakerName();
    // "Speaker" followed by the number; the role key does not change it.
    QString speakerName(const QString &roleKey, qint16 number) const;
    // Whether the account's cloud space counts as enabled: always.
    bool isCloudSpaceEnabled() const { return true; }

    // The account configuration requests; their replies land in the configuration model,
    // the settings, the category table and the language cache files.
    void httpBizAll();
    void httpSetConfig();
    void httpRecordCategory();
    // categories in the new order, their SORT already n - i.
    void httpCategorySort(const QList<RecordCategoryEntity> &categories);
    void httpLanguages();
    void transferPackages();
    void httpUserInfo();
    void httpConfiglinkUrl();
    // Calls callback once, when the sign-out request was answered or failed.
    void httpLogout(std::function<void()> callback);

    // Not owned; null removes it. Installed by the account layer at start-up.
    static void setAccountOperations(AccountOperations *operations);

    static constexpr qint64 RenewalWindowSeconds = 604800; // seven days

    // The download address of the client, filled by the account configuration requests.
    QString downloadUrl;

private:
    friend class Singleton<UserManager>;
    UserManager();

    // The installed operations, or null after logging that what cannot be done yet.
    static AccountOperations *operations(const char *what);

    QString readCredential(const char *key);
    void writeCredential(const char *key, const QString &value);

    SecretProtector m_protector;
};
