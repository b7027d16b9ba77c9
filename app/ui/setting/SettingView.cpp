/*
 * Runs the settings page: recording check boxes, display scale and interface language, program
 * updates, support feedback and account actions. The constructor builds the widgets once; load
 * then fills them from the stored settings and can run again as a refresh. A changed check box is
 * stored locally, and those other than the alert tone also lead to a send through UserManager.
 * Account and feedback requests leave as signals, and their results come back through slots that
 * pass them to the account dialog or the log sender. A confirmed scale or language change ends in
 * a restart, an update in launching the downloaded installer and quitting.
 */
#include "ui/setting/SettingView.h"

#include "cloud/client/ClientInformationManager.h"
#include "cloud/entity/device/VorxUpdateBean.h"
#include "cloud/http/HttpDownload.h"
#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/options/OptionLists.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "platform/process/InstallerLauncher.h"
#include "ui/BasePopDialog.h"
#include "ui/CheckedDownload.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/FeedbackLogSender.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/PixmapPainting.h"
#include "ui/PlayTipDialog.h"
#include "ui/ProgramRestart.h"
#include "ui/TechSupportDialog.h"
#include "ui/ThinScrollBar.h"
#include "ui/Toast.h"
#include "ui/setting/AccountManagementDialog.h"
#include "ui/setting/DisplayScaleChangeDialog.h"
#include "ui/setting/LoginOutDialog.h"
#include "ui/setting/SettingAdvancedDialog.h"
#include "ui/setting/SettingAppUpdateDialog.h"
#include "ui/setting/SettingCheckStyle.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMetaEnum>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// The count is compared with "less than", so taps one to nine on the support heading do nothing
// and the tenth is the first that can act.
constexpr int kSettingViewSupportTaps = 10;
// Below this percentage the download bar stays empty.
constexpr int kSettingViewFirstShownPercent = 7;

// Keeps the replacement for quitting in a function-local static, which starts as an empty
// function. The reference lets setQuitHandlerForTests assign it and on_restart_clicked call it, so
// one handler serves the whole process and not a single page.
std::function<void()> &settingViewQuitHandler()
{
    static std::function<void()> handler;
    return handler;
}

const char kSettingViewSmallButton[] =
    "QPushButton{margin: 0px;color: #111111;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 4px;"
    "padding: 4px 8px;background: transparent;}QPushButton:hover{background: #CCCCCC;}";

// Builds the parameter map of the usage events for switches. The two values are the words for on
// and off and do not pass through tr(), so a recorded event reads the same in every interface
// language.
QMap<QString, QString> settingViewState(bool checked)
{
    return {{QStringLiteral("state"), checked ? QStringLiteral("开启") : QStringLiteral("关闭")}};
}

QLabel *settingViewLine(QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(QStringLiteral("setting_line1"));
    line->setFixedHeight(1);
    line->setContentsMargins(0, 0, 12, 0);
    line->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.08);width: 844px;height: 0.5px;"));
    return line;
}

// A section heading with its room above and below, as spacing of the column: a style-sheeted
// label's own contents margins do not survive its polish.
template <typename Label>
Label *addSettingViewHeading(QVBoxLayout *column, Label *heading, const QString &text, int above, int below,
                             const QString &name = QStringLiteral("setting_record"))
{
    // The heading comes in already constructed and goes out with its own type, so the support
    // section can pass a ClickLabel and still connect its clicked signal afterwards.
    heading->setText(text);
    heading->setObjectName(name);
    heading->setStyleSheet(QStringLiteral("color: #555555;"));
    heading->setProperty("class", "t_18_m");
    column->addSpacing(above);
    column->addWidget(heading);
    // A zero adds no spacing item and leaves the gap to the caller: the account heading passes 0
    // and its section then adds 12 pixels itself.
    if (below > 0)
        column->addSpacing(below);
    return heading;
}

QCheckBox *settingViewCheckBox(const QString &text, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setProperty("class", "t_14");
    box->setFixedHeight(20);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setStyleSheet(SettingCheckStyle::checkBox());
    return box;
}

// The note indents itself by 27 pixels through its contents margins, so it can be added to the
// same column as the check box it explains without a layout of its own.
QLabel *settingViewNote(const QString &text, QWidget *parent)
{
    auto *note = new QLabel(text, parent);
    note->setObjectName(QStringLiteral("setting_language_name"));
    note->setStyleSheet(QStringLiteral("color: #555555;"));
    note->setProperty("class", "t_12");
    note->setContentsMargins(27, 6, 0, 0);
    return note;
}

QPushButton *settingViewSmallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("setting_language_name"));
    button->setProperty("class", "t_12");
    button->setStyleSheet(QString::fromUtf8(kSettingViewSmallButton));
    return button;
}

QLabel *settingViewText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #111111;"));
    label->setProperty("class", "t_14");
    return label;
}

} // namespace

// The order matters: buildLayout creates the account label that upDateAccoutName writes to, and
// the account dialog must exist before the configuration callback that fills it is registered.
SettingView::SettingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("setting"));
    buildLayout();

    m_feedback = new FeedbackLogSender(this);
    // The sender reports five values and the page's own signal carries four, so a lambda is needed
    // to drop the last string; a direct signal-to-signal connection would not match.
    connect(m_feedback, &FeedbackLogSender::sg_uploadFileAsyncEnd, this,
            [this](QString err, QString content, QString contact, OSSPermissionApplyBean bean, QString) {
                emit sg_uploadFileAsyncEnd(err, content, contact, bean);
            });

    // One account dialog is created here and kept, unlike the sign-out or support dialogs, which
    // are built for each use. Its requests are re-emitted as signals of the page, and the matching
    // result slots further down hand the answers back to this same object, so the pointer has to
    // stay valid as long as the page.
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
    // Signing out is the one dialog signal here that is not passed on: it first leads to the
    // page's own confirmation dialog.
    connect(d, &AccountManagementDialog::sg_exitLogin, this, &SettingView::on_LoginOut_clicked);

    // The callback captures this and touches the dialog and the label, so the registration must
    // not outlive the page; the destructor removes it under the same owner pointer.
    ConfigModel::instance()->registerPropertyID(
        ConfigNamespace::USER, this,
        QVariant::fromValue(ConfigModel::UserConfigCallback([this](ConfigModel::UserConfig &config) {
            m_accountDialog->initData(config);
            upDateAccoutName();
        })));
    // Fills the dialog and the name from the configuration as it is now, so they do not depend on
    // a later change to trigger the callback.
    m_accountDialog->initData(ConfigModel::instance()->userConfig());
    upDateAccoutName();
}

