/*
 * Moves account data between the cloud and the local stores. A typical request captures the
 * current user id, posts a body and returns at once; the reply callback parses the bytes into a
 * bean with parsed(), leaves on a refusal, and where the data must match the signed-in user asks
 * sameSession() before applying it. Results end up in UserManager, ConfigModel, SystemConfig, the
 * login settings, the category table or the language files. The callbacks capture values and no
 * object pointers, because they run after the calling method has returned.
 */
#include "account/UserAccount.h"

#include "account/LanguageCache.h"
#include "cloud/entity/account/LoginBean.h"
#include "cloud/entity/account/TokenRenewalBean.h"
#include "cloud/entity/account/UserInfoBean.h"
#include "cloud/entity/config/BizAllBean.h"
#include "cloud/entity/config/ConfigLinkUrlBean.h"
#include "cloud/entity/config/NewLanguageListEntiy.h"
#include "cloud/entity/quota/TransferPackageBean.h"
#include "cloud/entity/record/CloudRecordCategoryListBean.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/session/UserManager.h"
#include "cloud/web/WebBusinessService.h"
#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "core/toast/ToastSink.h"
#include "store/db/Dbmanager.h"
#include "store/entity/RecordCategoryEntity.h"

#include <QJsonArray>
#include <QMetaEnum>

#include <algorithm>

namespace {

void setLogin(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// The config request carries its switches as the strings "1" and "0", not as JSON booleans.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A POST with a JSON body to the business host, with only a reply callback; true when the
// request went out.
bool postDirect(const QString &path, const QJsonObject &body, BytesCallback callback,
                ErrorTextCallback error = nullptr)
{
    HttpRequest request = HttpService::instance()->post(path, QString(), false);
    request.body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse(std::move(callback));
    // Without an error callback a transport failure is not reported to the caller; httpLogout()
    // passes one because it has to go on in that case too.
    if (error)
        request.onError(std::move(error));
    // A null result means that no request is under way, so neither callback can be expected.
    // httpLogout() relies on this return value.
    return request.exec() != nullptr;
}

// Parses data into bean; true for a successful reply.
bool parsed(const QByteArray &data, BaseEntity *bean, ResponseResult *out = nullptr)
{
    // The result lives on the stack and only points to the caller's bean, so the bean must outlive
    // the call. A null bean is used when the reply code and text are all that matters, as in
    // httpCategorySort().
    ResponseResult result;
    result.bean = bean;
    const bool ok = parseResponse(data, result);
    // Copied for a refusal as well, since that is when the caller needs the description. The copy
    // still holds the bean pointer.
    if (out)
        *out = result;
    return ok;
}

// The user's groups become categories; other users' groups stay.
void replaceCategories(const QString &userId, const QList<RecordCategoryEntity> &categories)
{
    if (!Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).replaceUserCategories(userId, categories))
        LOG_LINE(QStringLiteral("groups of %1 not stored: the store refused them").arg(userId));
}

// True while the user who sent a request is still the one signed in: a reply that comes after
// a sign-out or another user's sign-in is not the new session's to apply.
bool sameSession(const QString &userId, const char *what)
{
    // The id captured when the request was sent is compared with the id at reply time: a request
    // sent by user A and answered after user B signed in is dropped and logged.
    if (UserManager::instance()->userId() == userId)
        return true;
    LOG_LINE(QStringLiteral("%1 reply of an earlier session dropped").arg(QLatin1String(what)));
    return false;
}

void writeLogged(const QString &path, const QJsonDocument &document, const char *successLog, const char *failLog)
{
    // The outcome goes to the log and no further, so a language file that cannot be written does
    // not stop the rest of the languages reply. Both log texts need a %1 for the path.
    const bool written = LanguageCache::write(path, document);
    LOG_LINE(QString::fromLatin1(written ? successLog : failLog).arg(path));
}

} // namespace

