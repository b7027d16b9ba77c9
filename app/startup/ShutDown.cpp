#include "startup/ShutDown.h"

#include "core/log/LogLine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>

#include <algorithm>

namespace ShutDown {

namespace {

enum class State { Armed, Running, Done };

// The armed stages of one thread, on the heap behind a trivially destructible thread-local
// pointer, so that the exit hooks still find them while the thread's other objects go.
struct Plan
{
    std::vector<Stage> stages; // in the order they run
    size_t next = 0;           // the stage to run next
    State state = State::Armed;
};

thread_local Plan *t_plan = nullptr;

// Keeps the stages of one road, in order.
void keepRoad(Plan &plan, When skipped)
{
    plan.stages.erase(std::remove_if(plan.stages.begin(), plan.stages.end(),
                                     [skipped](const Stage &stage) { return stage.when == skipped; }),
                      plan.stages.end());
}

void runStages(Plan &plan)
{
    plan.state = State::Running;
    while (plan.next < plan.stages.size())
        plan.stages[plan.next++].run();
    plan.state = State::Done;
}

void onExit();

// Destroyed when the arming thread calls exit() (and when the main thread returns from main,
// after the stages ran).
struct ExitHook
{
    ~ExitHook() { onExit(); }
};

// Made while the exit hook runs the stages: an exit() called again meanwhile destroys it first.
struct NestedExitHook
{
    ~NestedExitHook() { onExit(); }
};

void onExit()
{
    Plan *plan = t_plan;
    if (!plan || plan->state == State::Done)
        return;
    if (plan->state == State::Running) {
        const QString where = plan->next > 0
            ? QStringLiteral("in its %1 stage").arg(QLatin1String(plan->stages[plan->next - 1].name))
            : QStringLiteral("before its first stage");
        LOG_LINE(QStringLiteral("exit called again during the shut-down, %1: the stages after that run now").arg(where));
        runStages(*plan);
        return;
    }
    LOG_LINE(QStringLiteral("exit called before the event loop returned: shutting down"));
    plan->state = State::Running;
    thread_local NestedExitHook nested;
    Q_UNUSED(nested)
    keepRoad(*plan, When::AfterEventLoop);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // What QCoreApplication::exec does once its loop returns.
        QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit).invoke(app, Qt::DirectConnection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    runStages(*plan);
}

} // namespace

void arm(std::vector<Stage> stages)
{
    thread_local ExitHook hook;
    Q_UNUSED(hook)
    if (t_plan && t_plan->state == State::Running)
        return;
    delete t_plan;
    t_plan = new Plan{std::move(stages)};
}

bool run()
{
    Plan *plan = t_plan;
    if (!plan || plan->state != State::Armed)
        return false;
    keepRoad(*plan, When::AtExit);
    runStages(*plan);
    t_plan = nullptr;
    delete plan;
    return true;
}

} // namespace ShutDown
