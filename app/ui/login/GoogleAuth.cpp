/*
 * Runs one browser sign-in from the authorisation URL to the ID token. loadUrl makes the state and
 * verifier, attachView moves the shared view into the panel, and each finished page load reaches
 * onLoadFinished, which waits for the redirect URI with a code and the matching state.
 * getAccessToken then posts the code with the verifier, and onTokenReceived emits the token and
 * hides the pop-up. m_state and m_verifier tie these steps to the latest loadUrl, while s_view is
 * shared between the pop-ups and so must never be left to a panel's destruction.
 */
#include "ui/login/GoogleAuth.h"

#include "core/log/LogLine.h"
#include "core/paths/GoogleAuthConfig.h"
#include "core/paths/SystemConfig.h"
#include "ui/login/GoogleAuthWebEngineView.h"

#include <QBoxLayout>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <array>

namespace {

constexpr int kGoogleAuthViewSize = 600;
// Exceeds the view's height by 664 - 600 = 64, which initWidget uses as the top margin.
constexpr int kGoogleAuthPanelHeight = 664;

// An unguessable text: 32 bytes of the system's random source, Base64url without padding
// (43 characters, inside RFC 7636's range for a verifier).
QByteArray googleAuthRandomText()
{
    // 8 words of 4 bytes make 32 bytes; Base64 turns them into 44 characters, the last a padding
    // sign that is then dropped.
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // The length is passed explicitly because random bytes may contain zeros, which would end a C
    // string early.
    return QByteArray(reinterpret_cast<const char *>(words.data()), int(words.size() * sizeof(quint32)))
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// One item, percent-encoded in full (everything but the unreserved characters), so that
// QUrlQuery keeps it as it is.
void googleAuthAddItem(QUrlQuery &query, const QString &key, const QString &value)
{
    // A plus sign shows the need: "a+b" is sent as "a%2Bb", since a form decoder would read a bare
    // plus as a space.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

// Query and fragment are left out of the comparison, because the redirect arrives with code and
// state appended.
bool googleAuthSameEndpoint(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort) == b.port(defaultPort)
           && a.path(QUrl::FullyDecoded) == b.path(QUrl::FullyDecoded);
}

} // namespace

GoogleAuthWebEngineView *GoogleAuth::s_view = nullptr;

GoogleAuth::GoogleAuth(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("GoogleAuth"));
    m_network = new QNetworkAccessManager(this);
    initWidget();
}

GoogleAuth::~GoogleAuth()
{
    LOG_LINE(QStringLiteral("~GoogleAuth"));
    // A dying widget deletes its children, so the view has to leave root while this body runs, or
    // s_view would dangle.
    if (s_view) {
        // The view outlives this pop-up for the next one.
        if (s_view->parent() == root)
            s_view->setParent(nullptr);
        // Cut before stop, so that a load ended by it cannot call onLoadFinished on an object
        // being destroyed.
        disconnect(s_view, nullptr, this, nullptr);
        disconnect(this, nullptr, s_view, nullptr);
        s_view->stop();
    }
}

void GoogleAuth::initWidget()
{
    root->setFixedSize(kGoogleAuthViewSize, kGoogleAuthPanelHeight);
    auto *layout = new QVBoxLayout(root);
    // The close icon sits in the strip above the view.
    layout->setContentsMargins(0, kGoogleAuthPanelHeight - kGoogleAuthViewSize, 0, 0);
    layout->setSpacing(0);
}

void GoogleAuth::getView() {}

// Nothing is cancelled and onLoadFinished does not look at visibility, so a redirect that finishes
// loading while the pop-up is hidden is still exchanged.
void GoogleAuth::closePop()
{
    hide();
}

void GoogleAuth::attachView()
{
    if (!s_view) {
        s_view = new GoogleAuthWebEngineView;
        s_view->setFixedSize(kGoogleAuthViewSize, kGoogleAuthViewSize);
    }
    // addWidget reparents the view to root, and reparenting hides a widget, hence the explicit
    // show.
    if (s_view->parent() != root) {
        root->layout()->addWidget(s_view);
        s_view->show();
    }
    // The loads of the view belong to the pop-up that shows it.
    disconnect(s_view, &QWebEngineView::loadFinished, nullptr, nullptr);
    // The disconnect before this also removes this pop-up's own earlier connection; without it a
    // second loadUrl would make onLoadFinished run twice per load.
    connect(s_view, &QWebEngineView::loadFinished, this, &GoogleAuth::onLoadFinished);
}

// Used in the authorisation request, in the token request and to recognise the redirect. OAuth
// requires the first two to be identical, so they must keep coming from here.
QUrl GoogleAuth::redirectUri()
{
    return QUrl(SystemConfig::webBaseUrl() + QStringLiteral("cloud/login"));
}

