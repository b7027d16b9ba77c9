#pragma once

#include <QString>

class QObject;

// The plug-in's six exports, resolved by name from libvorx_microsoft.so, the seventh that
// a host's shut-down calls, and one for tests that the program never resolves. Every
// export but createInst does nothing for a null handle. Signatures for connectCallback are
// written without parameter names or spaces, e.g. "sg_engineErrorData(QString)". stop and
// destroyInst never wait for the service: the session ends with it in the background, and
// joinEndingSessions waits for those.
namespace vorx_microsoft_api {

using CreateInst = void *(*)(QString key, QString region);
using DestroyInst = void (*)(void *handle);
using Start = void (*)(void *handle, QString languages, bool mode);
using Stop = void (*)(void *handle);
using WriteData = void (*)(void *handle, const char *data, int len);
using ConnectCallback = void (*)(void *handle, QString signal, QObject *receiver, QString slot);
// Waits at most timeoutMs for the sessions of stopped or destroyed instances to end, then
// drops what is left; returns how many could not be ended.
using JoinEndingSessions = int (*)(int timeoutMs);
// Tests only: how long the sessions stopped from now on wait for the service's end before
// they end by themselves; 0 restores the default (3 s).
using SetStopTimeoutForTesting = void (*)(int ms);

} // namespace vorx_microsoft_api
