/*
 * Builds the device page from three clickable cards, for the dongle, the earbuds and recording,
 * and turns state reports into what they show. The constructor builds the cards, creates three
 * dialogs early, then subscribes to the device model and the record language list. Update methods
 * such as updateHeadsetConnected() and charge() bring state to the widgets; clicks go the other
 * way, to VorxManager or a dialog. Three members link the two directions: m_recordEnabled gates
 * the record cards, m_noiseChangeRequested ties a noise mode click to the later report, and
 * m_solutionsKind picks the help dialog.
 */
#include "ui/device/inputDeviceView.h"

#include "cloud/entity/config/MoreLanguageInfo.h"
#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/LanguageScroll.h"
#include "ui/RecordSettingDialog.h"
#include "ui/RecordingStartDialog.h"
#include "ui/Toast.h"
#include "ui/device/DeviceNoInfoDialog.h"
#include "ui/device/GuideErrSppDialog.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/headSettingDialog.h"
#include "ui/device/inputDeviceviewCard.h"
#include "ui/device/recordCard.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVersionNumber>

using E = EquipmentNamespace;

namespace {

const QString kInputViewDir = QStringLiteral(":/img/Resources/image/deviceView/");
const QString kInputViewCardStyle = QStringLiteral("background: #f9f9f9; border-radius: 16px; border: none;");

QString inputViewCommon(const char *key, const QString &fallback = QString())
{
    return VorxSetting::instance()->getCommonValue(QString::fromLatin1(key), fallback);
}

// Gives an empty string for empty input, for text that does not parse as a JSON object and for an
// object without a "version" string, so callers need no separate error check. For
// {"version":"1.2.0"} the result is 1.2.0.
QString inputViewAnnounced(const QString &json)
{
    if (json.isEmpty())
        return QString();
    return QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("version")).toString();
}

// Accepts text only if the whole of it is a dotted number. The suffix index is where parsing
// stopped: "2.1.0" stops at 5, its full length, and passes; "2.1.0b" also stops at 5 but has
// length 6 and fails. Empty text gives a null number and fails too.
bool inputViewNumeric(const QString &text, QVersionNumber &number)
{
    int suffix = 0;
    number = QVersionNumber::fromString(text, &suffix);
    return !number.isNull() && suffix == text.size();
}

HLabel *inputViewPicture(QWidget *parent, int size, const QString &file)
{
    auto *label = new HLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(QPixmap(kInputViewDir + file));
    return label;
}

struct InputViewCardLook
{
    const char *icon;
    const char *text;
    const char *background;
};

} // namespace

