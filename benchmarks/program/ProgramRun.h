#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// One run of the benchmark program (BenchProgram.cpp) in a folder of its own: data root,
// runtime, temporary and XDG folders, events, commands, figures and the program's output
// (ROOT/program.log). Used from the driver's main thread.
class ProgramRun
{
public:
    explicit ProgramRun(const QString &root);
    ~ProgramRun(); // kills a program still running

    QString root() const { return m_root; }
    QString dataRoot() const { return m_root + QStringLiteral("/data"); }

    // Starts the program with the environment plus extra; false when it did not come up
    // to its event loop ("ready") within the time.
    bool start(const QString &program, const QProcessEnvironment &extra, int timeoutMs);
    qint64 pid() const;
    bool running() const;

    // The events file's lines; whether one holds text, waiting up to timeoutMs.
    QStringList events() const;
    bool waitForEvent(const QString &text, int timeoutMs) const;
    // The first event line that starts with prefix, or empty.
    QString event(const QString &prefix) const;
    // Whether the program's output holds text, waiting up to timeoutMs.
    bool waitForOutput(const QString &text, int timeoutMs) const;

    // Hands the program a command; the one before is left to be taken first.
    void command(const QString &command) const;
    // A widget command ("click\tname", see tests/startup/ProbeUi.h) and its answer:
    // "ok <JSON>" or "failed <reason>"; empty when none came.
    QString ui(const QString &command, int timeoutMs = 20000);
    // The probe's figures as the program last wrote them; empty before the first.
    QJsonObject stats() const;

    // "exit 0", then waits; kills the program after timeoutMs. Its exit code, -1 when killed.
    int stop(int timeoutMs);

private:
    QString m_root;
    std::unique_ptr<QProcess> m_process;
    int m_uiSerial = 0;
};
