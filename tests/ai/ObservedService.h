#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

// An AI service that keeps a line per worker cycle: when its doWork ran and which of the
// watched records it started. The pacing thread posts doWork by name, which reaches this
// override; the service's own doWork does the work. GUI thread only, as the service.
template <typename Service>
class ObservedService : public Service
{
public:
    struct Cycle
    {
        qint64 atMs;  // since construction
        QString took; // the watched record whose stream the cycle started; empty for none
    };

    explicit ObservedService(QStringList watched) : m_watched(std::move(watched)) { m_clock.start(); }

    // The sleep of the service's pacing thread between two cycles.
    int workerInterval() const { return this->m_worker->interval(); }

    bool waitForCycles(int count, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return cycles.size() >= count; }, timeoutMs);
    }
    QStringList taken() const
    {
        QStringList ids;
        for (const Cycle &cycle : cycles)
            ids << cycle.took;
        return ids;
    }

    void doWork() override
    {
        QStringList before;
        for (const QString &id : m_watched)
            if (this->hasTask(id))
                before << id;
        const qint64 at = m_clock.elapsed();
        Service::doWork();
        QString took;
        for (const QString &id : m_watched)
            if (!before.contains(id) && this->hasTask(id))
                took = id;
        cycles.append({at, took});
    }

    QList<Cycle> cycles;

private:
    const QStringList m_watched;
    QElapsedTimer m_clock;
};