// Returns -1, 0 or 1. Two purely numeric versions are compared segment by segment, so "1.10" ranks
// above "1.9", which a text comparison would reverse. If either one is not numeric, both are
// compared as text; an empty string therefore ranks below any non-empty one, and two empty strings
// are equal. setNewVersion() depends on this for missing values.
int inputDeviceView::compareVersions(const QString &a, const QString &b)
{
    QVersionNumber va;
    QVersionNumber vb;
    if (inputViewNumeric(a, va) && inputViewNumeric(b, vb))
        return QVersionNumber::compare(va, vb) < 0 ? -1 : (va == vb ? 0 : 1);
    const int c = a.compare(b);
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

inputDeviceView::inputDeviceView(QWidget *parent) : QWidget(parent), m_manager(VorxManager::instance())
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto *title = new QLabel(QStringLiteral("Quillor"), this);
    title->setFixedSize(456, 35);
    title->setProperty("class", QStringLiteral("t_24_m"));
    title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    layout->addWidget(title, 0, Qt::AlignCenter);
    auto *subtitle = new QLabel(tr("Designed for efficient desktop meetings"), this);
    subtitle->setFixedSize(456, 20);
    subtitle->setProperty("class", QStringLiteral("t_14"));
    layout->addWidget(subtitle, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    layout->addWidget(buildDongleCard(), 0, Qt::AlignCenter);
    layout->addWidget(buildEarbudCard(), 0, Qt::AlignCenter);
    layout->addWidget(buildRecordingCard(), 0, Qt::AlignCenter);
    layout->addStretch();

    // Creating the dialogs here also makes their connections, so setGameswitch reaches the earbud
    // dialog even if the user has never opened it.
    pairManageDialog();
    earbudDialog();
    prompt();
    // Three cards, disabled until the page enables them.
    applyCardLooks(false, true);

    connect(m_manager->vorxModel(), &EquipmentModel::notifyPropertyIDChanged, this, &inputDeviceView::onPropertyIDChanged);
    ConfigModel::instance()->registerPropertyID(
        ConfigNamespace::NEW_TRANSFER_LIST, this,
        QVariant::fromValue(ConfigModel::RecordLanguagesCallback(
            [this](QList<MoreLanguageInfo> languages) { onRecordLanguagesChanged(languages); })));
}

inputDeviceView::~inputDeviceView()
{
    // The configuration model keeps its receivers until told.
    ConfigModel::instance()->unRegisterPropertyID(this, -1);
}

QWidget *inputDeviceView::buildDongleCard()
{
    m_dongleCard = new ClickWidget(this);
    m_dongleCard->setObjectName(QStringLiteral("vorxSettingBK"));
    m_dongleCard->setFixedSize(456, 191);
    // The object name in the selector limits the style to the card itself. Without it, the
    // background and rounded corners would also apply to the child widgets. The name must stay
    // equal to the one set above; the other two cards follow the same pattern.
    m_dongleCard->setStyleSheet(QStringLiteral("QWidget#vorxSettingBK{%1}").arg(kInputViewCardStyle));
    auto *layout = new QVBoxLayout(m_dongleCard);
    layout->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(6, 0, 6, 0);
    row->addWidget(inputViewPicture(m_dongleCard, 40, QStringLiteral("vorxSetting_title.png")));
    auto *name = new QLabel(tr("Quillor settings"), m_dongleCard);
    name->setProperty("class", QStringLiteral("t_16_m"));
    row->addWidget(name);
    row->addStretch();
    m_badge = new QPushButton(tr("New firmware available"), m_dongleCard);
    m_badge->setObjectName(QStringLiteral("newVorxVersion"));
    m_badge->setProperty("class", QStringLiteral("t_13"));
    m_badge->setStyleSheet(QStringLiteral("QPushButton{background: #df3b3b; color: #F4F4F4; padding: 7px 12px; "
                                          "border-radius: 8px;}QPushButton:hover,QPushButton:pressed{background: "
                                          "#df3b3b;}"));
    m_badge->hide();
    row->addWidget(m_badge);
    row->addWidget(inputViewPicture(m_dongleCard, 16, QStringLiteral("right_tip.png")));
    layout->addLayout(row);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->setContentsMargins(0, 0, 0, 0);
    m_inputCard = new inputDeviceviewCard(m_dongleCard);
    m_inputCard->icon()->setPixmap(QPixmap(kInputViewDir + QStringLiteral("device_card_input.png")));
    m_inputCard->title()->setText(tr("Input"));
    m_outputCard = new inputDeviceviewCard(m_dongleCard);
    m_outputCard->icon()->setPixmap(QPixmap(kInputViewDir + QStringLiteral("device_card_output.png")));
    m_outputCard->title()->setText(tr("Output"));
    cards->addWidget(m_inputCard);
    cards->addWidget(m_outputCard);
    layout->addLayout(cards);

    connect(m_dongleCard, &ClickWidget::clicked, this, &inputDeviceView::onDongleCardClicked);
    // The badge is a button and takes the mouse click itself, so it needs its own connection to do
    // the same as the card beneath it.
    connect(m_badge, &QPushButton::clicked, this, &inputDeviceView::onDongleCardClicked);
    return m_dongleCard;
}

QWidget *inputDeviceView::buildEarbudCard()
{
    m_earbudCard = new ClickWidget(this);
    m_earbudCard->setObjectName(QStringLiteral("headSettingBK"));
    m_earbudCard->setFixedSize(456, 122);
    m_earbudCard->setStyleSheet(QStringLiteral("QWidget#headSettingBK{%1}").arg(kInputViewCardStyle));
    auto *layout = new QVBoxLayout(m_earbudCard);
    layout->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(6, 0, 6, 0);
    m_headPicture = inputViewPicture(m_earbudCard, 40, QStringLiteral("head_Ostin2.png"));
    m_headName = new QLabel(QStringLiteral("nerbo Vebbit"), m_earbudCard);
    m_headName->setObjectName(QStringLiteral("headName"));
    m_headName->setTextFormat(Qt::PlainText);
    m_headName->setProperty("class", QStringLiteral("t_16_m"));
    m_solutions = new QPushButton(tr("Solutions"), m_earbudCard);
    m_solutions->setFixedSize(76, 32);
    m_solutions->setProperty("class", QStringLiteral("t_13"));
    m_solutions->setStyleSheet(QStringLiteral("QPushButton{background: #FFFFFF; color: #111111; border: 1px solid #d3d3d3; "
                                              "border-radius: 6px;}QPushButton:hover,QPushButton:pressed{background: "
                                              "#CCCCCC;}"));
    m_connect = new QPushButton(tr("Connect"), m_earbudCard);
    m_connect->setFixedSize(76, 32);
    m_connect->setProperty("class", QStringLiteral("t_13"));
    m_connect->setStyleSheet(QStringLiteral("QPushButton{background: #111111; color: #EEEEEE; border-radius: 4px;}"));
    m_batteryIcon = new QLabel(m_earbudCard);
    m_batteryIcon->setObjectName(QStringLiteral("batteryIcon"));
    m_batteryIcon->setFixedSize(18, 16);
    m_batteryPercent = new QLabel(QStringLiteral("32"), m_earbudCard);
    m_batteryPercent->setObjectName(QStringLiteral("batteryPercent"));
    m_batteryPercent->setProperty("class", QStringLiteral("t_13_m"));
    m_batteryPercent->setStyleSheet(QStringLiteral("color: #E04C4C;"));
    m_percentSign = new QLabel(QStringLiteral("%"), m_earbudCard);
    m_percentSign->setProperty("class", QStringLiteral("t_10"));
    m_percentSign->setStyleSheet(QStringLiteral("color: #E04C4C;"));
    m_headArrow = inputViewPicture(m_earbudCard, 16, QStringLiteral("right_tip.png"));
    row->addWidget(m_headPicture);
    row->addSpacing(12);
    row->addWidget(m_headName);
    row->addStretch();
    row->addWidget(m_solutions);
    row->addWidget(m_connect);
    row->addWidget(m_batteryIcon);
    row->addSpacing(4);
    row->addWidget(m_batteryPercent);
    row->addSpacing(4);
    row->addWidget(m_percentSign);
    row->addSpacing(12);
    row->addWidget(m_headArrow);
    layout->addLayout(row);

    m_denoiseRow = new QWidget(m_earbudCard);
    m_denoiseRow->setObjectName(QStringLiteral("denoiseWidget"));
    m_denoiseRow->setMinimumSize(262, 42);
    m_denoiseRow->setStyleSheet(
        QStringLiteral("QWidget#denoiseWidget{background: transparent; border-radius: 16px; border: 1px solid #e6e6e6;}"));
    auto *tabs = new QHBoxLayout(m_denoiseRow);
    tabs->setSpacing(4);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->addStretch();
    const QString texts[3] = {tr("Disable"), tr("Noise canceling"), tr("Transparency")};
    // The order must match the texts above and the icons in tabSelected(); updateDenoise() maps
    // the same modes back to the indexes 0, 1 and 2.
    const int modes[3] = {E::DM_CLOSE, E::DM_DENOISE_STRONG, E::DM_TRANSPARENT_ALL};
    for (int i = 0; i < 3; ++i) {
        m_denoise[i] = new QPushButton(texts[i], m_denoiseRow);
        m_denoise[i]->setMinimumSize(82, 34);
        m_denoise[i]->setProperty("class", QStringLiteral("t_13"));
        tabs->addWidget(m_denoise[i]);
        const int mode = modes[i];
        connect(m_denoise[i], &QPushButton::clicked, this, [this, mode] {
            // Set before the request, so that even a report arriving during the call finds the
            // flag and shows its toast. The click does not move the highlight; that waits for
            // updateDenoise().
            m_noiseChangeRequested = true;
            m_manager->setHeadsetDenoise(mode);
        });
    }
    tabs->addStretch();
    m_denoiseRow->hide();
    auto *second = new QHBoxLayout;
    second->addWidget(m_denoiseRow);
    second->addStretch();
    layout->addLayout(second);
    // This gives the three buttons their icons and styles, so it can only run once the loop above
    // has filled m_denoise.
    tabSelected(0);

    connect(m_earbudCard, &ClickWidget::clicked, this, [this] {
        // The earbud settings open only while the SPP connection is up; otherwise a click on the
        // card does nothing.
        if (m_manager->isSppConnected())
            earbudDialog()->showPop();
    });
    connect(m_connect, &QPushButton::clicked, this, [this] {
        emit startConnect();
        OpcodeManager::instance()->addEvent(QStringLiteral("K0069"));
    });
    connect(m_solutions, &QPushButton::clicked, this, &inputDeviceView::onSolutions);
    return m_earbudCard;
}

QWidget *inputDeviceView::buildRecordingCard()
{
    m_recordingCard = new ClickWidget(this);
    m_recordingCard->setObjectName(QStringLiteral("recordSettingBK"));
    m_recordingCard->setFixedSize(456, 160);
    m_recordingCard->setStyleSheet(QStringLiteral("QWidget#recordSettingBK{%1}").arg(kInputViewCardStyle));
    auto *layout = new QVBoxLayout(m_recordingCard);
    layout->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(6, 0, 6, 0);
    row->addWidget(inputViewPicture(m_recordingCard, 40, QStringLiteral("record_title.png")));
    auto *name = new QLabel(tr("Recording mode"), m_recordingCard);
    name->setProperty("class", QStringLiteral("t_16_m"));
    row->addWidget(name);
    row->addStretch();
    m_strip = new LanguageScroll(m_recordingCard, 0);
    m_strip->setFixedWidth(200);
    row->addWidget(m_strip);
    row->addWidget(inputViewPicture(m_recordingCard, 16, QStringLiteral("right_tip.png")));
    layout->addLayout(row);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->setContentsMargins(0, 0, 0, 0);
    m_callCard = new recordCard(m_recordingCard);
    m_callCard->setObjectName(QStringLiteral("callCard"));
    m_callCard->title()->setText(tr("Call record"));
    m_captionCard = new recordCard(m_recordingCard);
    m_captionCard->setObjectName(QStringLiteral("captionCard"));
    m_captionCard->title()->setText(tr("Audio/Video"));
    m_sceneCard = new recordCard(m_recordingCard);
    m_sceneCard->setObjectName(QStringLiteral("sceneCard"));
    m_sceneCard->title()->setText(tr("Live record"));
    cards->addWidget(m_callCard);
    cards->addWidget(m_captionCard);
    cards->addWidget(m_sceneCard);
    layout->addLayout(cards);

    connect(m_strip, &LanguageScroll::viewWidth, this, &inputDeviceView::onViewWidth);
    connect(m_recordingCard, &ClickWidget::clicked, this, [this] {
        // A new dialog is made for each click, unlike the pairing, earbud and prompt dialogs,
        // which are reused. The member refers to the latest one, which is what
        // recordSettingDialog() returns.
        m_recordSetting = new RecordSettingDialog(this);
        m_recordSetting->showPop();
    });
    connect(m_callCard, &recordCard::clicked, this, &inputDeviceView::onCallCard);
    connect(m_captionCard, &recordCard::clicked, this, [this] {
        // The cards remain clickable while they look disabled, so each click handler has to check
        // the flag. The number selects the kind of recording passed to the manager: 0 for the call
        // card, 1 here and 3 for the live card.
        if (m_recordEnabled)
            startRecordWithToast(1);
    });
    connect(m_sceneCard, &recordCard::clicked, this, [this] {
        if (m_recordEnabled)
            startRecordWithToast(3);
    });
    return m_recordingCard;
}

// This accessor and the three after it return the stored pointer without creating anything, so the
// result can be null. Code that needs a dialog to exist uses pairManageDialog(), earbudDialog() or
// prompt() instead.
PairManageDialog *inputDeviceView::pairDialog() const
{
    return m_pairDialog;
}

headSettingDialog *inputDeviceView::headDialog() const
{
    return m_headDialog;
}

RecordingStartDialog *inputDeviceView::recordingPrompt() const
{
    return m_prompt;
}

RecordSettingDialog *inputDeviceView::recordSettingDialog() const
{
    return m_recordSetting;
}

// Builds the dialog only when the pointer is null and connects it in the same step. Connecting
// outside that branch would add a connection at every call and forward each switchView several
// times.
PairManageDialog *inputDeviceView::pairManageDialog()
{
    if (!m_pairDialog) {
        m_pairDialog = new PairManageDialog(this);
        connect(m_pairDialog.data(), &PairManageDialog::sg_switchView, this, &inputDeviceView::switchView);
    }
    return m_pairDialog;
}

// The dialog is created and subscribed to setGameswitch together, so a value emitted before the
// first call would not reach it.
headSettingDialog *inputDeviceView::earbudDialog()
{
    if (!m_headDialog) {
        m_headDialog = new headSettingDialog(this);
        connect(this, &inputDeviceView::setGameswitch, m_headDialog.data(), &headSettingDialog::updateGameswitch);
    }
    return m_headDialog;
}

// One prompt serves both the call card and the automatic path in onPropertyIDChanged(). Accepting
// starts a recording of type 0; declining asks the model for RS_IDLE, so that the status no longer
// stands at RS_DELAY_CALL.
RecordingStartDialog *inputDeviceView::prompt()
{
    if (!m_prompt) {
        m_prompt = new RecordingStartDialog(this);
        connect(m_prompt.data(), &RecordingStartDialog::sg_clicked, this, [this](bool start) {
            if (start)
                startRecordWithToast(0);
            else
                m_manager->vorxModel()->setRecordStatus(E::RS_IDLE, true);
        });
    }
    return m_prompt;
}

// Opening the dongle settings counts as having seen the firmware notice. The stored "true" is what
// setNewVersion() reads later to keep the badge hidden while the announced and given versions are
// equal.
void inputDeviceView::onDongleCardClicked()
{
    pairManageDialog()->showPop();
    m_badge->hide();
    VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_to_vorx_setting"), QStringLiteral("true"));
}

// The kind is set by the state shown last: updateHeadsetNoInfo() sets 0 and
// updateHeadsetConnFail() sets 1. Other values open nothing.
void inputDeviceView::onSolutions()
{
    if (m_solutionsKind == 0)
        (new DeviceNoInfoDialog(this))->showPop();
    else if (m_solutionsKind == 1)
        (new GuideErrSppDialog(this))->showPop();
}

// Clearing the warning also closes the card's error dialogs, so none stays open about a problem
// that is over. Setting it only shows the button and the red name; it opens no dialog.
void inputDeviceView::setWarning(inputDeviceviewCard *card, bool warning)
{
    card->rectifyButton()->setVisible(warning);
    if (!warning)
        card->closeErrDialogs();
    card->deviceName()->setStyleSheet(warning ? QStringLiteral("color: #DF3B3B;") : QStringLiteral("color: #333333;"));
}

void inputDeviceView::updateInput(bool state, QString name)
{
    m_inputCard->deviceName()->setText(name);
    const bool autoStart = inputViewCommon("switch_record_auto_start", QStringLiteral("0")) == QLatin1String("1");
    const bool headset = m_manager->hasConnectHeadset();
    // A bad input matters only if something depends on it: connected earbuds, or recording set to
    // start automatically. With state false, no earbuds and the setting at "0", the name changes
    // but there is no warning and no event.
    const bool warning = !state && (headset || autoStart);
    setWarning(m_inputCard, warning);
    if (!warning)
        return;
    // Earbuds take precedence when both conditions hold, so one call records one event, not two.
    // The event is sent at each call that ends in a warning, not only when the warning first
    // appears.
    if (headset)
        OpcodeManager::instance()->addEvent(QStringLiteral("K0072"), {{QStringLiteral("reason"), QString()}});
    else
        OpcodeManager::instance()->addEvent(QStringLiteral("K0076"));
}

void inputDeviceView::updateOutput(bool state, QString name)
{
    m_outputCard->deviceName()->setText(name);
    // A bad output is accepted in just one case: isVorx2() is true and no earbuds are connected.
    // With earbuds connected, or when isVorx2() is false, a false state warns.
    const bool warning = !state && !(m_manager->isVorx2() && !m_manager->hasConnectHeadset());
    setWarning(m_outputCard, warning);
    if (warning)
        OpcodeManager::instance()->addEvent(QStringLiteral("K0074"));
}

void inputDeviceView::setMicClosed(bool closed)
{
    m_inputCard->micOffMark()->setVisible(closed);
}

// Changes the flag and the look together. Calling applyCardLooks() alone would repaint the cards
// while their click handlers still followed the old flag, as happens harmlessly in the constructor
// before the page enables them.
void inputDeviceView::refreshStartEnable(bool enable)
{
    m_recordEnabled = enable;
    applyCardLooks(enable, m_manager->isVorx2());
}

// Only paints; it neither reads nor changes m_recordEnabled. The second argument decides between
// three cards and two.
void inputDeviceView::applyCardLooks(bool enable, bool second)
{
    // Three cards take 3 x 136 plus two gaps of 12, that is 432; two cards take 2 x 208 plus one
    // gap, that is 428. Both fit the 456 wide card, so a new width must be checked against that
    // sum.
    const int width = second ? 136 : 208;
    recordCard *cards[3] = {m_callCard, m_captionCard, m_sceneCard};
    // The first entry serves as picture file name and as style selector, so it must equal the
    // object name given in buildRecordingCard(); otherwise the card loses its background.
    const InputViewCardLook looks[3] = {{"callCard", "#00A143", "#ebfae8"},
                                        {"captionCard", "#086DE6", "#dbe9fa"},
                                        {"sceneCard", "#DF3B3B", "#fadbdb"}};
    for (int i = 0; i < 3; ++i) {
        recordCard *card = cards[i];
        card->setFixedSize(width, 80);
        const QString name = QString::fromLatin1(looks[i].icon);
        if (enable) {
            card->icon()->setPixmap(QPixmap(kInputViewDir + name + QStringLiteral(".png")));
            card->setStyleSheet(QStringLiteral("QWidget#%1{background: %2; border-radius: 8px; border: none;}")
                                    .arg(name, QString::fromLatin1(looks[i].background)));
            card->title()->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(looks[i].text)));
        } else {
            card->icon()->setPixmap(QPixmap(kInputViewDir + name + QStringLiteral("_disable.png")));
            // Qt reads eight hex digits with alpha first, so this border is black at alpha 0x14,
            // 20 of 255, a faint line.
            card->setStyleSheet(QStringLiteral("QWidget#%1{background: transparent; border-radius: 8px; border: 1px "
                                               "solid #14000000;}")
                                    .arg(name));
            card->title()->setStyleSheet(QStringLiteral("color: #CCCCCC;"));
        }
    }
    m_sceneCard->setVisible(second);
}

