/*
 * Makes a QObject-based sentence copyable by hand, since QObject itself forbids copying; the copy
 * constructor starts without a parent and leaves the fields to the assignment operator.
 */
#include "store/entity/SentenceDisplayEntity.h"

SentenceDisplayEntity::SentenceDisplayEntity(QObject *parent) : QObject(parent) {}

SentenceDisplayEntity::SentenceDisplayEntity(const SentenceDisplayEntity &other) : QObject(nullptr)
{
    *this = other;
}

SentenceDisplayEntity &SentenceDisplayEntity::operator=(const SentenceDisplayEntity &other)
{
    if (this == &other)
        return *this;
    // A field added to the class must be added here too, or both kinds of copy lose it.
    paragraphId = other.paragraphId;
    sentenceId = other.sentenceId;
    speakerLabel = other.speakerLabel;
    fromMicrophone = other.fromMicrophone;
    content = other.content;
    translation = other.translation;
    marks = other.marks;
    startTime = other.startTime;
    endTime = other.endTime;
    sourceLanguage = other.sourceLanguage;
    targetLanguage = other.targetLanguage;
    return *this;
}
