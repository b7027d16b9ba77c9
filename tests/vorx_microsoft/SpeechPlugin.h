#pragma once

#include "vorx_microsoft_api.h"

#include <QLibrary>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QThread;

// libvorx_microsoft.so loaded from the program's folder with its six exports resolved,
// as the program loads it, the seventh its shut-down calls and the stop time-out's seam. The
// library stays loaded for the whole process.
struct SpeechPlugin
{
    vorx_microsoft_api::CreateInst createInst = nullptr;
    vorx_microsoft_api::DestroyInst destroyInst = nullptr;
    vorx_microsoft_api::Start start = nullptr;
    vorx_microsoft_api::Stop stop = nullptr;
    vorx_microsoft_api::WriteData writeData = nullptr;
    vorx_microsoft_api::ConnectCallback connectCallback = nullptr;
    vorx_microsoft_api::JoinEndingSessions joinEndingSessions = nullptr;
    vorx_microsoft_api::SetStopTimeoutForTesting setStopTimeout = nullptr;

    // False with the reason in error when the library or one export is missing.
    bool load(QString *error);
    static QString path();

    // The four signal and slot texts the program connects.
    static const QList<QPair<QString, QString>> &callbackTexts();
    void connectAll(void *instance, QObject *receiver) const;
    // Pushes bytes of a 440 Hz tone of 16 kHz 16-bit mono PCM, in blocks of 640 bytes.
    void push(void *instance, int bytes) const;

private:
    QLibrary m_library;
};

// The program's side of the four callbacks: records what arrives, in order.
class SpeechReceiver : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        QString info;
        quint64 offset;
        quint64 duration;
        bool islast;
        QString language;
        QString guest;
    };

    QList<Result> results;
    QStringList sessionIds;
    QStringList errors;
    int disconnects = 0;
    QStringList lines; // "session", "result <info>", "error <text>", "disconnect"
    QList<QThread *> threads;

    bool waitForDisconnects(int count, int timeoutMs = 10000);

public slots:
    void slotRecognizedData(QString info, quint64 offset, quint64 duration, bool islast, QString language,
                            QString guest);
    void sessionStartedId(QString startedId);
    void slotengineDisconnect();
    void slotengineErrorData(QString errorData);
};