void UserAccount::install()
{
    // A function-local static is built on the first call and lives until the process ends, so the
    // pointer handed to UserManager stays valid while the program runs.
    static UserAccount account;
    UserManager::setAccountOperations(&account);
}

// Spreads a sign-in reply over two places: the tokens and the valid time go through UserManager's
// setters, the other values straight into the login settings group. The two lifetimes are stored
// as decimal text.
void UserAccount::save(const LoginBean &bean)
{
    LOG_LINE(QStringLiteral("userid=%1").arg(bean.userid));
    UserManager *user = UserManager::instance();
    setLogin(SettingKeys::LoginType, bean.logintype);
    user->setRefreshToken(bean.refreshtoken);
    setLogin(SettingKeys::RefreshTokenExpire, QString::number(bean.refreshtoken_expire));
    user->setToken(bean.token);
    setLogin(SettingKeys::TokenExpire, QString::number(bean.token_expire));
    setLogin(SettingKeys::UserUserId, bean.userid);
    setLogin(SettingKeys::UserCaller, bean.caller);
    setLogin(SettingKeys::UserName, bean.name);
    setLogin(SettingKeys::UserWsDomain, bean.ws_domain);
    // The slash is added here, so "host" is stored as "host/" and readers of the setting can
    // append a path directly.
    setLogin(SettingKeys::UserDomain, bean.domain + QLatin1Char('/'));
    setLogin(SettingKeys::UserTag, bean.tag);
    user->setTokenValidTime(bean.token_expire);
}

void UserAccount::renewToken(const QString &refreshToken)
{
    // The reply goes to a static method, so the callback needs no this pointer and
    // onRenewalReply() can be called with bytes alone.
    WebBusinessService::userLoginRenewal(QJsonObject{{QStringLiteral("refreshtoken"), refreshToken}},
                                         [](QByteArray data) { onRenewalReply(data); });
}

void UserAccount::onRenewalReply(const QByteArray &data)
{
    TokenRenewalBean bean;
    if (!parsed(data, &bean)) {
        LOG_LINE(QStringLiteral("token renewal refused"));
        return;
    }
    // Without a token or a lifetime the session would end; the old one still holds.
    if (bean.token.isEmpty() || bean.expiresin <= 0) {
        LOG_LINE(QStringLiteral("token renewal ignored, the reply lacks a token or a lifetime: ") + bean.toString());
        return;
    }
    LOG_LINE(bean.toString());
    UserManager *user = UserManager::instance();
    // Token, stored lifetime and valid time are replaced together; updating one alone would judge
    // the new token by the old token's deadline.
    user->setToken(bean.token);
    setLogin(SettingKeys::TokenExpire, QString::number(bean.expiresin));
    user->setTokenValidTime(bean.expiresin);
    // An empty refresh token would leave the session unable to renew again.
    if (!bean.refreshtoken.isEmpty()) {
        user->setRefreshToken(bean.refreshtoken);
        // The model's configuration holds its own copy of the refresh token, which would go stale
        // if UserManager alone were updated.
        ConfigModel::instance()->appConfig().refreshToken = bean.refreshtoken;
    }
}

void UserAccount::httpBizAll()
{
    // Read now rather than in the callback, where it would name whoever is signed in by then and
    // the session check could not fail.
    const QString userId = UserManager::instance()->userId();
    postDirect(QStringLiteral("clientbizservice/base/config/bizall"), QJsonObject(), [userId](QByteArray data) {
        BizAllBean bean;
        if (!parsed(data, &bean) || !sameSession(userId, "bizall"))
            return;
        LOG_LINE(bean.toString());
        const BizUserConfig &switches = bean.user_config;
        // The switches arrive as numbers, and any value other than 0 counts as on. They go to
        // SystemConfig, from which httpSetConfig() builds its body, and to the model in a single
        // setCommonConfig() call.
        SystemConfig::setRecordAutoStartAsr(switches.real_transfer != 0);
        SystemConfig::setRecordRoleAuto(switches.auto_distinguish != 0);
        SystemConfig::setRecordShowAddress(switches.show_address != 0);
        SystemConfig::setMusicRecordAutoSubtitleModel(switches.auto_caption != 0);
        ConfigModel::CommonConfig common;
        common.realTransfer = switches.real_transfer != 0;
        common.autoDistinguish = switches.auto_distinguish != 0;
        common.showAddress = switches.show_address != 0;
        common.autoCaption = switches.auto_caption != 0;
        common.autoRecord = switches.auto_record != 0;
        ConfigModel::instance()->setCommonConfig(common);
    });
}

