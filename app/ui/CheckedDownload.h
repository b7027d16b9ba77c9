#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class HttpDownload;

// Downloads a file the program will run or flash, so only what it checked: the address
// and every redirection target must be one the cloud URL policy accepts, the file lands in a folder of the program's own
// under the data root (owner only) under a fixed name, whatever the address calls it, and
// counts only when every announced byte arrived and, where the announcement gives them, its
// size and SHA-256 digest match. A refused file is removed. One download per object; GUI
// thread only. Exactly one of finished or failed ends it.
class CheckedDownload : public QObject
{
    Q_OBJECT
public:
    // What the announcement says about the file; an empty field is not checked.
    struct Expectation
    {
        QByteArray sha256; // 32 bytes, or empty
        qint64 size = -1;  // -1: not announced

        // The "sha256" (64 hexadecimal digits) and "size" (bytes) of an announcement. False,
        // with *refusal set, when either is present but malformed.
        static bool fromJson(const QJsonObject &announcement, Expectation *expectation, QString *refusal);
    };

    static constexpr char Sha256Key[] = "sha256";
    static constexpr char SizeKey[] = "size";

    // folderName: the sub-folder of the data root; fileName: the name the file gets there.
    CheckedDownload(const QString &url, const QString &folderName, const QString &fileName, QObject *parent = nullptr);
    ~CheckedDownload() override;

    void setExpectation(const Expectation &expectation) { m_expectation = expectation; }
    // How long the download may receive nothing before it fails (HttpDownload::StallTimeoutMs
    // unless a test shortens it); set before start.
    void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }

    // Starts the download; a refusal before any request is reported through failed before
    // this returns.
    void start();

    // The full path the file gets once accepted.
    QString targetPath() const;

signals:
    // received of total bytes; total is -1 while the length is unknown.
    void progress(qint64 received, qint64 total);
    void finished(QString path);
    void failed(QString reason);

private:
    void onDownloaded(const QString &path);
    void fail(const QString &reason);
    // Why the file at path does not match the expectation; empty when it does.
    QString mismatch(const QString &path) const;
    bool prepareFolder(QString *reason);

    QString m_url;
    QString m_folderName;
    QString m_fileName;
    QString m_folder; // ends without "/"
    Expectation m_expectation;
    QPointer<HttpDownload> m_download;
    bool m_ended = false;
    int m_stallTimeoutMs;
};
