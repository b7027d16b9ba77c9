#include "ui/setting/SettingView.h"

#include "core/log/LogLine.h"

SettingView::SettingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingView"));
}

void SettingView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("SettingView built"));
    }
    show();
}

void SettingView::onUpdateUserName(bool, QString) {}

void SettingView::onGetCommonlyCountries(QJsonValue) {}

void SettingView::onDeleteAccount(bool, QString) {}

void SettingView::onUserCheckCode(bool, bool, QString) {}

void SettingView::onVerifyCodeChecked(bool, QString) {}

void SettingView::onUpdatePassword(bool, QString) {}

void SettingView::onSendVerifyCode(bool, QString) {}

void SettingView::onBind(bool, QString) {}

void SettingView::onUpdateMobile(bool, QString) {}

void SettingView::onUpdateEmail(bool, QString) {}

void SettingView::onDeleteChecked(bool, QString) {}
