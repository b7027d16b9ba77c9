// Every pop-up an owner makes for one use: how the owner opens it and how the user leaves it.

#include "PopupRows.h"

#include "ui/material/LibraryFixture.h"

#include "cloud/entity/device/VorxUpdateBean.h"
#include "cloud/entity/quota/TransferPackageBean.h"
#include "config/ConfigModel.h"
#include "core/settings/SettingKeys.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/HeadsetPairs.h"
#include "device/model/VorxModel.h"
#include "support/LogCapture.h"
#include "ui/BasePopupDialog.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/LanguageScroll.h"
#include "ui/RecordSettingDialog.h"
#include "ui/UpgradeWebView.h"
#include "ui/WheelListWidget.h"
#include "ui/device/DeviceView.h"
#include "ui/device/HeadsetPairDeleteDialog.h"
#include "ui/device/HeadsetPairDisconnectDialog.h"
#include "ui/device/PairDeletePopupDialog.h"
#include "ui/device/PairListWidgetItem.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/headSettingDialog.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/outputDeviceView.h"
#include "ui/login/Stack3BirthDay.h"
#include "ui/main/MainView.h"
#include "ui/material/ExportEntity.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/RecordCategoryManageDialog.h"
#include "ui/material/RecordCategoryManageItem.h"
#include "ui/material/ParagraphOneControl.h"
#include "ui/recording/RecordLiveShareDialog.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"
#include "ui/recording/RecordingView.h"
#include "ui/setting/SettingView.h"

#include <QCheckBox>
#include <QPushButton>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QtTest>

using E = EquipmentNamespace;

