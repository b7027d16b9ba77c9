#pragma once

#include <QString>

// The deployment's Google sign-in client: the client id and secret registered with the
// provider and its two OAuth endpoints. Built in from the build's cache variables (id and
// secret empty unless the deployment supplies them); tests point them at local servers.
// The secret is never logged. Callable from any thread.
struct GoogleAuthConfig
{
    QString clientId;
    QString clientSecret;
    QString authEndpoint;
    QString tokenEndpoint;

    // The values in force.
    static GoogleAuthConfig current();
    // Tests only: replaces the values in force.
    static void setForTests(const GoogleAuthConfig &config);
};
