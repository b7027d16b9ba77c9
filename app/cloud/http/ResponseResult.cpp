/*
 * Turns raw reply bytes into a ResponseResult, fills the caller's bean and tells the program when
 * the account was signed in elsewhere. The bean has to be filled before the announcement, which
 * takes its time, city and client name from it; without a bean nothing is announced.
 */
#include "ResponseResult.h"

#include "cloud/entity/BaseEntity.h"
#include "cloud/signals/CommonSignals.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// What desc holds when the reply data is no JSON document.
const QString kParseErrorText = QStringLiteral("\u89e3\u6790\u9519\u8bef");

bool isSignedInElsewhere(const QString &code)
{
    return code == QLatin1String("000006") || code == QLatin1String("000007") || code == QLatin1String("000008")
           || code == QLatin1String("000009") || code == QLatin1String("0000010");
}

} // namespace

bool parseResponse(QByteArray data, ResponseResult &result)
{
    data.replace('\t', ' ').replace('\n', ' ');
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    // The round trip through QString replaces invalid UTF-8 sequences, which the JSON parser would
    // otherwise reject along with the whole reply.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(data).toUtf8());

    // On this path status and the bean keep what they held before.
    if (document.isNull()) {
        result.desc = kParseErrorText;
        result.error_code = QStringLiteral("-1");
    } else {
        // A reply that is an array gives an empty object here, hence empty texts and a false
        // return. A code sent as a number also reads as empty.
        const QJsonObject envelope = document.object();
        result.desc = envelope.value(QLatin1String("desc")).toString();
        result.error_code = envelope.value(QLatin1String("error_code")).toString();
        result.status = envelope.value(QLatin1String("status")).toString();
        if (result.bean) {
            const QJsonObject payload = envelope.value(QLatin1String("result")).toObject();
            result.bean->readBaseFields(payload);
            result.bean->parse(payload);
        }
    }

    if (result.bean && isSignedInElsewhere(result.error_code))
        emit CommonSignals::instance()->common_offline(result.bean->login_time, result.bean->city,
                                                       result.bean->client_name);

    return result.error_code == QLatin1String("000000") || result.error_code == QLatin1String("010221");
}