// Decides whether the firmware badge shows, from the stored last version, the announced version
// and the argument. With version 1.0.0 and announced 1.2.0, the badge shows and "false", meaning
// not yet seen, is stored. If version is newer than announced, the badge hides.
void inputDeviceView::setNewVersion(QString version)
{
    VorxSetting *settings = VorxSetting::instance();
    const QString last = inputViewCommon("vorx_last_version");
    const QString json = inputViewCommon("updateprogress_down_load_url");
    const QString announced = inputViewAnnounced(json);
    LOG_LINE(QStringLiteral("setNewVersion last=%1 announced=%2 version=%3").arg(last, announced, version));
    // Runs when the last version is at least as new as both others: the stored announcement is
    // dropped and marked as seen. The local copies keep their old values, so the branches below
    // still judge by the announcement read at the start.
    if (!(compareVersions(last, announced) < 0) && !(compareVersions(last, version) < 0)) {
        settings->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());
        settings->setCommonValue(QStringLiteral("updateprogress_to_vorx_setting"), QStringLiteral("true"));
    }
    // An unknown version cannot be compared, so the mere presence of an announcement is enough to
    // show the badge. The emptiness test on the first half keeps an empty string, which ranks
    // below everything, from counting as an older version.
    if ((compareVersions(version, announced) < 0 && !version.isEmpty()) || (version.isEmpty() && !json.isEmpty())) {
        m_badge->show();
        settings->setCommonValue(QStringLiteral("updateprogress_to_vorx_setting"), QStringLiteral("false"));
    } else if (announced == version) {
        // Reached when both strings are identical, including both empty. The setting is read only
        // now, after the block above may have written "true": with last, announced and version all
        // 1.2.0, that write leads to the hidden badge.
        const QString due = inputViewCommon("updateprogress_to_vorx_setting");
        if (due == QLatin1String("false")) {
            m_badge->show();
        } else if (due == QLatin1String("true")) {
            m_badge->hide();
        } else if (!announced.isEmpty() && compareVersions(last, announced) < 0) {
            // A first announcement of firmware newer than the dongle's: due until seen.
            m_badge->show();
            settings->setCommonValue(QStringLiteral("updateprogress_to_vorx_setting"), QStringLiteral("false"));
        }
    } else {
        m_badge->hide();
    }
}

