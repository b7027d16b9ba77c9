// Times the caption window's rebuild on a transcript result (onRecordResult: the caption texts
// and both lines' rich text) on a short transcript and on a four-hour one, in paragraph and in
// labelled mode, and the text building alone. The rebuild reads at most three paragraphs, so
// both lengths should cost the same, far below a 16 ms frame.
//   bench_captions [calls]
#include "core/paths/SystemConfig.h"
#include "store/entity/TranscriptParagraphs.h"
#include "ui/suspend/CaptionLayout.h"
#include "ui/suspend/SuspendView.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The paragraphs hold plain pointers into sentences, so this struct must outlive every use of
// them. A copy of the paragraphs pointer keeps only the lists alive, not the sentences they point
// to.
struct Transcript
{
    std::vector<std::unique_ptr<SentenceEntity>> sentences;
    std::shared_ptr<TranscriptParagraphs> paragraphs = std::make_shared<TranscriptParagraphs>();
};

// One sentence every five seconds, five to a paragraph, alternating sides.
std::unique_ptr<Transcript> makeTranscript(int minutes)
{
    auto transcript = std::make_unique<Transcript>();
    // Twelve sentences a minute: 3 minutes give 36 sentences in 8 paragraphs, 240 minutes give
    // 2,880 in 576.
    const int count = minutes * 12;
    TranscriptParagraph paragraph;
    for (int i = 0; i < count; ++i) {
        auto sentence = std::make_unique<SentenceEntity>();
        // i / 5 is the paragraph's index, so side and speaker change only between paragraphs:
        // sentences 0 to 4 are "mic" and Speaker 1, 5 to 9 "speaker" and Speaker 2.
        sentence->SOURCE = (i / 5) % 2 ? QStringLiteral("speaker") : QStringLiteral("mic");
        sentence->ROLENAME = QStringLiteral("Speaker %1").arg((i / 5) % 3 + 1);
        sentence->CONTENT = QStringLiteral("Sentence %1 of the meeting, as recognised from the audio. ").arg(i);
        sentence->TRANSLATION = QStringLiteral("Satz %1 der Besprechung, wie er erkannt wurde. ").arg(i);
        sentence->SRCLANGUAGE = QStringLiteral("en");
        sentence->TARLANGUAGE = QStringLiteral("de");
        paragraph << sentence.get();
        // The move hands over ownership but leaves the entity at its address, so the pointer just
        // put in the paragraph stays valid, even when the vector grows.
        transcript->sentences.push_back(std::move(sentence));
        if (paragraph.size() == 5) {
            *transcript->paragraphs << paragraph;
            paragraph.clear();
        }
    }
    // Keeps a last paragraph of fewer than five: 36 sentences fill seven and leave one over, 2,880
    // leave none.
    if (!paragraph.isEmpty())
        *transcript->paragraphs << paragraph;
    return transcript;
}

// The mean time of a call since start; calls must be above zero for it to mean anything.
double microsPerCall(Clock::time_point start, int calls)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QApplication, which chooses its platform plugin when constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    SystemConfig::setDataRootForTests(root.path());
    const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;

    for (const int minutes : {3, 240}) {
        const std::unique_ptr<Transcript> transcript = makeTranscript(minutes);
        for (const int recordType : {3, 0}) {
            CaptionLayout::Input input;
            input.paragraphs = transcript->paragraphs.get();
            input.recordType = recordType;
            input.withTranslation = true;
            input.defaultFamily = CaptionLayout::defaultFamily();
            auto start = Clock::now();
            // The summed length is used in the printed line, so the built texts count as needed
            // work; a 1 there shows that text came out.
            int length = 0;
            for (int i = 0; i < calls; ++i)
                length += CaptionLayout::build(input).caption.text.size();
            const double build = microsPerCall(start, calls);

            auto *view = new SuspendView;
            SuspendView::Recording recording;
            // The view's callback shares ownership of the lists, while the sentences stay with
            // transcript, which outlives the view deleted below.
            const std::shared_ptr<const TranscriptParagraphs> shared = transcript->paragraphs;
            recording.paragraphs = [shared] { return shared; };
            recording.recordType = [recordType] { return recordType; };
            recording.roleAuto = [] { return false; };
            recording.queryTransInsufficient = [] {};
            view->setRecordingForTesting(recording);
            view->load();
            // Restarted here so that building and loading the view is not counted.
            start = Clock::now();
            for (int i = 0; i < calls; ++i)
                view->onRecordResult({});
            const double rebuild = microsPerCall(start, calls);
            delete view;
            std::printf("%3d min (%4d paragraphs), %s: texts %7.1f us, onRecordResult %7.1f us per result (%d)\n",
                        minutes, int(transcript->paragraphs->size()),
                        recordType == 0 ? "labelled " : "paragraph", build, rebuild, length > 0);
        }
    }
    return 0;
}
