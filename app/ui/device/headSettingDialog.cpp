/*
 * Shows the earbuds' settings in a popup and keeps them in step with the device models. Clicks in
 * the menus and on the pair rows become commands to VorxManager; the answers come back as property
 * reports, which rebuild the pair rows and set the sound effect. The pair list report also decides
 * which feature groups are visible, because it is the moment the earbud type is read. A game mode
 * pick is shown at once, and a pending flag keeps the report it causes from replacing it. When the
 * dongle is pulled out or its link is lost, menus and confirmations close, the rows are cleared
 * and the dialog hides.
 */
#include "ui/device/headSettingDialog.h"

#include "core/log/LogLine.h"
#include "core/options/OptionLists.h"
#include "core/presets/SoundEffectPresets.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/ListWidgetUtil.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/Toast.h"
#include "ui/ThinScrollBar.h"
#include "ui/WheelListWidget.h"
#include "ui/device/DeviceDialogParts.h"
#include "ui/device/HeadsetPairDeleteDialog.h"
#include "ui/device/HeadsetPairDisconnectDialog.h"
#include "ui/device/headSettingDialogControlView.h"
#include "ui/device/headSettingDialogheadInfoView.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

using E = EquipmentNamespace;

namespace {

const char kHeadArrowNormal[] = ":/img/Resources/image/ic_arrow_down_nor_16.png";
const char kHeadArrowSelected[] = ":/img/Resources/image/ic_arrow_down_sel_16.png";
// Value of the "Custom" preset. The sound menu compares its last option with it to decide whether
// that option is offered.
constexpr int kHeadSoundCustom = 255;

// The item look is fully transparent in all states, because the row widgets placed on the items
// draw their own hover. The maximum width of 390 is the panel's 398 less its margins of 4 on both
// sides.
WheelListWidget *headSettingPairList(QWidget *parent)
{
    auto *list = new WheelListWidget(parent);
    list->setMaximumWidth(390);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;outline:0px;}QListWidget::item{background:transparent;}"
                                       "QListWidget::item:hover{background:transparent;}QListWidget::item:selected{background:transparent;}"));
    return list;
}

HClickLabel *headSettingIcon(QWidget *parent, const char *picture)
{
    auto *icon = new HClickLabel(parent);
    icon->setFixedSize(24, 24);
    icon->setPixmaps(QString::fromLatin1(picture), QString());
    icon->setStyleSheet(QStringLiteral("HClickLabel{background:transparent;}HClickLabel:hover{background:rgba(0, 0, 0, 0.08);border-radius:4px;}"));
    return icon;
}

} // namespace

