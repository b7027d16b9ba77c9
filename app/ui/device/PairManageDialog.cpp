/*
 * Shows the dongle's settings: short press, paired devices, indicator light, serial and firmware,
 * with a prompt that leads to an upgrade. The constructor builds everything once; getView then
 * requests the light state and the pair list and refreshes the firmware panel. Model changes
 * arrive in onPropertyIDChanged, which passes them to the matching handler, while user actions go
 * to the manager. List rows are matched by address, and unknown headset types are fetched over
 * HTTP and applied through the updateHeadsetType signal. Closing just hides the dialog, so rows
 * and connections outlive it.
 */
#include "ui/device/PairManageDialog.h"

#include "cloud/entity/device/BindDeviceInfoListBean.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EnumText.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "ui/BasePopDialog.h"
#include "ui/HLabel.h"
#include "ui/ThinScrollBar.h"
#include "ui/WheelListWidget.h"
#include "ui/device/CertificationInformationDialog.h"
#include "ui/device/DeviceDialogParts.h"
#include "ui/device/PairListWidgetItem.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using E = EquipmentNamespace;

namespace {

const char kPairLegendFolder[] = ":/img/Resources/image/deviceView/";

// The dongle's address text as its bytes in the order the dongle sends them.
QByteArray pairManageReversedMac(const QString &mac)
{
    // fromHex skips separators such as colons: "01:02:03:04:05:06" becomes the bytes 06 05 04 03
    // 02 01 after the reversal.
    QByteArray bytes = QByteArray::fromHex(mac.toLatin1());
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

PairManageDialog::PairManageDialog(QWidget *parent)
    : BasePopupDialog(parent), m_manager(VorxManager::instance())
{
    // Two sources are watched: the dongle's own model here, and the model of the device connected
    // to it in the next connection, which moves the connected mark between rows.
    connect(m_manager->vorxModel(), &EquipmentModel::notifyPropertyIDChanged, this, &PairManageDialog::onPropertyIDChanged);
    connect(m_manager->vorxModel()->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &PairManageDialog::onConnectDevicePropertyIDChanged);
    connect(this, &PairManageDialog::updateHeadsetType, this, &PairManageDialog::onUpdateHeadsetType);
    // Must exist before initWidget, which styles its scroll bar and later moves it into the
    // connect section.
    m_pairList = new WheelListWidget(this);
    initWidget();
}

PairManageDialog::~PairManageDialog() = default;

// Splits at a backslash followed by the letter n, two characters, not at a real line break. An
// empty remark still yields one empty entry.
QStringList PairManageDialog::releaseNotes(const QString &remark)
{
    return remark.split(QStringLiteral("\\n"));
}

// Maps a headset type name to the index that PairListWidgetItem::typePicture uses. Several models
// share a picture: H24 and L44 both give 4. A type without a case gives 0, the generic picture, so
// a new result must stay within that method's table.
int PairManageDialog::iconTypeOf(const QString &headsetType)
{
    switch (enumFromString<E::EquipmentType>(headsetType)) {
    case E::H21: return 1;
    case E::H22: return 2;
    case E::H23: return 3;
    case E::H24:
    case E::L44: return 4;
    case E::H25:
    case E::H41: return 5;
    case E::H26: return 6;
    case E::J27: return 7;
    case E::H28:
    case E::H46: return 8;
    case E::L47: return 9;
    default: return 0;
    }
}

// Widths follow from the margins: 580 - 48 leaves 532 px for the first separator, and another 12
// px on either side leaves 508 for the sections. The build methods create the member widgets that
// the connections at the end use, so they have to run first.
void PairManageDialog::initWidget()
{
    root->setFixedSize(580, 676);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(deviceDialogText(root, tr("Quillor settings"), "t_18_m", "#111111", 32));
    column->addWidget(deviceDialogLine(root, 532));

    m_scroll = new QScrollArea(root);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QString scrollBar = thinScrollBarStyleSheet();
    // With no style sheet available both scroll bars keep their default look.
    if (!scrollBar.isEmpty()) {
        m_scroll->verticalScrollBar()->setStyleSheet(scrollBar);
        m_pairList->verticalScrollBar()->setStyleSheet(scrollBar);
    }
    auto *content = new QWidget(m_scroll);
    content->setStyleSheet(QStringLiteral("background:transparent;"));
    auto *sections = new QVBoxLayout(content);
    sections->setSpacing(8);
    sections->setContentsMargins(12, 0, 12, 0);
    sections->addWidget(buildOperation());
    sections->addWidget(deviceDialogLine(content, 508));
    sections->addWidget(buildConnect());
    sections->addWidget(deviceDialogLine(content, 508));
    sections->addWidget(buildLight());
    sections->addWidget(deviceDialogLine(content, 508));
    sections->addWidget(buildInfo());
    sections->addStretch();
    m_scroll->setWidget(content);
    column->addWidget(m_scroll);

    // Connected after the combo box has been filled. Adding the first item moves the index from -1
    // to 0 and emits this signal, which would otherwise send a short-press setting to the dongle
    // during construction.
    connect(m_shortPress, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PairManageDialog::onShortPressChanged);
    // Uses clicked, which setChecked does not emit, so a state shown by onLedSwitch is not sent
    // back as a command.
    connect(m_lightBox, &QCheckBox::clicked, this, [this](bool checked) { m_manager->setLight(checked ? 1 : 0); });
    connect(this, &PairManageDialog::updateLedSwitch, this, &PairManageDialog::onLedSwitch);
    connect(m_certification, &QPushButton::clicked, this, [this] {
        // Parented to this dialog's parent, so hiding the settings does not hide it. The pointer
        // is kept so that unplugging the dongle can close it.
        m_certificationDialog = new CertificationInformationDialog(parentWidget());
        m_certificationDialog->showPop();
    });
    connect(m_upgrade, &QPushButton::clicked, this, &PairManageDialog::openUpgradePrompt);
    // The dongle may have been reported before the dialog was made: start from what is known.
    showDongleGeneration(m_manager->isVorx2());
}

// A second-generation dongle has a configurable short press and a scanning light; the
// others show the fixed function only.
void PairManageDialog::showDongleGeneration(bool secondGeneration)
{
    // The combo box and the fixed label share one place in the row, so exactly one of them may be
    // visible.
    m_shortPress->setVisible(secondGeneration);
    m_shortPressFixed->setVisible(!secondGeneration);
    // Index 3 is the scanning entry, the last one filled in by buildLight.
    m_legendIcons[3]->setVisible(secondGeneration);
    m_legendTexts[3]->setVisible(secondGeneration);
}

// The section is made without a parent; the layout in initWidget adopts it. The combo box and its
// fixed substitute are both created here, and showDongleGeneration later picks between them.
QWidget *PairManageDialog::buildOperation()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addWidget(deviceDialogText(section, tr("Operation"), "t_18_m", "#111111", 25));
    const QString box = QStringLiteral("background:#dddddd;border:1px solid #dddddd;border-radius:4px;padding-left:6px;color:#111111;");

    auto *row = new QHBoxLayout;
    row->setSpacing(32);
    auto *press = new QHBoxLayout;
    press->setSpacing(4);
    press->addWidget(deviceDialogText(section, tr("Press "), "t_14", "#555555", 20));
    m_shortPress = new QComboBox(section);
    // The item data, 1 or 4, is what setShortPress receives and what onInquireShortPress searches
    // for. The order matters too, because onShortPressChanged chooses the usage event by index.
    m_shortPress->addItem(tr("Enable/Disable microphone"), 1);
    m_shortPress->addItem(tr("Finish recording"), 4);
    m_shortPress->setMinimumSize(156, 24);
    QFont font = m_shortPress->font();
    font.setPixelSize(13);
    m_shortPress->setFont(font);
    m_shortPress->setStyleSheet(QStringLiteral("QComboBox{%1}QComboBox::down-arrow{image:url(:/img/Resources/image/deviceView/arrow_down.png);}"
                                               "QComboBox::drop-down{border:none;}QComboBox QAbstractItemView{selection-color:#111111;}")
                                        .arg(box));
    m_shortPressFixed = deviceDialogText(section, tr("Enable/Disable microphone"), "t_13", "#111111");
    m_shortPressFixed->setMinimumSize(136, 24);
    m_shortPressFixed->setStyleSheet(box);
    press->addWidget(m_shortPress);
    press->addWidget(m_shortPressFixed);
    auto *longPress = new QHBoxLayout;
    longPress->setSpacing(4);
    longPress->addWidget(deviceDialogText(section, tr("Long-press "), "t_14", "#555555", 20));
    // The long press is a plain label styled like the field beside it, since it cannot be
    // configured here.
    QLabel *scan = deviceDialogText(section, tr("Scan devices nearby"), "t_13", "#111111");
    scan->setMinimumSize(136, 24);
    scan->setStyleSheet(box);
    longPress->addWidget(scan);
    row->addLayout(press);
    row->addLayout(longPress);
    row->addStretch();
    column->addLayout(row);
    return section;
}

// Places the list and its placeholder in the same column at the same 508 by 240 px. They are shown
// alternately, so switching between them does not move the sections below.
QWidget *PairManageDialog::buildConnect()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 28);
    column->setSpacing(8);
    column->addWidget(deviceDialogText(section, tr("Connect"), "t_18_m", "#111111", 25));
    column->addWidget(deviceDialogText(section, tr("Paired devices"), "t_14", "#555555", 20));

    // The list was created as a child of the dialog; it moves here so that it scrolls with the
    // section.
    m_pairList->setParent(section);
    m_pairList->setFixedSize(508, 240);
    m_pairList->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_pairList->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pairList->setFrameShape(QFrame::NoFrame);
    m_pairList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pairList->setSpacing(8);
    m_pairList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pairList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pairList->setStyleSheet(QStringLiteral(
            "QListWidget{background:#EEEEEE;border-radius:8px;outline:0px;}QListWidget::item:hover{background:#CCCCCC;border-radius:8px;}"
            "QListWidget::item:selected{background:#CCCCCC;border-radius:8px;}"));
    column->addWidget(m_pairList);

    m_emptyPlaceholder = new QWidget(section);
    m_emptyPlaceholder->setObjectName(QStringLiteral("bgWidget"));
    m_emptyPlaceholder->setFixedSize(508, 240);
    m_emptyPlaceholder->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the background on the panel itself; a bare declaration
    // would also reach the label inside.
    m_emptyPlaceholder->setStyleSheet(QStringLiteral("QWidget#bgWidget{background:#EEEEEE;border-radius:8px;}"));
    auto *empty = new QVBoxLayout(m_emptyPlaceholder);
    empty->addWidget(deviceDialogText(m_emptyPlaceholder, tr("No paired device found"), "t_14", "#C4C4C4", 20), 0, Qt::AlignCenter);
    // Hidden at first, because whether there are paired devices is known only when a list arrives.
    m_emptyPlaceholder->hide();
    column->addWidget(m_emptyPlaceholder);
    return section;
}

