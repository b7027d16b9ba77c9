#pragma once

#include <QObject>
#include <QString>

class App;

// The places where start-up and shut-down reach screens and background services that the
// program does not have yet. Each logs what it would do and does nothing else; they go
// once the presenter manager and the services are there.
namespace StartupHooks {

// Awaits the presenter manager: shows screen name inside screen parent.
void switchView(const QString &name, const QString &parent);
// Awaits the presenter manager: connects its exit request (sg_exitApp) to the slot.
void connectExitRequest(App *app, void (App::*slot)());
// Awaits the upload, download, offline-transcription, to-do and summary services: starts each
// one's worker unless it runs.
void startServices();
// Awaits the same services and the presenter manager: stops the services' workers and
// deletes the screens, before the application object goes.
void teardownServices();
void teardownScreens();

} // namespace StartupHooks