namespace PopupRows {

namespace {

// Long enough for a loaded sanitizer build to take a cloud answer or run a window's start-up check.
constexpr int kWaitMs = 20000;

// The user's way out by one of the pop-up's own buttons.
std::function<void(BasePopupDialog *)> byButton(const char *name)
{
    // Keeps the pointer, not a copy of the text, so the name has to outlive the table. String
    // literals do.
    return [name](BasePopupDialog *pop) { clickChild(pop, name); };
}

// Unchecked cast for pages made by settingsPage or versionKnown(); other owners must not be
// passed.
SettingView *settings(QWidget *owner)
{
    return static_cast<SettingView *>(owner);
}

// Gives null where the page holds no detail screen, so it belongs to owners made by libraryWith().
MaterialDetailControl *detail(QWidget *libraryPage)
{
    return libraryPage->findChild<MaterialDetailControl *>();
}

// The library page with one record of the given kind (0 call, 3 live) shown, with a
// local audio file and one sentence of each speaker source.
std::function<QWidget *(QWidget *)> libraryWith(bool inCloud, int recordType = 3)
{
    // Both choices are copied into the function, which is called long after libraryWith() has
    // returned.
    return [inCloud, recordType](QWidget *host) {
        QWidget *page = libraryPage(host);
        RecordEntity r = LibraryFixture::record(QStringLiteral("once"), 1765800000000);
        r.RECORDTYPE = recordType;
        // The path is the same for each row. Opening it for writing cuts off what an earlier row
        // left there.
        r.FILEPATH = QDir::tempPath() + QStringLiteral("/nerbo-popup-once.wav");
        QFile audio(r.FILEPATH);
        // If the file cannot be opened the record is still stored, just without its audio.
        if (audio.open(QIODevice::WriteOnly))
            audio.write("audio");
        if (inCloud) {
            // A remote id makes this a record known to the cloud. The two update times are equal,
            // so neither copy counts as newer than the other.
            r.REMOTEID = QStringLiteral("r-once");
            r.UPDATETIME = QStringLiteral("5");
            r.UPDATETIMELOCAL = QStringLiteral("5");
        }
        LibraryFixture::records().insertList({r});
        // One sentence of each source, so that both rename rows find theirs: "speaker" for another
        // person's name, "mic" for the user's own.
        storeSentences(r.ID, {QStringLiteral("speaker"), QStringLiteral("mic")});
        showRecord(page, r.ID);
        return page;
    };
}

// The record's sentence of a speaker source, as the transcript hands it on.
SentenceEntity sentenceOf(const QString &source)
{
    // Tied to the id "once" that libraryWith() stores, and gives the first match in the order the
    // store returns.
    for (const SentenceEntity &s : Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord(QStringLiteral("once")))
        if (s.SOURCE == source)
            return s;
    // Reached when no sentence has that source; the caller then gets one with default fields, not
    // an error.
    return SentenceEntity();
}

// Sets how much of the transcription quota is used. With 0 of 600 a request reaches the
// transcription settings, with 600 of 600 it ends at the plan limit. The package lives in the
// shared configuration and stays until the next call.
void setQuota(int used, int total)
{
    TransferPackageBean package;
    package.current_group.transfer_time_used = used;
    package.current_group.transfer_time_total = total;
    ConfigModel::instance()->setTransferPackage(package);
}

// The edit mode of the shown record with a changed paragraph.
void changeTranscript(QWidget *page)
{
    MaterialDetailControl *control = detail(page);
    // The same label enters and leaves edit mode. Clicking it while already editing would bring up
    // the question that the row itself wants to raise, so a second opening of the pop-up changes
    // nothing here.
    if (!control->isEditMode()) {
        click(page->findChild<HClickLabel *>(QStringLiteral("detail-edit")));
        // The inserted text is what makes leaving a matter of unsaved changes. A transcript
        // without paragraphs would stay unchanged.
        if (!control->editView()->paragraphWidgets().isEmpty())
            control->editView()->paragraphWidgets().first()->insertPlainText(QStringLiteral("changed "));
    }
}

QWidget *recordListWithGroups(QWidget *host)
{
    // The groups are stored before the list is made, so it can read them while it is being set up.
    LibraryFixture::storeCategories({{QString(), QStringLiteral("x")}, {QStringLiteral("w"), QStringLiteral("Work")}});
    return recordList(host);
}

QWidget *recordListWithBinnedRecord(QWidget *host)
{
    RecordEntity binned = LibraryFixture::record(QStringLiteral("bin"), 5000);
    // Marks the record as lying in the recycle bin. It is inserted before the list is built, and
    // the bin's tab is opened afterwards because the button for emptying belongs to it.
    binned.RECYCLE_FLAG = 1;
    LibraryFixture::records().insertList({binned});
    QWidget *list = recordList(host);
    clickChild(list, "recycleTab");
    return list;
}

QWidget *versionKnown(QWidget *host)
{
    QWidget *page = settingsPage(host);
    // A made-up update, handed straight to the page as if the check had found it, so no request is
    // needed. The row's on_update_clicked() then has a version to offer.
    VorxUpdateBean update;
    update.version = QStringLiteral("9.9.9");
    update.description = QStringLiteral("Better");
    update.url = QStringLiteral("https://download.nerbo.invalid/nerbo-9.9.9.run");
    settings(page)->on_NewVersionInfoPop(update, false);
    return page;
}

QWidget *mainWindow(QWidget *host)
{
    // The main window is a window of its own; it goes with the host.
    auto *window = new MainView;
    // Replaces the exit with a function that does nothing, so a window that wants to end the
    // program cannot end the test run.
    window->setExitForTesting([](int) {});
    // A short interval, so that the check behind the display effect question comes round well
    // within kWaitMs.
    window->setScaleCheckInterval(10);
    // The window has no parent to delete it, so the host's end does. Naming the window as context
    // drops the connection if it goes first, which rules out a second delete.
    QObject::connect(host, &QObject::destroyed, window, [window] { delete window; });
    // Comes last: the replaced exit and the interval must be in place before the window begins its
    // work.
    window->load();
    return window;
}

QWidget *mainWindowAfterScaleRestart(QWidget *host)
{
    // Stored before the window exists, because its start-up check reads the setting. The row then
    // just waits for the question to appear.
    VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart), QStringLiteral("1"));
    return mainWindow(host);
}

// The main window's package page, opened as the plan upgrade offer's OK opens it.
void openPackagePage(QWidget *window)
{
    // Goes through the offer and its "ok" button, so the package page gets the main window as its
    // owner, unlike in packagePage().
    static_cast<MainView *>(window)->onGradeLow();
    clickChild(shown("UpdateTransferGradeDialog"), "ok");
}

