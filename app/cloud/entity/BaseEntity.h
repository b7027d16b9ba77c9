#pragma once

#include <QJsonObject>
#include <QString>

// Base of every cloud reply bean: the four fields any `result` object may carry and
// the one operation through which a bean reads its own fields. Beans are handled by
// their own types and never deleted through this base.
class BaseEntity
{
public:
    BaseEntity() = default;
    BaseEntity(const BaseEntity &) = default;
    BaseEntity &operator=(const BaseEntity &) = default;

    // Fills city, street, login_time and client_name from a `result` object.
    void readBaseFields(QJsonObject result);
    // The bean's own reading of the `result` object.
    virtual void parse(QJsonObject result) = 0;

    QString city;
    QString street;
    qint64 login_time = 0;
    QString client_name;

protected:
    ~BaseEntity() = default;
};
