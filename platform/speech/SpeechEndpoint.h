#pragma once

#include <QString>
#include <QUrl>

namespace nerbo::speech {

// The websocket endpoint of a region. A ws:// or wss:// URL on 127.0.0.1 is the endpoint
// itself (local services); a region name (letters, digits, '-') fills the build's endpoint
// pattern. Anything else gives an empty URL and the reason in error.
QUrl speechEndpoint(const QString &region, QString *error);

// The build's pattern for region names; "%1" stands for the region.
QString speechEndpointPattern();

} // namespace nerbo::speech
