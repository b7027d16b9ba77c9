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
    // How an ended program ended: "exit code N" or "signal N"; empty while it runs.
    QString endText() const;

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
    // SIGTERM, then waits; kills the program after timeoutMs. Its exit code, 128 + the signal
    // when a signal ended it, -1 when killed. The names of its threads while it ended, read
    // from /proc: one line of names (its own thread first) each time they changed.
    int terminate(int timeoutMs, QStringList *lastThreads);

private:
    friend class OutputTail;
    QString m_root;
    std::unique_ptr<QProcess> m_process;
    int m_uiSerial = 0;
};

// The program's output from a point on, read as it grows. Used from the driver's main thread.
class OutputTail
{
public:
    // From the output's present end.
    explicit OutputTail(const ProgramRun &run);

    // The first whole line that came since the last call and holds text; empty when none.
    QString find(const QString &text);
    // Every whole line that came since the last call.
    QStringList lines();
    // The wall-clock time of the line's stamp ("yyyy-MM-dd HH:mm:ss.zzz" in quotes), ms since
    // the epoch; -1 when it has none.
    static qint64 stampMs(const QString &line);

private:
    QString m_path;
    qint64 m_offset = 0;
    QByteArray m_partial;
};
