/*
 * Runs at most one POST stream per record id and reports its growing text through info and its
 * outcome through completed. start() registers a stream under its id with a fresh serial, and each
 * reply signal looks it up again through live(), which turns away events of a replaced or dropped
 * stream. Listeners may call back into this class during a signal, so ownership is checked again
 * after each emit.
 */
#include "ai/stream/AiStreams.h"

#include "cloud/http/HttpService.h"
#include "core/log/LogLine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

AiStreams::AiStreams(const QString &path, AiStreamReader::Parser parser, bool logPieces,
                     QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_path(path), m_parser(parser), m_logPieces(logPieces), m_network(network)
{
}

AiStreams::~AiStreams()
{
    abortAll();
}

void AiStreams::start(const QString &id)
{
    LOG_LINE(QStringLiteral("remoteid=%1").arg(id));
    const auto older = m_streams.find(id);
    if (older != m_streams.end()) {
        // The newer stream owns the record; the older one ends without a word.
        drop(older->second->reply, this);
        m_streams.erase(older);
    }

    const QJsonObject body{{QStringLiteral("base"), HttpService::baseParam()},
                           {QStringLiteral("param"), QJsonObject{{QStringLiteral("record_id"), id}}}};
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The policy-checked business base and the stamped query of every cloud request.
    QNetworkRequest request = HttpService::instance()->post(m_path).networkRequest();
    LOG_LINE(QStringLiteral("url=%1").arg(request.url().toString()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
    // With a value of 0 or less no timeout is set on the request.
    if (m_idleTimeoutMs > 0)
        request.setTransferTimeout(m_idleTimeoutMs);

    // Two streams of one record share the id, so the serial is what tells a late event of the
    // older from one of the newer.
    const quint64 serial = m_nextSerial++;
    auto stream = std::make_shared<Stream>(m_parser, serial);
    QNetworkReply *reply = m_network->post(request, data);
    stream->reply = reply;
    m_streams[id] = stream;
    // The handlers capture the id and serial instead of the stream, so they neither keep a
    // finished stream alive nor act on a replaced one.
    connect(reply, &QNetworkReply::readyRead, this, [this, id, serial] { onReadyRead(id, serial); });
    connect(reply, &QNetworkReply::errorOccurred, this,
            [this, id, serial](QNetworkReply::NetworkError code) { onError(id, serial, code); });
    // Queued, so that the completion comes after every read and error handler of the reply.
    connect(reply, &QNetworkReply::finished, this, [this, id, serial] { onFinished(id, serial); },
            Qt::QueuedConnection);
}

bool AiStreams::contains(const QString &id) const
{
    return m_streams.find(id) != m_streams.end();
}

void AiStreams::abortAll()
{
    std::map<QString, StreamPtr> streams;
    // The map is emptied before the first abort, so code that runs during the loop finds no stream
    // registered.
    streams.swap(m_streams);
    for (const auto &entry : streams)
        drop(entry.second->reply, this);
}

AiStreams::StreamPtr AiStreams::live(const QString &id, quint64 serial) const
{
    const auto it = m_streams.find(id);
    // Fails for an id no longer listed, for a newer stream under the same id and for a reply that
    // is gone. The shared pointer returned keeps the stream and its reader alive while a handler
    // works, even if a listener erases the entry.
    if (it == m_streams.end() || it->second->serial != serial || !it->second->reply)
        return nullptr;
    return it->second;
}

void AiStreams::onReadyRead(const QString &id, quint64 serial)
{
    if (const StreamPtr stream = live(id, serial))
        readAvailable(id, stream);
}

bool AiStreams::readAvailable(const QString &id, const StreamPtr &stream)
{
    QNetworkReply *reply = stream->reply;
    const QByteArray bytes = reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The body of a reply such as 503 is not event data, so it is read off and ignored. A missing
    // status leaves the stream readable.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300))
        stream->readable = false;
    if (!stream->readable || bytes.isEmpty())
        return true;
    bool stillOwned = true;
    // A false from the handler makes the reader stop at once, so a replaced stream announces no
    // further pieces.
    const int pieces = stream->reader.read(bytes, [&](const AiStreamPiece &piece) {
        stillOwned = announce(id, stream, piece);
        return stillOwned;
    });
    if (m_logPieces && pieces > 0)
        LOG_LINE(QStringLiteral("remoteid=%1 read %2 bytes, %3 pieces").arg(id).arg(bytes.size()).arg(pieces));
    return stillOwned;
}

bool AiStreams::announce(const QString &id, const StreamPtr &stream, const AiStreamPiece &piece)
{
    if (m_logPieces)
        LOG_LINE(piece.description);
    // info carries the whole text so far, not just the new piece. An end event adds no text and is
    // left to completed.
    if (!stream->reader.entity().isEnd)
        emit info(id, stream->reader.entity().info);
    // A listener may have started a newer stream of the record.
    return live(id, stream->serial) == stream;
}

void AiStreams::onError(const QString &id, quint64 serial, QNetworkReply::NetworkError code)
{
    const StreamPtr stream = live(id, serial);
    if (!stream)
        return;
    LOG_LINE(QStringLiteral("remoteid=%1 err=%2").arg(id).arg(int(code)));
    // The first error is kept, as later ones may merely follow from it.
    if (stream->error == QNetworkReply::NoError)
        stream->error = code;
}

void AiStreams::onFinished(const QString &id, quint64 serial)
{
    const StreamPtr stream = live(id, serial);
    if (!stream)
        return;
    // Bytes may remain that no readyRead has delivered, so they are read before the outcome is
    // settled.
    if (!readAvailable(id, stream))
        return;
    // A failed reply's last bytes are a cut event, not the stream's last one.
    if (stream->readable && stream->error == QNetworkReply::NoError) {
        bool stillOwned = true;
        stream->reader.finish([&](const AiStreamPiece &piece) {
            stillOwned = announce(id, stream, piece);
            return stillOwned;
        });
        if (!stillOwned)
            return;
    }
    const StreamTaskEntity &entity = stream->reader.entity();
    // An end event wins over a network error and gives "0". Without one, a network error gives its
    // number, such as "1" for a refused connection, and otherwise the code of the last event
    // stands.
    const QString err = entity.isEnd ? QStringLiteral("0")
                        : stream->error != QNetworkReply::NoError ? QString::number(int(stream->error))
                                                                  : entity.err;
    // A listener of completed may start the record again, which drops this reply, so it is held by
    // a pointer that turns null if the reply is deleted.
    QPointer<QNetworkReply> reply = stream->reply;
    emit completed(id, err);
    // The entry is still listed during completed. It is erased only if it is still this stream, so
    // one started by a listener survives.
    if (live(id, serial) == stream)
        m_streams.erase(id);
    if (reply) {
        reply->disconnect();
        reply->deleteLater();
    }
}

void AiStreams::drop(QNetworkReply *reply, QObject *receiver)
{
    if (!reply)
        return;
    // Disconnected first, because abort() emits the error and finished signals at once and would
    // otherwise call back into the handlers. A finished call already queued is turned away by
    // live().
    QObject::disconnect(reply, nullptr, receiver, nullptr);
    reply->abort();
    reply->deleteLater();
}