// Removes the callback that captures this, then frees the option entries. Those are held by plain
// pointers and are not part of the widget tree, so Qt would not delete them with the page.
SettingView::~SettingView()
{
    ConfigModel::instance()->unRegisterPropertyID(this, -1);
    clearOptionLists();
}

// Creates every widget once, from top to bottom of the column. The check boxes are left without
// handlers here, because initdata attaches them after it has set the stored states. Texts are
// translated at this moment and are not refreshed later, which is why a language change needs a
// restart.
void SettingView::buildLayout()
{
    setStyleSheet(QStringLiteral("QWidget#setting{background: #F9F9F9;}"));
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes it do so. The sheet selects by object name, so the colour does not spread to the child
    // widgets.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 4, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("setting-scroll"));
    // Lets the content follow the width of the viewport. With the horizontal bar switched off
    // below, content wider than the viewport would be cut off with no way to scroll to it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#setting-scroll{background: #F9F9F9;border: none;}"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An empty sheet is not applied, so the bar then keeps the look it already has.
    const QString barStyle = thinScrollBarStyleSheet();
    if (!barStyle.isEmpty())
        scroll->verticalScrollBar()->setStyleSheet(barStyle);
    outer->addWidget(scroll);

    auto *rootWidget = new QWidget(scroll);
    rootWidget->setObjectName(QStringLiteral("setting-root"));
    rootWidget->setStyleSheet(QStringLiteral("QWidget#setting-root{background: #F9F9F9;}"));
    rootWidget->setContentsMargins(48, 24, 4, 0);
    scroll->setWidget(rootWidget);
    auto *column = new QVBoxLayout(rootWidget);
    column->setContentsMargins(12, 0, 0, 0);
    column->setSpacing(0);

    auto *title = new QLabel(tr("Settings"), rootWidget);
    title->setObjectName(QStringLiteral("setting_title"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    title->setProperty("class", "t_20_m");
    title->setContentsMargins(0, 10, 12, 10);
    column->addWidget(title);
    column->addWidget(settingViewLine(rootWidget));

    // Account row.
    addSettingViewHeading(column, new QLabel(rootWidget), tr("My Account"), 24, 0, QStringLiteral("setting_my_account"));
    column->addSpacing(12);
    auto *accountRow = new QHBoxLayout;
    accountRow->setSpacing(16);
    accountRow->setContentsMargins(0, 0, 0, 0);
    accountRow->setAlignment(Qt::AlignVCenter);
    m_accountLabel = new QLabel(rootWidget);
    m_accountLabel->setObjectName(QStringLiteral("setting_account"));
    m_accountLabel->setFixedHeight(24);
    m_accountLabel->setStyleSheet(QStringLiteral("color: #111111;"));
    m_accountLabel->setProperty("class", "t_14");
    // The name comes from the cloud: plain text, never markup.
    m_accountLabel->setTextFormat(Qt::PlainText);
    auto *manage = new QPushButton(tr("Account management"), rootWidget);
    manage->setObjectName(QStringLiteral("setting_account_manage"));
    manage->setProperty("class", "t_13");
    manage->setMinimumSize(76, 32);
    manage->setStyleSheet(QStringLiteral(
        "QPushButton{background: #EEEEEE;border: 1px solid rgba(0, 0, 0, 0.08);border-radius: 6px;padding: 7px "
        "12px;color: #111111;}QPushButton:hover{background: #E1E1E1;}"));
    accountRow->addWidget(m_accountLabel);
    accountRow->addWidget(manage);
    accountRow->addStretch();
    column->addLayout(accountRow);
    column->addSpacing(20);
    column->addSpacing(12);
    column->addWidget(settingViewLine(rootWidget));
    connect(manage, &QPushButton::clicked, this, &SettingView::showAccountManagement);

    // Recording options.
    addSettingViewHeading(column, new QLabel(rootWidget), tr("Recording settings"), 24, 14);
    m_asrBox = settingViewCheckBox(tr("Real-time transcription"), QStringLiteral("setting_call_auto_reg"), rootWidget);
    column->addWidget(m_asrBox);
    auto *emptyRow = new QHBoxLayout;
    emptyRow->setContentsMargins(27, 14, 0, 14);
    column->addLayout(emptyRow);
    m_speakerBox = settingViewCheckBox(tr("Auto distinguish speaker by tone"),
                                       QStringLiteral("setting_music_record_sub_model"), rootWidget);
    column->addWidget(m_speakerBox);
    column->addWidget(settingViewNote(
        tr("During call recording, distinguishing speakers by tone is only available to the counterpart's voice"),
        rootWidget));
    column->addSpacing(20);
    m_subtitleBox = settingViewCheckBox(tr("Launch audio/video recording in subtitle mode"),
                                        QStringLiteral("setting_music_record_sub_model"), rootWidget);
    column->addWidget(m_subtitleBox);
    column->addSpacing(20);
    m_buildRecordBox = settingViewCheckBox(tr("Generate record after audio/video recording is over"),
                                           QStringLiteral("setting_music_record_sub_model"), rootWidget);
    column->addWidget(m_buildRecordBox);
    column->addSpacing(20);
    m_tipBox = settingViewCheckBox(tr("Play alert tone when recording starts"), QStringLiteral("m_tipPlayCheckbox"),
                                   rootWidget);
    column->addWidget(m_tipBox);
    m_tipNote = settingViewNote(tr("The other party will hear 'Recording Start' when recording begins"), rootWidget);
    column->addWidget(m_tipNote);
    column->addSpacing(20);

    // General options: the two selectors.
    column->addSpacing(12);
    column->addWidget(settingViewLine(rootWidget));
    addSettingViewHeading(column, new QLabel(rootWidget), tr("General settings"), 24, 0);
    column->addSpacing(20);
    // Builds one selector row. The last three parameters are references to member pointers, so the
    // members are already assigned when setBoxOpen runs at the end; that method compares its
    // argument with m_scaleBox to find the matching arrow and would miss it if the members were
    // filled only after the call.
    auto makeSelector = [&](const QString &caption, const QString &name, ClickWidget *&box, QLabel *&value,
                            QLabel *&arrow) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(settingViewText(caption, rootWidget));
        box = new ClickWidget(rootWidget);
        box->setObjectName(name);
        box->setFixedSize(96, 24);
        auto *inner = new QHBoxLayout(box);
        inner->setContentsMargins(12, 3, 6, 3);
        inner->setSpacing(0);
        // The text is a placeholder for both selectors until refreshOptionLists writes the current
        // scale and language.
        value = new QLabel(QStringLiteral("100%"), box);
        value->setObjectName(QStringLiteral("setting_selector_value"));
        value->setProperty("class", "t_13");
        arrow = new QLabel(box);
        arrow->setFixedSize(16, 16);
        inner->addWidget(value);
        inner->addStretch();
        inner->addWidget(arrow);
        row->addWidget(box);
        row->addStretch();
        column->addLayout(row);
        setBoxOpen(box, false);
    };
    makeSelector(tr("Display ratio:"), QStringLiteral("setting_scale_box"), m_scaleBox, m_scaleValue, m_scaleArrow);
    column->addSpacing(8);
    column->addSpacing(20);
    makeSelector(tr("Display voice:"), QStringLiteral("setting_language_box"), m_languageBox, m_languageValue,
                 m_languageArrow);
    column->addSpacing(30);
    column->addWidget(settingViewLine(rootWidget));
    connect(m_scaleBox, &ClickWidget::clicked, this, [this] { openMenu(SettingMenu::Scale); });
    connect(m_languageBox, &ClickWidget::clicked, this, [this] { openMenu(SettingMenu::Language); });

    // Version and update.
    addSettingViewHeading(column, new QLabel(rootWidget), tr("Version"), 24, 8);
    // The row holds the version and, after it, one of three groups: the update button with its
    // dot, the progress bar with its text, or the restart button. on_submit, the finished handler
    // and onInstallerFailed switch between them, so a new step has to hide one group when it shows
    // another.
    auto *versionRow = new QHBoxLayout;
    versionRow->setContentsMargins(0, 0, 0, 0);
    versionRow->setSpacing(0);
    auto *versionCaption = settingViewText(tr("Current version:"), rootWidget);
    versionCaption->setFixedHeight(32);
    versionCaption->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    versionCaption->setContentsMargins(0, 0, 4, 0);
    m_versionLabel = settingViewText(SystemConfig::appVersion(), rootWidget);
    m_versionLabel->setObjectName(QStringLiteral("setting_version"));
    m_versionLabel->setContentsMargins(0, 0, 4, 0);
    // The box lets the button and its dot be hidden and shown as one. It is 40 pixels high and the
    // button 32, which centres the button with 4 pixels above it, so the 8-pixel dot at the top
    // lies half over the button's edge.
    m_updateBox = new QWidget(rootWidget);
    m_updateBox->setFixedHeight(40);
    auto *updateLayout = new QHBoxLayout(m_updateBox);
    updateLayout->setContentsMargins(0, 0, 0, 0);
    updateLayout->setSpacing(0);
    m_updateButton = new QPushButton(tr("Check for updates"), m_updateBox);
    m_updateButton->setObjectName(QStringLiteral("setting_update_btn"));
    m_updateButton->setFixedHeight(32);
    m_updateButton->setProperty("class", "t_13");
    m_updateButton->setStyleSheet(
        QStringLiteral("QPushButton{background: #086DE6;color: #EEEEEE;border-radius: 6px;padding: 7px 12px;}"
                       "QPushButton:hover{background: #4F9AF6;}"));
    // The dot sits on the button's top-right corner, placed by showEvent, outside the layout.
    m_updateDot = new QLabel(m_updateBox);
    m_updateDot->setObjectName(QStringLiteral("setting_update_dot"));
    m_updateDot->setFixedSize(8, 8);
    m_updateDot->setPixmap(scaledPicture(QStringLiteral(":/img/Resources/image/ic_tab_setting_update_n.png"), QSize(8, 8)));
    m_updateDot->hide();
    updateLayout->addWidget(m_updateButton);
    // Needed for eventFilter to see the box's resize events, since the box is a plain QWidget and
    // has no resize handler of its own.
    m_updateBox->installEventFilter(this);
    m_progress = new QProgressBar(rootWidget);
    m_progress->setObjectName(QStringLiteral("setting_progress"));
    m_progress->setFixedSize(200, 10);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setStyleSheet(QStringLiteral(
        "QProgressBar{background: rgba(0, 0, 0, 0.12);border: none;border-radius: 5px;}"
        "QProgressBar::chunk{background: #086DE6;border-radius: 5px;}"));
    m_progress->hide();
    m_progressText = new QLabel(tr("Download upgrade package..."), rootWidget);
    m_progressText->setObjectName(QStringLiteral("setting_progress_tip"));
    m_progressText->setStyleSheet(QStringLiteral("color: #555555;"));
    m_progressText->setProperty("class", "t_14");
    m_progressText->setContentsMargins(16, 0, 0, 0);
    m_progressText->hide();
    m_restartButton = new QPushButton(tr("Restart for upgrade"), rootWidget);
    m_restartButton->setObjectName(QStringLiteral("setting_restart_btn"));
    m_restartButton->setFixedHeight(32);
    m_restartButton->setProperty("class", "t_13");
    m_restartButton->setStyleSheet(
        QStringLiteral("QPushButton{background: #00A243;color: #F4F4F4;border-radius: 6px;padding: 7px 12px;}"));
    m_restartButton->hide();
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(m_versionLabel);
    versionRow->addSpacing(32);
    versionRow->addWidget(m_updateBox);
    versionRow->addWidget(m_progress);
    versionRow->addWidget(m_progressText);
    versionRow->addWidget(m_restartButton);
    versionRow->addStretch();
    column->addLayout(versionRow);
    column->addSpacing(28);
    column->addWidget(settingViewLine(rootWidget));

    // Technical support.
    m_supportHeading = addSettingViewHeading(column, new ClickLabel(rootWidget), tr("Technical support"), 24, 12);
    m_supportHeading->setCursorChange(false);
    m_supportHeading->setMinimumWidth(80);
    connect(m_supportHeading, &ClickLabel::clicked, this, &SettingView::onSupportTapped);
    auto *supportRow = new QHBoxLayout;
    supportRow->setContentsMargins(0, 0, 0, 0);
    supportRow->setSpacing(0);
    auto *contact = settingViewSmallButton(tr("Contact us"), rootWidget);
    m_advancedButton = settingViewSmallButton(tr("Advanced settings"), rootWidget);
    supportRow->addWidget(contact);
    // Each click builds a new dialog, so its log signal is connected each time, and to that one
    // dialog only. Connecting a reused dialog here would send the same log more than once.
    connect(contact, &QPushButton::clicked, this, [this] {
        auto *dialog = new TechSupportDialog(this);
        connect(dialog, &TechSupportDialog::sg_sendLog, this, &SettingView::onSendLog);
        dialog->showPop();
    });
    supportRow->addSpacing(16);
    supportRow->addWidget(m_advancedButton);
    supportRow->addStretch();
    column->addLayout(supportRow);
    connect(m_advancedButton, &QPushButton::clicked, this, [this] {
        // The copy shown last reads the stored option again.
        if (!m_advancedDialog)
            m_advancedDialog = new SettingAdvancedDialog(this);
        m_advancedDialog->showPop();
    });

    // About.
    column->addSpacing(16);
    column->addSpacing(8);
    column->addWidget(settingViewLine(rootWidget));
    addSettingViewHeading(column, new QLabel(rootWidget), tr("About nerbo"), 24, 12);
    auto *aboutRow = new QHBoxLayout;
    aboutRow->setContentsMargins(0, 0, 0, 0);
    aboutRow->setSpacing(16);
    auto *web = settingViewSmallButton(tr("Visit official website"), rootWidget);
    auto *agreement = settingViewSmallButton(tr("the User Service Agreement"), rootWidget);
    auto *privacy = settingViewSmallButton(tr("Privacy Policy"), rootWidget);
    aboutRow->addWidget(web);
    aboutRow->addWidget(agreement);
    aboutRow->addWidget(privacy);
    aboutRow->addStretch();
    column->addLayout(aboutRow);
    column->addSpacing(40);
    column->addStretch();
    connect(m_updateButton, &QPushButton::clicked, this, &SettingView::on_update_clicked);
    connect(m_restartButton, &QPushButton::clicked, this, &SettingView::on_restart_clicked);
    // The sender is a process-wide object that can outlive the page. Naming this as the receiver
    // makes Qt drop the connection when the page is destroyed.
    connect(ClientInformationManager::instance(), &ClientInformationManager::sg_newVersionInfo, this,
            &SettingView::on_NewVersionInfoPop);
    connect(web, &QPushButton::clicked, this, &SettingView::on_web_clicked);
    connect(agreement, &QPushButton::clicked, this, &SettingView::on_user_agreement_clicked);
    connect(privacy, &QPushButton::clicked, this, &SettingView::on_privacy_policy_clicked);
}

void SettingView::load()
{
    initdata();
}

// Brings the page in line with the stored settings. It can run any number of times: old handlers
// are detached before the boxes are set and attached again afterwards, so a second call neither
// reports the values as user changes nor leaves a handler connected twice.
void SettingView::initdata()
{
    // The alert tone box and its note are hidden together when isAPAC is true. The box is still
    // filled below, so its state is right if a later call shows it again.
    const bool apac = VorxManager::instance()->isAPAC();
    m_tipBox->setVisible(!apac);
    m_tipNote->setVisible(!apac);
    // Shows an update that is already known. The false keeps the page from announcing that the
    // version is the latest each time it is loaded.
    on_NewVersionInfoPop(*ClientInformationManager::instance()->updateBean(), false);

    // The boxes are set with no handler attached, so a refresh never acts like a user.
    QCheckBox *boxes[] = {m_asrBox, m_speakerBox, m_subtitleBox, m_buildRecordBox, m_tipBox};
    for (QCheckBox *box : boxes)
        disconnect(box, nullptr, this, nullptr);
    // The states are matched to the boxes by position. A new box needs an entry at the same place
    // in both arrays and a higher limit in the loop below, or a box would show another option's
    // value.
    const bool states[] = {SystemConfig::recordAutoStartAsr(), SystemConfig::recordRoleAuto(),
                           SystemConfig::musicRecordAutoSubtitleModel(), SystemConfig::musicRecordAutoBuildRecord(),
                           SystemConfig::playtipEnable()};
    for (int i = 0; i < 5; ++i) {
        // The disconnect above covers only this page as receiver; the blocker keeps the change
        // silent for any other receiver too. It ends with each pass of the loop.
        const QSignalBlocker blocker(boxes[i]);
        boxes[i]->setChecked(states[i]);
    }
    upDateAccoutName();
    connect(m_asrBox, &QCheckBox::toggled, this, &SettingView::on_call_auto_reg_toggled);
    connect(m_speakerBox, &QCheckBox::toggled, this, &SettingView::onSpeakerToggled);
    connect(m_subtitleBox, &QCheckBox::toggled, this, &SettingView::on_music_record_sub_model_toggled);
    connect(m_buildRecordBox, &QCheckBox::toggled, this, &SettingView::on_music_record_end_save_toggled);
    // This box uses clicked and not toggled, because its handler calls setChecked on the same box.
    // setChecked emits toggled but not clicked, so the handler is not entered again; with toggled,
    // unticking after the confirmation could open the warning anew.
    connect(m_tipBox, &QCheckBox::clicked, this, &SettingView::onAlertToneClicked);

    refreshOptionLists();
    UserManager::instance()->httpUserInfo();
}

// Frees the entries and empties both lists at once, as qDeleteAll alone would leave dangling
// pointers in them. A menu built from these entries has to be closed first, which
// refreshOptionLists does.
void SettingView::clearOptionLists()
{
    qDeleteAll(m_scaleList);
    m_scaleList.clear();
    qDeleteAll(m_languageList);
    m_languageList.clear();
}

void SettingView::refreshOptionLists()
{
    // An open menu shows the entries about to be replaced.
    if (m_menu)
        m_menu->hide();
    // Hiding the menu above also runs on_menu_closed, so both selector boxes are back in their
    // closed look before the entries go.
    clearOptionLists();
    const QString scale = VorxSetting::instance()->getSystemValue(QLatin1String(SettingKeys::DisplayScaleValue));
    m_scaleList = displayScaleList();
    // The lookup hands over an entry of its own that the caller frees, separate from those in
    // m_scaleList. Holding a list entry in such a pointer would delete it twice.
    const std::unique_ptr<DisplayScaleEntity> scaleEntry(findDisplayScaleEntity(scale));
    m_scaleValue->setText(scaleEntry->name);
    m_scaleValue->adjustSize();

    // The language is stored by the name of its enum key. The byte array is kept in a variable
    // because keyToValue reads its raw characters; for a name that is not in the enum, Qt returns
    // -1, which is then what the lookup below receives.
    const QByteArray key = ConfigModel::instance()->appConfig().language.toLatin1();
    m_currentLanguage = QMetaEnum::fromType<ConfigNamespace::LocalLanguaueType>().keyToValue(key.constData());
    m_languageList = displayShowLanguageList();
    const std::unique_ptr<DisplayShowLanguageEntity> languageEntry(findDisplayShowLanguageEntity(m_currentLanguage));
    m_languageValue->setText(languageEntry->name);
    m_languageValue->adjustSize();
}

// Stores the switch and keeps the in-memory configuration in step, then makes sure the options are
// sent once. Example: with both boxes ticked, unticking this one unticks the subtitle box, whose
// handler runs at once with false and sends; the else branch is skipped here. With subtitle mode
// already off, this handler sends by itself.
void SettingView::on_call_auto_reg_toggled(bool checked)
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0041, settingViewState(checked));
    SystemConfig::setRecordAutoStartAsr(checked);
    ConfigModel::instance()->commonConfig().realTransfer = checked;
    // Subtitle mode needs real-time transcription; its handler then sends the options.
    if (!checked && SystemConfig::musicRecordAutoSubtitleModel() && m_subtitleBox->isChecked())
        m_subtitleBox->setChecked(false);
    else
        UserManager::instance()->httpSetConfig();
}

