// Every pop-up an owner keeps in a member: how the owner shows it and uses it again.

#include "PopupRows.h"

#include "config/ConfigModel.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "ui/BasePopupDialog.h"
#include "ui/ClickWidget.h"
#include "ui/LanguageScroll.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/device/DeviceDisConnectInOutErrDialog.h"
#include "ui/device/DeviceInOutErrDialog.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/headSettingDialog.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/inputDeviceviewCard.h"
#include "ui/device/recordCard.h"
#include "ui/login/Stack0Login.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/recording/RecordLiveShareDialog.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"
#include "ui/recording/RecordingView.h"
#include "ui/setting/AccountManagementDialog.h"
#include "ui/setting/SettingView.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace PopupRows {

namespace {

// The share answer as the recording page receives it, with link and password below "data".
// shareDialog() sets the same two values directly, without the JSON.
const char kShareReply[] = R"({"data":{"url":"https://share.nerbo.invalid/s/kept","pwd":"2468"}})";

// The email address decides which pop-ups the account dialog offers. With one, the rows below
// reach the password and account deletion dialogs; without one, adding an email and the delete
// confirmation.
ConfigModel::UserConfig user(bool withEmail)
{
    ConfigModel::UserConfig u;
    u.name = QStringLiteral("Ann");
    u.email = withEmail ? QStringLiteral("ann@example.test") : QString();
    u.loginType = QStringLiteral("2");
    return u;
}

// The settings page's account dialog, shown for this user.
AccountManagementDialog *openAccount(QWidget *page, bool withEmail)
{
    // The user is set before the click, so the dialog opens on the right account. ConfigModel is
    // shared, and the setting stays in place until another row changes it.
    ConfigModel::instance()->setUserConfig(user(withEmail));
    clickChild(page, "setting_account_manage");
    // The cast is unchecked: the page has to be the one that settingsPage makes.
    return static_cast<SettingView *>(page)->accountDialog();
}

// Searches the page's whole widget tree and gives null if it holds no detail screen, so it is
// meant for pages from libraryWithRecord().
MaterialDetailControl *detail(QWidget *libraryPage)
{
    return libraryPage->findChild<MaterialDetailControl *>();
}

// The library page with one record shown.
std::function<QWidget *(QWidget *)> libraryWithRecord(bool inCloud)
{
    // Captures the flag by value, because the function is kept in the static table long after
    // libraryWithRecord() has returned.
    return [inCloud](QWidget *host) {
        QWidget *page = libraryPage(host);
        // Record and sentences are stored before showRecord() asks the page for them by the same
        // id.
        storeRecord(QStringLiteral("kept"), inCloud);
        storeSentences(QStringLiteral("kept"), {QStringLiteral("speaker")});
        showRecord(page, QStringLiteral("kept"));
        return page;
    };
}

// The owner in this row is itself a pop-up. It is filled with link, password and code but not
// shown yet; the row's opening step does that.
QWidget *shareDialog(QWidget *host)
{
    auto *share = new RecordLiveShareDialog(host);
    share->setShareInfo(QStringLiteral("https://share.nerbo.invalid/s/kept"), QStringLiteral("2468"));
    share->setQrCode(true, QStringLiteral("https://share.nerbo.invalid/s/kept"));
    return share;
}

// An unchecked cast for owners made by dongleView; another widget here would be undefined
// behaviour.
inputDeviceView *dongle(QWidget *owner)
{
    return static_cast<inputDeviceView *>(owner);
}

// A device card in the warning look, then its "Rectify".
void rectify(QWidget *owner)
{
    // The false flag puts the card into its warning look, and the button is clicked afterwards.
    // Which dialog opens depends on the state set before this call: connected earbuds lead to one,
    // an opened dongle with automatic recording to the other.
    dongle(owner)->updateInput(false, QStringLiteral("Speakers"));
    click(dongle(owner)->inputCard()->rectifyButton());
}

QString toastText()
{
    ToastDlg *box = Toast::instance()->dialog();
    // Gives an empty text while no toast box exists, so a comparison fails instead of reading
    // through null.
    return box ? box->text() : QString();
}

} // namespace

