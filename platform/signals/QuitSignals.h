#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary event: the handler only writes the
// signal's number into a pipe, and a socket notifier on the pipe's other end emits
// sg_received in the event loop of the object's thread. After the first one the default
// dispositions are back, so a second signal ends a shut-down that hangs. One object per
// process; the destructor restores the default dispositions.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up.
    bool isInstalled() const { return m_notifier != nullptr; }

    static const int Handled[3];

signals:
    void sg_received(int signal);

private:
    void readPipe();
    static void restoreDefaults();

    QSocketNotifier *m_notifier = nullptr;
};
