#include "ui/login/LoginView.h"

#include "core/log/LogLine.h"

LoginView::LoginView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginView"));
}

void LoginView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("LoginView built"));
    }
    show();
}

void LoginView::onGetCommonlyCountries(QJsonValue) {}

void LoginView::onUserCheckCode(bool, bool, QString) {}

void LoginView::onVerifyCodeChecked(bool, QString) {}

void LoginView::onSendVerifyCode(bool, QString) {}

void LoginView::onLogin(bool, QString) {}

void LoginView::onGetAppIdLoginUrl(QString, QString) {}
