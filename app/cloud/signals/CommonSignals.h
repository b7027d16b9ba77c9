#pragma once

#include <QObject>
#include <QString>

// Process-wide announcements of account events, raised wherever the program learns of them
// (usually while reading a cloud reply) and heard by the screens that react.
class CommonSignals : public QObject
{
    Q_OBJECT
public:
    // The one object, created on the first call from any thread; it lives until exit.
    static CommonSignals *instance();

    CommonSignals();

signals:
    // The account was signed in on another client: that sign-in's time, city and client name.
    void common_offline(qint64 loginTime, QString city, QString loginClientName);
    // The automatic backup of the record library is to run.
    void sg_autoBackup();
};
