#pragma once

#include "ai/stream/AiStreamReader.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class QNetworkAccessManager;

// The running streams of one AI stream service, one per record: posts the stream request,
// reads each reply as it arrives, and announces the text so far (info) and exactly one
// outcome per stream (completed). A newer stream of a record takes the record over: the
// older reply is aborted and touches nothing more. A stream without a byte for
// idleTimeoutMs is aborted and completes with the error's number.
//
// Owned by its service; created, used and destroyed on the GUI thread, like the replies.
class AiStreams : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultIdleTimeoutMs = 120000;

    // path: the endpoint after the business base; network: the service's own manager,
    // not owned, which must outlive the running replies or be destroyed after this.
    AiStreams(const QString &path, AiStreamReader::Parser parser, bool logPieces, QNetworkAccessManager *network,
              QObject *parent = nullptr);
    // Aborts the running replies; they announce nothing.
    ~AiStreams() override;

    // Posts the stream request of record id, ending an older stream of id.
    void start(const QString &id);
    // True from start until the stream's completion.
    bool contains(const QString &id) const;
    // Aborts every running reply without announcing anything.
    void abortAll();

    // For the requests posted from now on; 0 or less for no limit.
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }

signals:
    // The accumulated text of record id after an event, while no end event has been read.
    void info(QString id, QString text);
    // Record id is done: "0" after an end event, else the network error's number when the
    // reply failed, else the last error_code read (possibly empty).
    void completed(QString id, QString err);

private:
    struct Stream
    {
        Stream(AiStreamReader::Parser parser, quint64 serial) : reader(parser), serial(serial) {}
        QPointer<QNetworkReply> reply;
        AiStreamReader reader;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        bool readable = true; // false for an HTTP error reply, whose body is no stream
        const quint64 serial; // tells a reply's late handlers from those of its successor
    };
    using StreamPtr = std::shared_ptr<Stream>;

    StreamPtr live(const QString &id, quint64 serial) const;
    void onReadyRead(const QString &id, quint64 serial);
    void onError(const QString &id, quint64 serial, QNetworkReply::NetworkError code);
    void onFinished(const QString &id, quint64 serial);
    // Reads the bytes waiting in the reply; false when the stream lost its record meanwhile.
    bool readAvailable(const QString &id, const StreamPtr &stream);
    bool announce(const QString &id, const StreamPtr &stream, const AiStreamPiece &piece);
    static void drop(QNetworkReply *reply, QObject *receiver);

    const QString m_path;
    const AiStreamReader::Parser m_parser;
    const bool m_logPieces;
    QNetworkAccessManager *m_network; // not owned
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
    quint64 m_nextSerial = 1;
    std::map<QString, StreamPtr> m_streams;
};
