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
    // Waits until the copy wrote a line holding text; false when it did not within timeoutMs
    // or ended without writing one (the wait ends there).
    bool waitFor(qint64 pid, const QString &text, int timeoutMs = StepMs) const;
    // Asks a running copy to do something ("exit N", "login") once it has taken the command
    // before (within StepMs).
    void control(qint64 pid, const QString &command) const;
    // Runs a widget command of a copy built with the end-to-end probe ("click\tname", see
    // ProbeUi.h) and waits for its answer: "ok <JSON>" or "failed <reason>"; empty when none came
    // or the copy ended.
    QString ui(qint64 pid, const QString &command, int timeoutMs = StepMs);
    // Waits until the process with that pid is gone (not a child of ours).
    static bool waitUntilGone(qint64 pid, int timeoutMs = 20000);
    // How long one step of a copy may take (its start up to "ready", a command taken, a click
    // run and answered): on a loaded machine with sanitizers many times a quiet machine's time.
    // The waits end with the step or the copy's end, so only a step that never comes runs it out.
    static constexpr int StepMs = 120000;

private:
    QString m_root;
    QList<qint64> m_detached;
    int m_uiSerial = 0; // copies started by a restart, ended by the destructor if still there
};