// No other box depends on this one, so it can store and send straight away, without the hand-over
// used by the transcription and subtitle handlers.
void SettingView::onSpeakerToggled(bool checked)
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0042, settingViewState(checked));
    SystemConfig::setRecordRoleAuto(checked);
    UserManager::instance()->httpSetConfig();
}

// The counterpart of on_call_auto_reg_toggled. Example: with both boxes off, ticking this one
// stores subtitle mode, then ticks the transcription box; that handler gets true, skips its own
// hand-over and sends both new values in one go. The value must be stored before setChecked,
// because the nested handler sends before this one returns.
void SettingView::on_music_record_sub_model_toggled(bool checked)
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0043, settingViewState(checked));
    SystemConfig::setMusicRecordAutoSubtitleModel(checked);
    // Switching subtitle mode on switches real-time transcription on, whose handler sends.
    if (checked && !SystemConfig::recordAutoStartAsr() && !m_asrBox->isChecked())
        m_asrBox->setChecked(true);
    else
        UserManager::instance()->httpSetConfig();
}

void SettingView::on_music_record_end_save_toggled(bool checked)
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0044, settingViewState(checked));
    SystemConfig::setMusicRecordAutoBuildRecord(checked);
    UserManager::instance()->httpSetConfig();
}

void SettingView::on_call_auto_record_toggled(bool checked)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::SwitchRecordAutoStart),
                                            checked ? QStringLiteral("1") : QStringLiteral("0"));
    OpcodeManager::instance()->addEvent(UsageEvent::K0040, settingViewState(checked));
}

