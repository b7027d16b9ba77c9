#pragma once

#include "store/entity/RecordEntity.h"

#include <QList>
#include <QStringList>

// The audio files of records that lie inside the audio folder, resolved through links, each
// once; files elsewhere are not the program's to remove.
QStringList recordAudioFiles(const QList<RecordEntity> &records);