// "Payment issues? Contact us" on the package page, then the support dialog's report (with or
// without the logs) sent against the cloud's answer to path; returns once that answer was
// handled, as the toast (or, where none comes, the log) shows. The package page waits hidden
// meanwhile.
std::function<void(BasePopupDialog *)> contactUsAndSend(bool withLogs, const char *path, const CloudReply &answer,
                                                        const char *toast)
{
    // Path and toast are kept as pointers and have to be literals or live as long; the answer is
    // copied.
    return [withLogs, path, answer, toast](BasePopupDialog *page) {
        // The answer is in place before anything is clicked, so the request cannot arrive ahead of
        // it.
        cloud().reply(QLatin1String(path), answer);
        // Empties the toast that an earlier row may have left. Two rows expecting the same text
        // would otherwise let the second one pass at once.
        if (ToastDlg *box = Toast::instance()->dialog())
            box->setMessage(0, QString());
        // Starts before the report is sent, so the line looked for below falls within the capture.
        LogCapture log;
        clickChild(page, "bottomBtn");
        BasePopupDialog *support = shown("TechSupportDialog");
        if (!support) {
            // qFail() records the failure but does not leave the function, hence the return, which
            // also avoids reading through the null pointer.
            QTest::qFail("no support dialog", __FILE__, __LINE__);
            return;
        }
        // A click toggles the box, so it is made just when the present state differs from the
        // wanted one.
        if (support->findChild<QCheckBox *>(QStringLiteral("sendLog"))->isChecked() != withLogs)
            click(support->findChild<QCheckBox *>(QStringLiteral("sendLog")));
        support->findChild<QTextEdit *>(QStringLiteral("description"))->setPlainText(QStringLiteral("Paid twice"));
        QTest::keyClicks(support->findChild<QLineEdit *>(QStringLiteral("contact")), QStringLiteral("ann@example.com"));
        // A press without a release is enough to send the report.
        QTest::mousePress(support->findChild<QWidget *>(QStringLiteral("send")), Qt::LeftButton);
        const QString expected = QString::fromUtf8(toast);
        // Runs the event loop until the condition holds or the time is up. An expected text such
        // as "red Sent fail" is compared with the toast, colour word included; an empty one means
        // that the log line is the sign of an answer.
        const bool answered = QTest::qWaitFor(
            [&] {
                return expected.isEmpty() ? log.contains(QStringLiteral("sendlog fail filepath="))
                                          : LibraryFixture::toast() == expected;
            },
            kWaitMs);
        // Names the request and the toast last seen, so a wrong message can be told from none at
        // all.
        if (!answered)
            QTest::qFail(qPrintable(QStringLiteral("no answer to %1: toast \"%2\"").arg(QLatin1String(path), LibraryFixture::toast())),
                         __FILE__, __LINE__);
    };
}

// The package page on its own, without a main window, for the row that tests the support dialog it
// opens.
QWidget *packagePage(QWidget *host)
{
    auto *page = new UpgradeWebView(host);
    page->showPop();
    return page;
}

QWidget *birthdayPage(QWidget *host)
{
    auto *page = new Stack3BirthDay(host);
    // Fixes today as 1 June 2025, so the age worked out from the typed date does not change as
    // time passes.
    page->setClock([] { return QDate(2025, 6, 1); });
    return page;
}

QWidget *pairRow(QWidget *host)
{
    // Set before the row is made, so the row finds a connected dongle from its beginning.
    VorxManager::instance()->vorxModel()->setStatus(E::SPP_CONNECTED);
    auto *row = new PairListWidgetItem(host);
    VorxBindDeviceListBean entry;
    entry.mac = QStringLiteral("a1b2c3d4e5f6");
    // The same address in reverse byte order: the text starts with a1 and ends with f6, the raw
    // bytes start with f6 and end with a1. Changing one means changing the other.
    entry.rawMac = QByteArray::fromHex("f6e5d4c3b2a1");
    entry.name = QStringLiteral("Buds");
    row->setBean(entry);
    row->show();
    return row;
}

// Shown at once, since the rows click buttons inside this dialog to raise the pop-ups they test.
QWidget *dongleSettings(QWidget *host)
{
    auto *dialog = new PairManageDialog(host);
    dialog->showPop();
    return dialog;
}

// The earbud settings of a first-generation dongle: the dongle now, a phone before.
QWidget *earbudSettings(QWidget *host)
{
    connectEarbuds(false);
    auto *dialog = new headSettingDialog(host);
    dialog->showPop();
    // The flag sorts the two entries: the true one fills the current list, where "disconnect" is
    // clicked, the false one the history list with "connect" and "delete". Both lists need a row
    // for the questions to be reached.
    dialog->onVorxBindDevicePairList({headsetPair(QStringLiteral("665544332211"), true, QStringLiteral("Quillor")),
                                      headsetPair(QStringLiteral("b00000000001"), false, QStringLiteral("Phone"))});
    return dialog;
}

