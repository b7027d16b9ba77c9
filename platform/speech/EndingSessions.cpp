#include "platform/speech/EndingSessions.h"

#include "platform/speech/RecognitionSession.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>

#include <algorithm>
#include <mutex>
#include <vector>

namespace nerbo::speech::EndingSessions {

namespace {

// After the bound, an ended thread's loop is quit: what it still runs is its last event.
constexpr int kQuitGraceMs = 1000;

// g_lock guards g_threads and g_postRoutineAdded; it is not held while waiting.
std::mutex g_lock;
std::vector<std::unique_ptr<QThread>> *g_threads = nullptr; // made once, never freed
bool g_postRoutineAdded = false;

std::vector<std::unique_ptr<QThread>> &threads()
{
    if (!g_threads)
        g_threads = new std::vector<std::unique_ptr<QThread>>;
    return *g_threads;
}

// The finished ones, taken out for deletion; called with g_lock held.
std::vector<std::unique_ptr<QThread>> takeFinished()
{
    std::vector<std::unique_ptr<QThread>> finished;
    auto &all = threads();
    for (auto it = all.begin(); it != all.end();) {
        if ((*it)->isFinished()) {
            finished.push_back(std::move(*it));
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

void joinAtApplicationEnd()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_postRoutineAdded = false;
    }
    join(RecognitionSession::StopTimeoutMs + 1000);
}

} // namespace

void adopt(std::unique_ptr<QThread> thread)
{
    if (!thread)
        return;
    std::vector<std::unique_ptr<QThread>> finished;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        threads().push_back(std::move(thread));
        finished = takeFinished();
        if (!g_postRoutineAdded && QCoreApplication::instance()) {
            g_postRoutineAdded = true;
            qAddPostRoutine(joinAtApplicationEnd);
        }
    }
    for (const auto &done : finished)
        done->wait();
}

int join(int timeoutMs)
{
    std::vector<std::unique_ptr<QThread>> taken;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        taken.swap(threads());
    }
    const QDeadlineTimer deadline(std::max(0, timeoutMs));
    std::vector<std::unique_ptr<QThread>> left;
    for (auto &thread : taken) {
        if (!thread->wait(deadline))
            left.push_back(std::move(thread));
    }
    if (!left.empty()) {
        qWarning().noquote() << QStringLiteral("speech sessions: %1 did not end within %2 ms, ending them now")
                                    .arg(left.size())
                                    .arg(timeoutMs);
        for (const auto &thread : left)
            thread->quit();
    }
    int stuck = 0;
    const QDeadlineTimer grace(kQuitGraceMs);
    for (auto &thread : left) {
        if (!thread->wait(grace)) {
            // Deleting a running thread is fatal: it is left to the process's end.
            ++stuck;
            thread.release();
        }
    }
    if (stuck > 0)
        qWarning().noquote() << QStringLiteral("speech sessions: %1 could not be ended").arg(stuck);
    return stuck;
}

int running()
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto &all = threads();
    return int(std::count_if(all.begin(), all.end(), [](const auto &thread) { return !thread->isFinished(); }));
}

} // namespace nerbo::speech::EndingSessions
