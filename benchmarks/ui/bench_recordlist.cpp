// Times the record list on a real store of many records, shown offscreen: a reload (the first
// 25 rows), the next pages of 25 as the list is scrolled to its end, and a keyword search
// that 1 record in 100 matches. Each figure is the GUI thread's time for the step itself; the
// event turn after it (the rows' layout and paint) is given apart. Events are drained before
// each step, so the list's own bounded event wait before a page finds nothing to do; pages
// come 250 ms apart, about as fast as a user scrolls through 25 rows.
//   bench_recordlist [records] [rounds]
#include "BenchLibrary.h"

#include "ui/FocusQLineEdit.h"
#include "ui/material/MaterialListView.h"

#include <QListWidget>
#include <QScrollBar>

#include <cstdlib>

using namespace BenchLibrary;

namespace {

void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The time of the event turn that follows a step: layout and paint of what it added.
double nextTurnMs()
{
    const auto start = Clock::now();
    QCoreApplication::processEvents();
    return msSince(start);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench bench(argc, argv);
    if (!bench.ok)
        return 1;
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    auto start = Clock::now();
    QList<RecordEntity> list;
    QList<SentenceEntity> spoken;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        list << cloudRecord(id, 1700000000000 + qint64(i) * 60000, QStringLiteral("Weekly meeting %1").arg(i));
        QList<SentenceEntity> three = sentences(id, 3);
        if (i % 100 == 0)
            three[1].CONTENT = QStringLiteral("The budget was agreed. ");
        spoken << three;
    }
    records().insertList(list);
    Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(spoken);
    std::printf("%d records with %d sentences stored in %.1f s\n", count, int(spoken.size()), msSince(start) / 1000);

    ListHost host;
    MaterialListView *view = host.view;
    drain();
    auto *rows = view->findChild<QListWidget *>(QStringLiteral("recordList"));
    auto *search = view->findChild<FocusQLineEdit *>(QStringLiteral("searchEdit"));
    QScrollBar *bar = rows->verticalScrollBar();

    std::vector<double> reloads, reloadTurns, pages, pageTurns, searches, searchTurns;
    for (int round = 0; round < rounds; ++round) {
        search->clear();
        drain();
        start = Clock::now();
        view->reloadList();
        reloads.push_back(msSince(start));
        reloadTurns.push_back(nextTurnMs());
        drain();
        // Twenty pages, each by scrolling to the end as a user does.
        for (int page = 0; page < 20; ++page) {
            runFor(250);
            drain();
            const int before = rows->count();
            start = Clock::now();
            bar->setValue(bar->maximum());
            const double ms = msSince(start);
            if (rows->count() == before + MaterialListView::PageSize) {
                pages.push_back(ms);
                pageTurns.push_back(nextTurnMs());
            }
        }
        search->setText(QStringLiteral("budget"));
        drain();
        start = Clock::now();
        view->reloadList();
        searches.push_back(msSince(start));
        searchTurns.push_back(nextTurnMs());
        const int shown = std::min((count + 99) / 100, int(MaterialListView::PageSize));
        if (rows->count() != shown)
            std::printf("search listed %d rows, not %d\n", rows->count(), shown);
    }
    drain();
    std::printf("reload of %d records (first %d rows): %s; its next event turn %s\n", count,
                MaterialListView::PageSize, qPrintable(summary(reloads)), qPrintable(summary(reloadTurns)));
    std::printf("next page of %d rows: %s; its next event turn %s\n", MaterialListView::PageSize,
                qPrintable(summary(pages)), qPrintable(summary(pageTurns)));
    std::printf("keyword search (%d hits): %s; its next event turn %s\n", (count + 99) / 100,
                qPrintable(summary(searches)), qPrintable(summary(searchTurns)));
    std::printf("resident set: %ld KiB\n", residentKiB());
    return 0;
}
