#pragma once

#include <QThread>

#include <memory>

// The threads of recognition sessions whose owners let go before the sessions ended. Each
// ends by itself within its session's stop time-out; finished ones are deleted as new ones
// come, and join waits for the rest. The host joins them in its shut-down; what is still
// adopted when the application object goes is joined then, as a last resort. Any thread.
namespace nerbo::speech::EndingSessions {

// Takes a session's thread; one that finished already is deleted at once.
void adopt(std::unique_ptr<QThread> thread);
// Waits until every adopted thread finished, for at most timeoutMs; then ends those still
// running at once (their connections are dropped) and waits for them a little more. Returns
// how many could not be joined: they are left running, never deleted.
int join(int timeoutMs);
// The adopted threads still running.
int running();

} // namespace nerbo::speech::EndingSessions
