#pragma once

#include <QByteArray>

// The build's log encryption key (NERBO_LOG_PUBLIC_KEY): 128 hex digits, X then Y.
QByteArray logPublicKeyHex();
