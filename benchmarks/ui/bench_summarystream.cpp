// Times the summary result page on a streamed summary: a 10 000-character text arriving in
// 2 000 pieces, each update handing the page the whole text so far, as the summary service
// announces it. Measured twice: as the page does it (adding what is new when the text only
// grew) and with the browser emptied before each update (the whole text laid out again).
// Every update should stay well below a 16 ms frame.
//   bench_summarystream [pieces]
#include "ui/material/MaterialAISummaryResultView.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

QString summaryText(int length)
{
    QString text;
    int sentence = 0;
    while (text.size() < length) {
        text += QStringLiteral("Point %1 of the meeting: the team agreed on the next steps. ").arg(++sentence);
        if (sentence % 4 == 0)
            text += QLatin1Char('\n');
    }
    return text.left(length);
}

struct Timing
{
    double meanMs = 0;
    double worstMs = 0;
};

Timing run(const QString &text, int pieces, bool wholeEachTime)
{
    MaterialAISummaryResultView page;
    page.resize(420, 520);
    page.show();
    QCoreApplication::processEvents();
    Timing timing;
    double total = 0;
    for (int i = 1; i <= pieces; ++i) {
        const QString soFar = text.left(int(qint64(text.size()) * i / pieces));
        const auto start = Clock::now();
        if (wholeEachTime)
            page.clearContent();
        page.setContent(QString(), soFar);
        QCoreApplication::processEvents(); // the layout and paint the update brings
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        total += ms;
        timing.worstMs = std::max(timing.worstMs, ms);
    }
    timing.meanMs = total / pieces;
    return timing;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pieces = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const QString text = summaryText(10000);
    const Timing appended = run(text, pieces, false);
    const Timing whole = run(text, pieces, true);
    std::printf("%d characters in %d pieces\n", int(text.size()), pieces);
    std::printf("  appending what is new:  mean %.3f ms, worst %.3f ms per update\n", appended.meanMs, appended.worstMs);
    std::printf("  whole text each time:   mean %.3f ms, worst %.3f ms per update\n", whole.meanMs, whole.worstMs);
    return 0;
}