// Pushes the local switches as one complete set, so a change to one of them sends the current
// values of the others too. The reply is only logged: a refusal does not roll back the local
// settings.
void UserAccount::httpSetConfig()
{
    const QJsonObject body{
        {QStringLiteral("auto_backup"),
         VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin),
                                           QLatin1String(SettingKeys::UserAutoBackup),
                                           QLatin1String(SettingKeys::UserAutoBackupDefault))},
        {QStringLiteral("show_address"), flag(SystemConfig::recordShowAddress())},
        {QStringLiteral("real_transfer"), flag(SystemConfig::recordAutoStartAsr())},
        {QStringLiteral("auto_distinguish"), flag(SystemConfig::recordRoleAuto())},
        {QStringLiteral("auto_caption"), flag(SystemConfig::musicRecordAutoSubtitleModel())},
        {QStringLiteral("auto_record"), flag(SystemConfig::musicRecordAutoBuildRecord())},
    };
    postDirect(QStringLiteral("clientbizservice/user/other/config"), body, [](QByteArray data) {
        BizAllBean bean;
        LOG_LINE(QStringLiteral("httpSetConfig ret=%1").arg(parsed(data, &bean) ? 1 : 0));
    });
}

void UserAccount::httpRecordCategory()
{
    // The groups belong to the user who asked, whoever is signed in when the answer comes.
    const QString userId = UserManager::instance()->userId();
    postDirect(QStringLiteral("clientbizservice/transfer/record/category"), QJsonObject(), [userId](QByteArray data) {
        CloudRecordCategoryListBean bean;
        if (!parsed(data, &bean))
            return;
        // The size is taken once because it also drives the sort numbers below.
        const int n = bean.data_list.size();
        QList<RecordCategoryEntity> categories;
        for (int i = 0; i < n; ++i) {
            const CloudRecordCategoryEntity &cloud = bean.data_list.at(i);
            RecordCategoryEntity category;
            category.CATEGORY_ID = cloud.category_id;
            category.CATEGORY_NAME = cloud.category_name;
            category.CREATE_TIME = cloud.create_time;
            category.USERID = userId;
            category.COUNT = cloud.category_count;
            // Sort numbers fall along the reply's order: of three groups the first gets 3, the
            // next 2 and the last 1, so a higher number means nearer the front.
            category.SORT = n - i;
            categories.append(category);
        }
        // Called for an empty reply list too, which hands the table an empty set for this user. A
        // refused reply returned earlier and leaves the table alone.
        replaceCategories(userId, categories);
    });
}

// Sends the new order first and writes the table when the server has accepted it. A refusal leaves
// the stored groups as they were and shows the server's text in a toast.
void UserAccount::httpCategorySort(const QList<RecordCategoryEntity> &categories)
{
    QJsonArray order;
    const int n = categories.size();
    for (int i = 0; i < n; ++i)
        order.append(QJsonObject{{QStringLiteral("category_id"), categories.at(i).CATEGORY_ID},
                                 {QStringLiteral("sort"), n - i}});
    // The order belongs to the user who sorted, whoever is signed in when the answer comes.
    const QString userId = UserManager::instance()->userId();
    postDirect(QStringLiteral("clientbizservice/transfer/record/category/sort"),
               QJsonObject{{QStringLiteral("info_list"), order}}, [categories, userId](QByteArray data) {
                   ResponseResult result;
                   if (parsed(data, nullptr, &result))
                       replaceCategories(userId, categories);
                   else
                       ToastSink::show(2, result.desc);
               });
}