// Ticking takes effect at once, unticking only after the warning is confirmed. By the time clicked
// arrives the box has already changed, so while the dialog is open the box looks off but the
// stored option is still on. Cancel ticks the box again and leaves the storage untouched.
void SettingView::onAlertToneClicked(bool checked)
{
    if (checked) {
        SystemConfig::setPlaytipEnable(true);
        return;
    }
    // Off only once the user confirms the warning.
    auto *dialog = new PlayTipDialog(this);
    connect(dialog, &PlayTipDialog::sg_closed, this, [this] {
        SystemConfig::setPlaytipEnable(false);
        m_tipBox->setChecked(false);
    });
    connect(dialog, &PlayTipDialog::sg_cancel, this, [this] { m_tipBox->setChecked(true); });
    dialog->showPop();
}

// The counter is never reset in this method. Once it has reached ten, each further tap goes on to
// the stored option, and that test stops the toast and the usage event from repeating.
void SettingView::onSupportTapped()
{
    ++m_supportTaps;
    if (m_supportTaps < kSettingViewSupportTaps)
        return;
    VorxSetting *settings = VorxSetting::instance();
    // Any non-empty text counts as already enabled, whatever it says.
    if (!settings->getCommonValue(QLatin1String(SettingKeys::SettingAdvanced)).isEmpty())
        return;
    settings->setCommonValue(QLatin1String(SettingKeys::SettingAdvanced), QStringLiteral("1"));
    m_advancedButton->show();
    Toast::instance()->show(1, tr("Advanced settings enabled"));
    OpcodeManager::instance()->addEvent(UsageEvent::K0088);
}

