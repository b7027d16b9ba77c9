#pragma once

// The places where start-up and shut-down reach the background services, which the program
// does not have yet. Each logs what it would do and does nothing else; they go once the
// upload, download, offline-transcription, to-do and summary services are there.
namespace StartupHooks {

// Starts each service's worker unless it runs.
void startServices();
// Stops the services' workers, before the application object goes.
void teardownServices();

} // namespace StartupHooks
