#pragma once

#include "cloud/entity/device/VorxUpdateBean.h"
#include "cloud/entity/sync/OSSPermissionApplyBean.h"
#include "ui/IScreenViews.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AccountManagementDialog;
class CheckedDownload;
class DisplayScaleChangeDialog;
class FeedbackLogSender;
class ClickLabel;
class ClickWidget;
class DisplayScaleEntity;
class DisplayShowLanguageEntity;
class NormalComboxListMenu;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class SettingAdvancedDialog;

Q_DECLARE_INTERFACE(ISettingView, "ISettingView")

// The settings page (SETTING): the account row with its dialog, whose requests it relays
// to its presenter and whose replies it hands back, and the sign-out; the recording
// options, stored at once and sent to the cloud once per user action; the display scale
// and interface language, each confirmed and followed by a restart; technical support,
// the advanced settings and the links to the web site; the update check, which downloads
// the installer into a folder of the program's own and starts it. GUI thread only.
class SettingView : public QWidget, public ISettingView
{
    Q_OBJECT
    Q_INTERFACES(ISettingView)
public:
    explicit SettingView(QWidget *parent = nullptr);
    ~SettingView() override;

    // Refreshes every control from the stored settings and the models.
    void load() override;
    void onUpdateUserName(bool succ, QString desc) override;
    void onGetCommonlyCountries(QJsonValue data) override;
    void onDeleteAccount(bool succ, QString desc) override;
    void onUserCheckCode(bool succ, bool exist, QString desc) override;
    void onVerifyCodeChecked(bool succ, QString text) override;
    void onUpdatePassword(bool succ, QString desc) override;
    void onSendVerifyCode(bool succ, QString desc) override;
    void onBind(bool succ, QString desc) override;
    void onUpdateMobile(bool succ, QString desc) override;
    void onUpdateEmail(bool succ, QString desc) override;
    void onDeleteChecked(bool succ, QString text) override;

    // The account label's text: the user name, or "Account name" without one.
    void upDateAccoutName();

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void updateUserName(QString newName) override;
    void getCommonlyCountries() override;
    void deleteaccount(QString code, int type) override;
    void userCheck(QString userName, int type) override;
    void sendVerifyCode(QString userName, int type, int sendType) override;
    void verifyCodeChecked(QString userName, int type, QString code, int sendType) override;
    void updatePassword(QString userName, int type, QString code, QString newPassWord) override;
    void bindEmail(QString emial, QString code, QString passWord) override;
    void bindPhone(QString phone, QString code, QString passWord) override;
    void updateMobile(QString phone, QString code, QString oldCode) override;
    void updateEmail(QString phone, QString code, QString oldCode) override;
    void deleteChecked(QString passWord) override;
    void sg_deliverDataToRecord(QString from, QString data);
    // A log upload ended (relayed from the report sender).
    void sg_uploadFileAsyncEnd(QString err, QString content, QString contact, OSSPermissionApplyBean bean);

public slots:
    // Asks to confirm the sign-out; a confirmation signs out.
    void on_LoginOut_clicked();
    void on_call_auto_record_toggled(bool checked);
    void on_call_auto_reg_toggled(bool checked);
    void on_music_record_sub_model_toggled(bool checked);
    void on_music_record_end_save_toggled(bool checked);
    void on_web_clicked();
    void on_user_agreement_clicked();
    void on_privacy_policy_clicked();
    void scaleListItemSelected(int index);
    void showLanguageListItemSelected(int index);
    void on_menu_closed();
    // Signs out: usage event, the sign-out request not awaited, the session cleared, LOGIN.
    void on_loginout_confirm();
    // Stores the interface language key and restarts.
    void switchExeLanguage(QString name);

    // The "Account management" entry: fresh user information, then the account dialog.
    void showAccountManagement();
    // The same as on_LoginOut_clicked.
    void confirmLoginOut();

    // The problem report of the support dialog, with or without the logs.
    void onSendLog(bool log, QString content, QString contact);
    void filePermissionApply(QString filepath, QString content, QString contact);
    void uploadFileAsync(QString filepath, OSSPermissionApplyBean bean, QString content, QString contact);
    void feedback(QString content, QString contact, QString bucket = QString(), QString key = QString(),
                  QString endp = QString());

    // The update button: the update dialog for a known update, else a version query.
    void on_update_clicked();
    // A version reply: with a version it becomes the pending update; ispop shows the
    // "latest version" toast for a reply without one.
    void on_NewVersionInfoPop(VorxUpdateBean info, bool ispop);
    // The update dialog's "Upgrade now": downloads the pending update's installer.
    void on_submit();
    // "Restart for upgrade": starts the downloaded installer and quits once it started.
    void on_restart_clicked();

public:
    AccountManagementDialog *accountDialog() const { return m_accountDialog; }

    // The folder under the data root and the name the installer is downloaded to.
    static constexpr char InstallerFolder[] = "update";
    static constexpr char InstallerName[] = "nerbo-installer";
    // Tests only: the restart into the installer calls handler instead of quitting (an
    // empty one restores the quit).
    static void setQuitHandlerForTests(std::function<void()> handler);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class SettingMenu { Scale, Language };

    void buildLayout();
    void initdata();
    void refreshOptionLists();
    void onSpeakerToggled(bool checked);
    void onAlertToneClicked(bool checked);
    void onSupportTapped();
    void openMenu(SettingMenu which);
    void setBoxOpen(ClickWidget *box, bool open);
    void openWebPath(const QString &path);
    void clearOptionLists();
    void showUpdateKnown();
    void placeUpdateDot();
    void onInstallerProgress(qint64 received, qint64 total);
    void onInstallerFailed(const QString &reason);

    AccountManagementDialog *m_accountDialog = nullptr; // hides on close, lives with the page
    QPointer<SettingAdvancedDialog> m_advancedDialog;     // hides on close, shown again
    QPointer<DisplayScaleChangeDialog> m_scaleDialog;     // hides on close, one per choice: the last
    FeedbackLogSender *m_feedback = nullptr;
    QLabel *m_accountLabel = nullptr;
    QCheckBox *m_asrBox = nullptr;
    QCheckBox *m_speakerBox = nullptr;
    QCheckBox *m_subtitleBox = nullptr;
    QCheckBox *m_buildRecordBox = nullptr;
    QCheckBox *m_tipBox = nullptr;
    QLabel *m_tipNote = nullptr;
    QLabel *m_versionLabel = nullptr;
    QWidget *m_updateBox = nullptr;
    QPushButton *m_updateButton = nullptr;
    QLabel *m_updateDot = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressText = nullptr;
    QPushButton *m_restartButton = nullptr;
    QPushButton *m_advancedButton = nullptr;
    ClickLabel *m_supportHeading = nullptr;
    ClickWidget *m_scaleBox = nullptr;
    QLabel *m_scaleValue = nullptr;
    QLabel *m_scaleArrow = nullptr;
    ClickWidget *m_languageBox = nullptr;
    QLabel *m_languageValue = nullptr;
    QLabel *m_languageArrow = nullptr;
    QList<DisplayScaleEntity *> m_scaleList; // owned
    QList<DisplayShowLanguageEntity *> m_languageList; // owned
    QPointer<NormalComboxListMenu> m_menu;
    std::unique_ptr<VorxUpdateBean> m_pendingUpdate; // null while no update is known
    QString m_installerPath; // empty until a download finished
    QPointer<CheckedDownload> m_installerDownload;
    int m_currentLanguage = 0;
    int m_supportTaps = 0;
};
