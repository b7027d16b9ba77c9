#pragma once

#include <QList>
#include <QString>

#include <functional>

class LoginBean;
class RecordCategoryEntity;

// What UserManager hands to the account layer: storing a sign-in reply, the token renewal
// and the account configuration requests, which need the cloud client, the record store and
// the configuration model. The account layer installs its implementation at start-up
// (UserManager::setAccountOperations); each operation is called on the GUI thread when the
// UserManager operation of the same name is.
class AccountOperations
{
public:
    virtual ~AccountOperations() = default;

    virtual void save(const LoginBean &bean) = 0;
    // Sends the token renewal with the stored refresh token; the reply updates the session.
    virtual void renewToken(const QString &refreshToken) = 0;

    virtual void httpBizAll() = 0;
    virtual void httpSetConfig() = 0;
    virtual void httpRecordCategory() = 0;
    virtual void httpCategorySort(const QList<RecordCategoryEntity> &categories) = 0;
    virtual void httpLanguages() = 0;
    virtual void transferPackages() = 0;
    virtual void httpUserInfo() = 0;
    virtual void httpConfiglinkUrl() = 0;
    virtual void httpLogout(std::function<void()> callback) = 0;
};
