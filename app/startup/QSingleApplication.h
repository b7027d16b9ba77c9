#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;

// The program's application object, which also keeps the program to one copy per user: a
// later copy finds the first through the local socket "nerbo", connects and disconnects,
// and the first answers each such contact with sg_show. The socket lives in the user's
// runtime folder (or Qt's temporary folder without one) and is open to this user only; a
// socket left behind by a crashed copy is removed with QLocalServer::removeServer, never as
// a file of the bare name. Its destructor closes the log facade, so main destroys it last.
// GUI thread only.
class QSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QSingleApplication(int &argc, char **argv);
    ~QSingleApplication() override;

    // True when another copy answered within 500 ms; otherwise this copy starts listening
    // and false is returned. Called once, before the event loop.
    bool isRunning();
    // Stops listening and removes the socket, so that a copy started from here on becomes
    // the first one. Does nothing without a server.
    void releaseServer();
    // Whether this copy listens for later copies.
    bool isListening() const;

    // The socket's name: "nerbo" in the user's runtime folder, or "nerbo" alone when there
    // is no such folder.
    static QString serverName();

    static constexpr int ProbeTimeoutMs = 500;

signals:
    void sg_quit();
    void sg_show();

private slots:
    void newLocalConnection();

private:
    QLocalServer *m_server = nullptr; // child, absent until this copy listens
    bool m_isRunning = false;
};