// Switches a selector between its open and closed look. The rules name the box by its object name,
// so that the border and background stay off the child labels, which get their own rule; the box
// therefore needs its name before this is called.
void SettingView::setBoxOpen(ClickWidget *box, bool open)
{
    const QString name = box->objectName();
    // Any box other than m_scaleBox is taken for the language box, so a third selector would need
    // its own case here.
    QLabel *arrow = box == m_scaleBox ? m_scaleArrow : m_languageArrow;
    if (open) {
        box->setStyleSheet(QStringLiteral("QWidget#%1{background: #086DE6;border: 0.5px solid #0764D4;border-radius: "
                                          "4px;}QLabel{color: #EEEEEE;background: transparent;}")
                               .arg(name));
    } else {
        // The sheet contains the marker twice, and a single arg call fills both places with the
        // name.
        box->setStyleSheet(QStringLiteral("QWidget#%1{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, "
                                          "0.08);border-radius: 4px;}QWidget#%1:hover{background: #CCCCCC;}"
                                          "QLabel{color: #111111;background: transparent;}")
                               .arg(name));
    }
    if (arrow) {
        arrow->setPixmap(QPixmap(open ? QStringLiteral(":/img/Resources/image/ic_arrow_down_sel_16.png")
                                      : QStringLiteral(":/img/Resources/image/ic_arrow_down_nor_16.png"))
                             .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

// Builds a new menu for each opening, marks the current entry and places the menu under its box.
// The menu is closed and removed by the connections at the end, so this method returns while it is
// still on screen.
void SettingView::openMenu(SettingMenu which)
{
    const bool scale = which == SettingMenu::Scale;
    ClickWidget *box = scale ? m_scaleBox : m_languageBox;
    setBoxOpen(box, true);

    auto *menu = new NormalComboxListMenu(this);
    int height = 0;
    if (scale) {
        const QString value = VorxSetting::instance()->getSystemValue(QLatin1String(SettingKeys::DisplayScaleValue));
        // This entry lives only until the end of the branch, so the menu can use it during
        // initWidget and not later. The listed entries stay with m_scaleList; the new list only
        // converts their pointers to the base type.
        const std::unique_ptr<DisplayScaleEntity> current(findDisplayScaleEntity(value));
        height = menu->initWidget(QList<ComboxBaseEntity *>(m_scaleList.begin(), m_scaleList.end()), current.get());
        menu->setObjectName(QStringLiteral("scale"));
    } else {
        const std::unique_ptr<DisplayShowLanguageEntity> current(findDisplayShowLanguageEntity(m_currentLanguage));
        height = menu->initWidget(QList<ComboxBaseEntity *>(m_languageList.begin(), m_languageList.end()),
                                  current.get());
        menu->setObjectName(QStringLiteral("shwo_Language"));
    }
    menu->setStyleSheet(
        QStringLiteral("QMenu{background: #DDDDDD;border: 0.5px solid #EBEBEB;border-radius: 8px;}"));
    menu->setFixedWidth(box->width() + 50);
    // A menu is a window of its own and is moved in screen coordinates, so the point 4 pixels
    // below the box has to be mapped first.
    menu->move(box->mapToGlobal(QPoint(0, box->height() + 4)));
    menu->show();
    menu->setFixedHeight(height);
    // Connecting after show is in time, because show returns at once and the choice arrives later
    // through the event loop. A blocking exec would need these connections before it.
    connect(menu, &NormalComboxListMenu::normalComboxListItemSelected, this,
            scale ? &SettingView::scaleListItemSelected : &SettingView::showLanguageListItemSelected);
    connect(menu, &QMenu::aboutToHide, this, &SettingView::on_menu_closed);
    // The menu is still sending its signal here, so it must not be deleted directly; deleteLater
    // waits until control is back in the event loop.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Remembered so that refreshOptionLists can close the menu before it deletes the entries on
    // show.
    m_menu = menu;
}

// The signal does not say which menu closed, so both boxes are reset; for the one that was not
// open this changes nothing.
void SettingView::on_menu_closed()
{
    setBoxOpen(m_scaleBox, false);
    setBoxOpen(m_languageBox, false);
}

// Asks before it applies a new scale. The index is the row in m_scaleList and is checked first.
// Until the dialog is confirmed neither the label nor the storage changes, so a cancelled choice
// needs no undoing.
void SettingView::scaleListItemSelected(int index)
{
    if (index < 0 || index >= m_scaleList.size())
        return;
    // Name and factor are copied out now, because a refresh may delete the entries while the
    // question is still open; the lambda below must not go back to the list.
    const QString name = m_scaleList.at(index)->name;
    // Six significant digits give a short text for storage: 1.25 becomes "1.25" and 1.0 becomes
    // "1". They also cut the tail of a single-precision value, so 1.1 is not stored as 1.10000002.
    const QString factor = QString::number(double(m_scaleList.at(index)->scale), 'g', 6);
    // The question of an earlier choice, hidden by now, goes.
    if (m_scaleDialog)
        m_scaleDialog->deleteLater();
    auto *dialog = new DisplayScaleChangeDialog(this);
    m_scaleDialog = dialog;
    connect(dialog, &DisplayScaleChangeDialog::sg_confirm, this, [this, dialog, name, factor] {
        m_scaleValue->setText(name);
        m_scaleValue->adjustSize();
        VorxSetting *settings = VorxSetting::instance();
        settings->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), factor);
        LOG_LINE(QStringLiteral("scale select: ") + factor);
        dialog->closePop();
        // An expired session was just ended locally; the new copy gets a fresh window.
        UserManager *user = UserManager::instance();
        if (!user->checkToken())
            user->setTokenValidTime(30000);
        settings->setSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart), QStringLiteral("1"));
        // The delay lets the event loop finish closing the dialog before the restart. With this as
        // context, Qt drops the call if the page is destroyed within the half second. The settings
        // are written above, before the timer starts, so the new copy can find them.
        QTimer::singleShot(500, this, &ProgramRestart::restart);
    });
    dialog->showPop();
}

