#pragma once

#include "store/entity/SentenceEntity.h"
#include "store/entity/TranscriptParagraphs.h"

#include <memory>
#include <vector>

// The transcript of one recording: its paragraphs and every sentence made for it, which
// it owns. The recording manager holds it while the recording runs; a screen may keep it
// while it shows it. GUI thread only.
class LiveTranscript
{
public:
    TranscriptParagraphs paragraphs;

    // A new empty sentence owned by this transcript.
    SentenceEntity *newSentence()
    {
        m_sentences.push_back(std::make_unique<SentenceEntity>());
        return m_sentences.back().get();
    }
    // The sentence with that row key, or null.
    SentenceEntity *find(const QString &id) const
    {
        for (const auto &sentence : m_sentences) {
            if (sentence->ID == id)
                return sentence.get();
        }
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<SentenceEntity>> m_sentences;
};
