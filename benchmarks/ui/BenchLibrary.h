#pragma once

// What the library screens' benchmarks share: a real store in a temporary data root with
// user "u1" signed in, records and sentences written into it, the clock, the resident set,
// and a 10 ms GUI timer that keeps the longest gap between two of its ticks.

#include "BenchMeasures.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "ui/material/MaterialListView.h"

#include <QApplication>
#include <QHBoxLayout>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace BenchLibrary {

using BenchMeasures::Clock;
using BenchMeasures::msSince;
using BenchMeasures::residentKiB;

// The store in a data root of its own, user "u1" signed in; false when it did not open.
// The program's log lines are dropped: they would fill the figures' output.
inline bool openStore(const QTemporaryDir &root)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    SystemConfig::setDataRootForTests(root.path());
    SystemConfig::setAppDirPathForTests(root.path());
    if (!Dbmanager::instance()->init()) {
        std::fprintf(stderr, "the record database did not open\n");
        return false;
    }
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserUserId),
                                      QStringLiteral("u1"));
    return true;
}

inline RecordDAO records()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

// A record of the user with a cloud copy that is up to date, so showing it starts neither
// an upload nor a cloud refresh.
inline RecordEntity cloudRecord(const QString &id, qint64 createTime, const QString &title)
{
    RecordEntity r;
    r.ID = id;
    r.USERID = QStringLiteral("u1");
    r.CREATETIME = QString::number(createTime);
    r.TITLE = title;
    r.SUBTITLE = QStringLiteral("What was said first in %1, as the cloud recognised it").arg(title);
    r.ADDRESS = QStringLiteral("Berlin");
    r.DURATION = 1800000;
    r.RECORDTYPE = 3;
    r.REMOTEID = QStringLiteral("remote-") + id;
    r.UPDATETIME = QStringLiteral("5");
    r.UPDATETIMELOCAL = QStringLiteral("5");
    return r;
}

// count sentences of a record, 3 s each, three a paragraph, two speakers; "needle" in every
// third sentence; every other paragraph translated.
inline QList<SentenceEntity> sentences(const QString &recordId, int count)
{
    QList<SentenceEntity> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        SentenceEntity s;
        s.RECORDID = recordId;
        s.SENTENCEID = QString::number(i + 1);
        s.ID = recordId + QLatin1Char('_') + s.SENTENCEID;
        s.PARAGRAPHID = QString::number(i / 3);
        s.ROLENAME = QStringLiteral("Speaker %1").arg((i / 3) % 2 + 1);
        s.SOURCE = QStringLiteral("speaker");
        s.CONTENT = QStringLiteral("Sentence %1 of the meeting, as the cloud recognised it%2. ")
                        .arg(i)
                        .arg(i % 3 == 0 ? QStringLiteral(" with a needle") : QString());
        if ((i / 3) % 2)
            s.TRANSLATION = QStringLiteral("Satz %1 der Sitzung. ").arg(i);
        s.SRCLANGUAGE = QStringLiteral("en");
        s.TARLANGUAGE = QStringLiteral("de");
        s.STARTTIME = QString::number(qint64(i) * 3000);
        s.ENDTIME = QString::number(qint64(i) * 3000 + 2800);
        list << s;
    }
    return list;
}

// The median and the spread (smallest, largest) of some figures, as text.
inline QString summary(std::vector<double> values)
{
    if (values.empty())
        return QStringLiteral("none");
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2 ? values[values.size() / 2]
                                            : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    return QStringLiteral("median %1 ms (%2 to %3)")
        .arg(median, 0, 'f', 1)
        .arg(values.front(), 0, 'f', 1)
        .arg(values.back(), 0, 'f', 1);
}

// A 10 ms GUI timer: the longest time between two of its ticks since the last reset, that
// is the longest the GUI thread answered nothing.
class Ticker : public QObject
{
public:
    Ticker()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const double gap = msSince(m_last);
            m_last = Clock::now();
            m_longest = std::max(m_longest, gap);
        });
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_last = Clock::now();
        m_longest = 0;
    }
    // The longest gap, counting the one still open.
    double longestMs() const { return std::max(m_longest, msSince(m_last)); }
    // Forgets the gap still open: the benchmark's own work since the last tick is no stall.
    void skip() { m_last = Clock::now(); }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

// The application and a store with user "u1" signed in, for a benchmark's main.
struct Bench
{
    Bench(int &argc, char **argv) : app(argc, argv) { ok = openStore(root); }
    QApplication app;
    QTemporaryDir root;
    bool ok = false;
};

// A record list as the library page holds it, 300 x 720, its widgets built and shown.
struct ListHost
{
    ListHost()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MaterialListView(&window);
        layout->addWidget(view);
        window.resize(300, 720);
        view->initWidget();
        window.show();
    }
    QWidget window;
    MaterialListView *view = nullptr;
};

// Runs the event loop until done() holds or ms passed; false on the time-out.
template<typename Done>
bool runUntil(Done done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Runs the event loop for ms.
inline void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

} // namespace BenchLibrary
