#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The desktop's file manager as seen on the bus: owns "org.freedesktop.FileManager1" on a
// connection of its own and records every ShowItems call.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    struct Call
    {
        QStringList uris;
        QString startupId;
    };

    ~FakeFileManager() override;

    // Connects to the bus at address and takes the name; false when either failed.
    bool registerOn(const QString &address);
    // Gives the name and the connection up again.
    void unregister();

    QList<Call> calls;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId);
};
