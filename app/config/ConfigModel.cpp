/*
 * Holds the shared configuration and tells registered receivers when a part of it changes. A
 * setter stores its value first and then calls notifyPropertyIDChanged, which picks the
 * registrations for that property and passes each to call. There the type of the stored callable,
 * more than the property, decides which member it is given. Callables run directly inside the
 * setter, so they may call back into the model before the setter returns.
 */
#include "ConfigModel.h"

#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "core/util/Singleton.h"

#include <QLocale>
#include <QMetaEnum>
#include <QVector>

namespace {

QString propertyKey(int propertyID)
{
    // valueToKey gives null for a number outside the enum, which becomes an empty string; the key
    // is used for log lines only.
    return QString::fromLatin1(QMetaEnum::fromType<ConfigNamespace::ConfigPropertyID>().valueToKey(propertyID));
}

// Calls the callable when the variant holds one of type F.
template <typename F, typename... Args>
bool callAs(const QVariant &callable, Args &&...args)
{
    // The type must match exactly, so a lambda has to be wrapped in the callback type before it
    // goes into the variant.
    if (callable.userType() != qMetaTypeId<F>())
        return false;
    const F function = callable.value<F>();
    if (function)
        function(std::forward<Args>(args)...);
    // True even when the function is empty: the type was recognised, and call must not try further
    // types.
    return true;
}

// Transcription language code for the locale's language.
QString asrCodeForLocale(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Arabic: return QStringLiteral("ar");
    case QLocale::Chinese:
        // Chinese with Hong Kong as its country gives "cn_cantonese"; with any other country it
        // gives "cn".
        return locale.country() == QLocale::HongKong ? QStringLiteral("cn_cantonese") : QStringLiteral("cn");
    case QLocale::French: return QStringLiteral("fr");
    case QLocale::German: return QStringLiteral("de");
    case QLocale::Italian: return QStringLiteral("it");
    case QLocale::Japanese: return QStringLiteral("ja");
    case QLocale::Korean: return QStringLiteral("ko");
    case QLocale::Malay: return QStringLiteral("ms");
    case QLocale::Russian: return QStringLiteral("ru");
    case QLocale::Spanish: return QStringLiteral("es");
    case QLocale::Thai: return QStringLiteral("th");
    // Languages without a case fall back to English, so a Portuguese locale gives "en".
    default: return QStringLiteral("en");
    }
}

} // namespace

ConfigModel::ConfigModel() : QObject(nullptr) {}

ConfigModel::~ConfigModel() = default;

ConfigModel *ConfigModel::instance()
{
    return Singleton<ConfigModel>::instance();
}

void ConfigModel::setUserConfig(UserConfig config)
{
    // Copies these five fields only; any other field of the stored configuration keeps its value.
    m_userConfig.name = config.name;
    m_userConfig.caller = config.caller;
    m_userConfig.email = config.email;
    m_userConfig.loginType = config.loginType;
    m_userConfig.areaCode = config.areaCode;
    notifyPropertyIDChanged(ConfigNamespace::USER);
}

void ConfigModel::setCommonConfig(const CommonConfig &config)
{
    m_commonConfig = config;
    notifyPropertyIDChanged(ConfigNamespace::COMMON);
}

bool ConfigModel::hasTransferPackage() const
{
    // The package counts only for the user it was granted to. If it was granted to user "7" and
    // user "9" then signs in, this turns false without any reset.
    return !m_transferPackageUser.isEmpty() && m_transferPackageUser == UserManager::instance()->userId();
}

void ConfigModel::setTransferPackage(TransferPackageBean package, bool granted)
{
    // Compared before the assignment below overwrites the old level. A changed level sends
    // GROUP_LEVEL and then GROUP; an unchanged one sends GROUP alone.
    const bool levelChanged = package.current_group.group_level != m_transferPackage.current_group.group_level;
    m_transferPackage = package;
    // Set before the notifications, so that a callable asking hasTransferPackage gets the new
    // answer. Without a grant the empty id makes it false.
    m_transferPackageUser = granted ? UserManager::instance()->userId() : QString();
    if (levelChanged)
        notifyPropertyIDChanged(ConfigNamespace::GROUP_LEVEL);
    notifyPropertyIDChanged(ConfigNamespace::GROUP);
}

void ConfigModel::setGroup(QString group)
{
    Q_UNUSED(group)
    notifyPropertyIDChanged(ConfigNamespace::GROUP);
}

bool ConfigModel::isCurrentGroupListed() const
{
    const QString &level = m_transferPackage.current_group.group_level;
    // An empty level, as before a package is set, counts as not listed.
    return !level.isEmpty() && m_languageBaseList.groups.contains(level);
}

void ConfigModel::setTranslateLanguage(const LanguageListEntiy &language)
{
    m_translateLanguage = language;
    notifyPropertyIDChanged(ConfigNamespace::TRANSLATE);
}

void ConfigModel::setLanguageBaseList(const NewLanguageListEntiy &catalogue)
{
    m_languageBaseList = catalogue;
    notifyPropertyIDChanged(ConfigNamespace::LANGUAGE_BASE_LIST);
}

void ConfigModel::setRecordLanguages(QList<MoreLanguageInfo> languages)
{
    m_recordLanguages.swap(languages);
    notifyPropertyIDChanged(ConfigNamespace::NEW_TRANSFER_LIST);
    // `languages` now holds the previous list and is released on return.
}

