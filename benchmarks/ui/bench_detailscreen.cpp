// Times the detail screen of the library page on a real store, shown offscreen, with a record
// of many sentences (4,800 are four hours, 3 s each): from the selection to the first paint of
// its transcript, the longest the GUI thread then answers nothing (a 10 ms timer's longest
// gap) while the rest is laid out, and when the document stops growing; then a search of the
// list's keyword in it (a hit in every third sentence) and clearing it, each as the call, the
// longest stall after it and the time until every hit is painted (or gone).
// With a library size, the record list shows that many records (three sentences each) beside
// it, for the resident set of the whole library page.
//   bench_detailscreen [sentences] [rounds] [library records]
#include "BenchLibrary.h"

#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"
#include "ui/material/ParagraphTextControl.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>

using namespace BenchLibrary;

namespace {

// Notes when its widget starts painting.
class PaintSpy : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The document positions whose background is colour, from its fragments.
QSet<int> positionsOn(QTextDocument *document, const QColor &colour)
{
    QSet<int> positions;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().background().color() == colour)
                for (int p = fragment.position(); p < fragment.position() + fragment.length(); ++p)
                    positions.insert(p);
        }
    return positions;
}

// Runs the event loop until done() holds, asking every 20 ms; what done() costs is no stall.
template<typename Done>
void settle(Ticker &ticker, Done done)
{
    for (int waited = 0; waited < 30000; waited += 20) {
        runFor(20);
        const bool finished = done();
        ticker.skip();
        if (finished)
            return;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    Bench bench(argc, argv);
    if (!bench.ok)
        return 1;
    const int count = argc > 1 ? std::atoi(argv[1]) : 4800;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const int library = argc > 3 ? std::atoi(argv[3]) : 0;
    const QString big = QStringLiteral("long");
    const QString small = QStringLiteral("short");
    records().insertList({cloudRecord(big, 1700000000000, QStringLiteral("Four hours")),
                          cloudRecord(small, 1700000100000, QStringLiteral("A minute"))});
    Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(sentences(big, count) + sentences(small, 20));
    QList<RecordEntity> shelf;
    QList<SentenceEntity> spoken;
    for (int i = 0; i < library; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        shelf << cloudRecord(id, 1600000000000 + qint64(i) * 60000, QStringLiteral("Weekly meeting %1").arg(i));
        spoken << sentences(id, 3);
    }
    records().insertList(shelf);
    Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(spoken);

    MaterialView page;
    page.load();
    auto *list = new MaterialListView;
    page.addSubView(static_cast<IBaseView *>(list), QStringLiteral("MATERIALLIST"));
    page.resize(1200, 724);
    page.show();
    list->reloadList();
    runFor(300);
    MaterialDetailControl *detail = page.detailControl();
    auto *text = detail->transcriptView()->findChild<ParagraphTextControl *>();
    PaintSpy spy;
    text->viewport()->installEventFilter(&spy);
    Clock::time_point lastGrowth = Clock::now();
    QObject::connect(text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &spy,
                     [&] { lastGrowth = Clock::now(); });

    Ticker ticker;
    std::vector<double> firstPaints, layoutStalls, grown, searchCalls, searchStalls, searchDone, clearCalls,
        clearStalls, clearDone;
    long resident = 0;
    for (int round = 0; round < rounds; ++round) {
        detail->load({small}, QString());
        runFor(300);

        spy.painted = false;
        const auto clicked = Clock::now();
        detail->load({big}, QString());
        while (!spy.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        firstPaints.push_back(msSince(clicked));
        ticker.reset();
        lastGrowth = Clock::now();
        runUntil([&] { return msSince(lastGrowth) > 1500; }, 60000);
        grown.push_back(std::chrono::duration<double, std::milli>(lastGrowth - clicked).count());
        layoutStalls.push_back(ticker.longestMs());
        resident = residentKiB();

        auto start = Clock::now();
        detail->load({big}, QStringLiteral("needle"));
        searchCalls.push_back(msSince(start));
        ticker.reset();
        const QMap<int, int> hits = text->searchMap();
        const QColor hitColour = text->searchFormat().background().color();
        // Every hit, in view or not.
        const auto painted = [&](bool expected) {
            const QSet<int> on = positionsOn(text->document(), hitColour);
            for (auto it = hits.cbegin(); it != hits.cend(); ++it)
                for (int p = it.key(); p < it.value(); ++p)
                    if (on.contains(p) != expected)
                        return false;
            return true;
        };
        settle(ticker, [&] { return painted(true); });
        searchDone.push_back(msSince(start));
        runFor(300);
        searchStalls.push_back(ticker.longestMs());

        start = Clock::now();
        detail->load({big}, QString());
        clearCalls.push_back(msSince(start));
        ticker.reset();
        settle(ticker, [&] { return painted(false); });
        clearDone.push_back(msSince(start));
        runFor(300);
        clearStalls.push_back(ticker.longestMs());
        if (round == 0)
            std::printf("%d sentences, %d characters, %d search hits\n", count, text->document()->characterCount(),
                        int(hits.size()));
    }
    std::printf("selection to the first paint of the transcript: %s\n", qPrintable(summary(firstPaints)));
    std::printf("longest GUI stall while the rest is laid out: %s; document grown until %s\n",
                qPrintable(summary(layoutStalls)), qPrintable(summary(grown)));
    std::printf("search: the call %s, longest stall after it %s, every hit painted after %s\n",
                qPrintable(summary(searchCalls)), qPrintable(summary(searchStalls)), qPrintable(summary(searchDone)));
    std::printf("clearing it: the call %s, longest stall after it %s, every hit gone after %s\n",
                qPrintable(summary(clearCalls)), qPrintable(summary(clearStalls)), qPrintable(summary(clearDone)));
    std::printf("resident set with the transcript open: %ld KiB\n", resident);
    return 0;
}