headSettingDialog::headSettingDialog(QWidget *parent)
    : BasePopupDialog(parent), m_manager(VorxManager::instance())
{
    // Connected once for the dialog's lifetime, so reports are handled while it is hidden too.
    // Dongle and earbuds send the same signal; separate slots keep their properties apart.
    connect(m_manager->vorxModel(), &EquipmentModel::notifyPropertyIDChanged, this, &headSettingDialog::onPropertyIDChanged);
    connect(m_manager->vorxModel()->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &headSettingDialog::onConnectDevicePropertyIDChanged);
    // Must be set before buildFeature, which reads its name for the selector. Key "0" is game mode
    // off and "1" is on.
    m_currentGame = findGameModeEntity(QStringLiteral("0"));

    root->setFixedSize(600, 676);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    QLabel *title = deviceDialogText(root, tr("Earbud settings"), "t_18_m", "#111111");
    title->setFixedHeight(32);
    column->addWidget(title);
    column->addWidget(deviceDialogLine(root, 552));

    m_scroll = new QScrollArea(root);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    const QString scrollBar = thinScrollBarStyleSheet();
    // An empty sheet is not applied, which leaves the bar with its default look.
    if (!scrollBar.isEmpty())
        m_scroll->verticalScrollBar()->setStyleSheet(scrollBar);
    auto *content = new QWidget(m_scroll);
    // Without a selector this rule reaches the widgets below content as well, so panels and
    // selectors that need a colour set a sheet of their own.
    content->setStyleSheet(QStringLiteral("background:transparent;"));
    auto *page = new QVBoxLayout(content);
    page->setSpacing(8);
    page->setContentsMargins(12, 0, 12, 0);
    page->addWidget(buildFeature(content));
    // Kept as a member because the pair list report hides this line together with the feature
    // title; otherwise a line would remain above the connect block with nothing over it.
    m_featureLine = deviceDialogLine(content, 508);
    page->addWidget(m_featureLine);
    page->addWidget(buildConnect(content));
    page->addWidget(deviceDialogLine(content, 508));
    m_controlView = new headSettingDialogControlView(content);
    m_controlView->setFixedWidth(532);
    page->addWidget(m_controlView);
    QLabel *info = deviceDialogText(content, tr("Info"), "t_18_m", "#111111");
    info->setFixedHeight(25);
    page->addWidget(info);
    m_infoView = new headSettingDialogheadInfoView(content);
    page->addWidget(m_infoView);
    page->addStretch();
    // The page layout has to be on content before this call, and the scroll area owns content from
    // here on.
    m_scroll->setWidget(content);
    column->addWidget(m_scroll);
}

headSettingDialog::~headSettingDialog()
{
    // The option lists and the current game mode have no Qt parent, so they are deleted by hand.
    // m_currentSound is left out on purpose: it points into the preset cache.
    qDeleteAll(m_gameOptions);
    qDeleteAll(m_soundOptions);
    delete m_currentGame;
}

// Returns the clickable box and hands its text label back through value, so that callers can
// change the text later. The label must exist before setSelectorLook is called at the end, since
// that styles it.
ClickWidget *headSettingDialog::makeSelector(QWidget *parent, QLabel **value, const QString &text)
{
    auto *selector = new ClickWidget(parent);
    selector->setMinimumSize(136, 24);
    auto *box = new QHBoxLayout(selector);
    // 8 px between value and arrow, not 24: with 24 the feature row is 15 px wider than the
    // page, and the captions "Game mode" and "Sound settings" are cut.
    box->setSpacing(8);
    box->setContentsMargins(12, 3, 6, 3);
    *value = deviceDialogText(selector, text, "t_13", "#111111");
    box->addWidget(*value);
    auto *arrow = new QLabel(selector);
    // setSelectorLook finds the arrow by this name; with another name the picture would stay the
    // same when the menu opens.
    arrow->setObjectName(QStringLiteral("arrow"));
    arrow->setFixedSize(16, 16);
    arrow->setScaledContents(true);
    arrow->setPixmap(QPixmap(QString::fromLatin1(kHeadArrowNormal)));
    box->addWidget(arrow);
    setSelectorLook(selector, *value, false);
    return selector;
}

// Switches box, text and arrow together. The click handlers set the selected look before the menu
// is shown, and the menu's aboutToHide takes it back. The selected sheet has no hover rule, so the
// blue stays under the mouse.
void headSettingDialog::setSelectorLook(ClickWidget *selector, QLabel *value, bool selected)
{
    selector->setStyleSheet(selected ? QStringLiteral("ClickWidget{background:#086DE6;border:0.5px solid rgba(0, 0, 0, 0.08);border-radius:4px;}")
                                     : QStringLiteral("ClickWidget{background:#DDDDDD;border:0.5px solid rgba(0, 0, 0, 0.08);border-radius:4px;}"
                                                      "ClickWidget:hover{background:#CCCCCC;}"));
    value->setStyleSheet(selected ? QStringLiteral("color:#EEEEEE;") : QStringLiteral("color:#111111;"));
    if (auto *arrow = selector->findChild<QLabel *>(QStringLiteral("arrow")))
        arrow->setPixmap(QPixmap(QString::fromLatin1(selected ? kHeadArrowSelected : kHeadArrowNormal)));
}