// Asks for confirmation and then stores the language and restarts. The index is checked against
// the list here, but the name read from it is only used for the log.
void SettingView::showLanguageListItemSelected(int index)
{
    if (index < 0 || index >= m_languageList.size())
        return;
    const QString name = m_languageList.at(index)->name;
    auto *dialog = new BasePopDialog(this);
    dialog->oneUse = true;
    dialog->setPopSize(400, 243);
    dialog->showPop();
    dialog->setTexts(tr("Confirm changes?"),
                     tr("Please note that:\n1.This option sets the display language for all text on the interface, "
                        "rather than the transcription language in the recording.\n2.After the change, the program "
                        "will restart."),
                     tr("Confirm changes"), tr("Cancel"));
    connect(dialog, &BasePopDialog::sg_confirm, this, [this, index, name] {
        LOG_LINE(QStringLiteral("interface language chosen: ") + name);
        // The row number is used as the enum value: row 2 is looked up as value 2. The list from
        // displayShowLanguageList therefore has to follow the values of LocalLanguaueType from 0
        // without gaps; a changed order would store a language other than the one picked.
        const char *key = QMetaEnum::fromType<ConfigNamespace::LocalLanguaueType>().valueToKey(index);
        switchExeLanguage(QString::fromLatin1(key));
    });
}

// Takes the enum key and not the displayed name. The key is stored first and the restart follows
// half a second later, again only if the page still exists.
void SettingView::switchExeLanguage(QString name)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::CurrentLanguage),
                                      name);
    LOG_LINE(QStringLiteral("set exe languaue=%1").arg(name));
    QTimer::singleShot(500, this, &ProgramRestart::restart);
}

