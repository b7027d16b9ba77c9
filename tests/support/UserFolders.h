#pragma once

#include <QProcessEnvironment>
#include <QString>

// A user's own folders inside a test folder, for a process that keeps Qt's real standard
// locations (no test mode, no data-root hook): root/home as HOME with the XDG data, cache
// and configuration folders below it, and root/tmp as the temporary folder.
struct UserFolders
{
    explicit UserFolders(const QString &root);

    // Creates every folder; false when one cannot be made.
    bool make() const;
    // base with HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME and, with withTemp,
    // TMPDIR pointing here.
    QProcessEnvironment environment(const QProcessEnvironment &base, bool withTemp) const;
    // Sets the same variables in this process: before anything asks for a location.
    void apply(bool withTemp) const;

    QString root;
    QString home;
    QString data;
    QString cache;
    QString config;
    QString temp;
};
