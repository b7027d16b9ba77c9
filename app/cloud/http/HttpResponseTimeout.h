#pragma once

#include <QObject>

// Aborts its parent reply when the request's time-out runs out while the reply still runs.
class HttpResponseTimeout : public QObject
{
    Q_OBJECT
public:
    explicit HttpResponseTimeout(QObject *reply);

private slots:
    void onTimeout();
};
