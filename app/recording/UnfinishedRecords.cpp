/*
 * Keeps one small file per open recording and uses those left behind to complete recordings that
 * never reached their Stop. completeAll() walks the files, passes over recordings held open in
 * this process and those of other users, and runs the record check on the rest. A file goes away
 * once its record was checked or turned out not to be stored; after a failure it stays for another
 * try. The set behind openHere() is what tells a running recording from a lost one.
 */
#include "recording/UnfinishedRecords.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "recording/RecordManager.h"
#include "store/db/Dbmanager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

const QString kUnfinishedConnection = QStringLiteral("main");

QString markFolder()
{
    return SystemConfig::dataPath(QStringLiteral("unfinished"));
}

// Recordings this process has open: their marks are no lost recording's. GUI thread.
// Never destroyed: a recording manager ended by the static destruction still reaches it.
QSet<QString> &openHere()
{
    static auto *ids = new QSet<QString>;
    return *ids;
}

// Reads the id of the user who recorded it into owner; false (logged) when the mark cannot
// be read.
bool readMarkOwner(const QString &recordId, QString *owner)
{
    QFile file(markFolder() + recordId);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        // readAll() reports no failure of its own and may return part of the text. Checking the
        // error keeps a partial id from being taken for another user's.
        if (file.error() == QFileDevice::NoError) {
            *owner = QString::fromUtf8(text).trimmed();
            return true;
        }
    }
    LOG_LINE(QStringLiteral("unfinished record %1: mark not read, kept: %2").arg(recordId, file.errorString()));
    return false;
}

// The last write to the record's audio, the moment its recording was lost; now when no
// file tells.
qint64 lastAudioWrite(const RecordEntity &row)
{
    // The later of the two files counts: with the mic last written at 1000 and the speaker at
    // 4000, the result is 4000. 0 stands for no file found.
    qint64 last = 0;
    for (const QString &name : {row.FILEPATHMIC, row.FILEPATHSPEAKER}) {
        const QFileInfo info(name);
        if (!name.isEmpty() && info.isFile())
            last = std::max(last, info.lastModified().toMSecsSinceEpoch());
    }
    return last > 0 ? last : QDateTime::currentMSecsSinceEpoch();
}

// What Stop takes from the transcript: the first sentence's text.
QString firstSentenceText(const QString &recordId)
{
    const QList<SentenceEntity> sentences =
        Dbmanager::instance()->sentenceDAO(kUnfinishedConnection, false).loadByRecord(recordId);
    return sentences.isEmpty() ? QString() : sentences.first().CONTENT;
}

} // namespace

namespace UnfinishedRecords {

bool markOpen(const QString &recordId, const QString &userId)
{
    // QSaveFile puts the file in place at commit(), so a process lost while writing leaves no
    // half-written mark under the record's name.
    QSaveFile file(markFolder() + recordId);
    if (!file.open(QIODevice::WriteOnly) || file.write(userId.toUtf8()) < 0 || !file.commit()) {
        LOG_LINE(QStringLiteral("unfinished record %1: mark not written: %2").arg(recordId, file.errorString()));
        return false;
    }
    return true;
}

void holdOpen(const QString &recordId)
{
    openHere().insert(recordId);
}

void releaseOpen(const QString &recordId)
{
    openHere().remove(recordId);
}

// Releases the id even when the file cannot be removed; a mark left that way is taken up again by
// a later completeAll(). A mark that does not exist is no error.
void markClosed(const QString &recordId)
{
    releaseOpen(recordId);
    QFile file(markFolder() + recordId);
    if (file.exists() && !file.remove())
        LOG_LINE(QStringLiteral("unfinished record %1: mark not removed: %2").arg(recordId, file.errorString()));
}

QStringList ids()
{
    return QDir(markFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

int completeAll()
{
    const QString user = UserManager::instance()->userId();
    int checked = 0;
    // ids() returns a finished list, so removing marks inside the loop does not disturb it.
    for (const QString &id : ids()) {
        if (openHere().contains(id))
            continue;
        QString owner;
        if (!readMarkOwner(id, &owner))
            continue;
        if (owner != user) {
            LOG_LINE(QStringLiteral("unfinished record %1 belongs to another user, left for them").arg(id));
            continue;
        }
        const RecordEntity row = Dbmanager::instance()->recordDAO(kUnfinishedConnection, false).load(id);
        // Without a row there is nothing to complete; the mark is dropped below and the record is
        // not counted.
        if (row.ID.isEmpty()) {
            LOG_LINE(QStringLiteral("unfinished record %1 not stored").arg(id));
        } else {
            // Read from the sentences only when the row has no subtitle; otherwise an empty text
            // is passed on.
            const QString subtitle = row.SUBTITLE.isEmpty() ? firstSentenceText(id) : QString();
            const qint64 duration = RecordManager::checkRecord(row, subtitle, lastAudioWrite(row));
            // A negative duration means the check failed. 0 is a valid result and goes on to drop
            // the mark.
            if (duration < 0) {
                LOG_LINE(QStringLiteral("unfinished record %1 not completed, kept for the next start").arg(id));
                continue;
            }
            LOG_LINE(QStringLiteral("unfinished record %1 checked duration=%2").arg(id).arg(duration));
            ++checked;
        }
        // Comes last: if the process ends during the check, the mark is still there and the check
        // runs again.
        markClosed(id);
    }
    return checked;
}

} // namespace UnfinishedRecords
