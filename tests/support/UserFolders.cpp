/*
 * Derives a user's folders from one root path, creates them and enters them into a given
 * environment or the process's own.
 */
#include "support/UserFolders.h"

#include <QDir>
#include <QFile>

// Members initialise in their declared order, so root and home are ready for the paths built on
// them: "/t/u" gives data "/t/u/home/.local/share".
UserFolders::UserFolders(const QString &root_)
    : root(QDir::cleanPath(root_)),
      home(root + QStringLiteral("/home")),
      data(home + QStringLiteral("/.local/share")),
      cache(home + QStringLiteral("/.cache")),
      config(home + QStringLiteral("/.config")),
      temp(root + QStringLiteral("/tmp"))
{
}

bool UserFolders::make() const
{
    for (const QString &folder : {home, data, cache, config, temp}) {
        if (!QDir().mkpath(folder))
            return false;
    }
    return true;
}

QProcessEnvironment UserFolders::environment(const QProcessEnvironment &base, bool withTemp) const
{
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (withTemp)
        env.insert(QStringLiteral("TMPDIR"), temp);
    return env;
}

void UserFolders::apply(bool withTemp) const
{
    // Starting from an empty environment, only the inserted variables are set and the process's
    // others stay untouched.
    const QProcessEnvironment env = environment(QProcessEnvironment(), withTemp);
    for (const QString &name : env.keys())
        qputenv(name.toLocal8Bit().constData(), QFile::encodeName(env.value(name)));
}
