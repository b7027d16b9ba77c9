#pragma once

#include <QString>
#include <QStringList>

// Decides whether a base URL that the server hands out at sign-in may replace a built-in
// one: such a URL receives the session token with every request, so it is accepted only
// as https (wss for the websocket) on a configured host or domain suffix.
class CloudUrlPolicy
{
public:
    // An API base: "https://<allowed host>[:port]/..." ending in "/", without user
    // information, query or fragment.
    static bool isAcceptedApiBase(const QString &url);
    // A websocket URL: "wss://<allowed host>[:port]/...", without user information or fragment.
    static bool isAcceptedWebSocketUrl(const QString &url);
    // A file the server names for download: "https://<allowed host>[:port]/...", without user
    // information or fragment; a query (a download signature) is allowed.
    static bool isAcceptedDownloadUrl(const QString &url);

    // Hosts or domain suffixes: "example.com" admits example.com and any of its sub-domains.
    static QStringList allowedHostSuffixes();

    // For tests: replaces the configured hosts, and lets plain http/ws through for 127.0.0.1.
    static void setAllowedForTesting(const QStringList &hostSuffixes, bool allowLoopbackPlainText);
    static void resetForTesting();

    CloudUrlPolicy() = delete;
};
