// Times the detail screen's transcript view on a three-hour record: load of about 3,000
// sentences, a search with 1,000 hits, and the resident memory over two hours of playback
// position ticks (ten a second, the playing sentence changing every 2.4 s), with the
// document's undo history off as the view keeps it and, for comparison, on.
//   bench_paragraphtext [sentences]
#include "BenchMeasures.h"
#include "ui/material/ParagraphTextControl.h"

#include <QApplication>
#include <QFile>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using BenchMeasures::Clock;
using BenchMeasures::msSince;
using BenchMeasures::residentKiB;

// Three sentences a paragraph, two speakers, every other paragraph translated; "needle"
// once in every third sentence, so 3,000 sentences give 1,000 hits.
QList<QList<SentenceDisplayEntity> > makeTranscript(int sentences)
{
    QList<QList<SentenceDisplayEntity> > paragraphs;
    for (int i = 0; i < sentences; i += 3) {
        QList<SentenceDisplayEntity> paragraph;
        for (int j = i; j < i + 3 && j < sentences; ++j) {
            SentenceDisplayEntity s;
            s.paragraphId = i / 3;
            s.sentenceId = QString::number(j);
            s.speakerLabel = QStringLiteral("Speaker %1:").arg((i / 3) % 2 + 1);
            s.content = QStringLiteral("Sentence %1 of the meeting, as the cloud recognised it%2. ")
                            .arg(j)
                            .arg(j % 3 == 0 ? QStringLiteral(" with a needle") : QString());
            if ((i / 3) % 2)
                s.translation = QStringLiteral("Satz %1 der Sitzung. ").arg(j);
            s.sourceLanguage = QStringLiteral("en");
            s.targetLanguage = QStringLiteral("de");
            if (j % 10 == 0)
                s.marks.insert(0, 7);
            paragraph << s;
        }
        paragraphs << paragraph;
    }
    return paragraphs;
}

// Two hours of ticks; returns the growth of the resident set in KiB.
long playTwoHours(ParagraphTextControl &view, int sentences, double *msPerChange)
{
    const long before = residentKiB();
    const int ticks = 2 * 3600 * 10;
    int changes = 0;
    const auto start = Clock::now();
    for (int tick = 0; tick < ticks; ++tick) {
        const int sentence = (tick / 24) % sentences;
        if (tick % 24 == 0)
            ++changes;
        view.onUpdate({QString::number(sentence)});
        if (tick % 24 == 0)
            QApplication::processEvents(); // repaint as the event loop would
    }
    QApplication::processEvents();
    *msPerChange = msSince(start) / changes;
    return residentKiB() - before;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int sentences = argc > 1 ? std::atoi(argv[1]) : 3000;
    const auto paragraphs = makeTranscript(sentences);

    ParagraphTextControl view;
    view.setNormalFontSize(15);
    view.setTransFontSize(13);
    view.resize(800, 600);
    view.setClock([] { return qint64(0); }); // never touched: the view follows playback

    view.show();
    QApplication::processEvents();

    auto start = Clock::now();
    view.load(paragraphs, QString());
    const double loadMs = msSince(start);
    start = Clock::now();
    const double height = view.document()->size().height(); // lays the whole document out
    std::printf("load of %d sentences: %.1f ms, then its full layout %.1f ms (%d characters, %.0f px)\n", sentences,
                loadMs, msSince(start), view.document()->characterCount(), height);

    start = Clock::now();
    view.refreshSearch(QStringLiteral("NEEDLE"));
    std::printf("search with %d hits: %.1f ms\n", int(view.searchMap().size()), msSince(start));
    start = Clock::now();
    view.refreshSearch(QString());
    std::printf("clearing those hits: %.1f ms\n", msSince(start));

    double perChange = 0;
    const long grownOff = playTwoHours(view, sentences, &perChange);
    std::printf("two hours of ticks, undo off: resident set %+ld KiB, %.3f ms a sentence change\n", grownOff, perChange);

    view.onStop();
    view.document()->setUndoRedoEnabled(true);
    const long grownOn = playTwoHours(view, sentences, &perChange);
    std::printf("two hours of ticks, undo on:  resident set %+ld KiB, %.3f ms a sentence change\n", grownOn, perChange);
    return 0;
}