void inputDeviceView::charge()
{
    const HeadsetPowerBean *power = m_manager->vorxModel()->connectDevice()->powerInfo();
    // The fuller earbud decides the figure, so one side reported as -1 does not matter while the
    // other is known: -1 and 40 give 40. The case adds to the charging state but its level is not
    // used.
    const int level = qMax(power->leftPower, power->rightPower);
    const bool charging = power->leftCharging || power->rightCharging || power->boxCharging;
    QString colour;
    QChar kind;
    // Up to 29 is red, 30 to 69 orange and 70 upwards green. An unknown level is negative and so
    // falls under red.
    if (level <= 29) {
        colour = QStringLiteral("#E04C4C");
        kind = QLatin1Char('r');
    } else if (level <= 69) {
        colour = QStringLiteral("#E38800");
        kind = QLatin1Char('o');
    } else {
        colour = QStringLiteral("#00A143");
        kind = QLatin1Char('g');
    }
    // Both earbuds unknown: no number and no sign.
    const bool unknown = level < 0;
    m_batteryPercent->setText(unknown ? QStringLiteral("--") : QString::number(level));
    m_percentSign->setVisible(!unknown);
    // The letter and the optional suffix form the file name: level 80 while charging gives
    // ic_device_power_gcharge.png, and level 20 without charging gives ic_device_power_r.png.
    m_batteryIconName = QStringLiteral(":/img/Resources/image/ic_device_power_%1%2.png")
                            .arg(kind)
                            .arg(charging ? QStringLiteral("charge") : QString());
    m_batteryIcon->setStyleSheet(QStringLiteral("QLabel{border-image: url(%1); background: transparent;}").arg(m_batteryIconName));
    m_batteryPercent->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    m_percentSign->setStyleSheet(QStringLiteral("color: %1; background: transparent; padding: 0px;").arg(colour));
}

