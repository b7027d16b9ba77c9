/*
 * Strips every slash at the seam before adding one: "base//" and "/page" give "base/page".
 */
#include "ui/WebPageUrl.h"

#include "core/paths/SystemConfig.h"

QUrl webPageUrl(const QString &path)
{
    QString base = SystemConfig::webBaseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return QUrl(base + QLatin1Char('/') + tail);
}
