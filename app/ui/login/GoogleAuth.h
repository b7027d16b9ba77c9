#pragma once

#include "ui/BasePopupDialog.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class GoogleAuthWebEngineView;
class QNetworkAccessManager;

// The Google sign-in pop-up: the provider's pages in the process's one embedded view, the
// OAuth 2 authorisation-code flow of an installed application with PKCE (S256), and the
// exchange of the code for the ID token, which sg_accessToken hands to the owner. The code
// is taken only from the configured redirect URI with the state sent last. Closing only
// hides it; a token reply that comes later is still handed on. The view is made by the
// first loadUrl, passed from pop-up to pop-up and released by release() at shut-down.
// Neither the state, the code, the verifier, the secret nor the token is logged.
// GUI thread only.
class GoogleAuth : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit GoogleAuth(QWidget *parent = nullptr);
    ~GoogleAuth() override;

    void getView() override;

    // Loads the authorisation URL with a fresh state and verifier; without a client id it
    // loads nothing.
    void loadUrl();
    // Sends the token request for an authorisation code.
    void getAccessToken(const QString &code);

    // Deletes the shared view; harmless when there is none.
    static void release();
    // The shared view, null until the first loadUrl.
    static GoogleAuthWebEngineView *sharedView();

    // The redirect URI: the web site base followed by "cloud/login".
    static QUrl redirectUri();
    // RFC 7636: the S256 challenge of a verifier, Base64url without padding.
    static QByteArray codeChallenge(const QByteArray &verifier);

signals:
    void sg_accessToken(QString str);

public slots:
    void closePop() override;
    void onLoadFinished(bool ok);
    void onTokenReceived();

private:
    void initWidget();
    // Puts the shared view into this pop-up's panel, made on first use.
    void attachView();

    QNetworkAccessManager *m_network = nullptr;
    QString m_state;       // of the last loadUrl; emptied once its code is used
    QByteArray m_verifier; // of the last loadUrl

    static GoogleAuthWebEngineView *s_view;
};
