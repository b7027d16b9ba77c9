/*
 * Loads a TestCloud with canned replies, one for each request path, for a probe run to draw on.
 * The sign-in and speech paths are scripted here, and ControllerFixture adds its own replies to
 * the same object in between. Nothing is returned: the replies stay with the caller's cloud.
 */
#include "startup/ProbeCloud.h"

#include "device/controller/ControllerFixture.h"
#include "support/cloud/TestCloud.h"

#include <QJsonArray>
#include <QJsonObject>

void scriptProbeCloud(TestCloud &cloud, const QString &userId, const QString &tokenTag, const QString &speechUrl,
                      const QString &speechKey)
{
    const QString ok = QStringLiteral("000000");
    // With tokenTag "a" the tokens are "tok-a" and "ref-a". The refresh token's expiry, 5184000,
    // is twice the token's 2592000.
    const QJsonObject session{{QStringLiteral("userid"), userId},
                              {QStringLiteral("token"), QStringLiteral("tok-") + tokenTag},
                              {QStringLiteral("refreshtoken"), QStringLiteral("ref-") + tokenTag},
                              {QStringLiteral("token_expire"), 30 * 86400},
                              {QStringLiteral("refreshtoken_expire"), 60 * 86400}};
    cloud.reply(QStringLiteral("center/user/login"), CloudReply::envelope(ok, session));
    cloud.reply(QStringLiteral("center/user/check/register"), CloudReply::envelope(ok, {{QStringLiteral("exist"), true}}));
    cloud.reply(QStringLiteral("center/base/config/country"),
                CloudReply::envelope(ok, {{QStringLiteral("countries"), QJsonArray()}}));
    ControllerFixture::scriptCloud(cloud);
    // Mind the field names: "key" carries the URL of the speech service, and "secret" carries its
    // key.
    const QJsonObject engine{
        {QStringLiteral("record_time"), 14400},
        {QStringLiteral("transfer_time"), 36000},
        {QStringLiteral("transfer_engine"),
         QJsonObject{{QStringLiteral("config"),
                      QJsonObject{{QStringLiteral("key"), speechUrl}, {QStringLiteral("secret"), speechKey}}}}}};
    cloud.reply(QStringLiteral("clientbizservice/base/config/pull/engine"), CloudReply::envelope(ok, engine));
    cloud.reply(QStringLiteral("clientbizservice/transfer/time/upload"), CloudReply::envelope(ok));
}
