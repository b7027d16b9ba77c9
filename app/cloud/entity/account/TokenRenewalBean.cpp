/*
 * Reads the renewed tokens and their lifetime; a missing token becomes empty, a missing lifetime
 * 0.
 */
#include "TokenRenewalBean.h"

#include "cloud/entity/BeanJson.h"

void TokenRenewalBean::parse(QJsonObject result)
{
    token = BeanJson::text(result, "token");
    expiresin = BeanJson::int64(result, "expiresin");
    refreshtoken = BeanJson::text(result, "refreshtoken");
}

QString TokenRenewalBean::toString() const
{
    return QStringLiteral("TokenRenewalBean { expiresin=%1 }").arg(expiresin);
}