void clickPairIcon(QListWidget *list, const char *name)
{
    // Without a first item there is no widget to search, and the line below would read through
    // null. The check turns this into a failure with a clear message.
    if (list->count() == 0) {
        QTest::qFail("no pairing row", __FILE__, __LINE__);
        return;
    }
    click(list->itemWidget(list->item(0))->findChild<HClickLabel *>(QLatin1String(name)));
}

QWidget *setupDialog(QWidget *host)
{
    // Written through the reference that the configuration returns, so it changes the shared
    // language list and outlasts this dialog. It is set before the dialog is built from that list.
    ConfigModel::instance()->languageBaseList().beta = 1;
    auto *dialog = new RecordSettingDialog(host);
    dialog->showPop();
    return dialog;
}

} // namespace

// A row describes one use: a title, the class of the pop-up, a function that makes the owner, one
// that opens the pop-up and one by which the user leaves it. The last is empty where the row names
// no way out of its own. Several rows share a class, so the title has to say which question is
// meant.
const std::vector<PerUse> &perUse()
{
    // Made once, at the first call. The rows hold functions, so no window or setting is touched
    // before one of them is run.
    static const std::vector<PerUse> rows{
        // The settings page.
        {"technical support, from the settings page", "TechSupportDialog", settingsPage,
         [](QWidget *page) { clickButtonWithText(page, QStringLiteral("Contact us")); }, {}},
        {"advanced settings", "SettingAdvancedDialog", settingsPage,
         [](QWidget *page) { clickButtonWithText(page, QStringLiteral("Advanced settings")); }, {}},
        {"alert tone warning", "PlayTipDialog", settingsPage,
         [](QWidget *page) { clickChild(page, "m_tipPlayCheckbox"); }, byButton("cancel")},
        {"display scale question, Cancel", "DisplayScaleChangeDialog", settingsPage,
         [](QWidget *page) { settings(page)->scaleListItemSelected(1); }, byButton("cancel")},
        {"interface language question", "BasePopDialog", settingsPage,
         [](QWidget *page) { settings(page)->showLanguageListItemSelected(1); }, byButton("cancel")},
        {"sign-out question", "LoginOutDialog", settingsPage,
         [](QWidget *page) { settings(page)->on_LoginOut_clicked(); }, byButton("setting_login_out")},
        {"application update", "SettingAppUpdateDialog", versionKnown,
         [](QWidget *page) { settings(page)->on_update_clicked(); }, byButton("later")},

        // The record list.
        {"empty-trash question, Cancel", "MaterialRecycleBinClearDialog", recordListWithBinnedRecord,
         [](QWidget *list) { clickChild(list, "emptyTrash"); }, byButton("dialog-cancel")},
        {"group creation, Cancel", "RecordCategoryAddDialog", recordList,
         [](QWidget *list) { invoke(list, "onCategoryAdd"); }, byButton("cancel")},
        {"group creation, created", "RecordCategoryAddDialog", recordList,
         [](QWidget *list) {
             // Counts the openings across calls, so each gets a group of its own: the first is
             // answered with id "g1" and name "G1", the second with "g2" and "G2". One fixed id
             // would make a repeated creation return the same group.
             static int made = 0;
             const QString name = QStringLiteral("G%1").arg(++made);
             // The cloud's answer is prepared before the dialog opens; the dialog is sent off
             // later, by the leaving step.
             cloud().reply(LibraryFixture::kSavePath, LibraryFixture::savedCategory(QStringLiteral("g%1").arg(made), name));
             invoke(list, "onCategoryAdd");
         },
         [](BasePopupDialog *pop) {
             // The dialog may delete itself when it is done. The guarded pointer then turns null,
             // where a plain one would dangle.
             const QPointer<BasePopupDialog> asked(pop);
             auto *name = pop->findChild<QLineEdit *>(QStringLiteral("categoryNameEdit"));
             QTest::keyClicks(name, QStringLiteral("New"));
             // Return in the name field submits the dialog, so this row needs no button.
             QTest::keyClick(name, Qt::Key_Return);
             // The dialog closes after the cloud has answered, not with the key press. Being
             // deleted and being hidden both count as closed.
             QTRY_VERIFY_WITH_TIMEOUT(!asked || !asked->isVisible(), kWaitMs);
         }},
        {"group management", "RecordCategoryManageDialog", recordListWithGroups,
         [](QWidget *list) { invoke(list, "onCategoryManage"); }, {}},
        {"group deletion, Cancel", "RecordCategoryDeleteDialog", recordListWithGroups,
         [](QWidget *list) {
             // Cancel closes the question but may leave the management dialog open, so it is made
             // just when none is shown. The deletion question belongs to that dialog and not to
             // the list.
             if (!shown("RecordCategoryManageDialog"))
                 invoke(list, "onCategoryManage");
             // The item is looked up by object name inside the management dialog; the groups
             // stored by recordListWithGroups() must be enough for an item with that number.
             auto *row = shown("RecordCategoryManageDialog")->findChild<RecordCategoryManageItem *>(QStringLiteral("record_category_1"));
             clickChild(row, "categoryDelete");
         },
         byButton("cancel")},

        // The detail screen.
        {"leaving edit mode with changes, Cancel", "DetailEditExitDialog", libraryWith(false),
         [](QWidget *page) {
             changeTranscript(page);
             // With the transcript changed, a click on the label that started editing raises the
             // question. Its Cancel is the button named "setting_login_out", the same name that
             // the sign-out question uses.
             click(page->findChild<HClickLabel *>(QStringLiteral("detail-edit")));
         },
         byButton("setting_login_out")},
        {"speaker rename", "RecordOtherNameEditDialog", libraryWith(false),
         [](QWidget *page) { emit detail(page)->transcriptView()->sg_editSpeakName(sentenceOf(QStringLiteral("speaker"))); },
         {}},
        {"own speaker name", "RecordMyNameEditDialog", libraryWith(false, 0),
         [](QWidget *page) { emit detail(page)->transcriptView()->sg_editSpeakName(sentenceOf(QStringLiteral("mic"))); },
         {}},
        {"speaker count", "RecordRoleCountSelectDialog", libraryWith(true),
         [](QWidget *page) { invoke(detail(page), "onRole"); }, byButton("cancel")},
        {"transcription of a record", "RecordSettingDetailDialog", libraryWith(false),
         [](QWidget *page) {
             // Nothing of the 600 is used, so the request gets as far as the settings for the
             // transcription.
             setQuota(0, 600);
             invoke(detail(page), "asrRecordPopup");
         },
         byButton("cancelButton")},
        {"plan limit of a record", "BasePopDialog", libraryWith(false),
         [](QWidget *page) {
             // The quota is used up to the last unit, so the same call as in the row above ends in
             // the plan limit question.
             setQuota(600, 600);
             invoke(detail(page), "asrRecordPopup");
         },
         byButton("cancel")},
        {"translation of a record", "TranslationSettingDialog", libraryWith(true),
         [](QWidget *page) { invoke(detail(page), "onTrans2Other"); }, {}},
        {"delete to the recycle bin", "DeleteRecordPopupDialog", libraryWith(true),
         [](QWidget *page) { invoke(detail(page), "on_btn_delete_Clicked"); }, {}},
        {"delete for good", "DeleteRecycleRecordDialog", libraryWith(false),
         [](QWidget *page) { invoke(detail(page), "on_btn_delete_Clicked"); }, {}},
        {"export choice", "ExportPopupDialog", libraryWith(false),
         [](QWidget *page) { invoke(detail(page), "on_btn_export_Clicked"); }, {}},
        {"export failure", "ExportFailPopupDialog", libraryWith(false),
         [](QWidget *page) {
             // The folder does not exist, which makes the export fail at once and leads to the
             // failure pop-up. The direct connection lets the slot finish before the call returns.
             QMetaObject::invokeMethod(detail(page), "onFileExport", Qt::DirectConnection,
                                       Q_ARG(QString, QStringLiteral("/nonexistent/nerbo")), Q_ARG(ushort, ushort(2)));
         },
         {}},
        {"export success", "ExportSuccessPopupDialog", libraryWith(false),
         [](QWidget *page) {
             // The end of an export is played in without running one. The record id is the one
             // libraryWith() shows, and the text path is just a name; no such file is written
             // here.
             ExportEntity done;
             done.recordId = QStringLiteral("once");
             done.txtPath = QDir::tempPath() + QStringLiteral("/once.txt");
             // Registers the list under exactly the text that Q_ARG passes below, since arguments
             // are matched by type name.
             qRegisterMetaType<QList<ExportEntity>>("QList<ExportEntity>");
             QMetaObject::invokeMethod(detail(page), "onExportComplete", Qt::DirectConnection, Q_ARG(QString, done.recordId),
                                       Q_ARG(QList<ExportEntity>, QList<ExportEntity>{done}));
         },
         byButton("viewLater")},

        // The live recording page and its share dialog.
        {"transcription setup, from the recording page", "RecordSettingDialog", recordingPage,
         [](QWidget *page) { emit static_cast<RecordingView *>(page)->languageStrip()->clicked(); },
         byButton("cancelButton")},
        {"translation target, from the recording page", "TranslationSettingDialog", recordingPage,
         [](QWidget *page) {
             // Enters through the page's message slot with sender and request as text, as the
             // suspended view would ask for it.
             static_cast<RecordingView *>(page)->onPresentDeliverData(QStringLiteral("suspendview"),
                                                                      QStringLiteral("translationSetting"));
         },
         {}},
        {"dead share link notice", "BasePopDialog", recordingPage,
         [](QWidget *page) { static_cast<RecordingView *>(page)->onliveShareNoData(); }, byButton("cancel")},
        {"more languages tip", "MoreLanguageTipView", setupDialog,
         [](QWidget *setup) {
             // Put back to "0" before each opening, so a value left by an earlier showing cannot
             // keep the tip away.
             VorxSetting::instance()->setCommonValue(QStringLiteral("more_asr_tip_dialog"), QStringLiteral("0"));
             // Choosing the tab for several languages is what brings up the tip; the setting above
             // must be written by then.
             clickChild(setup, "multipleTab");
         },
         {}},

        // The sign-in pages.
        {"statement for a young user", "LoginStatementDialog", birthdayPage,
         [](QWidget *page) {
             // The page may be used more than once. Typing adds to what a box holds, so without
             // clearing a second "2010" would follow the first.
             for (const char *box : {"yearEdit", "monthEdit", "dayEdit"})
                 page->findChild<QLineEdit *>(QLatin1String(box))->clear();
             // Together with the fixed clock, 1 May 2010 gives an age of 15 on 1 June 2025, young
             // enough for the statement to appear.
             QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("yearEdit")), QStringLiteral("2010"));
             QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("monthEdit")), QStringLiteral("5"));
             QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("dayEdit")), QStringLiteral("1"));
             // The three boxes are complete before the form is submitted, so the age can be worked
             // out from a whole date.
             clickChild(page, "phone-submit");
         },
         {}},

        // The main window and the package page.
        {"plan upgrade offer", "UpdateTransferGradeDialog", mainWindow,
         [](QWidget *window) { static_cast<MainView *>(window)->onGradeLow(); }, byButton("cancel")},
        {"package page", "UpgradeWebView", mainWindow, openPackagePage, byButton("paidBtn")},
        // After "Contact us" the package page stays hidden only while its report is under way.
        {"package page, Contact us, support dialog closed", "UpgradeWebView", mainWindow, openPackagePage,
         [](BasePopupDialog *page) {
             // The link hides the package page and opens the support dialog in its place.
             clickChild(page, "bottomBtn");
             // Closing by the icon sends no report, so there is nothing for the hidden page to
             // wait for.
             clickCloseIcon(shown("TechSupportDialog"));
         }},
        {"package page, Contact us, report sent", "UpgradeWebView", mainWindow, openPackagePage,
         contactUsAndSend(false, "clientbizservice/user/feedback/v2", CloudReply::envelope(LibraryFixture::kOk),
                          "green Sent successfully. We will reply soon")},
        {"package page, Contact us, report refused", "UpgradeWebView", mainWindow, openPackagePage,
         contactUsAndSend(false, "clientbizservice/user/feedback/v2", LibraryFixture::refusal(QStringLiteral("no")),
                          "red Sent fail")},
        {"package page, Contact us, with the logs, storage refused", "UpgradeWebView", mainWindow, openPackagePage,
         contactUsAndSend(true, "clientbizservice/file/permission/apply", LibraryFixture::refusal(QStringLiteral("no")),
                          "")},
        {"display effect question", "DisplayScaleRestoreDialog", mainWindowAfterScaleRestart,
         [](QWidget *) { QTRY_VERIFY_WITH_TIMEOUT(shown("DisplayScaleRestoreDialog"), kWaitMs); }, byButton("submit"), true},
        // The contact link hides the package page for good: one support dialog per page.
        {"technical support, from the package page", "TechSupportDialog", packagePage,
         [](QWidget *page) { clickChild(page, "bottomBtn"); }, {}, true},

        // The device page.
        {"connection error, from the device page", "GuideErrSppDialog", devicePage,
         [](QWidget *) {
             // The pop-up is raised by the dongle's state alone; the page itself is not clicked,
             // which is why the owner is unused here.
             VorxModel *dongle = VorxManager::instance()->vorxModel();
             dongle->setEquipmentType(E::W12);
             // Passing through OPENED makes the error a change of state each time, also when the
             // row is opened again with the status still at SPP_CONN_ERR.
             dongle->setStatus(E::OPENED);
             dongle->setStatus(E::SPP_CONN_ERR);
         },
         byButton("ok")},
        {"connection error, from the earbud card", "GuideErrSppDialog", dongleView,
         [](QWidget *view) {
             // The failure is reported to the view first, since the button behind it serves more
             // than one problem: here it leads to the connection guide.
             static_cast<inputDeviceView *>(view)->updateHeadsetConnFail();
             click(static_cast<inputDeviceView *>(view)->solutionsButton());
         },
         {}},
        {"earbud information failure", "DeviceNoInfoDialog", dongleView,
         [](QWidget *view) {
             // The same button as in the row above, but after a report of missing earbud
             // information it opens DeviceNoInfoDialog.
             static_cast<inputDeviceView *>(view)->updateHeadsetNoInfo();
             click(static_cast<inputDeviceView *>(view)->solutionsButton());
         },
         {}},
        {"first use guide", "DeviceUseHelperDialog", [](QWidget *host) -> QWidget * { return new outputDeviceView(host); },
         [](QWidget *view) { click(static_cast<outputDeviceView *>(view)->userGuideButton()); }, {}},
        {"dongle help", "GuideVorxHelperDialog", [](QWidget *host) -> QWidget * { return new outputDeviceView(host); },
         [](QWidget *view) { click(static_cast<outputDeviceView *>(view)->issueButton()); }, {}},
        {"recording setup, from the device page", "RecordSettingDialog", dongleView,
         [](QWidget *view) { click(static_cast<inputDeviceView *>(view)->recordingCard()); }, byButton("cancelButton")},
        {"certification marks", "CertificationInformationDialog", dongleSettings,
         [](QWidget *dialog) { click(static_cast<PairManageDialog *>(dialog)->certificationButton()); },
         byButton("submit")},
        {"upgrade prompt, Cancel", "BasePopDialog", dongleSettings,
         [](QWidget *dialog) { click(static_cast<PairManageDialog *>(dialog)->upgradeButton()); }, byButton("cancel")},
        {"pairing connect question, Cancel", "BasePopDialog", pairRow,
         [](QWidget *row) { click(static_cast<PairListWidgetItem *>(row)->connectButton()); }, byButton("cancel")},
        {"pairing delete question, Cancel", "PairDeletePopupDialog", pairRow,
         [](QWidget *row) { click(static_cast<PairListWidgetItem *>(row)->deleteButton()); },
         [](BasePopupDialog *pop) { click(static_cast<PairDeletePopupDialog *>(pop)->cancelButton()); }},
        {"earbud disconnect question, Cancel", "HeadsetPairDisconnectDialog", earbudSettings,
         [](QWidget *dialog) { clickPairIcon(static_cast<headSettingDialog *>(dialog)->currentList(), "disconnect"); },
         [](BasePopupDialog *pop) { click(static_cast<HeadsetPairDisconnectDialog *>(pop)->cancelButton()); }},
        {"earbud connect question, Cancel", "BasePopDialog", earbudSettings,
         [](QWidget *dialog) { clickPairIcon(static_cast<headSettingDialog *>(dialog)->historyList(), "connect"); },
         byButton("cancel")},
        {"earbud unpair question, Cancel", "HeadsetPairDeleteDialog", earbudSettings,
         [](QWidget *dialog) { clickPairIcon(static_cast<headSettingDialog *>(dialog)->historyList(), "delete"); },
         [](BasePopupDialog *pop) { click(static_cast<HeadsetPairDeleteDialog *>(pop)->cancelButton()); }},
    };
    // The caller gets a reference to the static table, not a copy, so it may keep pointers to
    // rows.
    return rows;
}

} // namespace PopupRows