QWidget *headSettingDialog::buildFeature(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setSpacing(8);
    column->setContentsMargins(0, 8, 0, 8);
    m_featureTitle = deviceDialogText(block, tr("Feature"), "t_18_m", "#111111");
    m_featureTitle->setFixedHeight(25);
    column->addWidget(m_featureTitle);

    // The gap between the two groups starts at 0 and is set with each pair list report, as it
    // depends on the earbud type.
    m_featureRow = new QHBoxLayout;
    m_featureRow->setContentsMargins(0, 0, 0, 0);
    m_featureRow->setSpacing(0);
    m_gameGroup = new QWidget(block);
    auto *game = new QHBoxLayout(m_gameGroup);
    game->setContentsMargins(0, 0, 0, 0);
    game->setSpacing(4);
    QLabel *gameLabel = deviceDialogText(m_gameGroup, tr("Game mode"), "t_14", "#555555");
    gameLabel->setMinimumWidth(70);
    gameLabel->setFixedHeight(20);
    game->addWidget(gameLabel);
    m_gameSelector = makeSelector(m_gameGroup, &m_gameValue, m_currentGame->name);
    m_gameSelector->setFixedSize(136, 24);
    game->addWidget(m_gameSelector);

    m_soundGroup = new QWidget(block);
    auto *sound = new QHBoxLayout(m_soundGroup);
    sound->setContentsMargins(0, 0, 0, 0);
    sound->setSpacing(4);
    QLabel *soundLabel = deviceDialogText(m_soundGroup, tr("Sound settings"), "t_14", "#555555");
    soundLabel->setMinimumWidth(70);
    soundLabel->setFixedHeight(20);
    sound->addWidget(soundLabel);
    m_soundSelector = makeSelector(m_soundGroup, &m_soundValue, tr("Default (balanced)"));
    sound->addWidget(m_soundSelector);

    m_featureRow->addWidget(m_gameGroup);
    m_featureRow->addWidget(m_soundGroup);
    m_featureRow->addStretch();
    column->addLayout(m_featureRow);

    // A menu is built for each click. Its object is independent of the options, which stay in
    // m_gameOptions after it has closed, because the pick arrives as an index into that list.
    connect(m_gameSelector, &ClickWidget::clicked, this, [this] {
        setSelectorLook(m_gameSelector, m_gameValue, true);
        auto *menu = new NormalComboxListMenu(this);
        connect(menu, &NormalComboxListMenu::normalComboxListItemSelected, this, &headSettingDialog::gamelistItemSelected);
        connect(menu, &QMenu::aboutToHide, this, &headSettingDialog::on_game_closed);
        // Each menu goes once it has hidden; the next opening builds a new one.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        // The old options are freed just before the new ones are fetched, so m_gameOptions holds
        // one set at a time and the destructor has one set left to free.
        qDeleteAll(m_gameOptions);
        m_gameOptions = gameModeList();
        menu->initWidget({m_gameOptions.begin(), m_gameOptions.end()}, nullptr);
        menu->setCurrentText(m_currentGame->name);
        menu->setObjectName(QStringLiteral("gameMenu"));
        menu->setFixedSize(m_gameSelector->width(), 78);
        menu->setStyleSheet(QStringLiteral("background:#DDDDDD;border:0.5px solid #EBEBEB;border-radius:8px;"));
        // A menu is a window of its own and needs screen coordinates. It opens 4 px below the box:
        // with the box at y 300 and 24 high, the menu starts at 328.
        const QPoint topLeft = m_gameSelector->mapToGlobal(QPoint(0, 0));
        menu->move(topLeft.x(), topLeft.y() + m_gameSelector->height() + 4);
        menu->show();
    });
    connect(m_soundSelector, &ClickWidget::clicked, this, [this] {
        setSelectorLook(m_soundSelector, m_soundValue, true);
        auto *menu = new NormalComboxListMenu(this);
        connect(menu, &NormalComboxListMenu::normalComboxListItemSelected, this, &headSettingDialog::listItemSelected);
        connect(menu, &QMenu::aboutToHide, this, &headSettingDialog::on_menu_closed);
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        qDeleteAll(m_soundOptions);
        // The presets depend on the equalizer type of the connected earbuds, so they are asked for
        // anew at each opening.
        m_soundOptions = soundEffectList(m_manager->vorxModel()->connectDevice()->eqType());
        // "Custom" only while it is the current preset or none is known.
        if (m_currentSoundValue >= 0 && m_currentSoundValue != kHeadSoundCustom && !m_soundOptions.isEmpty()
            && m_soundOptions.last()->value == kHeadSoundCustom)
            delete m_soundOptions.takeLast();
        // Handed over after "Custom" may have been removed, so a row in the menu and the index
        // used by listItemSelected mean the same option.
        menu->initWidget({m_soundOptions.begin(), m_soundOptions.end()}, nullptr);
        // With no known preset, no text is passed to the menu as the current one.
        if (m_currentSound)
            menu->setCurrentText(m_currentSound->name);
        menu->setObjectName(QStringLiteral("language"));
        // Counted after the removal above: five options give a height of 200, four or fewer give
        // 145.
        menu->setFixedSize(m_soundSelector->width() + 30, m_soundOptions.size() > 4 ? 200 : 145);
        menu->setStyleSheet(QStringLiteral("background:#DDDDDD;border:0.5px solid #EBEBEB;border-radius:8px;"));
        const QPoint topLeft = m_soundSelector->mapToGlobal(QPoint(0, 0));
        menu->move(topLeft.x(), topLeft.y() + m_soundSelector->height() + 4);
        menu->show();
    });
    return block;
}

