#include "BaseEntity.h"

#include <QJsonValue>

void BaseEntity::readBaseFields(QJsonObject result)
{
    city = result.value(QStringLiteral("city")).toString();
    street = result.value(QStringLiteral("street")).toString();
    client_name = result.value(QStringLiteral("client_name")).toString();
    const QJsonValue time = result.value(QStringLiteral("login_time"));
    login_time = time.isDouble() ? static_cast<qint64>(time.toDouble()) : 0;
}
