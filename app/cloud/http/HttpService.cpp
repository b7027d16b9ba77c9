/*
 * Prepares cloud requests and the facts sent along with them. A caller takes the instance, gets a
 * builder from post or get, and finds the address already complete, so the time stamp is that of
 * the post call and not of the later sending. Device, language and machine facts come through
 * source(), which reads one process-wide pointer, so installing another source takes effect with
 * the next baseParam call. baseParam also writes to the settings: it creates and stores the uuid
 * when none is there.
 */
#include "HttpService.h"

#include "cloud/http/BaseParamSource.h"
#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/AppIdentity.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "core/util/Singleton.h"

#include <QGuiApplication>
#include <QHostInfo>
#include <QJsonArray>
#include <QScreen>
#include <QSysInfo>
#include <QUuid>

#include <atomic>

namespace {

// Not owned: replacing the pointer deletes nothing, so an installed source has to live until it is
// replaced and no call still uses it.
std::atomic<BaseParamSource *> g_source{nullptr};

const BaseParamSource &source()
{
    static const BaseParamSource fallback;
    // Loaded once, so that the null test and the dereference see the same pointer even when
    // another thread installs a source in between.
    const BaseParamSource *current = g_source.load();
    return current ? *current : fallback;
}

// Height "*" width of the first screen; "0*0" without one.
QString screenSize()
{
    const auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // QGuiApplication::screens needs a GUI application. With no application, or a plain
    // QCoreApplication, the cast gives null and the list stays empty.
    const QList<QScreen *> screens = application ? QGuiApplication::screens() : QList<QScreen *>();
    if (screens.isEmpty())
        return QStringLiteral("0*0");
    const QRect geometry = screens.first()->geometry();
    // Height comes first: a geometry 1920 wide and 1080 high gives "1080*1920".
    return QStringLiteral("%1*%2").arg(geometry.height()).arg(geometry.width());
}

// The dongle entry comes first and is added without a check. An earbud is listed when both its sn
// and mac are known, the box when its sn is. With a complete left bud, a right bud lacking its mac
// and a box sn, the array holds dongle, ear_left and box.
QJsonArray headsetInfo(const BaseParamSource &facts)
{
    QJsonArray devices;
    devices.append(facts.dongleInfo());
    const EarbudIdentity earbuds = facts.earbuds();
    if (!earbuds.leftSn.isEmpty() && !earbuds.leftMac.isEmpty())
        devices.append(QJsonObject{{QStringLiteral("sn"), earbuds.leftSn},
                                   {QStringLiteral("mac"), earbuds.leftMac},
                                   {QStringLiteral("type"), QStringLiteral("ear_left")}});
    if (!earbuds.rightSn.isEmpty() && !earbuds.rightMac.isEmpty())
        devices.append(QJsonObject{{QStringLiteral("sn"), earbuds.rightSn},
                                   {QStringLiteral("mac"), earbuds.rightMac},
                                   {QStringLiteral("type"), QStringLiteral("ear_right")}});
    if (!earbuds.boxSn.isEmpty())
        devices.append(QJsonObject{{QStringLiteral("sn"), earbuds.boxSn}, {QStringLiteral("type"), QStringLiteral("box")}});
    return devices;
}

QString twoDigits(int value)
{
    // 7 becomes "07"; a number with more than two digits is not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

HttpService *HttpService::instance()
{
    return Singleton<HttpService>::instance();
}

HttpService::HttpService() : QNetworkAccessManager(nullptr)
{
    // Reads the source installed at this moment; one installed after construction does not show in
    // this log line.
    const BaseParamSource &facts = source();
    LOG_LINE(facts.osVersionText() + QStringLiteral(" over win8=%1").arg(facts.isWindows8OrGreater() ? 1 : 0));
}

HttpRequest HttpService::post(const QString &path, const QString &query, bool useUserHost)
{
    HttpRequest request(QNetworkAccessManager::PostOperation, this);
    // With a full address, query and useUserHost have no effect and no time stamp is added.
    if (path.startsWith(QLatin1String("http"))) {
        request.setUrl(path);
        return request;
    }
    const QString t = timeStamp();
    const QString base = useUserHost ? SystemConfig::userApiBaseUrl() : businessBaseUrl();
    // The arg call binds to the literal alone, before the parts are joined, so a percent sequence
    // such as "%20" in the path or query is not mistaken for a place marker.
    request.setUrl(base + path + query + QStringLiteral("%1v=1.0&aid=%2&v=1.0&t=%3")
                                             .arg(query.isEmpty() ? QStringLiteral("?") : QStringLiteral("&"),
                                                  QLatin1String(AppIdentity::nerbovorx), t));
    return request;
}

HttpRequest HttpService::get(const QString &path)
{
    HttpRequest request(QNetworkAccessManager::GetOperation, this);
    request.setUrl(path.startsWith(QLatin1String("http")) ? path : businessBaseUrl() + path);
    return request;
}

QString HttpService::businessBaseUrl()
{
    return SystemConfig::apiBaseUrl();
}

QJsonObject HttpService::baseParam()
{
    VorxSetting *settings = VorxSetting::instance();
    QString uuid = settings->getCommonValue(QLatin1String(SettingKeys::Uuid));
    // Stored at once, so that later calls send the same uuid. QUuid writes it inside braces, which
    // are removed; the hyphens stay.
    if (uuid.isEmpty()) {
        uuid = QUuid::createUuid().toString();
        uuid.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        settings->setCommonValue(QLatin1String(SettingKeys::Uuid), uuid);
    }

    const BaseParamSource &facts = source();
    const QString language = facts.interfaceLanguage();
    // Five fields and four bars: an empty fact leaves its place empty, so the other fields keep
    // their positions.
    const QString ua = QStringList{QSysInfo::prettyProductName(), facts.cpuName(), facts.machineModel(),
                                   QSysInfo::buildAbi(), screenSize()}
                           .join(QLatin1Char('|'));
    const QString version = SystemConfig::appVersion();

    QJsonObject base;
    base.insert(QStringLiteral("uuid"), uuid);
    base.insert(QStringLiteral("appid"), QLatin1String(AppIdentity::nerbovorx));
    base.insert(QStringLiteral("df"), QLatin1String(AppIdentity::ChannelCode));
    base.insert(QStringLiteral("uid"), QString());
    base.insert(QStringLiteral("clientip"), QString());
    // Read on each call, so a base built after a new sign-in carries the new token.
    base.insert(QStringLiteral("token"), UserManager::instance()->token());
    base.insert(QStringLiteral("osid"), QStringLiteral("windows"));
    base.insert(QStringLiteral("client_name"), QHostInfo::localHostName());
    base.insert(QStringLiteral("mode"), QStringLiteral("0"));
    base.insert(QStringLiteral("ua"), ua);
    base.insert(QStringLiteral("fver"), version);
    base.insert(QStringLiteral("cver"), version);
    base.insert(QStringLiteral("headset_info"), headsetInfo(facts));
    base.insert(QStringLiteral("lang"), language.toLower());
    DEBUG_LINE(QStringLiteral("baseParam ") + language);
    return base;
}

QString HttpService::timeStamp()
{
    return timeStamp(QDateTime::currentDateTime());
}

QString HttpService::timeStamp(const QDateTime &time)
{
    // Date and clock come from the same value, so they cannot straddle midnight. Month 3, day 7 at
    // 09:05:02 adds "0307090502" to the year.
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::number(date.year()) + twoDigits(date.month()) + twoDigits(date.day()) + twoDigits(clock.hour())
           + twoDigits(clock.minute()) + twoDigits(clock.second());
}

void HttpService::setBaseParamSource(BaseParamSource *source)
{
    g_source.store(source);
}

BaseParamSource *HttpService::baseParamSource()
{
    return g_source.load();
}