// Builds the two lists empty; the rows come with the pair list report. The history part starts
// hidden and appears once a report has an entry that is not connected.
QWidget *headSettingDialog::buildConnect(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setSpacing(8);
    column->setContentsMargins(0, 8, 0, 8);
    QLabel *title = deviceDialogText(block, tr("Connect"), "t_18_m", "#111111");
    title->setFixedHeight(25);
    column->addWidget(title);

    const QString panelStyle = QStringLiteral("QWidget#%1{background:#EEEEEE;border-radius:8px;}");
    auto *currentRow = new QHBoxLayout;
    QLabel *currentLabel = deviceDialogText(block, tr("Current"), "t_14", "#555555");
    currentLabel->setFixedSize(70, 20);
    currentRow->addWidget(currentLabel, 0, Qt::AlignTop);
    m_currentPanel = new QWidget(block);
    m_currentPanel->setObjectName(QStringLiteral("currentPanel"));
    m_currentPanel->setAttribute(Qt::WA_StyledBackground);
    // The object name is filled into the id selector, so the grey background stays on the panel
    // and does not spread to the rows.
    m_currentPanel->setStyleSheet(panelStyle.arg(QStringLiteral("currentPanel")));
    // Room for one row, the same result as the height formula for one entry: 36 + 12 = 48. The
    // pair list report sets the real height.
    m_currentPanel->setFixedSize(398, 48);
    auto *currentBox = new QVBoxLayout(m_currentPanel);
    currentBox->setContentsMargins(4, 8, 4, 8);
    m_currentList = headSettingPairList(m_currentPanel);
    currentBox->addWidget(m_currentList);
    currentRow->addWidget(m_currentPanel);
    currentRow->addStretch();
    column->addLayout(currentRow);
    column->addSpacing(16);

    auto *historyRow = new QHBoxLayout;
    m_historyLabel = deviceDialogText(block, tr("Historical"), "t_14", "#555555");
    m_historyLabel->setFixedSize(70, 20);
    historyRow->addWidget(m_historyLabel, 0, Qt::AlignTop);
    m_historyPanel = new QWidget(block);
    m_historyPanel->setObjectName(QStringLiteral("historyPanel"));
    m_historyPanel->setAttribute(Qt::WA_StyledBackground);
    m_historyPanel->setStyleSheet(panelStyle.arg(QStringLiteral("historyPanel")));
    m_historyPanel->setFixedSize(398, 178);
    auto *historyBox = new QVBoxLayout(m_historyPanel);
    historyBox->setContentsMargins(4, 8, 4, 8);
    m_historyList = headSettingPairList(m_historyPanel);
    m_historyList->setSpacing(2); // rows 4 px apart
    historyBox->addWidget(m_historyList);
    historyRow->addWidget(m_historyPanel);
    historyRow->addStretch();
    m_historyLabel->hide();
    m_historyPanel->hide();
    column->addLayout(historyRow);
    return block;
}

