#pragma once

// The places where start-up and shut-down reach the AI summary and to-do services, which the
// program does not have yet. startAiServices logs that they are missing; both go once the
// services are there.
namespace StartupHooks {

// Starts the to-do and the summary service's worker unless it runs.
void startAiServices();
// Stops their workers, before the application object goes.
void teardownAiServices();

} // namespace StartupHooks