// Builds the light switch and a legend of four picture and text pairs, stored by index for
// showDongleGeneration and onLedSwitch.
QWidget *PairManageDialog::buildLight()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addWidget(deviceDialogText(section, tr("Indicator light"), "t_18_m", "#111111", 25));

    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(2, 6, 0, 6);
    m_lightBox = new QCheckBox(tr("Turn on indicator light"), section);
    m_lightBox->setProperty("class", QStringLiteral("t_14"));
    m_lightBox->setLayoutDirection(Qt::LeftToRight);
    m_lightBox->setStyleSheet(QStringLiteral("QCheckBox::indicator{width:16px;height:16px;}"
                                             "QCheckBox::indicator:unchecked{image:url(:/img/Resources/image/ic_check_nor.png);}"
                                             "QCheckBox::indicator:checked{image:url(:/img/Resources/image/ic_check_sel.png);}"));
    boxRow->addWidget(m_lightBox);
    boxRow->addStretch();
    column->addLayout(boxRow);

    // The first three names are repeated in onLedSwitch, which restores them when the light is
    // turned on. Keep the two lists in the same order.
    const char *const pictures[4] = {"light_row_1_1.png", "light_row_2_1.png", "light_row_1_3.png", "light_row_2_3.png"};
    const QString texts[4] = {tr("Connected to computer"), tr("Connected to earbuds"), tr("Microphone muted"), tr("Scanning devices")};
    auto *legend = new QHBoxLayout;
    legend->setSpacing(24);
    for (int c = 0; c < 2; ++c) {
        auto *legendColumn = new QVBoxLayout;
        legendColumn->setSpacing(5);
        for (int r = 0; r < 2; ++r) {
            // Column 1 holds entries 0 and 1, column 2 entries 2 and 3.
            const int i = c * 2 + r;
            auto *row = new QHBoxLayout;
            row->setSpacing(16);
            m_legendIcons[i] = new HLabel(section);
            m_legendIcons[i]->setFixedSize(52, 26);
            m_legendPictures[i] = QString::fromLatin1(kPairLegendFolder) + QString::fromLatin1(pictures[i]);
            m_legendIcons[i]->setPixmap(QPixmap(m_legendPictures[i]));
            m_legendTexts[i] = deviceDialogText(section, texts[i], "t_14", "#111111");
            row->addWidget(m_legendIcons[i]);
            row->addWidget(m_legendTexts[i]);
            legendColumn->addLayout(row);
        }
        // Rows stay at the top while the scanning row is hidden.
        legendColumn->addStretch();
        legend->addLayout(legendColumn);
    }
    legend->addStretch();
    column->addLayout(legend);
    return section;
}

