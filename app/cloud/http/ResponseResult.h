#pragma once

#include <QByteArray>
#include <QString>

class BaseEntity;

// The reply envelope {desc, error_code, status, result} as the parser read it, and the
// caller's bean that the parser fills from `result`.
struct ResponseResult
{
    QString desc;
    QString error_code;
    QString status;
    BaseEntity *bean = nullptr; // not owned; may be null
};

// Reads the reply data as the reply envelope into result and its bean; announces a sign-in
// on another client for the offline codes. True when error_code is "000000" or "010221".
bool parseResponse(QByteArray data, ResponseResult &result);