// Asks for the pair list at once and for game mode, touch and equalizer one, two and three steps
// later, so the four queries don't go out together. The steps follow the clock and don't wait for
// an earlier answer.
void headSettingDialog::getView()
{
    m_manager->getHeadsetPairList();
    queryLater("gameModeQuery", QueryStepMs, &VorxManager::getHeadsetGameMode);
    queryLater("touchQuery", 2 * QueryStepMs, &VorxManager::getHeadsetTouch);
    queryLater("eqQuery", 3 * QueryStepMs, &VorxManager::getHeadsetEQ);
}

// Runs one manager query after ms milliseconds. Hiding the dialog does not stop the timer, so a
// query already planned is still sent.
void headSettingDialog::queryLater(const char *name, int ms, void (VorxManager::*query)())
{
    // A child of the dialog: dropped with it, and every showing plans its own steps.
    auto *timer = new QTimer(this);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, m_manager, query);
    // Connected after the query, so the timer runs the query first and is then deleted from the
    // event loop.
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start(ms);
}

// Hides without resetting anything: the selectors keep their last values for the next showing,
// until new reports replace them.
void headSettingDialog::closePop()
{
    hide();
}

// Clears the rows of both lists. It is used when the dongle goes and before each rebuild, where
// leftover rows would otherwise appear twice.
void headSettingDialog::emptyLists()
{
    clearListWidget(m_currentList);
    clearListWidget(m_historyList);
}

void headSettingDialog::onVorxPullingOut()
{
    // An open confirmation goes too: the address it would send belongs to the list just emptied.
    closeChildPops();
    emptyLists();
    closePop();
}

void headSettingDialog::onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    if (propertyID != E::STATUS)
        return;
    const int status = newValue.toInt();
    // The menus are hidden first because their aboutToHide gives the selectors the grey look back
    // and schedules the menus' deletion. Otherwise a selector could still be blue at the next
    // showing. Other status values change nothing here.
    if (status == E::PLUGOUT || status == E::SPP_DISCONNECTED) {
        // An open menu goes with the dialog.
        for (NormalComboxListMenu *menu : findChildren<NormalComboxListMenu *>())
            menu->hide();
        onVorxPullingOut();
    }
}

void headSettingDialog::gamelistItemSelected(int index)
{
    // The index counts in the options of the last opened menu; one outside the list is ignored and
    // no command is sent.
    if (index < 0 || index >= m_gameOptions.size())
        return;
    GameModeEntity *picked = m_gameOptions.at(index);
    // The earbuds report only a change: a pick of the option shown waits for no report.
    if (picked->key != m_currentGame->key)
        m_gameChangePending = true;
    const QString key = picked->key;
    delete m_currentGame;
    // A copy, since the picked option is deleted when the menu is opened again while the current
    // mode must outlast it.
    m_currentGame = new GameModeEntity(picked->name, picked->key);
    m_gameValue->setText(m_currentGame->name);
    // The command takes a switch, not a key: "1" turns game mode on, any other key turns it off.
    m_manager->setHeadsetGameMode(key == QLatin1String("1"));
}

