/*
 * Tests a URL's form first and its scheme and host second, against a policy filled from the build
 * setting on first use. The three public checks differ only in their schemes and in whether a
 * trailing slash is demanded. The policy is one static value behind a mutex, and each check works
 * on a copy, so the test hooks can swap it while checks run.
 */
#include "core/paths/CloudUrlPolicy.h"

#include <QMutex>
#include <QUrl>

#ifndef NERBO_CLOUD_HOST_SUFFIXES
#define NERBO_CLOUD_HOST_SUFFIXES "nerbo.invalid"
#endif

namespace {

struct Policy
{
    QStringList suffixes;
    bool loopbackPlainText = false;
};

// Normalizes the list to the form hostAllowed() compares with: " .Example.com; ;foo.org" becomes
// "example.com" and "foo.org", the blank entry being dropped after trimming.
QStringList configuredSuffixes()
{
    QStringList suffixes;
    for (QString suffix : QString::fromUtf8(NERBO_CLOUD_HOST_SUFFIXES).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        suffix = suffix.trimmed().toLower();
        while (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        if (!suffix.isEmpty())
            suffixes << suffix;
    }
    return suffixes;
}

QMutex &policyMutex()
{
    static QMutex mutex;
    return mutex;
}

Policy &policy()
{
    static Policy current{configuredSuffixes(), false};
    return current;
}

Policy currentPolicy()
{
    QMutexLocker lock(&policyMutex());
    return policy();
}

bool hostAllowed(const QString &host, const QStringList &suffixes)
{
    // The added dot keeps the match on a label boundary: "example.com" admits "api.example.com"
    // but not "badexample.com".
    for (const QString &suffix : suffixes)
        if (host == suffix || host.endsWith(QLatin1Char('.') + suffix))
            return true;
    return false;
}

bool accepted(const QString &text, const QString &secureScheme, const QString &plainScheme, bool needsTrailingSlash)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment())
        return false;
    if (needsTrailingSlash && (url.hasQuery() || !text.endsWith(QLatin1Char('/'))))
        return false;
    const Policy current = currentPolicy();
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme == secureScheme)
        return hostAllowed(host, current.suffixes);
    // Only the literal address counts here; "localhost" is refused even with the test flag set.
    return current.loopbackPlainText && scheme == plainScheme && host == QLatin1String("127.0.0.1");
}

} // namespace

bool CloudUrlPolicy::isAcceptedApiBase(const QString &url)
{
    return accepted(url, QStringLiteral("https"), QStringLiteral("http"), true);
}

bool CloudUrlPolicy::isAcceptedWebSocketUrl(const QString &url)
{
    return accepted(url, QStringLiteral("wss"), QStringLiteral("ws"), false);
}

bool CloudUrlPolicy::isAcceptedDownloadUrl(const QString &url)
{
    return accepted(url, QStringLiteral("https"), QStringLiteral("http"), false);
}

QStringList CloudUrlPolicy::allowedHostSuffixes()
{
    return currentPolicy().suffixes;
}

void CloudUrlPolicy::setAllowedForTesting(const QStringList &hostSuffixes, bool allowLoopbackPlainText)
{
    QMutexLocker lock(&policyMutex());
    // Stored as given, without the trimming and lower-casing of the configured list, so tests must
    // pass lower-case suffixes without a leading dot.
    policy() = {hostSuffixes, allowLoopbackPlainText};
}

void CloudUrlPolicy::resetForTesting()
{
    QMutexLocker lock(&policyMutex());
    policy() = {configuredSuffixes(), false};
}
