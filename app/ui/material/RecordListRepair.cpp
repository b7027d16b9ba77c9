/*
 * Recomputes duration and file sizes for records stored with a DURATION of 0 and writes them back.
 * run() measures both sound files, takes the duration from the larger one and adds a preview text
 * where there is none. The connection is released last.
 */
#include "ui/material/RecordListRepair.h"

#include "core/log/LogLine.h"
#include "store/db/Dbmanager.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// An empty path, a folder or an absent file counts as 0 bytes, so the record's other file can
// still supply the duration.
qint64 recordListRepairFileSize(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo file(path);
    return file.isFile() ? file.size() : 0;
}

} // namespace

void RecordListRepair::run(const QList<RecordEntity> &records, const QString &connectionName)
{
    LOG_LINE(QStringLiteral("fixRecord start"));
    Dbmanager *db = Dbmanager::instance();
    {
        // The inner block ends both data-access values before releaseConn is called on their
        // connection.
        const RecordDAO recordDao = db->recordDAO(connectionName, false);
        const SentenceDAO sentenceDao = db->sentenceDAO(connectionName, false);
        for (const RecordEntity &record : records) {
            if (record.DURATION != 0)
                continue;
            LOG_LINE(record.ID);
            const qint64 micSize = recordListRepairFileSize(record.FILEPATHMIC);
            const qint64 speakerSize = recordListRepairFileSize(record.FILEPATHSPEAKER);
            // Rounded down to whole milliseconds: 64000 bytes give 2000, while 31 bytes give 0 and
            // the record is left as it is.
            const qint64 duration = std::max(micSize, speakerSize) / BytesPerMs;
            if (duration == 0)
                continue;
            RowMap columns;
            if (record.RECORDTYPE == 1)
                columns.insert(QStringLiteral("FILESIZE"), QString::number(speakerSize));
            columns.insert(QStringLiteral("FILESIZEMIC"), QString::number(micSize));
            columns.insert(QStringLiteral("FILESIZESPEAKER"), QString::number(speakerSize));
            columns.insert(QStringLiteral("DURATION"), QString::number(duration));
            if (record.SUBTITLE.isEmpty()) {
                QString subtitle;
                for (const SentenceEntity &sentence : sentenceDao.loadByRecord(record.ID)) {
                    // Checked before a whole sentence is added, so the text can exceed the limit:
                    // 30 characters and then 25 give 55.
                    if (subtitle.size() >= SubtitleLength)
                        break;
                    subtitle += sentence.CONTENT;
                }
                columns.insert(QStringLiteral("SUBTITLE"), subtitle);
            }
            recordDao.update(record.ID, columns);
        }
    }
    db->releaseConn(connectionName);
    LOG_LINE(QStringLiteral("fixRecord end"));
}