// Creates the labels with placeholders: the serial shows dashes and the version is blank until
// updateVersion runs. The firmware panel is built here as well, but its contents come from
// getView.
QWidget *PairManageDialog::buildInfo()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addWidget(deviceDialogText(section, tr("Info"), "t_18_m", "#111111", 25));

    auto *row = new QHBoxLayout;
    row->setSpacing(32);
    auto *sn = new QHBoxLayout;
    sn->setSpacing(4);
    QLabel *snCaption = deviceDialogText(section, tr("SN:"), "t_14", "#555555");
    snCaption->setMinimumSize(26, 24);
    m_serial = deviceDialogText(section, QStringLiteral("-----"), "t_14", "#111111");
    sn->addWidget(snCaption);
    sn->addWidget(m_serial);
    auto *version = new QHBoxLayout;
    version->setSpacing(4);
    QLabel *versionCaption = deviceDialogText(section, tr("Firmware version :"), "t_14", "#555555");
    versionCaption->setMinimumSize(70, 24);
    m_version = deviceDialogText(section, QString(), "t_14", "#111111");
    version->addWidget(versionCaption);
    version->addWidget(m_version);
    m_certification = new QPushButton(tr("Certified Information"), section);
    m_certification->setMinimumSize(60, 26);
    m_certification->setProperty("class", QStringLiteral("t_12"));
    m_certification->setStyleSheet(QStringLiteral(
            "QPushButton{color:#111111;background:transparent;border:0.5px solid rgba(0, 0, 0, 0.12);border-radius:4px;padding:0px 10px;}"
            "QPushButton:hover{background:rgba(0, 0, 0, 0.08);}QPushButton:pressed{background:rgba(0, 0, 0, 0.08);}"));
    row->addLayout(sn);
    row->addLayout(version);
    row->addWidget(m_certification);
    row->addStretch();
    column->addLayout(row);

    m_newFirmware = new QWidget(section);
    m_newFirmware->setObjectName(QStringLiteral("newFirmware"));
    // The height its content needs: 141 px beside the notes cannot hold the title, the
    // version, the spacings and the button (about 36 px short at any font).
    m_newFirmware->setFixedWidth(508);
    m_newFirmware->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_newFirmware->setAttribute(Qt::WA_StyledBackground);
    m_newFirmware->setStyleSheet(QStringLiteral("QWidget#newFirmware{background:#efefef;border-radius:16px;border:none;}"));
    auto *panel = new QVBoxLayout(m_newFirmware);
    panel->setSpacing(12);
    // The right margin is 0 because the notes need the room: 16 + 482 = 498 px of the panel's 508.
    panel->setContentsMargins(16, 16, 0, 16);
    panel->addStretch();
    panel->addWidget(deviceDialogText(m_newFirmware, tr("New firmware available"), "t_18_m", "#111111"));
    panel->addSpacing(4);
    m_newVersion = deviceDialogText(m_newFirmware, tr("New version : -.-.-.-"), "t_12", "#555555");
    panel->addWidget(m_newVersion);
    m_notes = new QListWidget(m_newFirmware);
    m_notes->setMinimumSize(482, 46);
    m_notes->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setSpacing(0);
    m_notes->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_notes->setSelectionMode(QAbstractItemView::NoSelection);
    m_notes->setStyleSheet(QStringLiteral("QListWidget{background:transparent;}QListWidget::item{background:transparent;}"));
    panel->addWidget(m_notes);
    m_upgrade = new QPushButton(tr("Upgrade to new firmware"), m_newFirmware);
    // 84 px cannot hold "Upgrade to new firmware": the button grows with its text, 8 px
    // clear of either edge.
    m_upgrade->setMinimumWidth(84);
    m_upgrade->setFixedHeight(28);
    m_upgrade->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_upgrade->setProperty("class", QStringLiteral("t_12"));
    m_upgrade->setStyleSheet(QStringLiteral(
            "QPushButton{color:#F4F4F4;background:#086DE6;border:1px solid rgba(0, 0, 0, 0.08);border-radius:6px;padding:0px 8px;}"
            "QPushButton:hover{background:#4F9AF6;}QPushButton:pressed{background:#4F9AF6;}"));
    panel->addWidget(m_upgrade, 0, Qt::AlignLeft);
    // Stays hidden until getView finds a stored announcement.
    m_newFirmware->hide();
    column->addWidget(m_newFirmware);
    return section;
}

