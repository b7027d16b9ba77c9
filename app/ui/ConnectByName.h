#pragma once

class QObject;

// Connects a signal to a slot by their signature texts (SIGNAL(...), SLOT(...)), as views
// and presenters of different screens are joined; a failed connection is logged and
// stops a debug build. Whether it was made.
bool connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method);