QByteArray GoogleAuth::codeChallenge(const QByteArray &verifier)
{
    // The hash covers the verifier's text as sent, not the random bytes behind it; the server
    // repeats the same computation on code_verifier.
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

void GoogleAuth::loadUrl()
{
    const GoogleAuthConfig config = GoogleAuthConfig::current();
    // Checked before the state and verifier change, so an attempt already under way is left as it
    // was.
    if (config.clientId.isEmpty()) {
        LOG_LINE(QStringLiteral("GoogleAuth no client id configured"));
        return;
    }
    // Replacing the state also retires the previous attempt: a redirect still carrying the old
    // value fails the comparison in onLoadFinished.
    m_state = QString::fromLatin1(googleAuthRandomText());
    m_verifier = googleAuthRandomText();

    QUrl url(config.authEndpoint);
    QUrlQuery query;
    googleAuthAddItem(query, QStringLiteral("client_id"), config.clientId);
    // The URI is a value inside another URL, so its own colon and slashes must become %3A and %2F.
    googleAuthAddItem(query, QStringLiteral("redirect_uri"), redirectUri().toString(QUrl::FullyEncoded));
    googleAuthAddItem(query, QStringLiteral("response_type"), QStringLiteral("code"));
    googleAuthAddItem(query, QStringLiteral("scope"), QStringLiteral("email"));
    googleAuthAddItem(query, QStringLiteral("state"), m_state);
    googleAuthAddItem(query, QStringLiteral("access_type"), QStringLiteral("offline"));
    googleAuthAddItem(query, QStringLiteral("prompt"), QStringLiteral("login"));
    googleAuthAddItem(query, QStringLiteral("code_challenge"), QString::fromLatin1(codeChallenge(m_verifier)));
    googleAuthAddItem(query, QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    url.setQuery(query);

    // Logged without the query, which holds the state.
    LOG_LINE(QStringLiteral("GoogleAuth authUrl=%1").arg(url.toString(QUrl::RemoveQuery)));
    // Attached before the load starts, so that its loadFinished is already connected.
    attachView();
    s_view->load(url);
}

void GoogleAuth::onLoadFinished(bool ok)
{
    if (!ok || !s_view)
        return;
    const QUrl url = s_view->url();
    if (!googleAuthSameEndpoint(url, redirectUri()))
        return;
    const QUrlQuery query(url);
    // A refused sign-in returns an error item instead of a code; the pop-up then simply stays open
    // on that page.
    if (!query.hasQueryItem(QStringLiteral("code")))
        return;
    // The empty check is essential: once m_state is cleared, a redirect without a state item would
    // also yield an empty text and compare equal.
    if (m_state.isEmpty() || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state)
        return;
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A state answers once: a reload of the redirect page exchanges nothing more.
    m_state.clear();
    getAccessToken(code);
}

// The code must stem from the latest loadUrl, because m_verifier holds only that attempt's
// verifier.
void GoogleAuth::getAccessToken(const QString &code)
{
    LOG_LINE(QStringLiteral("getAccessToken"));
    const GoogleAuthConfig config = GoogleAuthConfig::current();
    QUrlQuery form;
    googleAuthAddItem(form, QStringLiteral("code"), code);
    googleAuthAddItem(form, QStringLiteral("client_id"), config.clientId);
    googleAuthAddItem(form, QStringLiteral("client_secret"), config.clientSecret);
    googleAuthAddItem(form, QStringLiteral("redirect_uri"), redirectUri().toString(QUrl::FullyEncoded));
    googleAuthAddItem(form, QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    googleAuthAddItem(form, QStringLiteral("code_verifier"), QString::fromLatin1(m_verifier));

    QNetworkRequest request{QUrl(config.tokenEndpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_network->post(request, form.toString(QUrl::FullyEncoded).toLatin1());
    connect(reply, &QNetworkReply::finished, this, &GoogleAuth::onTokenReceived);
}

void GoogleAuth::onTokenReceived()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Deferred because the reply is still emitting the signal that runs this slot.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        LOG_LINE(QStringLiteral("onTokenReceived Error=%1").arg(reply->errorString()));
        return;
    }
    // An unreadable body or a missing id_token gives an empty string, so receivers of
    // sg_accessToken may get one.
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    const QString token = body.value(QStringLiteral("id_token")).toString();
    // Makes the next sign-in start without this account's browser session.
    if (s_view)
        s_view->clearCookies();
    emit sg_accessToken(token);
    hide();
}

void GoogleAuth::release()
{
    LOG_LINE(QStringLiteral("release"));
    if (s_view) {
        GoogleAuthWebEngineView *view = s_view;
        // Cleared first, so that a pop-up destroyed later finds null and leaves the deleted view
        // alone.
        s_view = nullptr;
        view->setParent(nullptr);
        view->disconnect();
        view->stop();
        view->clearCookies();
        // Deleted now: the shut-down list runs before the application object goes, and a
        // deferred delete would never run.
        delete view;
    }
    LOG_LINE(QStringLiteral("release"));
}

GoogleAuthWebEngineView *GoogleAuth::sharedView()
{
    return s_view;
}
