#pragma once

#include "store/entity/SentenceEntity.h"

#include <QObject>

// The manager of the one recording that can run at a time.
class RecordManager : public QObject
{
public:
    class DBTaskThread;
};
