#pragma once

#include <QWebEngineView>

class QWebEngineProfile;

// The embedded browser of the Google sign-in pop-up: one for the process, on an
// off-the-record profile of its own without HTTP cache, so nothing of a sign-in reaches the
// disk or outlives the cookies. The page is released before its profile. GUI thread only.
class GoogleAuthWebEngineView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit GoogleAuthWebEngineView(QWidget *parent = nullptr);
    ~GoogleAuthWebEngineView() override;

    QWebEngineProfile *profile() const { return m_profile; }
    // Forgets the cookies of past sign-ins.
    void clearCookies();

private:
    QWebEngineProfile *m_profile = nullptr; // owned; outlives the page
    QWebEnginePage *m_page = nullptr;       // owned
};
