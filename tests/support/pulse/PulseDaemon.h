#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A private PulseAudio daemon for one test process: its native socket, runtime and state
// live in a folder of the test, so neither the user's sound server nor a parallel test
// run is touched. start() points PULSE_SERVER of this process at it; the destructor
// stops the daemon and restores PULSE_SERVER. Used from the test's main thread only.
class PulseDaemon
{
public:
    explicit PulseDaemon(const QString &folder);
    ~PulseDaemon();

    PulseDaemon(const PulseDaemon &) = delete;
    PulseDaemon &operator=(const PulseDaemon &) = delete;

    // Starts the daemon with one null sink "nerbo_null" as its default sink and waits until
    // it answers. False, with the reason in error(), when it does not come up.
    bool start();
    void stop();
    bool isRunning() const;

    // The PULSE_SERVER text of this daemon ("unix:<folder>/native").
    QString server() const;
    QString error() const { return m_error; }

    // Runs pactl against this daemon; the standard output in *output. False on failure.
    bool pactl(const QStringList &arguments, QString *output = nullptr);

    // Loads a null sink or source with the given description (spaces allowed); the module
    // index, or -1. A sample format such as "float32le", rate and channels are optional.
    int addNullSink(const QString &name, const QString &description, const QString &format = QString(),
                    int rate = 0, int channels = 0);
    int addNullSource(const QString &name, const QString &description);
    bool removeModule(int index);
    bool setDefaultSink(const QString &name);
    bool setDefaultSource(const QString &name);
    // "suspend" true or false for a sink, as pactl suspend-sink does.
    bool suspendSink(const QString &name, bool suspend);

    // The daemon's current default sink or source name, or empty.
    QString defaultSink();
    QString defaultSource();

private:
    QString infoField(const QString &field);

    QString m_folder;
    QProcess m_process;
    QString m_error;
    QByteArray m_previousServer;
    bool m_hadPreviousServer = false;
    bool m_serverSet = false;
};