// Can run repeatedly on the same instance, as closePop keeps it. The light state and pair list
// requested here are applied by onPropertyIDChanged when those properties change, not by this
// method.
void PairManageDialog::getView()
{
    m_manager->queryLight();
    m_manager->pairList();

    // Despite its key, the stored value is read as a JSON object with "version" and "remark". An
    // empty value means there is no announcement to show.
    const QString stored = VorxSetting::instance()->getValue(QStringLiteral("common"), QStringLiteral("updateprogress_down_load_url"), QString());
    if (stored.isEmpty()) {
        m_newFirmware->hide();
        return;
    }
    // Text that does not parse gives an empty object, so the panel would appear with a blank
    // version and one empty note.
    const QJsonObject announcement = QJsonDocument::fromJson(stored.toUtf8()).object();
    const QString version = announcement.value(QStringLiteral("version")).toString();
    const QStringList notes = releaseNotes(announcement.value(QStringLiteral("remark")).toString());
    m_newVersion->setText(tr("New version :  %1").arg(version));
    // The previous call's notes are still in the list and would otherwise be repeated.
    m_notes->clear();
    // Only the exact text "false" moves the view to the end, where the info section is; an unset
    // value leaves the position alone.
    if (VorxSetting::instance()->getValue(QStringLiteral("common"), QStringLiteral("updateprogress_to_vorx_setting"), QString())
        == QLatin1String("false"))
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
    QFont font = m_notes->font();
    font.setPointSize(11);
    for (const QString &line : notes) {
        auto *item = new QListWidgetItem(QStringLiteral(" -- %1").arg(line), m_notes);
        item->setFont(font);
        item->setSizeHint(QSize(482, 23));
    }
    // This blank entry accounts for the extra 23 px in the height below.
    m_notes->addItem(QStringLiteral(" "));
    const int n = notes.size();
    // Scroll bars are off in this list, so it is made tall enough for its rows at 23 px apiece:
    // three notes give 23 * 3 + 23 = 92.
    m_notes->setFixedSize(482, 23 * n + 23);
    m_newFirmware->show();
}