void UserAccount::httpLanguages()
{
    postDirect(QStringLiteral("clientbizservice/base/config/languages"), QJsonObject(),
               [](QByteArray data) { onLanguagesReply(data); });
}

// Settles one suggestion list, which is both input and output. When the cache file has entries,
// they replace the server's suggestions: with en and fr cached and de suggested, suggested becomes
// en and fr with labels from the catalogue. The server's list is used when the cache gives
// nothing.
void UserAccount::mergeRecommended(const char *fileKey, const QList<MoreLanguageInfo> &catalogue,
                                   QList<MoreLanguageInfo> &suggested, const char *successLog, const char *failLog)
{
    const QString path = LanguageCache::cacheFile(fileKey);
    const QList<MoreLanguageInfo> cached = LanguageCache::read(path);
    QJsonArray output;
    if (cached.isEmpty()) {
        output = MoreLanguageInfo::toJsonArray(suggested);
    } else {
        suggested = LanguageCache::refreshed(cached, catalogue);
        output = MoreLanguageInfo::toJsonArray(suggested);
    }
    // Nothing is written when both the cache and the server's suggestions are empty, so no empty
    // array is stored.
    if (!output.isEmpty())
        writeLogged(path, QJsonDocument(output), successLog, failLog);
}

void UserAccount::onLanguagesReply(const QByteArray &data)
{
    NewLanguageListEntiy bean;
    if (!parsed(data, &bean))
        return;
    // Both merges change the suggestion lists inside bean, so they have to run before bean is
    // handed to the model and before it is written as the catalogue.
    mergeRecommended("asr_reco_lang", bean.transferAllLanguages, bean.transferSuggestLanguages,
                     "online update recommend language success %1", "online update recommend language fail %1");
    mergeRecommended("trans_reco_lang", bean.transAllLanguages, bean.transSuggestLanguages,
                     "online update translate recommend language success %1",
                     "online update translate recommend language fail %1");

    ConfigModel *model = ConfigModel::instance();
    // The model receives the merged suggestions here, not the ones the server sent. It also gets
    // the new lists before it is asked for a default language below.
    model->setLanguageBaseList(bean);

    // An entry without a language code (a first start writes one before any catalogue came)
    // is no language; when nothing else is left, the catalogue's default for the locale is.
    QList<MoreLanguageInfo> named = model->recordLanguages();
    // remove_if moves the entries that have a code to the front in their old order and returns
    // where the leftovers begin.
    const auto firstUnnamed = std::remove_if(named.begin(), named.end(),
                                             [](const MoreLanguageInfo &language) { return language.lang.isEmpty(); });
    // Counted before the erase, which invalidates both iterators.
    const auto unnamed = std::distance(firstUnnamed, named.end());
    named.erase(firstUnnamed, named.end());
    QList<MoreLanguageInfo> current = LanguageCache::refreshed(named, bean.transferAllLanguages);
    // Both conditions matter. A list holding one entry with no code gives unnamed = 1 and an empty
    // current, so the default steps in; a list that was empty from the start gives unnamed = 0 and
    // stays empty.
    if (unnamed > 0 && current.isEmpty()) {
        const MoreLanguageInfo fallback = model->defaultAsrLanguage();
        LOG_LINE(QStringLiteral("current language without a code, default %1").arg(fallback.lang));
        // A default without a code would bring back the kind of entry just removed.
        if (!fallback.lang.isEmpty())
            current = {fallback};
    }
    if (!current.isEmpty())
        writeLogged(LanguageCache::cacheFile("asr_curr_lang"), QJsonDocument(MoreLanguageInfo::toJsonArray(current)),
                    "online update curr success %1", "online update curr fail %1");
    // Set even when current is empty, so the entries without a code leave the model although no
    // file is written.
    model->setRecordLanguages(current);

    // The configured language is compared as text with the enum key's name, so renaming the EN key
    // would change when the catalogue file is written.
    const char *english = QMetaEnum::fromType<ConfigNamespace::LocalLanguaueType>().valueToKey(ConfigNamespace::EN);
    if (model->appConfig().language == QLatin1String(english))
        writeLogged(LanguageCache::catalogueFile(), QJsonDocument(bean.toJson()), "update all language success %1",
                    "update all language fail %1");
}

