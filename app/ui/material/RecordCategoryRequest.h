#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

// The group requests of the library screens: a JSON POST to the business host, its reply
// handed over as data. GUI thread only.
class RecordCategoryRequest
{
public:
    static const QString SavePath;
    static const QString DeletePath;

    // Sends body to path. With timeoutMs above 0 an unanswered request is aborted then;
    // error, when given, is called with the error text of a failed or aborted request.
    static void post(const QString &path, const QJsonObject &body, std::function<void(QByteArray)> reply,
                     int timeoutMs = 0, std::function<void(QString)> error = {});
};
