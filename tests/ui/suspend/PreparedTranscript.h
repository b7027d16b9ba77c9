#pragma once

#include "store/entity/TranscriptParagraphs.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// A prepared live transcript: paragraphs written as "source|role|content|translation|src|tar"
// sentences, the fields after content optional (languages "en" and "de"). The sentences live
// as long as the list does, as the recording manager keeps them.
class Transcript
{
public:
    explicit Transcript(const QList<QStringList> &paragraphs) : m_shared(std::make_shared<Shared>())
    {
        for (const QStringList &paragraph : paragraphs) {
            TranscriptParagraph sentences;
            for (const QString &row : paragraph) {
                const QStringList f = row.split(QLatin1Char('|'));
                auto sentence = std::make_unique<SentenceEntity>();
                sentence->SOURCE = f.value(0);
                sentence->ROLENAME = f.value(1);
                sentence->CONTENT = f.value(2);
                sentence->TRANSLATION = f.value(3);
                sentence->SRCLANGUAGE = f.value(4, QStringLiteral("en"));
                sentence->TARLANGUAGE = f.value(5, QStringLiteral("de"));
                sentences << sentence.get();
                m_shared->owned.push_back(std::move(sentence));
            }
            m_shared->paragraphs << sentences;
        }
    }
    const TranscriptParagraphs *paragraphs() const { return &m_shared->paragraphs; }
    // The list as the recording manager hands it out; it keeps the sentences alive.
    std::shared_ptr<const TranscriptParagraphs> shared() const
    {
        return std::shared_ptr<const TranscriptParagraphs>(m_shared, &m_shared->paragraphs);
    }

private:
    struct Shared
    {
        std::vector<std::unique_ptr<SentenceEntity>> owned;
        TranscriptParagraphs paragraphs;
    };
    std::shared_ptr<Shared> m_shared;
};