void UserAccount::transferPackages()
{
    const QString userId = UserManager::instance()->userId();
    WebBusinessService::transferGroup(
        [userId](QByteArray data) {
            LOG_LINE(QStringLiteral("transferPackages reply"));
            // Checked before parsing, because even a refusal is passed on to the model here and
            // must not reach another user's session.
            if (!sameSession(userId, "transferPackages"))
                return;
            TransferPackageBean bean;
            const bool ok = parsed(data, &bean);
            LOG_LINE(QStringLiteral("transferPackages ret=%1 %2").arg(ok ? 1 : 0).arg(bean.toString()));
            // Handed on whatever the reply code, so the listeners hear of the refusal too; a
            // refused one (empty, read as used up) is no package that arrived.
            ConfigModel::instance()->setTransferPackage(bean, ok);
        },
        [userId](QString error) {
            LOG_LINE(QStringLiteral("transferPackages err %1").arg(error));
            // A transport failure has no bean to hand on, so the error text goes to the model
            // through setGroup() instead, under the same session check.
            if (sameSession(userId, "transferPackages"))
                ConfigModel::instance()->setGroup(error);
        });
}

void UserAccount::httpUserInfo()
{
    const QString userId = UserManager::instance()->userId();
    WebBusinessService::userInfo(QJsonObject(), [userId](QByteArray data) {
        UserInfoBean bean;
        if (!parsed(data, &bean) || !sameSession(userId, "user info"))
            return;
        LOG_LINE(bean.toString());
        ConfigModel *model = ConfigModel::instance();
        // Starts from the current configuration, so fields that this reply does not set keep their
        // values when the whole struct is stored again.
        ConfigModel::UserConfig user = model->userConfig();
        user.name = bean.name;
        user.caller = bean.caller;
        user.email = bean.email;
        user.areaCode = bean.area_code;
        user.nickname = bean.nickname;
        user.sex = bean.sex;
        user.loginType = bean.logintype;
        model->setUserConfig(user);
    });
}

void UserAccount::httpConfiglinkUrl()
{
    LOG_LINE(QStringLiteral("httpConfiglinkUrl url=%1").arg(UserManager::instance()->downloadUrl));
    WebBusinessService::baseConfigLinkUrl([](QByteArray data) {
        ConfigLinkUrlBean bean;
        const bool ok = parsed(data, &bean);
        LOG_LINE(QStringLiteral("httpConfiglinkUrl url bean=%1").arg(bean.toString()));
        // A refused reply leaves the download link known so far in place; the bean is logged
        // either way.
        if (ok)
            UserManager::instance()->downloadUrl = bean.download_url;
    });
}

// Tells the server of the sign-out and then runs callback whatever the outcome: on a reply, whose
// content is not looked at, on a transport error, or at once when nothing was sent. A local
// sign-out waiting for callback is therefore not held up by a refusal.
void UserAccount::httpLogout(std::function<void()> callback)
{
    // Captures its own copy of the callback, since the parameter is gone when the reply arrives.
    // An empty function is allowed and skipped.
    auto done = [callback] {
        if (callback)
            callback();
    };
    const bool sent = postDirect(QStringLiteral("clientbizservice/user/logout"),
                                 QJsonObject{{QStringLiteral("web"), QStringLiteral("0")}},
                                 [done](QByteArray) { done(); }, [done](QString) { done(); });
    // No request went out, so neither callback will come.
    if (!sent)
        done();
}