void headSettingDialog::on_game_closed()
{
    setSelectorLook(m_gameSelector, m_gameValue, false);
}

// Remembers the pick and sends it, but leaves the selector's text alone. The text changes in
// onVorxBindDeviceEQ when the earbuds report the new equalizer value.
void headSettingDialog::listItemSelected(int index)
{
    if (index < 0 || index >= m_soundOptions.size())
        return;
    SoundEffectEntity *picked = m_soundOptions.at(index);
    // The options go with the next menu; the preset cache's entity stays.
    m_currentSound = findSoundEffectEntity(m_manager->vorxModel()->connectDevice()->eqType(), picked->value);
    // Kept beside the entity because the menu uses the number to decide about "Custom": after a
    // pick of a preset with value 2, the next menu leaves "Custom" out.
    m_currentSoundValue = picked->value;
    m_manager->setHeadsetEQ(picked->value);
    OpcodeManager::instance()->addEvent(QStringLiteral("K0011"), {{QStringLiteral("mode"), picked->name}});
}

void headSettingDialog::on_menu_closed()
{
    setSelectorLook(m_soundSelector, m_soundValue, false);
}

// Takes over the preset reported by the earbuds. If the type has no preset for the value, the
// entity is null, the number becomes -1 and the default text is shown. The -1 counts as unknown,
// so the next menu keeps "Custom".
void headSettingDialog::onVorxBindDeviceEQ(int eartype, int eq)
{
    m_currentSound = findSoundEffectEntity(eartype, eq);
    m_currentSoundValue = m_currentSound ? m_currentSound->value : -1;
    m_soundValue->setText(m_currentSound ? m_currentSound->name : tr("Default (balanced)"));
}

// Handles a game mode report. Example: "0" is shown and the user picks "1", which sets the pending
// flag; the report that follows shows the toast and clears the flag but leaves the text. A later
// report with the flag clear, such as a switch made on the earbuds, replaces mode and text.
void headSettingDialog::updateGameswitch(bool on)
{
    if (!m_gameChangePending) {
        delete m_currentGame;
        // This entity belongs to the dialog and is deleted with the next change, unlike the one
        // from findSoundEffectEntity.
        m_currentGame = findGameModeEntity(on ? QStringLiteral("1") : QStringLiteral("0"));
        m_gameValue->setText(m_currentGame->name);
    }
    Toast::instance()->show(0, on ? tr("Enabled. The latency will be reduced") : tr("Game mode disabled"));
    m_gameChangePending = false;
}

// Passes pair list and equalizer reports on and ignores other properties. The equalizer value is
// looked up with the type the earbuds have at that moment, since the presets differ by type.
void headSettingDialog::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    if (propertyID == E::PAIR_LIST)
        onVorxBindDevicePairList(newValue.value<QList<HeadsetPairListBean>>());
    else if (propertyID == E::EQ)
        onVorxBindDeviceEQ(m_manager->vorxModel()->connectDevice()->eqType(), newValue.toInt());
}

