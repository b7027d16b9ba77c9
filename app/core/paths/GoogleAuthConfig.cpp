/*
 * Hands out the sign-in client settings from one static state, built on first use from the build's
 * macros. Reads and the test replacement take the same mutex and copy the whole struct, so a
 * caller never sees an id, secret and endpoints mixed from two settings.
 */
#include "core/paths/GoogleAuthConfig.h"

#include <QMutex>
#include <QMutexLocker>

#ifndef NERBO_GOOGLE_CLIENT_ID
#define NERBO_GOOGLE_CLIENT_ID ""
#endif
#ifndef NERBO_GOOGLE_CLIENT_SECRET
#define NERBO_GOOGLE_CLIENT_SECRET ""
#endif
#ifndef NERBO_GOOGLE_AUTH_ENDPOINT
#define NERBO_GOOGLE_AUTH_ENDPOINT "https://oauth.nerbo.invalid/auth"
#endif
#ifndef NERBO_GOOGLE_TOKEN_ENDPOINT
#define NERBO_GOOGLE_TOKEN_ENDPOINT "https://oauth.nerbo.invalid/token"
#endif

namespace {

struct GoogleAuthConfigState
{
    QMutex mutex;
    GoogleAuthConfig config{QStringLiteral(NERBO_GOOGLE_CLIENT_ID), QStringLiteral(NERBO_GOOGLE_CLIENT_SECRET),
                            QStringLiteral(NERBO_GOOGLE_AUTH_ENDPOINT), QStringLiteral(NERBO_GOOGLE_TOKEN_ENDPOINT)};
};

GoogleAuthConfigState &googleAuthConfigState()
{
    static GoogleAuthConfigState s;
    return s;
}

} // namespace

GoogleAuthConfig GoogleAuthConfig::current()
{
    GoogleAuthConfigState &s = googleAuthConfigState();
    QMutexLocker lock(&s.mutex);
    // The copy is made before the lock is released, so a later replacement doesn't reach it.
    return s.config;
}

void GoogleAuthConfig::setForTests(const GoogleAuthConfig &config)
{
    GoogleAuthConfigState &s = googleAuthConfigState();
    QMutexLocker lock(&s.mutex);
    s.config = config;
}