// Hides without deleting, so the same instance can be shown again and goes on following the models
// in the meantime.
void PairManageDialog::closePop()
{
    hide();
}

void PairManageDialog::onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    switch (propertyID) {
    // The new value is not used: updateVersion reads the version and serial from the settings, so
    // they must be stored before this notice arrives.
    case E::HW_VERSION:
        updateVersion();
        break;
    case E::DEVICE_TYPE:
        // Nothing switches back once a second-generation dongle was seen.
        if (m_manager->isVorx2())
            showDongleGeneration(true);
        break;
    case E::STATUS:
        // When the dongle is unplugged the settings have no device to act on, so open
        // confirmations, the certification dialog and this dialog are closed in that order.
        if (newValue.toInt() == int(E::PLUGOUT)) {
            // What an open confirmation would do belongs to the dongle that left.
            closeChildPops();
            if (m_certificationDialog)
                m_certificationDialog->closePop();
            closePop();
        }
        break;
    case E::PAIR_LIST:
        onVorxBindDeviceList(newValue);
        break;
    case E::SHORT_TYPE:
        onInquireShortPress(newValue.toInt());
        break;
    case E::LIGHT:
        // Goes through the signal that initWidget connects to onLedSwitch.
        emit updateLedSwitch(newValue.toBool());
        break;
    default:
        break;
    }
}

