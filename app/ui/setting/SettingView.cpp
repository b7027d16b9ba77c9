#include "ui/setting/SettingView.h"

#include "config/ConfigModel.h"
#include "core/constants/UsageEvents.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "ui/Toast.h"
#include "ui/setting/AccountManagementDialog.h"
#include "ui/setting/LoginOutDialog.h"
#include "usage/OpcodeManager.h"

SettingView::SettingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingView"));
    m_accountDialog = new AccountManagementDialog(this);
    AccountManagementDialog *d = m_accountDialog;
    connect(d, &AccountManagementDialog::updateUserName, this, &SettingView::updateUserName);
    connect(d, &AccountManagementDialog::getCommonlyCountries, this, &SettingView::getCommonlyCountries);
    connect(d, &AccountManagementDialog::deleteaccount, this, &SettingView::deleteaccount);
    connect(d, &AccountManagementDialog::userCheck, this, &SettingView::userCheck);
    connect(d, &AccountManagementDialog::sendVerifyCode, this, &SettingView::sendVerifyCode);
    connect(d, &AccountManagementDialog::verifyCodeChecked, this, &SettingView::verifyCodeChecked);
    connect(d, &AccountManagementDialog::updatePassword, this, &SettingView::updatePassword);
    connect(d, &AccountManagementDialog::bindEmail, this, &SettingView::bindEmail);
    connect(d, &AccountManagementDialog::bindPhone, this, &SettingView::bindPhone);
    connect(d, &AccountManagementDialog::updateMobile, this, &SettingView::updateMobile);
    connect(d, &AccountManagementDialog::updateEmail, this, &SettingView::updateEmail);
    connect(d, &AccountManagementDialog::deleteChecked, this, &SettingView::deleteChecked);
    connect(d, &AccountManagementDialog::sg_exitLogin, this, &SettingView::confirmLoginOut);

    ConfigModel::instance()->registerPropertyID(
        ConfigNamespace::USER, this,
        QVariant::fromValue(ConfigModel::UserConfigCallback(
            [this](ConfigModel::UserConfig &config) { m_accountDialog->initData(config); })));
    m_accountDialog->initData(ConfigModel::instance()->userConfig());
}

SettingView::~SettingView()
{
    ConfigModel::instance()->unRegisterPropertyID(this, -1);
}

void SettingView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("SettingView built"));
    }
    show();
}

void SettingView::showAccountManagement()
{
    UserManager::instance()->httpUserInfo();
    m_accountDialog->showPop();
}

void SettingView::confirmLoginOut()
{
    auto *dialog = new LoginOutDialog(this);
    connect(dialog, &LoginOutDialog::onConfirm, this, &SettingView::loginOut);
    dialog->showPop();
}

void SettingView::loginOut()
{
    // The sign-out request is not awaited: the session is cleared at once.
    OpcodeManager::instance()->addEvent(UsageEvent::K0039);
    UserManager::instance()->httpLogout(nullptr);
    UserManager::instance()->loginOut();
    emit onSwitch(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
}

void SettingView::onUpdateUserName(bool succ, QString desc)
{
    m_accountDialog->onUpdateUserName(succ, desc);
}

void SettingView::onGetCommonlyCountries(QJsonValue data)
{
    m_accountDialog->onGetCommonlyCountries(data);
}

void SettingView::onDeleteAccount(bool succ, QString desc)
{
    if (succ)
        loginOut();
    else
        Toast::instance()->show(2, desc);
}

void SettingView::onUserCheckCode(bool succ, bool exist, QString desc)
{
    m_accountDialog->onUserCheckCode(succ, exist, desc);
}

void SettingView::onVerifyCodeChecked(bool succ, QString text)
{
    m_accountDialog->onVerifyCodeChecked(succ, text);
}

void SettingView::onUpdatePassword(bool succ, QString desc)
{
    m_accountDialog->onUpdatePassword(succ, desc);
}

void SettingView::onSendVerifyCode(bool succ, QString desc)
{
    m_accountDialog->onSendVerifyCode(succ, desc);
}

void SettingView::onBind(bool succ, QString desc)
{
    m_accountDialog->onBind(succ, desc);
}

void SettingView::onUpdateMobile(bool succ, QString desc)
{
    m_accountDialog->onUpdateMobile(succ, desc);
}

void SettingView::onUpdateEmail(bool succ, QString desc)
{
    m_accountDialog->onUpdateEmail(succ, desc);
}

void SettingView::onDeleteChecked(bool succ, QString text)
{
    m_accountDialog->onDeleteChecked(succ, text);
}
