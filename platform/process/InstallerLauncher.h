#pragma once

#include <QString>

// Starts a downloaded installer. The process-wide launcher is the platform's own unless a
// test put another in its place; it is called on the GUI thread.
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;

    // Starts path with raised rights. Empty on success, else why it did not start; this
    // platform has no elevation to offer, so it always answers with a reason.
    virtual QString startElevated(const QString &path);
    // Makes path executable for its owner and starts it as a process of its own, without
    // arguments, from its folder. Empty on success, else why it did not start.
    virtual QString startDetached(const QString &path);
    // True when this process already runs with the rights an installer needs (effective user
    // root), so that starting it directly is starting it raised.
    virtual bool hasRaisedRights() const;

    // The launcher in use: the platform's own, or the one given to setForTests.
    static InstallerLauncher *instance();
    // Tests only: launcher takes the place of the platform's own (null restores it); not owned.
    static void setForTests(InstallerLauncher *launcher);
};
