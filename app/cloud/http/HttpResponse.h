#pragma once

#include "cloud/http/HttpCallbackTypes.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QStringList>

// Serves one network reply: turns its outcome into a call of the request's callbacks (the
// reply data on success, decrypted when the body is no JSON; an error on failure; download
// progress), and owns the time-out that aborts a reply which runs too long. A child of the
// reply, freed with it.
class HttpResponse : public QObject
{
    Q_OBJECT
public:
    enum CallbackKind {
        AutoInfer = 1,
        FinishedReply = 2,
        FinishedBytes = 3,
        FinishedMap = 4,
        DownloadProgress = 5,
        ErrorCode = 6,
        ErrorText = 7,
        ErrorCodeReply = 8,
        ErrorTextReply = 9,
    };
    Q_ENUM(CallbackKind)

    HttpResponse(QNetworkReply *reply, const HttpCallbackMap &callbacks, int timeoutMs, const QString &keySuffix);

    // The kind (2 to 9) of a callback entry's text: a slot signature such as
    // "1onData(QByteArray)" or a function type name; 0 when no kind fits.
    static int inferCallbackKind(const QString &text);

    // The callbacks after their kinds were resolved.
    const HttpCallbackMap &callbacks() const { return m_callbacks; }

signals:
    void finished(QNetworkReply *reply);
    void finished(QByteArray data);
    void finished(QVariantMap map);
    void error(QString errorString);
    void error(QNetworkReply::NetworkError error);
    void error(QString errorString, QNetworkReply *reply);
    void error(QNetworkReply::NetworkError error, QNetworkReply *reply);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private slots:
    void onFinished();
    void onError(QNetworkReply::NetworkError error);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    void bindCallbacks();
    void resolveCallbackKinds();
    QByteArray replyData();
    // The reply announced a length its body does not reach: Qt may still report such a
    // reply as finished without error when the connection closes early.
    bool isCutShort() const;
    void serveError(QNetworkReply::NetworkError code, const QString &text);
    // Frees the reply after dispatch unless a callback took it over.
    void release();

    HttpCallbackMap m_callbacks;
    QNetworkReply *m_reply;
    QString m_keySuffix;
    bool m_errorServed = false;
    bool m_finishServed = false;
    bool m_receiverOwnsReply = false;
};
