// Times the record list's recycle bin on a real store holding many recycled records, shown
// offscreen: from the click on the recycle tab to the first rows shown (the click's handling
// and the event turn that paints), the longest the GUI thread then answers nothing (a 10 ms
// timer's longest gap) until every record has its row, the time to that last row, and the
// selection of one row in the full bin.
//   bench_recyclebin [records] [rounds]
#include "BenchLibrary.h"

#include "ui/ClickWidget.h"
#include "ui/material/MaterialListView.h"

#include <QListWidget>

#include <cstdlib>

using namespace BenchLibrary;

int main(int argc, char *argv[])
{
    Bench bench(argc, argv);
    if (!bench.ok)
        return 1;
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    QList<RecordEntity> list;
    for (int i = 0; i < count + 30; ++i) {
        RecordEntity r = cloudRecord(QStringLiteral("r%1").arg(i), 1700000000000 + qint64(i) * 60000,
                                     QStringLiteral("Weekly meeting %1").arg(i));
        r.RECYCLE_FLAG = i < count ? 1 : 0;
        list << r;
    }
    records().insertList(list);

    ListHost host;
    MaterialListView *view = host.view;
    view->reloadList();
    runFor(200);
    auto *allTab = view->findChild<ClickWidget *>(QStringLiteral("allTab"));
    auto *recycleTab = view->findChild<ClickWidget *>(QStringLiteral("recycleTab"));
    auto *bin = view->findChild<QListWidget *>(QStringLiteral("recycleList"));

    Ticker ticker;
    std::vector<double> firsts, stalls, lasts, selections;
    for (int round = 0; round < rounds; ++round) {
        runFor(100);
        const auto clicked = Clock::now();
        emit recycleTab->clicked();
        QCoreApplication::processEvents(); // the turn that paints the first rows
        firsts.push_back(msSince(clicked));
        const int shownFirst = bin->count();
        ticker.reset();
        if (!runUntil([&] { return bin->count() == count; }, 120000)) {
            std::printf("round %d: %d of %d rows after 120 s\n", round, bin->count(), count);
            return 1;
        }
        lasts.push_back(msSince(clicked));
        runFor(50);
        stalls.push_back(ticker.longestMs());
        std::printf("round %d: %d rows at the first paint, all %d after %.0f ms\n", round, shownFirst, count,
                    lasts.back());

        runFor(50);
        const auto selecting = Clock::now();
        bin->setCurrentRow(count / 2);
        selections.push_back(msSince(selecting));

        emit allTab->clicked();
        runFor(50);
    }
    std::printf("recycle bin of %d records, click to first rows shown: %s\n", count, qPrintable(summary(firsts)));
    std::printf("longest GUI stall from then to the last row: %s\n", qPrintable(summary(stalls)));
    std::printf("click to the last row: %s\n", qPrintable(summary(lasts)));
    std::printf("selecting a row of the full bin: %s\n", qPrintable(summary(selections)));
    std::printf("resident set: %ld KiB\n", residentKiB());
    return 0;
}