void SettingView::openWebPath(const QString &path)
{
    // The base ends with "/" and the paths begin with one: joined with a single slash.
    QString base = SystemConfig::webBaseUrl();
    // A loop and not a single test, so that a base ending in several slashes is also cut back
    // fully. An empty base ends the loop at once.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QDesktopServices::openUrl(QUrl(base + path));
}

void SettingView::on_web_clicked()
{
    openWebPath(QStringLiteral("/#/en/home"));
}

void SettingView::on_user_agreement_clicked()
{
    openWebPath(QStringLiteral("/h5/privacy/#/desktopservice"));
}

void SettingView::on_privacy_policy_clicked()
{
    openWebPath(QStringLiteral("/h5/privacy/#/desktopprivacy"));
}

// Reads the name afresh from the user session on every call, so callers need not pass it. With no
// name the label shows a translated placeholder instead of collapsing to nothing.
void SettingView::upDateAccoutName()
{
    const QString name = UserManager::instance()->userName();
    m_accountLabel->setText(name.isEmpty() ? tr("Account name") : name);
    m_accountLabel->adjustSize();
}

void SettingView::showAccountManagement()
{
    UserManager::instance()->httpUserInfo();
    m_accountDialog->showPop();
}

// Only opens the question; nothing is signed out until the dialog's onConfirm reaches
// on_loginout_confirm. The account dialog and confirmLoginOut both come through here.
void SettingView::on_LoginOut_clicked()
{
    auto *dialog = new LoginOutDialog(this);
    connect(dialog, &LoginOutDialog::onConfirm, this, &SettingView::on_loginout_confirm);
    dialog->showPop();
}

void SettingView::confirmLoginOut()
{
    on_LoginOut_clicked();
}

// Ends the session for a confirmed sign-out and also after a successful account deletion, without
// asking again. The usage event and the sign-out request come before loginOut, while the session
// they belong to is still in place. The page switch comes last, when the local session is already
// cleared.
void SettingView::on_loginout_confirm()
{
    // The sign-out request is not awaited: the session is cleared at once.
    OpcodeManager::instance()->addEvent(UsageEvent::K0039);
    UserManager::instance()->httpLogout(nullptr);
    UserManager::instance()->loginOut();
    emit onSwitch(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
}

// The first of the slots that take the results of the requests relayed in the constructor. They
// keep no state and hand the values unchanged to the account dialog, which is where the request
// began; onDeleteAccount is the exception.
void SettingView::onUpdateUserName(bool succ, QString desc)
{
    m_accountDialog->onUpdateUserName(succ, desc);
}

void SettingView::onGetCommonlyCountries(QJsonValue data)
{
    m_accountDialog->onGetCommonlyCountries(data);
}

// Handled here and not in the account dialog, because success ends the session and leaves the page
// by the same path as a confirmed sign-out. A failure leaves the session alone and shows the given
// description.
void SettingView::onDeleteAccount(bool succ, QString desc)
{
    if (succ)
        on_loginout_confirm();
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

// Hands the support form to the log sender. The three methods after it do the same for the steps
// of the upload, so the page holds no upload state; the sender reports the end of an upload
// through the signal relayed in the constructor.
void SettingView::onSendLog(bool log, QString content, QString contact)
{
    m_feedback->onSendLog(log, content, contact);
}

void SettingView::filePermissionApply(QString filepath, QString content, QString contact)
{
    m_feedback->filePermissionApply(filepath, content, contact);
}

void SettingView::uploadFileAsync(QString filepath, OSSPermissionApplyBean bean, QString content, QString contact)
{
    m_feedback->uploadFileAsync(filepath, bean, content, contact);
}

void SettingView::feedback(QString content, QString contact, QString bucket, QString key, QString endp)
{
    m_feedback->feedback(content, contact, bucket, key, endp);
}

// Before C++17, a static constexpr array member that is used by address needs a definition outside
// the class. Since C++17 such members are inline and these lines are redundant but still allowed.
constexpr char SettingView::InstallerFolder[];
constexpr char SettingView::InstallerName[];

// Replaces the quit at the end of on_restart_clicked for the whole process, not for one page.
// Passing an empty function brings back the normal quit.
void SettingView::setQuitHandlerForTests(std::function<void()> handler)
{
    settingViewQuitHandler() = std::move(handler);
}

// The dot is outside the layout, so it has to be placed by hand when the page appears; later width
// changes are picked up by eventFilter.
void SettingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeUpdateDot();
}

// Puts the dot one pixel in from the right edge of the box. Example: in a box 120 pixels wide the
// 8-pixel dot starts at 120 - 8 - 1 = 111. The result depends on the current width, so it must be
// called again after each resize.
void SettingView::placeUpdateDot()
{
    m_updateDot->setGeometry(m_updateBox->width() - m_updateDot->width() - 1, 0, 8, 8);
}

bool SettingView::eventFilter(QObject *watched, QEvent *event)
{
    // The box follows the button's text: the dot stays on its corner.
    if (watched == m_updateBox && event->type() == QEvent::Resize)
        placeUpdateDot();
    // The event is passed on and not consumed, so the box still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Takes the outcome of a version check, from the manager's signal or from initdata. It keeps the
// rule that m_pendingUpdate is set only while a version is known, which on_update_clicked relies
// on to choose between the dialog and a new check. The page stores its own copy, so it does not
// depend on the manager's object. ispop only decides whether having no update is announced.
void SettingView::on_NewVersionInfoPop(VorxUpdateBean info, bool ispop)
{
    m_pendingUpdate = std::make_unique<VorxUpdateBean>(info);
    if (m_pendingUpdate->hasVersion()) {
        m_updateDot->show();
        m_updateButton->setText(tr("New version available"));
    } else {
        m_pendingUpdate.reset();
        if (ispop)
            Toast::instance()->show(0, tr("The current version is the latest version"));
        m_updateDot->hide();
        m_updateButton->setText(tr("Check for updates"));
    }
    // Undoes the disabling in on_update_clicked, whatever the reply was, so that the user can
    // check again.
    m_updateButton->setEnabled(true);
}

// With a known update it opens the dialog and leaves the button as it is. Without one it starts a
// check and disables the button, so that a second click cannot start another; on_NewVersionInfoPop
// enables it again.
void SettingView::on_update_clicked()
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0048);
    if (m_pendingUpdate) {
        auto *dialog = new SettingAppUpdateDialog(this);
        connect(dialog, &SettingAppUpdateDialog::sg_submit, this, &SettingView::on_submit);
        dialog->setUpdateBean(m_pendingUpdate.get());
        dialog->showPop();
        return;
    }
    m_updateButton->setText(tr("Checking for updates..."));
    m_updateButton->setEnabled(false);
    ClientInformationManager::instance()->queryVersion(true);
}

