#pragma once

#include <QString>

// OpenSSL for the whole process. Every thread that used OpenSSL holds a record of its own,
// which the thread frees as it ends; OpenSSL's exit handler frees every thread's record at
// once, so a thread that is still ending while exit() runs frees its record a second time.
// Qt's network thread and the speech sessions' threads end that late: QThread::wait returns
// before a thread's own records are freed, and the network manager goes with the statics.
namespace CryptoLibrary {

// Starts OpenSSL without its exit handler: each thread then frees only its own record, and
// what OpenSSL keeps for the process goes with the process. Call it before any other use of
// OpenSSL, whose first start installs the handler for good. Empty on success, else OpenSSL's
// reason (the first later use then starts OpenSSL with the handler). Any thread.
QString startWithoutExitCleanup();

} // namespace CryptoLibrary
