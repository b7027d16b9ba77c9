#pragma once

#include "store/entity/RecordEntity.h"

#include <QList>
#include <QString>

// Fills in what records saved without them lack: the duration and file sizes from the PCM
// files (16 kHz 16-bit mono: 32 bytes a millisecond) and the preview text from the first
// sentences. Runs on any thread with a connection of its own, opened and closed here.
class RecordListRepair
{
public:
    static constexpr int BytesPerMs = 32;
    static constexpr int SubtitleLength = 40;

    // Repairs each record whose DURATION is 0 and whose larger file holds a millisecond.
    static void run(const QList<RecordEntity> &records, const QString &connectionName);
};
