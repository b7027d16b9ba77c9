#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of the user information request.
class UserInfoBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    QString toString() const;

    QString email;
    QString area_code;
    QString headurl; // address of the account picture
    QString name;
    QString nickname;
    QString sex;
    QString caller; // phone number
    QString logintype;
};