// Shows the last stored values. An empty version gets the dashed placeholder, whereas an empty
// serial clears its label.
void PairManageDialog::updateVersion()
{
    QString version = VorxSetting::instance()->getValue(QStringLiteral("common"), QStringLiteral("vorx_last_version"), QString());
    const QString serial = VorxSetting::instance()->getValue(QStringLiteral("common"), QStringLiteral("vorx_last_sn"), QString());
    if (version.isEmpty())
        version = QStringLiteral("-.-.-.-");
    m_serial->setText(serial);
    m_version->setText(version);
}

// Looks the reported value up in the item data: 4 selects index 1. An unknown value gives -1,
// which leaves the combo box without a selection.
void PairManageDialog::onInquireShortPress(int type)
{
    // Not blocked: a change made here is handled as a user's choice.
    m_shortPress->setCurrentIndex(m_shortPress->findData(type));
}

void PairManageDialog::onShortPressChanged(int index)
{
    // -1 means no selection, as after an unknown reported type; there is no value to send.
    if (index < 0)
        return;
    if (index == 0)
        OpcodeManager::instance()->addEvent(QStringLiteral("K0071"), {{QStringLiteral("choice"), QStringLiteral("开启/关闭麦克风")}});
    else if (index == 1)
        OpcodeManager::instance()->addEvent(QStringLiteral("K0071"), {{QStringLiteral("choice"), QStringLiteral("结束录音")}});
    else
        OpcodeManager::instance()->addEvent(QStringLiteral("K0071"));
    // Sends the item's data, not its index: index 1 sends 4.
    m_manager->setShortPress(m_shortPress->currentData().toInt());
}

// Makes the check box and legend follow the reported state. When off, the first three entries
// share the "off" picture and a grey text; the scanning entry is left out of the loop and keeps
// its look.
void PairManageDialog::onLedSwitch(bool on)
{
    m_lightBox->setChecked(on);
    const char *const pictures[3] = {"light_row_1_1.png", "light_row_2_1.png", "light_row_1_3.png"};
    for (int i = 0; i < 3; ++i) {
        m_legendPictures[i] = QString::fromLatin1(kPairLegendFolder) + QString::fromLatin1(on ? pictures[i] : "light_off.png");
        m_legendIcons[i]->setPixmap(QPixmap(m_legendPictures[i]));
        m_legendTexts[i]->setStyleSheet(on ? QStringLiteral("color: #111111;") : QStringLiteral("color: #BBBBBB;"));
    }
}

