// The recording's audio files: made at the start, before anything else starts, and the start
// refused when its folder does not take them.
#include "recording/RecordManager.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/toast/ToastSink.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"

#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Creates (or empties) the file and opens it for unbuffered writes; 0 when it is open, else
// the errno of the refusal. Made by hand first: QFile reports a full disk and a read-only one
// alike as an OpenError.
int openNewFile(QFile &file)
{
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ? 0 : EIO;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

int RecordManager::initMicFile()
{
    if (m_micFile.isOpen())
        m_micFile.close();
    m_micFile.setFileName(m_audioDir + m_recordId + QStringLiteral("_mic.pcm"));
    LOG_LINE(m_micFile.fileName());
    m_micBytes = 0;
    const int error = openNewFile(m_micFile);
    if (error != 0)
        LOG_LINE(QStringLiteral("open %1 failed: %2").arg(m_micFile.fileName(), errnoText(error)));
    return error;
}

int RecordManager::initSpeakerFile()
{
    if (m_speakerFile.isOpen())
        m_speakerFile.close();
    m_speakerFile.setFileName(m_audioDir + m_recordId + QStringLiteral("_spk.pcm"));
    m_speakerBytes = 0;
    const int error = openNewFile(m_speakerFile);
    if (error != 0)
        LOG_LINE(QStringLiteral("open %1 failed: %2").arg(m_speakerFile.fileName(), errnoText(error)));
    return error;
}

bool RecordManager::openAudioFiles(int recordType)
{
    int error = 0;
    if (recordType == 0 || recordType == 3)
        error = initMicFile();
    if (error == 0 && (recordType == 0 || recordType == 1))
        error = initSpeakerFile();
    if (error == 0)
        return true;
    // A file made before the other was refused goes again: the recording leaves nothing.
    for (QFile *file : {&m_micFile, &m_speakerFile}) {
        if (!file->fileName().isEmpty() && (file->isOpen() || file->exists()) && !file->remove())
            LOG_LINE(QStringLiteral("remove %1 failed: %2").arg(file->fileName(), file->errorString()));
        file->setFileName(QString());
    }
    LOG_LINE(QStringLiteral("start type=%1 refused: record %2 cannot make its audio files: %3")
                 .arg(recordType)
                 .arg(m_recordId, errnoText(error)));
    m_recordId.clear();
    refuseStart(error);
    return false;
}

bool RecordManager::audioFolderTakesFiles(int recordType)
{
    // Record ids are digits: these names are no record's.
    QStringList names;
    if (recordType == 0 || recordType == 3)
        names << m_audioDir + QStringLiteral("start-check_mic.pcm");
    if (recordType == 0 || recordType == 1)
        names << m_audioDir + QStringLiteral("start-check_spk.pcm");
    int error = 0;
    QStringList made;
    for (const QString &name : qAsConst(names)) {
        QFile file(name);
        error = openNewFile(file);
        if (error != 0) {
            LOG_LINE(QStringLiteral("open %1 failed: %2").arg(name, errnoText(error)));
            break;
        }
        made << name;
    }
    for (const QString &name : qAsConst(made)) {
        if (!QFile::remove(name))
            LOG_LINE(QStringLiteral("remove %1 failed").arg(name));
    }
    if (error == 0)
        return true;
    LOG_LINE(QStringLiteral("start type=%1 refused: the audio folder takes no file: %2")
                 .arg(recordType)
                 .arg(errnoText(error)));
    refuseStart(error);
    return false;
}

void RecordManager::refuseStart(int error)
{
    const bool diskFull = error == ENOSPC || error == EDQUOT;
    ToastSink::show(2, diskFull ? VorxManager::diskFullText() : VorxManager::folderNotWritableText());
    if (!model())
        return;
    m_refusedStart = true;
    // Not from inside the status change that asked for the start: every screen hears of
    // that change before it hears of the stop.
    const quint64 request = m_startRequests;
    QMetaObject::invokeMethod(this, [this, request] { endRefusedStart(request); }, Qt::QueuedConnection);
}

void RecordManager::endRefusedStart(quint64 startRequest)
{
    // A stop ended it already, or a start opened a recording.
    if (!m_refusedStart || m_isRecording || !model())
        return;
    // A start asked for since (also one waiting for its tone or for the call) decides;
    // anything else, a pause among them, leaves nothing recording.
    if (m_startRequests != startRequest)
        return;
    LOG_LINE(QStringLiteral("refused start: record status back to idle"));
    m_vorxManager->stopRecord();
}

void RecordManager::unlockDeviceLater(bool destruct)
{
    if (!destruct && SystemConfig::manualChooseRecordType() && m_vorxManager)
        QTimer::singleShot(UnlockDelayMs, Qt::PreciseTimer, m_vorxManager.data(), &VorxManager::unlock);
}
