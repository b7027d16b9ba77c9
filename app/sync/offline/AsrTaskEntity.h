#pragma once

#include <QMetaType>
#include <QString>

// One queued offline transcription job: the local record id, the recognition languages
// joined by ",", and the speaker separation (-1 none, else the speaker count, 0 automatic).
// The default job has no record and role -1.
class AsrTaskEntity
{
public:
    AsrTaskEntity() = default;
    AsrTaskEntity(const QString &recordId, const QString &languages, qint16 role)
        : recordId(recordId), languages(languages), role(role)
    {
    }

    // Same job for the queue: same record and languages, whatever the role.
    bool sameJob(const AsrTaskEntity &other) const
    {
        return recordId == other.recordId && languages == other.languages;
    }

    QString recordId;
    QString languages;
    qint16 role = -1;
};

Q_DECLARE_METATYPE(AsrTaskEntity)

// One job in flight, owned by the service from its start until its outcome is announced.
class InnerTaskEntity
{
public:
    enum class Stage { Requesting, Waiting, Fetching };

    InnerTaskEntity(const AsrTaskEntity &task) : recordId(task.recordId), languages(task.languages), role(task.role) {}

    QString recordId;
    QString languages;
    qint64 role = -1;
    Stage stage = Stage::Requesting;
    bool pollOpen = false; // a completion poll waits for its answer
};

Q_DECLARE_METATYPE(InnerTaskEntity *)
