#pragma once

#include "cloud/entity/config/LanguageListEntiy.h"
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "cloud/entity/config/NewLanguageListEntiy.h"
#include "cloud/entity/quota/TransferPackageBean.h"
#include "core/config/ConfigNamespace.h"
#include "core/config/IModelNamespace.h"

#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// The signed-in account's configuration, in memory for the whole run. Listeners
// register a callable per ConfigPropertyID; a setter announces the id and the model
// calls every callable registered for it with the matching part of its state.
// GUI thread only.
class ConfigModel : public QObject, public IModelNamespace::IModelEv
{
    Q_OBJECT
    Q_INTERFACES(IModelNamespace::IModelEv)

public:
    struct AppConfig
    {
        QString language; // interface language key, a LocalLanguaueType key text
        QString refreshToken;
    };

    struct UserConfig
    {
        QString name;
        QString caller; // phone number
        QString email;
        QString areaCode;
        QString nickname;
        QString sex;
        QString loginType; // sign-in kind, a number as text
    };

    struct CommonConfig
    {
        bool realTransfer = false;
        bool autoDistinguish = false;
        bool showAddress = false;
        bool autoCaption = false;
        bool autoRecord = false;
    };

    struct TransListConfig
    {
        QList<LanguageListEntiy> asrList;
        QList<LanguageListEntiy> transList;
    };

    // The callables a registration may carry, each wrapped in a QVariant. A callable
    // taking a reference may change that part of the model in place.
    using AppConfigCallback = std::function<void(AppConfig &)>;
    using UserConfigCallback = std::function<void(UserConfig &)>;
    using CommonConfigCallback = std::function<void(CommonConfig &)>;
    using TransferPackageCallback = std::function<void(TransferPackageBean)>;
    using TransListConfigCallback = std::function<void(TransListConfig &)>;
    // Called only for TRANSFER (with the transcription language) and TRANSLATE (with the
    // translation target language).
    using LanguageCallback = std::function<void(LanguageListEntiy &)>;
    using LanguageBaseListCallback = std::function<void(NewLanguageListEntiy &)>;
    // Called only for NEW_TRANSFER_LIST.
    using RecordLanguagesCallback = std::function<void(QList<MoreLanguageInfo>)>;
    using NotifyCallback = std::function<void()>;

    ConfigModel();
    ~ConfigModel() override;

    static ConfigModel *instance();

    AppConfig &appConfig() { return m_appConfig; }

    UserConfig &userConfig() { return m_userConfig; }
    // Stores everything but the nickname and sex; announces USER.
    void setUserConfig(UserConfig config);

    CommonConfig &commonConfig() { return m_commonConfig; }
    // Announces COMMON.
    void setCommonConfig(const CommonConfig &config);

    TransferPackageBean transferPackage() const { return m_transferPackage; }
    // Whether a package the cloud granted was stored while the signed-in user was signed in;
    // false right after a sign-in until the package reply has come, and after a refused one.
    bool hasTransferPackage() const;
    // Announces GROUP_LEVEL when the current group's level changed, then GROUP. granted false:
    // the package of a refused reply, stored all the same but no package that arrived.
    void setTransferPackage(TransferPackageBean package, bool granted = true);
    // Announces GROUP; the text is not used.
    void setGroup(QString group);
    // Whether the current group's level is one of the catalogue's groups.
    bool isCurrentGroupListed() const;

    TransListConfig &transListConfig() { return m_transListConfig; }

    LanguageListEntiy &translateLanguage() { return m_translateLanguage; }
    // Announces TRANSLATE.
    void setTranslateLanguage(const LanguageListEntiy &language);

    NewLanguageListEntiy &languageBaseList() { return m_languageBaseList; }
    // Announces LANGUAGE_BASE_LIST.
    void setLanguageBaseList(const NewLanguageListEntiy &catalogue);

    QList<MoreLanguageInfo> &recordLanguages() { return m_recordLanguages; }
    // Announces NEW_TRANSFER_LIST with the new list, then releases the old one.
    void setRecordLanguages(QList<MoreLanguageInfo> languages);

    // The catalogue's transcription language suited to the system locale, or English.
    MoreLanguageInfo defaultAsrLanguage() const;

    void registerPropertyID(int propertyID, QObject *receiver, QVariant callable) override;
    void unRegisterPropertyID(QObject *receiver, int propertyID) override;

public slots:
    void notifyPropertyIDChanged(int propertyID) override;
    // The engine's code of a transcription (isasr) or translation language key, or the
    // empty text when the key is empty or not listed.
    QString languageCodeByKey(bool isasr, QString key, ConfigNamespace::TransEngineType et);

private:
    struct Registration
    {
        int propertyID;
        QVariant callable;
        quint64 serial; // tells a registration apart from a later one with equal content
    };

    bool isRegistered(QObject *receiver, quint64 serial) const;
    void call(int propertyID, const QVariant &callable);

    AppConfig m_appConfig;
    UserConfig m_userConfig;
    CommonConfig m_commonConfig;
    TransferPackageBean m_transferPackage;
    QString m_transferPackageUser; // signed in when a granted package was stored; else empty
    TransListConfig m_transListConfig;
    LanguageListEntiy m_transferLanguage;
    LanguageListEntiy m_translateLanguage;
    NewLanguageListEntiy m_languageBaseList;
    QList<MoreLanguageInfo> m_recordLanguages;
    // Receiver -> registrations, the receiver's newest first.
    QMultiMap<QObject *, Registration> m_receivers;
    quint64 m_nextSerial = 0;
};

Q_DECLARE_METATYPE(ConfigModel::AppConfigCallback)
Q_DECLARE_METATYPE(ConfigModel::UserConfigCallback)
Q_DECLARE_METATYPE(ConfigModel::CommonConfigCallback)
Q_DECLARE_METATYPE(ConfigModel::TransferPackageCallback)
Q_DECLARE_METATYPE(ConfigModel::TransListConfigCallback)
Q_DECLARE_METATYPE(ConfigModel::LanguageCallback)
Q_DECLARE_METATYPE(ConfigModel::LanguageBaseListCallback)
Q_DECLARE_METATYPE(ConfigModel::RecordLanguagesCallback)
Q_DECLARE_METATYPE(ConfigModel::NotifyCallback)