// Merges a reported list into the existing rows by address: known devices are updated in place and
// new ones appended. It takes no rows out, which is done in removeRow. Addresses whose type is
// still unknown are collected and looked up in one request at the end.
void PairManageDialog::onVorxBindDeviceList(QVariant ls)
{
    const QList<VorxBindDeviceListBean> entries = ls.value<QList<VorxBindDeviceListBean>>();
    QStringList query;
    for (const VorxBindDeviceListBean &entry : entries) {
        PairListWidgetItem *found = nullptr;
        for (int i = 0; i < m_pairList->count() && !found; ++i) {
            auto *row = qobject_cast<PairListWidgetItem *>(m_pairList->itemWidget(m_pairList->item(i)));
            if (row && row->bean().mac == entry.mac)
                found = row;
        }
        if (found) {
            // The new state is stored first, since onHeadsetType reads it when it redraws the
            // picture with the type already known.
            found->setConnected(entry.connected);
            found->onHeadsetType(found->bean().mac, found->iconType());
            // Type 0 means no specific type has been found so far, so the device is looked up
            // again; a resolved row costs no further request.
            if (found->iconType() == 0)
                query << entry.mac;
            continue;
        }
        query << entry.mac;
        auto *row = new PairListWidgetItem(m_pairList);
        row->setBean(entry);
        // Constructing the item with the list as its parent already appends it, so no addItem call
        // is needed. setItemWidget below then makes the list the owner of the row.
        auto *item = new QListWidgetItem(m_pairList);
        item->setSizeHint(QSize(516, 52));
        item->setData(Qt::UserRole, QVariant::fromValue(entry));
        m_pairList->setItemWidget(item, row);
        connect(row, &PairListWidgetItem::sg_connectPair, this, [this](const QByteArray &mac) {
            m_manager->connectPair(mac);
            OpcodeManager::instance()->addEvent(QStringLiteral("K0010"));
        });
        // Capturing the row is sound because the row itself sends this signal. The dongle is told
        // first, then the row is removed.
        connect(row, &PairListWidgetItem::sg_deletePair, this, [this, row](const QByteArray &mac) {
            m_manager->deletePair(mac);
            OpcodeManager::instance()->addEvent(QStringLiteral("K0010"));
            removeRow(row);
        });
    }

    // Checks the rows, not the reported entries: an empty report with rows still present keeps the
    // list visible. With no rows there is also nothing to look up.
    if (m_pairList->count() == 0) {
        m_pairList->hide();
        m_emptyPlaceholder->show();
        return;
    }
    m_pairList->show();
    m_emptyPlaceholder->hide();
    if (!query.isEmpty())
        queryTypes(query);
}

// Finds the item that carries this row by comparing pointers, as the index may have changed since
// the row was added.
void PairManageDialog::removeRow(QObject *rowObject)
{
    auto *row = static_cast<PairListWidgetItem *>(rowObject);
    for (int i = 0; i < m_pairList->count(); ++i) {
        QListWidgetItem *item = m_pairList->item(i);
        if (m_pairList->itemWidget(item) != row)
            continue;
        // The request comes from a confirmation the row owns: the row goes only once
        // control is back in the event loop.
        disconnect(row, nullptr, nullptr, nullptr);
        // The row outlives this call for a moment, so it is hidden to disappear at once.
        row->hide();
        m_pairList->removeItemWidget(item);
        // takeItem hands ownership back to the caller, so the item must be deleted here.
        delete m_pairList->takeItem(i);
        // Stopping matters: after the removal the later items have moved down by one index.
        break;
    }
    // The last row may just have gone, so the placeholder takes the list's place.
    if (m_pairList->count() == 0) {
        m_pairList->hide();
        m_emptyPlaceholder->show();
    }
}

// Asks the service for the headset types of the given addresses, sent as a JSON array under "mac".
// The answer comes later, through onBindDeviceListReply or onBindDeviceListError.
void PairManageDialog::queryTypes(const QStringList &macs)
{
    // The request can outlast the dialog. Both callbacks test this guarded pointer, so a late
    // answer is dropped instead of reaching a destroyed object.
    const QPointer<PairManageDialog> self(this);
    HttpService::instance()
            ->post(QStringLiteral("clientbizservice/headset/mac/to/info"), QString(), false)
            .body(QJsonObject{{QStringLiteral("mac"), QJsonArray::fromStringList(macs)}})
            .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
            .onResponse([self](QByteArray data) {
                if (self)
                    self->onBindDeviceListReply(data);
            })
            .onError([self](QString error) {
                if (self)
                    self->onBindDeviceListError(error);
            })
            .exec();
}

void PairManageDialog::onBindDeviceListReply(const QByteArray &data)
{
    BindDeviceInfoListBean devices;
    ResponseResult result;
    // parseResponse fills the local bean through this pointer, so the result must not be used
    // after this function returns.
    result.bean = &devices;
    const bool ok = parseResponse(data, result);
    LOG_LINE(QStringLiteral("bound device types has=%1 len=%2").arg(devices.hasDevices).arg(devices.list.size()));
    // A failed parse and an empty device list are treated alike: the receiver gets false and
    // leaves the rows as they are.
    if (ok && !devices.list.isEmpty())
        emit updateHeadsetType(true, QVariant::fromValue(devices.list));
    else
        emit updateHeadsetType(false, QVariant());
}