// Rebuilds the connect block from a complete list, not from changes. An empty list therefore
// leaves no rows and hides the history. The earbud type is read again each time, so the feature
// block follows a change of earbuds.
void headSettingDialog::onVorxBindDevicePairList(QList<HeadsetPairListBean> list)
{
    HeadsetModel *earbuds = m_manager->vorxModel()->connectDevice();
    const int deviceType = earbuds->deviceType();
    // Type 2 hides the feature block, type 3 shows game mode and sound, and other types show game
    // mode alone.
    bool feature = deviceType != 2;
    bool game = deviceType != 2;
    bool sound = deviceType == 3;
    int spacing = 32;
    // Comes after the type rules because it overrides them: this model shows the sound settings
    // without game mode, whatever its device type. With one group left there is no gap to keep.
    if (earbuds->equipmentType() == E::L47) {
        feature = true;
        game = false;
        sound = true;
        spacing = 0;
    }
    m_featureTitle->setVisible(feature);
    m_featureLine->setVisible(feature);
    m_gameGroup->setVisible(game);
    m_soundGroup->setVisible(sound);
    m_featureRow->setSpacing(spacing);

    m_currentEntries.clear();
    QList<HeadsetPairListBean> history;
    for (const HeadsetPairListBean &entry : list) {
        LOG_LINE(QStringLiteral("devicename=%1 connected=%2").arg(entry.name).arg(entry.connected));
        if (entry.connected)
            m_currentEntries << entry;
        else
            history << entry;
    }
    // Moves the entry of this dongle to the top while the others keep their order: phone, tablet,
    // dongle becomes dongle, phone, tablet. An unstable partition could shuffle the others.
    const QString dongleMac = m_manager->vorxModel()->mac();
    std::stable_partition(m_currentEntries.begin(), m_currentEntries.end(),
                          [&dongleMac](const HeadsetPairListBean &entry) { return entry.mac == dongleMac; });

    // Cleared just before refilling, because items created with the list as parent are appended to
    // what is there.
    emptyLists();
    for (const HeadsetPairListBean &entry : qAsConst(m_currentEntries)) {
        auto *item = new QListWidgetItem(m_currentList);
        item->setSizeHint(QSize(m_currentList->width(), 32));
        // The row is created without a parent; the list takes ownership here and deletes it with
        // the item.
        m_currentList->setItemWidget(item, makePairRow(entry, true));
    }
    for (const HeadsetPairListBean &entry : qAsConst(history)) {
        auto *item = new QListWidgetItem(m_historyList);
        item->setSizeHint(QSize(m_historyList->width() - 5, 32));
        m_historyList->setItemWidget(item, makePairRow(entry, false));
    }
    // 36 px per row plus 12: one entry gives 48, two give 84. This panel has no upper limit, so it
    // grows with the number of connected devices.
    m_currentPanel->setFixedHeight(36 * m_currentEntries.size() + 12);
    const bool hasHistory = !history.isEmpty();
    m_historyLabel->setVisible(hasHistory);
    m_historyPanel->setVisible(hasHistory);
    // One entry gives 64 and four give 172, which is also the limit. Five would need 208, so from
    // there on the rest is reached by scrolling.
    if (hasHistory)
        m_historyPanel->setFixedHeight(std::min(36 * history.size() + 28, 172));
}

