/*
 * Turns a configured region into the websocket URL to connect to. The text's prefix picks the
 * route: a websocket URL must pass the local host check, other text must be a region name that is
 * put into the build's pattern. A refusal writes error and returns an empty URL; success leaves
 * error untouched.
 */
#include "platform/speech/SpeechEndpoint.h"

#include <QRegularExpression>

namespace nerbo::speech {

namespace {

const QString kLocalHost = QStringLiteral("127.0.0.1");

} // namespace

QString speechEndpointPattern()
{
    return QStringLiteral(NERBO_SPEECH_ENDPOINT_PATTERN);
}

QUrl speechEndpoint(const QString &region, QString *error)
{
    if (region.startsWith(QLatin1String("ws://"), Qt::CaseInsensitive)
        || region.startsWith(QLatin1String("wss://"), Qt::CaseInsensitive)) {
        const QUrl url(region, QUrl::StrictMode);
        if (url.isValid() && url.host() == kLocalHost && url.userInfo().isEmpty())
            return url;
        *error = QStringLiteral("a websocket region must be a URL on %1").arg(kLocalHost);
        return {};
    }
    // Without '.', '/', ':' or '@' a name cannot add a host label, path, port or user to the
    // pattern. Empty text fails too.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9-]{1,63}$"));
    if (!name.match(region).hasMatch()) {
        *error = QStringLiteral("\"%1\" is not a region name").arg(region.left(64));
        return {};
    }
    const QUrl url(speechEndpointPattern().arg(region), QUrl::StrictMode);
    if (!url.isValid()) {
        *error = QStringLiteral("the endpoint of region \"%1\" is not a valid URL").arg(region);
        return {};
    }
    return url;
}

} // namespace nerbo::speech