// Paints the highlight only and sends nothing to the earbuds. The selected button loses its hover
// style, as its sheet has no such rule.
void inputDeviceView::tabSelected(int index)
{
    const QString icons[3] = {QStringLiteral("denoise_close"), QStringLiteral("denoise_denoise"),
                              QStringLiteral("denoise_insightfully")};
    for (int i = 0; i < 3; ++i) {
        const bool selected = i == index;
        m_denoise[i]->setIcon(QIcon(kInputViewDir + icons[i] + (selected ? QStringLiteral("_hover.png") : QStringLiteral(".png"))));
        m_denoise[i]->setStyleSheet(
            selected ? QStringLiteral("QPushButton{background: #111111; color: #EEEEEE; border-radius: 16px; padding: 7px "
                                      "12px;}")
                     : QStringLiteral("QPushButton{background: transparent; color: #333333; border-radius: 16px; padding: "
                                      "7px 12px;}QPushButton:hover{background: #dcdcdc;}QPushButton:pressed{background: "
                                      "#111111; color: #EEEEEE;}"));
    }
}

// Moves the highlight to the mode the earbuds report, whether it was changed here or elsewhere. A
// mode outside the three tabs returns early, leaving both the highlight and a pending request
// untouched.
void inputDeviceView::updateDenoise(int mode)
{
    int tab = -1;
    QString text;
    if (mode == E::DM_DENOISE_STRONG) {
        tab = 1;
        text = tr("Noise canceling enabled");
    } else if (mode == E::DM_TRANSPARENT_ALL) {
        tab = 2;
        text = tr("Transparency mode enabled");
    } else if (mode == E::DM_CLOSE) {
        tab = 0;
        text = tr("Noise canceling disabled");
    } else {
        return;
    }
    tabSelected(tab);
    // The toast answers a click in this view, so reports without one stay silent. The first report
    // of a known mode uses up the flag, even if its mode differs from the one requested.
    if (m_noiseChangeRequested) {
        Toast::instance()->show(0, text);
        m_noiseChangeRequested = false;
    }
}

