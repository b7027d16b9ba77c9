#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// One run of the start-up test program's copies in a folder of their own: data root, events
// file, socket folders (XDG_RUNTIME_DIR and TMPDIR, so parallel runs and the user's own copy
// never meet) and a working folder holding a file named "nerbo".
class ProbeRun
{
public:
    explicit ProbeRun(const QString &name);
    ~ProbeRun();

    QString root() const { return m_root; }
    QString dataRoot() const { return m_root + QStringLiteral("/data"); }
    QString workFolder() const { return m_root + QStringLiteral("/work"); }
    QString runtimeFolder() const { return m_root + QStringLiteral("/run"); }

    // The environment of every copy, plus extra.
    QProcessEnvironment environment(const QProcessEnvironment &extra = QProcessEnvironment()) const;
    // Starts a copy; null when it could not start.
    std::unique_ptr<QProcess> start(const QProcessEnvironment &extra = QProcessEnvironment());

    // The events file's lines of one copy, without the pid.
    QStringList events(qint64 pid) const;
    // The pids that wrote "started", in order.
    QList<qint64> startedPids() const;
    int count(qint64 pid, const QString &text) const;
    bool waitFor(qint64 pid, const QString &text, int timeoutMs = 20000) const;
    // Asks a running copy to do something ("exit N", "login").
    void control(qint64 pid, const QString &command) const;
    // Runs a widget command of a copy built with the end-to-end probe ("click\tname", see
    // ProbeUi.h) and waits for its answer: "ok <JSON>" or "failed <reason>"; empty when none came.
    QString ui(qint64 pid, const QString &command, int timeoutMs = 10000);
    // Waits until the process with that pid is gone (not a child of ours).
    static bool waitUntilGone(qint64 pid, int timeoutMs = 20000);

private:
    QString m_root;
    QList<qint64> m_detached;
    int m_uiSerial = 0; // copies started by a restart, ended by the destructor if still there
};