// Builds one row: a connected device gets a disconnect icon, a historical one gets connect and
// delete. The click handlers hold their own copy of the entry, because the list it came from is
// gone by the time of a click.
QWidget *headSettingDialog::makePairRow(const HeadsetPairListBean &entry, bool current)
{
    auto *row = new QWidget;
    row->setFixedHeight(32);
    row->setObjectName(QStringLiteral("pairRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("QWidget#pairRow{background:transparent;}QWidget#pairRow:hover{background:#CCCCCC;border-radius:6px;}"));
    auto *box = new QHBoxLayout(row);
    box->setSpacing(0);
    box->setContentsMargins(12, 4, 4, 4);
    QLabel *name = deviceDialogText(row, entry.name, "t_14", "#111111");
    name->setObjectName(QStringLiteral("record_list_item_title"));
    // The stretch factor gives the name all the spare width, which pushes the icons to the right
    // edge.
    box->addWidget(name, 1);
    if (current) {
        HClickLabel *disconnectIcon = headSettingIcon(row, ":/img/Resources/image/ic_device_disconnect.png");
        disconnectIcon->setObjectName(QStringLiteral("disconnect"));
        box->addWidget(disconnectIcon);
        connect(disconnectIcon, &HClickLabel::clicked, this, [this, entry] { onDisconnect(entry); });
    } else {
        HClickLabel *connectIcon = headSettingIcon(row, ":/img/Resources/image/ic_device_connect.png");
        connectIcon->setObjectName(QStringLiteral("connect"));
        HClickLabel *deleteIcon = headSettingIcon(row, ":/img/Resources/image/ic_device_delete.png");
        deleteIcon->setObjectName(QStringLiteral("delete"));
        box->addWidget(connectIcon);
        box->addSpacing(4);
        box->addWidget(deleteIcon);
        connect(connectIcon, &HClickLabel::clicked, this, [this, entry] { onConnect(entry); });
        connect(deleteIcon, &HClickLabel::clicked, this, [this, entry] { onDelete(entry); });
    }
    return row;
}

// Asks for confirmation just when the entry is this dongle itself and the dongle is not a Vorx2.
// Other devices, and all entries on a Vorx2, are disconnected at once. Entries are compared by
// mac, while the command takes rawMac.
void headSettingDialog::onDisconnect(const HeadsetPairListBean &entry)
{
    if (entry.mac != m_manager->vorxModel()->mac() || m_manager->isVorx2()) {
        m_manager->disconnectHeadsetPair(entry.rawMac);
        return;
    }
    auto *confirm = new HeadsetPairDisconnectDialog(this);
    const QPointer<HeadsetPairDisconnectDialog> guard(confirm);
    // The command goes out before the dialog is closed. The guard turns null if the confirmation
    // has been deleted in the meantime, so closePop is not called on a dead object.
    connect(confirm, &HeadsetPairDisconnectDialog::sg_confirm, this, [this, guard, entry] {
        m_manager->disconnectHeadsetPair(entry.rawMac);
        if (guard)
            guard->closePop();
    });
    confirm->showPop();
}

// A Vorx2 connects straight away. With other dongles the user is asked first, as the earbuds drop
// their present connection before they take the new one.
void headSettingDialog::onConnect(const HeadsetPairListBean &entry)
{
    if (m_manager->isVorx2()) {
        m_manager->connectHeadsetPair(entry.rawMac);
        return;
    }
    auto *confirm = new BasePopDialog(this);
    confirm->oneUse = true;
    confirm->setTexts(tr("Connect to another device"), tr("The earbuds will be disconnected and then connected to\"%1\".").arg(entry.name),
                      tr("OK"), tr("Cancel"));
    // OK has closed it already.
    connect(confirm, &BasePopDialog::sg_confirm, this, [this, entry] { m_manager->connectHeadsetPair(entry.rawMac); });
    confirm->showPop();
}

// Asks on every dongle generation, unlike connect and disconnect. The handler works with the
// copied entry and not with the row, so a rebuild of the list while the question is open does no
// harm.
void headSettingDialog::onDelete(const HeadsetPairListBean &entry)
{
    auto *confirm = new HeadsetPairDeleteDialog(this);
    confirm->setName(entry.name);
    const QPointer<HeadsetPairDeleteDialog> guard(confirm);
    connect(confirm, &HeadsetPairDeleteDialog::sg_confirm, this, [this, guard, entry] {
        m_manager->deleteHeadsetPair(entry.rawMac);
        // The row is not removed here. It goes when the list asked for after this delay is
        // reported and the rows are rebuilt.
        queryLater("pairListRefresh", PairListRefreshMs, &VorxManager::getHeadsetPairList);
        if (guard)
            guard->closePop();
    });
    confirm->showPop();
}

// Narrows rows that are wider than their list, since the icons at the right end would otherwise be
// cut off: a row of 420 in a list of 390 becomes 390. Narrower rows keep their width, and an item
// without a widget is skipped.
void headSettingDialog::resizeEvent(QResizeEvent *event)
{
    BasePopupDialog::resizeEvent(event);
    for (WheelListWidget *list : {m_currentList, m_historyList}) {
        for (int i = 0; i < list->count(); ++i) {
            QWidget *row = list->itemWidget(list->item(i));
            if (row && row->width() > list->width())
                row->resize(list->width(), row->height());
        }
    }
}