void inputDeviceView::showEarbudControls(bool connect, bool solutions, bool battery, bool denoise)
{
    m_connect->setVisible(connect);
    m_solutions->setVisible(solutions);
    m_batteryIcon->setVisible(battery);
    m_batteryPercent->setVisible(battery);
    // charge() writes "--" for an unknown level, and this text is the only record of that here.
    // Changing the placeholder in one place without the other would bring back a lone percent
    // sign.
    m_percentSign->setVisible(battery && m_batteryPercent->text() != QLatin1String("--"));
    m_denoiseRow->setVisible(denoise);
}

void inputDeviceView::updateHeadsetNone()
{
    m_earbudCard->setFixedSize(456, 72);
    m_headPicture->setPixmap(QPixmap(kInputViewDir + QStringLiteral("head_none.png")));
    m_headName->setText(tr("Earbuds not connected"));
    showEarbudControls(true, false, false, false);
    m_headArrow->hide();
    // The cards are enabled without earbuds only if isVorx2() is true. Otherwise their state is
    // left as it was.
    if (m_manager->isVorx2())
        refreshStartEnable(true);
}

void inputDeviceView::updateHeadsetConnected()
{
    HeadsetModel *earbuds = m_manager->vorxModel()->connectDevice();
    // Only device type 3 gets the noise row, and the card grows from 72 to 122 to hold it. The
    // same flag must drive the height and the row's visibility.
    const bool full = earbuds->deviceType() == 3;
    m_earbudCard->setFixedSize(456, full ? 122 : 72);
    m_headPicture->setPixmap(earbuds->showHeadImage());
    m_headName->setText(earbuds->name());
    // Starts from "Disable" so that no highlight is left over from earlier earbuds;
    // updateDenoise() corrects it once the mode is reported.
    tabSelected(0);
    showEarbudControls(false, false, true, full);
    m_headArrow->show();
}

