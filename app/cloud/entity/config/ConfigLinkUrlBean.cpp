/*
 * Reads the eight page addresses of the link reply as text and prints them in one line.
 */
#include "ConfigLinkUrlBean.h"

#include "cloud/entity/BeanJson.h"

void ConfigLinkUrlBean::parse(QJsonObject result)
{
    guide_url = BeanJson::text(result, "guide_url");
    whats_app_url = BeanJson::text(result, "whats_app_url");
    discard_url = BeanJson::text(result, "discard_url");
    frill_url = BeanJson::text(result, "frill_url");
    template_url = BeanJson::text(result, "template_url");
    hotquestion_url = BeanJson::text(result, "hotquestion_url");
    industry_url = BeanJson::text(result, "industry_url");
    download_url = BeanJson::text(result, "download_url");
}

QString ConfigLinkUrlBean::toString() const
{
    // One arg call fills all eight markers in a single pass. With chained calls, an escape such as
    // %2F in guide_url would be taken for marker %2 and overwritten.
    return QStringLiteral("ConfigLinkUrlBean { guide_url=%1 whats_app_url=%2 discard_url=%3 frill_url=%4 "
                          "template_url=%5 hotquestion_url=%6 industry_url=%7 download_url=%8 }")
        .arg(guide_url, whats_app_url, discard_url, frill_url, template_url, hotquestion_url, industry_url,
             download_url);
}
