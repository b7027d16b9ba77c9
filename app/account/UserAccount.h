#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"
#include "core/session/AccountOperations.h"

#include <QByteArray>

// The session and account operations behind UserManager: stores a sign-in reply, renews the
// token, pulls the account's switches, categories, languages, packages, profile and links
// into the configuration model, the settings, the category table and the language cache
// files, and pushes the switches and the category order back. One per process, installed
// into UserManager by install(); GUI thread only, and every reply is handled there.
class UserAccount : public AccountOperations
{
public:
    // Installs the process-wide instance into UserManager (once; later calls do nothing).
    static void install();

    void save(const LoginBean &bean) override;
    void renewToken(const QString &refreshToken) override;

    void httpBizAll() override;
    void httpSetConfig() override;
    void httpRecordCategory() override;
    void httpCategorySort(const QList<RecordCategoryEntity> &categories) override;
    void httpLanguages() override;
    void transferPackages() override;
    void httpUserInfo() override;
    void httpConfiglinkUrl() override;
    void httpLogout(std::function<void()> callback) override;

    // The renewal reply: a success that carries a token and a positive lifetime replaces
    // the token and the deadline, and the refresh token when the reply names one.
    static void onRenewalReply(const QByteArray &data);
    // The languages reply, steps of the cache merge in order.
    static void onLanguagesReply(const QByteArray &data);

private:
    static void mergeRecommended(const char *fileKey, const QList<MoreLanguageInfo> &catalogue,
                                 QList<MoreLanguageInfo> &suggested, const char *successLog, const char *failLog);
};