void inputDeviceView::updateHeadsetConnFail()
{
    m_earbudCard->setFixedSize(456, 72);
    m_headPicture->setPixmap(QPixmap(kInputViewDir + QStringLiteral("head_connFail.png")));
    m_headName->setText(tr("Connection exception"));
    showEarbudControls(false, true, false, false);
    m_headArrow->hide();
    // The Solutions button is shared with updateHeadsetNoInfo(), so each state must set its own
    // kind or the button would open the other state's dialog.
    m_solutionsKind = 1;
}

void inputDeviceView::updateHeadsetNoInfo()
{
    m_earbudCard->setFixedSize(456, 72);
    m_headPicture->setPixmap(QPixmap(kInputViewDir + QStringLiteral("head_noStock_netErr.png")));
    m_headName->setText(tr("Failed to get the earbud info"));
    showEarbudControls(false, true, false, false);
    m_headArrow->hide();
    m_solutionsKind = 0;
}

// Offers neither Connect nor Solutions, and no battery or noise row, so the card carries just a
// picture and a name.
void inputDeviceView::updateHeadsetUnknown()
{
    m_earbudCard->setFixedSize(456, 72);
    m_headPicture->setPixmap(QPixmap(kInputViewDir + QStringLiteral("head_Unknown_Device.png")));
    m_headName->setText(tr("Unknown device"));
    showEarbudControls(false, false, false, false);
}

