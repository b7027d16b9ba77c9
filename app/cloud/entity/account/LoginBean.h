#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of a sign-in request. Has no text form: it carries both session credentials.
class LoginBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString logintype;
    QString refreshtoken; // credential
    qint64 refreshtoken_expire = 0;
    bool empty = false; // the result object had no keys at all
    bool register_ = false; // "register"; the name itself is a C++ keyword
    QString token; // credential
    qint64 token_expire = 0;
    QString userid;
    QString caller;
    QString area_code;
    QString name;
    QString domain;
    QString ws_domain;
    QString tag;
};
