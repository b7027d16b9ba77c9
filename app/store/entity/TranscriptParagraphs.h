#pragma once

#include "store/entity/SentenceEntity.h"

#include <QList>

// The live transcript of a recording as its manager keeps it: paragraphs in time order, each
// a list of sentences in time order. The sentences belong to the manager; readers (the live
// screens, on the GUI thread) only look at them while the manager keeps the list.
using TranscriptParagraph = QList<SentenceEntity *>;
using TranscriptParagraphs = QList<TranscriptParagraph>;