// Looks the locale's code up in the language base list, so setLanguageBaseList has to come first.
// When no entry has the code, the result is a default-constructed entry, which callers must be
// ready for.
MoreLanguageInfo ConfigModel::defaultAsrLanguage() const
{
    const QLocale locale;
    if (locale.language() == QLocale::Chinese) {
        LOG_LINE(QStringLiteral("locale=%1 country=%2").arg(int(locale.language())).arg(int(locale.country())));
    }
    const QString code = asrCodeForLocale(locale);

    MoreLanguageInfo result;
    for (const MoreLanguageInfo &language : m_languageBaseList.transferAllLanguages) {
        if (language.lang == code) {
            result = language;
            break;
        }
    }
    LOG_LINE(QStringLiteral("locale=%1 language=%2").arg(int(locale.language())).arg(code));
    return result;
}

QString ConfigModel::languageCodeByKey(bool isasr, QString key, ConfigNamespace::TransEngineType et)
{
    if (key.isEmpty())
        return QString();
    const QList<LanguageListEntiy> &list = isasr ? m_transListConfig.asrList : m_transListConfig.transList;
    for (const LanguageListEntiy &language : list) {
        // The first entry with the key decides, and any engine value but LURMET selects the second
        // field. An empty result therefore means an empty key, no match or an empty field.
        if (language.key == key)
            return et == ConfigNamespace::LURMET ? language.lurmet : language.microsoft;
    }
    return QString();
}

// Adds an entry without looking for an earlier one, so registering twice means two calls per
// change. The receiver's destruction is not watched here: it has to unregister before it goes. The
// serial tells this entry from a removed one of the same receiver and property.
void ConfigModel::registerPropertyID(int propertyID, QObject *receiver, QVariant callable)
{
    // QMultiMap puts a new value before the earlier ones of the same key.
    m_receivers.insert(receiver, Registration{propertyID, std::move(callable), m_nextSerial++});
}

void ConfigModel::unRegisterPropertyID(QObject *receiver, int propertyID)
{
    // Entries of one receiver lie next to each other, so the walk ends at the first other key. A
    // propertyID of -1 removes them all; erase returns the following entry, which keeps the
    // iterator valid.
    auto it = m_receivers.find(receiver);
    while (it != m_receivers.end() && it.key() == receiver) {
        if (propertyID == -1 || it.value().propertyID == propertyID)
            it = m_receivers.erase(it);
        else
            ++it;
    }
}

// The receiver serves as a map key and is not dereferenced, so the question may be asked about one
// that has already been destroyed.
bool ConfigModel::isRegistered(QObject *receiver, quint64 serial) const
{
    for (auto it = m_receivers.find(receiver); it != m_receivers.end() && it.key() == receiver; ++it) {
        if (it.value().serial == serial)
            return true;
    }
    return false;
}

void ConfigModel::notifyPropertyIDChanged(int propertyID)
{
    const QString key = propertyKey(propertyID);
    DEBUG_LINE(QStringLiteral("propertyID=%1").arg(key));

    // Callables may register or unregister while they run: walk a snapshot of the
    // matching registrations, and skip one that was removed meanwhile, since its
    // receiver may be gone.
    struct Pending
    {
        QObject *receiver;
        Registration registration;
    };
    QVector<Pending> pending;
    for (auto it = m_receivers.cbegin(); it != m_receivers.cend(); ++it) {
        if (it.value().propertyID == propertyID)
            pending.append(Pending{it.key(), it.value()});
    }

    // An entry added by a callable during this loop is first called at the next change. A setter
    // called from a callable runs its own complete round before this one goes on, and the
    // remaining callables then get the newer value, because call reads the members at that moment.
    for (const Pending &entry : qAsConst(pending)) {
        if (!isRegistered(entry.receiver, entry.registration.serial))
            continue;
        DEBUG_LINE(QStringLiteral("call propertyID=%1").arg(key));
        call(propertyID, entry.registration.callable);
    }
}

void ConfigModel::call(int propertyID, const QVariant &callable)
{
    if (callAs<AppConfigCallback>(callable, m_appConfig))
        return;
    if (callAs<UserConfigCallback>(callable, m_userConfig))
        return;
    if (callAs<CommonConfigCallback>(callable, m_commonConfig))
        return;
    // Passes a copy, so the package a callable is reading stays the same even if it sets a new
    // one.
    if (callAs<TransferPackageCallback>(callable, TransferPackageBean(m_transferPackage)))
        return;
    if (callAs<TransListConfigCallback>(callable, m_transListConfig))
        return;
    // One callback type serves two properties, so here the property selects the language. For any
    // other property the callable is not run.
    if (callable.userType() == qMetaTypeId<LanguageCallback>()) {
        if (propertyID == ConfigNamespace::TRANSFER)
            callAs<LanguageCallback>(callable, m_transferLanguage);
        else if (propertyID == ConfigNamespace::TRANSLATE)
            callAs<LanguageCallback>(callable, m_translateLanguage);
        return;
    }
    if (callAs<LanguageBaseListCallback>(callable, m_languageBaseList))
        return;
    if (callable.userType() == qMetaTypeId<RecordLanguagesCallback>()) {
        if (propertyID == ConfigNamespace::NEW_TRANSFER_LIST)
            callAs<RecordLanguagesCallback>(callable, QList<MoreLanguageInfo>(m_recordLanguages));
        return;
    }
    // Last resort: a callable without arguments is just told of the change, and one of an unknown
    // type is passed over silently.
    callAs<NotifyCallback>(callable);
}