// Fits the language strip to its content up to a limit of 200 for English and 250 otherwise. In
// English a width of 300 gives a strip of 200 with the overlay, while 180 gives 180 without it. A
// width equal to the limit shows no overlay.
void inputDeviceView::onViewWidth(int width)
{
    const int room = VorxSetting::instance()->getValue(QStringLiteral("sys"), QStringLiteral("current_language"))
                             == QLatin1String("EN")
                         ? 200
                         : 250;
    m_strip->overlay()->overlayStyle = m_strip->scrollStyle();
    m_strip->overlay()->update();
    m_strip->setOverlayVisible(room < width);
    m_strip->setFixedWidth(qMin(width, room));
}

void inputDeviceView::onRecordLanguagesChanged(const QList<MoreLanguageInfo> &languages)
{
    // An empty list or a running recording leaves the strip as it is. The update is dropped, not
    // queued, so the names change only with a later notification.
    if (languages.isEmpty() || m_manager->isRecording()) {
        LOG_LINE(QStringLiteral("record languages not shown: %1 entries").arg(languages.size()));
        return;
    }
    QStringList names;
    for (const MoreLanguageInfo &language : languages)
        names << language.name;
    m_strip->addLabel(names);
}

// The manager answers with a text: empty means there is nothing to tell the user, anything else is
// shown as a toast.
void inputDeviceView::startRecordWithToast(int type)
{
    const QString result = m_manager->startRecord(type);
    if (!result.isEmpty())
        Toast::instance()->show(2, result);
}

void inputDeviceView::showCallPrompt()
{
    prompt()->showPop();
}

// Asks first only if a call is in progress, isAPAC() is false and the play tip is enabled. In the
// other cases the recording starts at once.
void inputDeviceView::onCallCard()
{
    if (!m_recordEnabled)
        return;
    if (!m_manager->vorxModel()->calling() || m_manager->isAPAC()) {
        startRecordWithToast(0);
    } else if (SystemConfig::playtipEnable()) {
        showCallPrompt();
    } else {
        startRecordWithToast(0);
    }
}

// Starts a recording that was waiting for a call. Only a call status turning true counts, and only
// in the normal presentation with the record status at RS_DELAY_CALL; the end of a call is
// ignored. From there the choice between prompt and direct start matches onCallCard(), but the
// waiting status is the condition here, not m_recordEnabled.
void inputDeviceView::onPropertyIDChanged(int propertyID, QVariant, QVariant newValue)
{
    if (propertyID != E::CALL_STATUS || !newValue.toBool())
        return;
    if (m_manager->presentType() != E::PT_NORMAL || m_manager->vorxModel()->recordStatus() != E::RS_DELAY_CALL)
        return;
    if (m_manager->isAPAC())
        startRecordWithToast(0);
    else if (SystemConfig::playtipEnable())
        showCallPrompt();
    else
        startRecordWithToast(0);
}
