#include "ui/login/GoogleAuthWebEngineView.h"

#include "core/log/LogLine.h"

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

GoogleAuthWebEngineView::GoogleAuthWebEngineView(QWidget *parent) : QWebEngineView(parent)
{
    setObjectName(QStringLiteral("GoogleAuthWebEngineView"));
    // A profile without a storage name is off the record: cookies stay in memory. It keeps no
    // HTTP cache at all (clearing one cancels the loads under way).
    m_profile = new QWebEngineProfile;
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_page = new QWebEnginePage(m_profile);
    setPage(m_page);
}

GoogleAuthWebEngineView::~GoogleAuthWebEngineView()
{
    LOG_LINE(QStringLiteral("~GoogleAuthWebEngineView"));
    // The engine wants every page of a profile gone before the profile.
    delete m_page;
    delete m_profile;
}

void GoogleAuthWebEngineView::clearCookies()
{
    m_profile->cookieStore()->deleteAllCookies();
}
