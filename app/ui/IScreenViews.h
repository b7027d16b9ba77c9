#pragma once

#include "ui/IBaseView.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The screen interfaces, each an IBaseView with the operations of its screen in slot
// order. Request operations are the view's Qt signals (declared again by the view under
// signals:); result operations are called by the screen's presenter.

class IMainView : public IBaseView
{
public:
    // Places a view announced by the presenter manager; subview is its IBaseView pointer.
    virtual void addSubView(void *subview, QString subname) = 0;
    virtual void loadSubView(QString name) = 0;
    // Brings the window to the front.
    virtual void showTop() = 0;
    virtual void removeSubView(QString subname) = 0;

protected:
    ~IMainView() = default;
};

class IMaterialView : public IBaseView
{
public:
    virtual void addSubView(void *subview, QString subname) = 0;
    virtual void loadSubView(QString name) = 0;

protected:
    ~IMaterialView() = default;
};

class IMaterialListView : public IBaseView
{
public:
    virtual void httpRecordList(QString timestamp) = 0;
    virtual void httpCheckSync() = 0;
    virtual void httpRecycleList() = 0;
    // The record list request's result.
    virtual void onRecordList(bool succ, QString desc) = 0;
    // The recycle bin request's result; by default taken as the record list's.
    virtual void onRecycleList(bool succ, QString desc) { onRecordList(succ, desc); }
    // A page of the record list (recycle false) or of the recycle bin came; the list's result
    // follows when its fetch ends.
    virtual void onListPage(bool recycle) { static_cast<void>(recycle); }
    // The sync check's result: false when nothing is new or the check failed (the view
    // reloads from the database), true when a list request follows.
    virtual void onCheckSync(bool changed, QString desc) = 0;
    // Called after a sign-in.
    virtual void onLogin() = 0;

protected:
    ~IMaterialListView() = default;
};

class IMaterialAIView : public IBaseView
{
protected:
    ~IMaterialAIView() = default;
};

class ILoginView : public IBaseView
{
public:
    virtual void getCommonlyCountries() = 0;
    virtual void userCheck(QString userName, int type) = 0;
    virtual void sendVerifyCode(QString userName, int type, int sendType) = 0;
    virtual void verifyCodeChecked(QString userName, int type, QString code, int sendType) = 0;
    virtual void login(QJsonObject data) = 0;
    virtual void forgetLogin(QJsonObject data) = 0;
    virtual void getAppIdLoginUrl() = 0;
    virtual void getAppIdLoginCode(QString key) = 0;
    virtual void onGetCommonlyCountries(QJsonValue data) = 0;
    virtual void onUserCheckCode(bool succ, bool exist, QString desc) = 0;
    virtual void onVerifyCodeChecked(bool succ, QString text) = 0;
    virtual void onSendVerifyCode(bool succ, QString desc) = 0;
    // The result of login, forgetLogin and getAppIdLoginCode.
    virtual void onLogin(bool result, QString desc) = 0;
    virtual void onGetAppIdLoginUrl(QString url, QString key) = 0;

protected:
    ~ILoginView() = default;
};

class ISettingView : public IBaseView
{
public:
    virtual void updateUserName(QString newName) = 0;
    virtual void getCommonlyCountries() = 0;
    virtual void deleteaccount(QString code, int type) = 0;
    virtual void userCheck(QString userName, int type) = 0;
    virtual void sendVerifyCode(QString userName, int type, int sendType) = 0;
    virtual void verifyCodeChecked(QString userName, int type, QString code, int sendType) = 0;
    virtual void updatePassword(QString userName, int type, QString code, QString newPassWord) = 0;
    virtual void bindEmail(QString emial, QString code, QString passWord) = 0;
    virtual void bindPhone(QString phone, QString code, QString passWord) = 0;
    virtual void updateMobile(QString phone, QString code, QString oldCode) = 0;
    virtual void updateEmail(QString phone, QString code, QString oldCode) = 0;
    virtual void deleteChecked(QString passWord) = 0;
    virtual void onUpdateUserName(bool succ, QString desc) = 0;
    virtual void onGetCommonlyCountries(QJsonValue data) = 0;
    virtual void onDeleteAccount(bool succ, QString desc) = 0;
    virtual void onUserCheckCode(bool succ, bool exist, QString desc) = 0;
    virtual void onVerifyCodeChecked(bool succ, QString text) = 0;
    virtual void onUpdatePassword(bool succ, QString desc) = 0;
    virtual void onSendVerifyCode(bool succ, QString desc) = 0;
    // The result of bindEmail and bindPhone.
    virtual void onBind(bool succ, QString desc) = 0;
    virtual void onUpdateMobile(bool succ, QString desc) = 0;
    virtual void onUpdateEmail(bool succ, QString desc) = 0;
    virtual void onDeleteChecked(bool succ, QString text) = 0;

protected:
    ~ISettingView() = default;
};

class IDeviceView : public IBaseView
{
protected:
    ~IDeviceView() = default;
};

class IRecordView : public IBaseView
{
protected:
    ~IRecordView() = default;
};

class IGuideView : public IBaseView
{
protected:
    ~IGuideView() = default;
};
