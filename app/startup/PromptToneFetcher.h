#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class HttpDownload;

// Fetches the start-of-recording tone named by the cloud's voice-prompt list (the last entry
// with prompt_id 3) into tipPath() + "SOUND_START_RECORD.pcm". The address must be https on a
// configured cloud host; the file is downloaded into a private temporary folder and renamed
// into place, so the server never picks the local name. One fetch at a time; GUI thread only.
class PromptToneFetcher : public QObject
{
    Q_OBJECT
public:
    explicit PromptToneFetcher(QObject *parent = nullptr);
    ~PromptToneFetcher() override;

    // Requests the prompt list unless a fetch runs already.
    void fetch();
    // Handles the prompt list's reply; false when nothing was downloaded.
    bool onPromptList(const QByteArray &data);
    bool isBusy() const { return m_busy; }

signals:
    // The tone is in place (ok) or the fetch ended without it.
    void finished(bool ok);

private:
    void finish(bool ok);
    void onDownloaded(const QString &filePath);

    bool m_busy = false;
    std::unique_ptr<QTemporaryDir> m_folder;
    HttpDownload *m_download = nullptr; // child
};
