#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One record of an export batch: what is written where, and how it went.
struct ExportEntity
{
    QString recordId;
    QString textContent;
    QString fileName;  // file base name: the cleaned title, made unique
    QString targetDir;
    QString txtPath;   // empty when no text is exported
    QString mp3Path;   // empty when no audio is exported
    QString srcMp3Path;
    QString srcWavPath;
    QString fileUrl;
    bool textOk = true;
    bool audioOk = true;
    int errorCode = 0; // the record's last failure: 1 disk full, 3 no audio, 4 not writable
};

Q_DECLARE_METATYPE(ExportEntity)
