#pragma once

#include <QString>

#include <atomic>

// Uploads one local file to an object store with a temporary credential: a header-signed
// PUT (OssSigner) with the file streamed, its length and Content-MD5, over https with the
// certificates checked. One uploader per upload, used on one thread: UploadFile blocks that
// thread (a pool thread, never the GUI thread) in a local event loop until the upload ended.
// No credential appears in an error text.
class Vorx_oss
{
public:
    // Process-wide set-up before the first upload (loads the TLS library); release at exit.
    static void init();
    static void release();

    Vorx_oss(const QString &endpoint, const QString &accessKeyId, const QString &accessKeySecret,
             const QString &securityToken);

    // Empty when the store holds the object; otherwise why not: a refused address, an
    // unreadable file, the store's status and message, a transport error, or a store that
    // stayed silent for the transfer time-out.
    QString UploadFile(const QString &filePath, const QString &bucket, const QString &objectKey);
    // Any thread: ends a running UploadFile soon with an error text, or the next one at once.
    void abort();

    // How long a transfer may go without any progress before it is abandoned.
    static int transferTimeoutMs();
    static void setTransferTimeoutMs(int ms);
    static constexpr int DefaultTransferTimeoutMs = 60000;

    // Tests only: lets plain http through to 127.0.0.1, where the test store listens.
    static void setLoopbackPlainHttpAllowedForTesting(bool allowed);

private:
    // text with every credential value replaced by "***".
    QString scrubbed(QString text) const;

    QString m_endpoint;
    QString m_accessKeyId;     // credential
    QString m_accessKeySecret; // credential
    QString m_securityToken;   // credential
    std::atomic<bool> m_aborted{false};
};
