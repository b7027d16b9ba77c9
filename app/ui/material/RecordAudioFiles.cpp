/*
 * Collects the canonical paths of the records' audio files, skipping those that are missing or
 * outside the audio folder.
 */
#include "ui/material/RecordAudioFiles.h"

#include "core/paths/SystemConfig.h"

#include <QDir>
#include <QFileInfo>

QStringList recordAudioFiles(const QList<RecordEntity> &records)
{
    // Empty when the folder does not exist; going on would leave "/" as the prefix below, which
    // any absolute Unix path matches.
    const QString folder = QDir(SystemConfig::audioPath()).canonicalPath();
    QStringList files;
    if (folder.isEmpty())
        return files;
    for (const RecordEntity &record : records) {
        for (const QString &path : {record.FILEPATH, record.FILEPATHMIC, record.FILEPATHSPEAKER, record.FILEPATHMP3}) {
            if (path.isEmpty())
                continue;
            const QString file = QFileInfo(path).canonicalFilePath();
            // The added slash keeps out siblings: for folder /a/audio, /a/audio2/x.wav fails.
            if (!file.isEmpty() && file.startsWith(folder + QLatin1Char('/')) && !files.contains(file))
                files << file;
        }
    }
    return files;
}