void PairManageDialog::onBindDeviceListError(const QString &error)
{
    LOG_LINE(QStringLiteral("bound device types failed: %1").arg(error));
    emit updateHeadsetType(false, QVariant());
}

// Applies looked-up types to the rows. On failure nothing changes, so rows of type 0 are asked
// about again with the next reported list.
void PairManageDialog::onUpdateHeadsetType(bool hasour, QVariant ls)
{
    LOG_LINE(QStringLiteral("update headset type our=%1").arg(hasour));
    if (!hasour || !m_pairList)
        return;
    const QList<BindDeviceInfoBean> devices = ls.value<QList<BindDeviceInfoBean>>();
    for (int i = 0; i < m_pairList->count(); ++i) {
        auto *row = qobject_cast<PairListWidgetItem *>(m_pairList->itemWidget(m_pairList->item(i)));
        if (!row)
            continue;
        // Matched by address because rows may have come or gone since the request. The first
        // device with the row's address is used, and a device without a row is ignored.
        for (const BindDeviceInfoBean &device : devices) {
            if (device.mac != row->bean().mac)
                continue;
            row->onHeadsetType(device.mac, ushort(iconTypeOf(device.headset_type)));
            break;
        }
    }
    LOG_LINE(QStringLiteral("update headset type devlen=%1").arg(devices.size()));
}

// Moves the connected mark when the dongle's peer changes. Going from address A to B, row A
// becomes disconnected and row B connected; an empty new address just disconnects A.
void PairManageDialog::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    if (propertyID != E::MAC)
        return;
    const QString oldMac = oldValue.toString();
    const QString newMac = newValue.toString();
    LOG_LINE(QStringLiteral("update oldmac=%1 newmac=%2").arg(oldMac, newMac));
    // Every row of either address: connected exactly when it is the new one.
    for (int i = 0; i < m_pairList->count(); ++i) {
        auto *row = qobject_cast<PairListWidgetItem *>(m_pairList->itemWidget(m_pairList->item(i)));
        if (!row || (row->bean().mac != oldMac && row->bean().mac != newMac))
            continue;
        // The check for empty keeps a row whose own address is empty from counting as connected
        // after a disconnection.
        row->setConnected(!newMac.isEmpty() && row->bean().mac == newMac);
        // setConnected changes the text alone; repeating the known type redraws the picture in the
        // new state.
        row->onHeadsetType(row->bean().mac, row->iconType());
    }
}

// Opens one of two confirmations before switching to the upgrade view, depending on whether
// earbuds are connected. The choice is made when the prompt opens, so a connection change while it
// is showing alters neither its text nor its action.
void PairManageDialog::openUpgradePrompt()
{
    auto *prompt = new BasePopDialog(this);
    prompt->oneUse = true;
    prompt->setPopSize(400, 192);
    if (m_manager->hasConnectHeadset()) {
        prompt->setTexts(tr("Disconnect from earbuds during the upgrade"),
                         tr("Disconnect from the earbuds first to ensure a stable upgrade."), tr("Disconnect"), tr("Cancel"));
        connect(prompt, &BasePopDialog::sg_confirm, this, [this] {
            hide();
            // The stored address text is turned into reversed bytes, the order in which the dongle
            // sends addresses.
            m_manager->disconnectHeadsetPair(pairManageReversedMac(m_manager->vorxModel()->mac()));
            // Written before the switch is emitted, so a directly connected receiver already finds
            // the flag set.
            VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_from_head_disconnected"), QStringLiteral("1"));
            emit sg_switchView(QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN"));
        });
    } else {
        prompt->setTexts(tr("Note during an upgrade"),
                         tr("The upgrade may take 1 to 2 minutes, and the Quillor-related features cannot be used during this "
                            "process. Do not remove Quillor during the upgrade."),
                         tr("Start upgrade"), tr("Cancel"));
        connect(prompt, &BasePopDialog::sg_confirm, this, [this] {
            emit sg_switchView(QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN"));
            hide();
        });
    }
    prompt->showPop();
}