// A row names the owner's member and the class of its pop-up, then gives a function that makes the
// owner, one that opens the pop-up and one that uses it again and reports whether that worked. The
// last is left empty where the row has no check of its own. To add a row, keep the class name
// equal to the one shown() is asked for.
const std::vector<Kept> &kept()
{
    // Built at the first call and constant from then on, so the returned reference stays valid.
    // Building it makes no widgets, since the rows hold just functions.
    static const std::vector<Kept> rows{
        // The settings page and its account dialog.
        {"SettingView::m_accountDialog", "AccountManagementDialog", settingsPage,
         [](QWidget *page) { openAccount(page, true); },
         [](QWidget *page) {
             // A new user record reaches the dialog without a click.
             ConfigModel::UserConfig changed = user(true);
             // Differs from the "Ann" of the opening step, so a label that was not refreshed is
             // noticed.
             changed.name = QStringLiteral("Bea");
             ConfigModel::instance()->setUserConfig(changed);
             clickChild(page, "setting_account_manage");
             AccountManagementDialog *dialog = static_cast<SettingView *>(page)->accountDialog();
             // Two things must hold: the visible pop-up is the very object the page keeps, and its
             // label has followed the new user record.
             return shown("AccountManagementDialog") == dialog
                    && dialog->findChild<QLabel *>(QStringLiteral("nameValue"))->text() == QLatin1String("Bea");
         }},
        {"SettingView::m_advancedDialog", "SettingAdvancedDialog", settingsPage,
         [](QWidget *page) { clickButtonWithText(page, QStringLiteral("Advanced settings")); }, {}},
        {"SettingView::m_scaleDialog", "DisplayScaleChangeDialog", settingsPage,
         [](QWidget *page) { static_cast<SettingView *>(page)->scaleListItemSelected(1); }, {}},
        {"AccountManagementDialog::m_modifyNameDialog", "ModifyNameDialog", settingsPage,
         [](QWidget *page) { clickChild(openAccount(page, true), "nameButton"); }, {}},
        {"AccountManagementDialog::m_modifyEmailDialog", "ModifyPhoneEmailDialog", settingsPage,
         [](QWidget *page) { clickChild(openAccount(page, false), "emailButton"); },
         [](QWidget *page) {
             clickChild(openAccount(page, false), "emailButton");
             BasePopupDialog *pop = shown("ModifyPhoneEmailDialog");
             // The email and phone members share one class, so the class name cannot tell them
             // apart. The object name shows that the right one came up.
             return pop && pop->objectName() == QLatin1String("ModifyEmailDialog");
         }},
        {"AccountManagementDialog::m_modifyPhoneDialog", "ModifyPhoneEmailDialog", settingsPage,
         [](QWidget *page) { clickChild(openAccount(page, false), "phoneButton"); },
         [](QWidget *page) {
             clickChild(openAccount(page, false), "phoneButton");
             BasePopupDialog *pop = shown("ModifyPhoneEmailDialog");
             // The counterpart of the email check: the same class, but the name has to be that of
             // the phone dialog.
             return pop && pop->objectName() == QLatin1String("ModifyPhoneDialog");
         }},
        {"AccountManagementDialog::m_modifyPassWordDialog", "ModifyPassWordDialog", settingsPage,
         [](QWidget *page) {
             // The click alone does not finish the opening. The dialog follows the answer that the
             // next call plays in, without a real request.
             clickChild(openAccount(page, true), "passwordButton");
             // The presenter's answer: the code was sent.
             static_cast<SettingView *>(page)->onSendVerifyCode(true, QString());
         },
         {}},
        {"AccountManagementDialog::m_deleteAccountDialog", "DeleteAccountDialog", settingsPage,
         [](QWidget *page) { clickChild(openAccount(page, true), "deleteAccount"); }, {}},
        {"AccountManagementDialog::m_deleteConfirmDialog", "BasePopDialog", settingsPage,
         [](QWidget *page) { clickChild(openAccount(page, false), "deleteAccount"); },
         [](QWidget *page) {
             // Without an email the same button asks for confirmation instead of opening
             // DeleteAccountDialog, as it does in the row above.
             clickChild(openAccount(page, false), "deleteAccount");
             BasePopupDialog *pop = shown("BasePopDialog");
             // BasePopDialog also serves other questions, so the object name has to confirm which
             // one is shown.
             return pop && pop->objectName() == QLatin1String("DeleteConfirmDialog");
         }},

        // The detail screen of the library page.
        {"MaterialDetailControl::m_deleteDialog", "DeleteRecordPopupDialog", libraryWithRecord(true),
         [](QWidget *page) { invoke(detail(page), "on_btn_delete_Clicked"); }, {}},
        {"MaterialDetailControl::m_deleteRecycleDialog", "DeleteRecycleRecordDialog", libraryWithRecord(false),
         [](QWidget *page) { invoke(detail(page), "on_btn_delete_Clicked"); }, {}},
        {"MaterialDetailControl::m_exportDialog", "ExportPopupDialog", libraryWithRecord(false),
         [](QWidget *page) { invoke(detail(page), "on_btn_export_Clicked"); }, {}},
        {"MaterialDetailControl::m_exportingDialog", "ExportingPopupDialog", libraryWithRecord(false),
         [](QWidget *page) {
             // Text only, into a folder of its own.
             const QString folder = QDir::tempPath() + QStringLiteral("/nerbo-popup-export");
             // The folder must exist before the export starts; a path that cannot be used would
             // lead to the failure pop-up instead.
             QDir().mkpath(folder);
             // Invoked by name, with a direct connection so the slot has run when the call
             // returns. Q_ARG matches the type by its name, hence the explicit ushort.
             QMetaObject::invokeMethod(detail(page), "onFileExport", Qt::DirectConnection, Q_ARG(QString, folder),
                                       Q_ARG(ushort, ushort(2)));
         },
         {}, true},
        {"MaterialDetailControl::m_categoryDialog", "RecordCategorySelectDialog", libraryWithRecord(true),
         [](QWidget *page) { invoke(detail(page), "onChangeCategory"); }, {}},

        // The live recording page and its share dialog.
        {"RecordingView::m_liveShareDialog", "RecordLiveShareDialog", recordingPage,
         [](QWidget *page) { static_cast<RecordingView *>(page)->onShowLiveShareDialog(QString::fromLatin1(kShareReply)); },
         {}},
        {"RecordingView::m_recordSettingDialog", "RecordSettingDialog", recordingPage,
         [](QWidget *page) { emit static_cast<RecordingView *>(page)->languageStrip()->clicked(); }, {}},
        {"RecordingView::m_translationDialog", "TranslationSettingDialog", recordingPage,
         [](QWidget *page) {
             // Takes the way of a message delivered to the page, naming sender and request as
             // text, so no button is involved.
             static_cast<RecordingView *>(page)->onPresentDeliverData(QStringLiteral("suspendview"),
                                                                      QStringLiteral("translationSetting"));
         },
         {}},
        {"RecordingView::m_noDataNotice", "BasePopDialog", recordingPage,
         [](QWidget *page) { static_cast<RecordingView *>(page)->onliveShareNoData(); }, {}},
        {"RecordLiveShareDialog::m_enlarged", "RecordLiveShareQrCodeDialog", shareDialog,
         [](QWidget *share) {
             // shareDialog() leaves the owner hidden, so it is shown before its code is clicked to
             // get the enlarged one.
             static_cast<BasePopupDialog *>(share)->showPop();
             clickChild(share, "qrLabel");
         },
         {}},

        // The sign-in entry page.
        {"Stack0Login::m_googleAuth", "GoogleAuth", [](QWidget *host) -> QWidget * { return new Stack0Login(host); },
         [](QWidget *page) { clickChild(page, "googleMethod"); }, {}},

        // The device page's dongle view and its device cards.
        {"inputDeviceviewCard::m_errDialog", "DeviceInOutErrDialog", dongleView,
         [](QWidget *owner) {
             // Connected earbuds come first: they are what makes "Rectify" lead to this dialog and
             // not to the one for disconnected earbuds.
             connectEarbuds();
             rectify(owner);
         },
         [](QWidget *owner) {
             // Back to normal: the card closes its dialogs; the next warning offers them again.
             dongle(owner)->updateInput(true, QStringLiteral("Quillor"));
             rectify(owner);
             // Comparing with the card's own pointer proves that the kept dialog was used again; a
             // new one of the same class would fail.
             return shown("DeviceInOutErrDialog") == dongle(owner)->inputCard()->errDialog();
         }},
        {"inputDeviceviewCard::m_disconnectedDialog", "DeviceDisConnectInOutErrDialog", dongleView,
         [](QWidget *owner) {
             // Opened, but with no earbuds connected by this row. Together with the automatic
             // start switched on below, this selects the dialog for the disconnected case.
             VorxManager::instance()->vorxModel()->setStatus(EquipmentNamespace::OPENED);
             VorxSetting::instance()->setCommonValue(QStringLiteral("switch_record_auto_start"), QStringLiteral("1"));
             rectify(owner);
         },
         [](QWidget *owner) {
             dongle(owner)->updateInput(true, QStringLiteral("Quillor"));
             rectify(owner);
             // The settings are shared by the rows, so the switch goes back to "0" before the
             // result is returned. It has to stay on until the second rectify() is done.
             VorxSetting::instance()->setCommonValue(QStringLiteral("switch_record_auto_start"), QStringLiteral("0"));
             return shown("DeviceDisConnectInOutErrDialog") == dongle(owner)->inputCard()->disconnectedErrDialog();
         }},
        {"inputDeviceView::m_pairDialog", "PairManageDialog", dongleView,
         [](QWidget *owner) { click(dongle(owner)->dongleCard()); }, {}},
        {"inputDeviceView::m_headDialog", "headSettingDialog", dongleView,
         [](QWidget *owner) {
             connectEarbuds();
             click(dongle(owner)->earbudCard());
         },
         [](QWidget *owner) {
             // The earbuds' game mode is told whether or not the dialog is shown.
             Toast::instance()->show(0, QString());
             // The toast was emptied just before, so the text checked next can come just from this
             // signal.
             emit dongle(owner)->setGameswitch(true);
             if (toastText() != QLatin1String("Enabled. The latency will be reduced"))
                 return false;
             // After the toast the card is clicked again, and the dialog that appears must be the
             // one the view already keeps.
             click(dongle(owner)->earbudCard());
             return shown("headSettingDialog") == dongle(owner)->headDialog();
         }},
        {"inputDeviceView::m_prompt", "RecordingStartDialog", dongleView,
         [](QWidget *owner) {
             connectEarbuds();
             // The prompt needs all three states before the click: earbuds connected, start
             // enabled and a call under way.
             dongle(owner)->refreshStartEnable(true);
             VorxManager::instance()->vorxModel()->setCalling(true);
             click(dongle(owner)->callCard());
         },
         {}},
        {"inputDeviceView::m_recordSetting", "RecordSettingDialog", dongleView,
         [](QWidget *owner) { click(dongle(owner)->recordingCard()); }, {}},
        {"PairManageDialog::m_certificationDialog", "CertificationInformationDialog", dongleView,
         [](QWidget *owner) {
             // The owner of this pop-up is the pairing dialog, which the first click brings up;
             // pairDialog() is asked for its button just after that.
             click(dongle(owner)->dongleCard());
             click(dongle(owner)->pairDialog()->certificationButton());
         },
         {}},
    };
    return rows;
}

} // namespace PopupRows
