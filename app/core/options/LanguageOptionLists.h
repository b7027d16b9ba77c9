#pragma once

#include "core/options/LanguageEntity.h"

#include <QList>

// Choice lists of transcription languages, translation languages, Chinese dialects and
// industries, with translated display names. Every call builds new entities; the caller
// owns what it receives.

// Transcription languages and dialects (22 rows, "cn" first).
QList<LanguageEntity *> asrLanguageList();
// Subject areas (10 rows, the general area with the empty code first).
QList<LanguageEntity *> industryList();
// Translation target languages (35 rows, "cn" last).
QList<LanguageEntity *> translateLanguageList();
// Chinese dialects (12 rows, Cantonese first).
QList<LanguageEntity *> dialectList();
// The "cn" row shared by the transcription and translation lists.
LanguageEntity *chineseLanguageEntity();

// The translation language or dialect of a code; a new "Chinese" choice when neither has it.
LanguageEntity *findLanguageEntity(const QString &code);
// The industry of a code; a new "General" choice for an unknown code.
LanguageEntity *findIndustryEntity(const QString &code);
