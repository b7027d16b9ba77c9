/*
 * Searches the query items in the order sent, so a name that occurs twice, such as "v", yields its
 * first value.
 */
#include "support/cloud/CloudRequest.h"

QString CloudRequest::queryValue(const QString &name) const
{
    for (const auto &item : queryItems)
        if (item.first == name)
            return item.second;
    return QString();
}

QStringList CloudRequest::queryNames() const
{
    QStringList names;
    for (const auto &item : queryItems)
        names << item.first;
    return names;
}