// Starts the download of the installer once the update dialog is submitted, and swaps the update
// button for the progress display. It returns without touching the page if there is no update or a
// download is already running.
void SettingView::on_submit()
{
    // A reply without a version may have cleared the update while the dialog was open.
    if (!m_pendingUpdate || !m_pendingUpdate->hasVersion()) {
        LOG_LINE(QStringLiteral("download: no update pending, nothing downloaded"));
        return;
    }
    // Allows one download at a time. Both end handlers only call deleteLater and do not reset the
    // pointer, so a retry depends on it reading as null once the object is gone.
    if (m_installerDownload)
        return;
    // Copied out because a new version reply may replace or clear m_pendingUpdate while the
    // download goes on.
    const QString url = m_pendingUpdate->url;
    LOG_LINE(QStringLiteral("download: ") + HttpDownload::withoutQueries(url));
    m_updateBox->hide();
    m_restartButton->hide();
    // Forgets an earlier installer, so on_restart_clicked has nothing to start until this download
    // has finished.
    m_installerPath.clear();
    // Busy until the download announces its length.
    m_progress->setRange(0, 0);
    m_progress->show();
    m_progressText->show();
    m_installerDownload = new CheckedDownload(url, QLatin1String(InstallerFolder), QLatin1String(InstallerName), this);
    connect(m_installerDownload, &CheckedDownload::progress, this, &SettingView::onInstallerProgress);
    connect(m_installerDownload, &CheckedDownload::finished, this, [this](const QString &path) {
        LOG_LINE(QStringLiteral("download finish: ") + path);
        // The download object is still sending its signal, so it may not be deleted directly here.
        m_installerDownload->deleteLater();
        m_progress->hide();
        m_progressText->hide();
        m_restartButton->show();
        m_installerPath = path;
    });
    connect(m_installerDownload, &CheckedDownload::failed, this, &SettingView::onInstallerFailed);
    // Started last, after its signals are connected and the page has switched, so that even an
    // immediate failure reaches onInstallerFailed.
    m_installerDownload->start();
}

// Turns byte counts into a percentage for the bar. A total of zero or less means the length is
// unknown: the bar goes to the range 0 to 0, which Qt draws as a busy indicator, and the division
// is avoided.
void SettingView::onInstallerProgress(qint64 received, qint64 total)
{
    if (total <= 0) {
        m_progress->setRange(0, 0);
        return;
    }
    // The product is taken in 64 bits, since 32 bits would overflow at about 21 million bytes
    // received. The bounds keep odd counts inside the range: 2000 of 1000 bytes gives 200 and is
    // shown as 100.
    const qint64 percent = qBound<qint64>(0, received * 100 / total, 100);
    m_progress->setRange(0, 100);
    // Example: 60 of 1000 bytes is 6 percent and still shows 0, while 70 of 1000 shows 7, so the
    // bar starts with a small jump.
    m_progress->setValue(percent < kSettingViewFirstShownPercent ? 0 : int(percent));
}

// Returns the page to the state before the download. The reason goes to the log, while the user
// sees a general message. The pending update is kept, so the next click on the button opens the
// update dialog again without a new check.
void SettingView::onInstallerFailed(const QString &reason)
{
    LOG_LINE(QStringLiteral("download err: ") + reason);
    Toast::instance()->show(2, tr("The upgrade package could not be downloaded"));
    if (m_installerDownload)
        m_installerDownload->deleteLater();
    m_progress->hide();
    m_progressText->hide();
    // Leaves the busy state, which would otherwise remain if the download failed before its length
    // was known.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    showUpdateKnown();
}

// Sets the button's text from m_pendingUpdate before showing the box again, so it matches what a
// click will do: open the dialog or start a check.
void SettingView::showUpdateKnown()
{
    // A reply without a version may have cleared the update during the download.
    m_updateButton->setText(m_pendingUpdate ? tr("New version available") : tr("Check for updates"));
    m_updateButton->setEnabled(true);
    m_updateBox->show();
}

// Starts the downloaded installer and quits only if that worked. The click is recorded even when
// no installer is ready and nothing else happens.
void SettingView::on_restart_clicked()
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0049);
    if (m_installerPath.isEmpty())
        return;
    const QString firstRun =
        VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::FirstRunType));
    LOG_LINE(QStringLiteral("isadmin=%1 downloadPath=%2").arg(firstRun, m_installerPath));
    InstallerLauncher *launcher = InstallerLauncher::instance();
    // Both start methods report through this text: empty means the installer was started, anything
    // else is the message shown to the user.
    QString error;
    // Raised rights are asked for only when the program lacks them: a first run as root
    // would otherwise leave an installer that can never start here.
    if (firstRun == QLatin1String("1") && !launcher->hasRaisedRights()) {
        // Taken only when the stored first-run value is exactly "1" and rights are missing. Any
        // other value, an empty one included, leads to the plain start below.
        error = launcher->startElevated(m_installerPath);
        LOG_LINE(QStringLiteral("StartProcessUAC res=%1").arg(error));
    } else {
        if (firstRun == QLatin1String("1"))
            LOG_LINE(QStringLiteral("installer started directly: the program already has raised rights"));
        error = launcher->startDetached(m_installerPath);
        if (!error.isEmpty())
            LOG_LINE(QStringLiteral("installer start failed: %1").arg(error));
    }
    // Without a running installer the program stays, so that the user keeps one of the two.
    if (!error.isEmpty()) {
        Toast::instance()->show(2, error);
        return;
    }
    // A handler that has been set takes the place of quitting; it is tested first because calling
    // an empty std::function throws.
    if (settingViewQuitHandler())
        settingViewQuitHandler()();
    else
        QCoreApplication::quit();
}
