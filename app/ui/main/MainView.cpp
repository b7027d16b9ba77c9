/*
 * Builds the main window and decides which page it shows. An outer stack holds the tabbed main
 * page and the pages that fill the window, such as sign-in and recording; an inner stack beside
 * the tab column holds the device, material and setting pages. A tab click only emits onSwitch;
 * addSubView places a page under its name, loadSubView brings it forward by that name, and
 * dropPage takes an outer page out again. The window also looks after its position, its minimum
 * width, the tray icon and the end of the program.
 */
#include "ui/main/MainView.h"

#include "cloud/client/ClientInformationManager.h"
#include "cloud/signals/CommonSignals.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "core/toast/ToastSink.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EnumText.h"
#include "platform/window/WindowSystem.h"
#include "recording/RecordManager.h"
#include "ui/ClickWidget.h"
#include "ui/ConnectByName.h"
#include "ui/DisplayScaleRestoreDialog.h"
#include "ui/HLabel.h"
#include "ui/Toast.h"
#include "ui/UpdateTransferGradeDialog.h"
#include "ui/UpgradeWebView.h"
#include "ui/ViewNameEnum.h"
#include "usage/OpcodeManager.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimerEvent>
#include <QWidgetAction>

#include <algorithm>

namespace {

const QString kImages = QStringLiteral(":/img/Resources/image/");
constexpr int kMinHeight = 724;
constexpr int kMinWidth = 1065;
// Minimum width while the material page has its panel open; without the panel kMinWidth applies.
constexpr int kPanelMinWidth = 1424;
// The smallest x and y at which a restored window opens, and the fallback for both.
constexpr int kLeastPosition = 100;
constexpr int kScreenBottomReserve = 20;

QString image(const char *name)
{
    return kImages + QLatin1String(name);
}

// Whether some screen holds the point.
bool onAScreen(const QPoint &point)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&point](const QScreen *screen) { return screen->geometry().contains(point); });
}

} // namespace

// Only connects signals; the widgets come later, in initWidget. A slot connected here can
// therefore run before its widgets exist and has to test them for null.
MainView::MainView(QWidget *parent) : QWidget(parent), m_vorxManager(VorxManager::instance())
{
    setWindowIcon(QIcon(image("ic_title.ico")));
    setWindowTitle(QStringLiteral("nerbo"));
    connect(CommonSignals::instance(), &CommonSignals::common_offline, this, &MainView::userOffline);
    connect(ClientInformationManager::instance(), &ClientInformationManager::sg_newVersion, this,
            &MainView::onNewVersion);
    VorxModel *dongle = m_vorxManager->vorxModel();
    connect(dongle, &EquipmentModel::notifyPropertyIDChanged, this, [](int, QVariant, QVariant) {});
    connect(dongle->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &MainView::onConnectDevicePropertyIDChanged);
    connect(RecordManager::instance(), &RecordManager::gradeLow, this, &MainView::onGradeLow);
}

void MainView::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    LOG_LINE(QStringLiteral("headset %1 old=%2 new=%3")
                 .arg(enumToString<EquipmentNamespace::EquipmentPropertyID>(propertyID), oldValue.toString(),
                      newValue.toString()));
}

MainView::~MainView()
{
    LOG_LINE(QStringLiteral("~MainView"));
}

void MainView::load()
{
    initWidget();
    show();
}

void MainView::initWidget()
{
    LOG_LINE(QStringLiteral("initWidget"));
    // Both load and addSubView come here, whichever is first; later calls must not build the
    // widgets a second time.
    if (m_built)
        return;
    // The toast centres on this window; from now on the lower layers' messages show as toasts.
    ToastSink::install(Toast::instance(this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stack"));
    m_stack->setStyleSheet(QStringLiteral("QWidget#stack{background-color: rgba(0, 0, 0, 0);}"));
    m_layout->addWidget(m_stack, 1);

    m_mainWidget = new QWidget;
    m_mainWidget->setObjectName(QStringLiteral("mainWidget"));
    auto *start = new QAction(m_mainWidget);
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // The shortcut works not only while this window is the active one. An action reacts to its
    // shortcut only once a widget has it, hence the addAction call after each of the two.
    start->setShortcutContext(Qt::ApplicationShortcut);
    connect(start, &QAction::triggered, this, &MainView::onStartAction);
    m_mainWidget->addAction(start);
    auto *hideWindow = new QAction(m_mainWidget);
    hideWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    hideWindow->setShortcutContext(Qt::ApplicationShortcut);
    connect(hideWindow, &QAction::triggered, this, [this] {
        // Without a tray a hidden window is out of reach: minimise instead.
        if (m_trayAvailable)
            hide();
        else
            showMinimized();
    });
    m_mainWidget->addAction(hideWindow);

    m_grid = new QGridLayout(m_mainWidget);
    m_grid->setSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setAlignment(Qt::AlignCenter);
    m_tabColumn = buildTabColumn(m_mainWidget);
    m_grid->addWidget(m_tabColumn, 0, 0);

    // A transparent sheet over the left edge of the window, in no layout: 328 pixels cover the 64
    // of the tab column and 264 of the page beside it. While it is shown, a click there gives the
    // toast instead of reaching a tab.
    m_editCover = new ClickWidget(this);
    m_editCover->setObjectName(QStringLiteral("edit-cover"));
    m_editCover->setFixedSize(328, kMinHeight);
    m_editCover->setStyleSheet(QStringLiteral("QWidget#edit-cover{background:rgba(0, 0, 0, 0)}"));
    m_editCover->hide();
    connect(m_editCover, &ClickWidget::clicked, this,
            [] { Toast::instance()->show(2, tr("Save or exit the edit mode first")); });

    m_stackMain = new QStackedWidget(m_mainWidget);
    m_stackMain->setObjectName(QStringLiteral("stack_Main"));
    m_stackMain->setStyleSheet(QStringLiteral("QWidget#stack_Main{background-color:#f9f9f9}"));
    m_grid->addWidget(m_stackMain, 0, 1);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 9);
    // The first widget of a stack becomes its current one, so the tabbed page shows until
    // loadSubView chooses another.
    m_stack->insertWidget(0, m_mainWidget);
    setMinimumSize(kMinWidth, kMinHeight);

    // Done before load shows the window, so that it opens at its place instead of jumping there.
    restorePosition();
    buildTray();

    m_built = true;
    LOG_LINE(QStringLiteral("initWidget done"));
    // Meant for a single run: timerEvent kills the timer when it first fires.
    m_scaleTimerId = startTimer(m_scaleCheckMs, Qt::CoarseTimer);
}

QWidget *MainView::buildTabColumn(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("tabColumn"));
    column->setStyleSheet(QStringLiteral("background: #DDDDDD;"));
    column->setFixedWidth(64);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(0);
    logoRow->setContentsMargins(18, 40, 18, 21);
    auto *logo = new HLabel(column);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(28, 19);
    logo->setPixmap(QPixmap(image("ic_logo.png")));
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    logoRow->addWidget(logo);
    layout->addLayout(logoRow);

    // The two lists run in parallel, and their order fixes the tab numbers used by tabSelected and
    // the click slots: 0 device, 1 record, 2 setting.
    const char *names[] = {"home_tab_device", "home_tab_record", "home_tab_setting"};
    const char *icons[] = {"device", "record", "setting"};
    for (int i = 0; i < 3; ++i) {
        layout->addSpacing(12);
        m_tabs[i] = buildTab(column, QString::fromLatin1(names[i]), QString::fromLatin1(icons[i]));
        layout->addWidget(m_tabs[i].button);
    }
    layout->addStretch();

    // The update dot of the setting tab, after the side marker's stretch.
    auto *dotRow = new QHBoxLayout;
    // The margins and the dot take 22 + 8 + 18 = 48 pixels, which with the 16 of the side marker
    // fill the button's 64. While the marker is hidden, the stretch takes up its room and the dot
    // stays in place.
    dotRow->setContentsMargins(22, 12, 18, 31);
    m_updateDot = new HLabel(m_tabs[2].button);
    m_updateDot->setObjectName(QStringLiteral("updateDot"));
    m_updateDot->setFixedSize(8, 8);
    m_updateDot->setPixmap(
        QPixmap(image("ic_tab_setting_update_n.png")).scaled(8, 8, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_updateDot->setStyleSheet(QStringLiteral("width: 8px;height: 8px;padding:0px 0px;background:rgba(0, 0, 0, 0)"));
    m_updateDot->hide();
    dotRow->addWidget(m_updateDot);
    // The cast holds because buildTab gives each button a QHBoxLayout; a layout of another kind
    // there would break it.
    static_cast<QBoxLayout *>(m_tabs[2].button->layout())->addLayout(dotRow);

    connect(m_tabs[0].button, &QPushButton::clicked, this, &MainView::on_btn_Device_clicked, Qt::DirectConnection);
    connect(m_tabs[1].button, &QPushButton::clicked, this, &MainView::on_btn_Record_clicked, Qt::DirectConnection);
    connect(m_tabs[2].button, &QPushButton::clicked, this, &MainView::on_btn_Setting_clicked, Qt::DirectConnection);
    return column;
}

MainView::Tab MainView::buildTab(QWidget *parent, const QString &name, const QString &icon)
{
    Tab tab;
    tab.selectedIcon = kImages + QStringLiteral("ic_tab_%1_s.png").arg(icon);
    tab.normalIcon = kImages + QStringLiteral("ic_tab_%1_n.png").arg(icon);
    tab.button = new QPushButton(parent);
    tab.button->setObjectName(name);
    tab.button->setFocusPolicy(Qt::NoFocus);
    tab.button->setStyleSheet(
        QStringLiteral("QPushButton{width: 64px;height: 52px;padding:0px 0px;background:rgba(0, 0, 0, 0);border:none}"));
    auto *row = new QHBoxLayout(tab.button);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    tab.marker = new QLabel(tab.button);
    tab.marker->setObjectName(name + QStringLiteral("_side"));
    tab.marker->setFixedSize(16, 52);
    tab.marker->setMargin(0);
    tab.marker->setPixmap(QPixmap(image("ic_side.png")).scaled(16, 52, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    tab.marker->setStyleSheet(QStringLiteral("background: transparent;"));
    tab.marker->hide();
    row->addWidget(tab.marker);
    row->addStretch();
    // The icon is not put in the row: it lies over the whole 64 x 52 button, so the marker cannot
    // shift it when it comes or goes.
    tab.icon = new HLabel(tab.button);
    tab.icon->setObjectName(name + QStringLiteral("_icon"));
    tab.icon->setFixedSize(64, 52);
    tab.icon->setMinimumSize(64, 52);
    tab.icon->setAlignment(Qt::AlignCenter);
    tab.icon->setStyleSheet(QStringLiteral("background: transparent;"));
    tab.icon->setPixmap(QPixmap(tab.normalIcon));
    return tab;
}

void MainView::buildTray()
{
    // Also decides what closing the window and Ctrl+W do. Without a tray m_tray is not made, so
    // its users test it for null.
    m_trayAvailable = WindowSystem::isSystemTrayAvailable();
    if (!m_trayAvailable) {
        LOG_LINE(QStringLiteral("no system tray: closing the window ends the program, Ctrl+W minimises it"));
        return;
    }
    m_tray = new QSystemTrayIcon(this);
    m_tray->setIcon(QIcon(image("ic_title.png")));
    m_tray->setToolTip(QStringLiteral("Quillor"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single or a double click brings the window back. Other reasons, such as the click that
        // opens the context menu, are left alone.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            bringToFront();
    });
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("trayMenu"));
    // A widget action lets a label stand in the menu, which can be centred and can change its
    // background under the mouse. The action takes over the label, and the menu owns the action.
    auto *exitAction = new QWidgetAction(menu);
    auto *exitLabel = new QLabel(tr("Exit"), menu);
    exitLabel->setAlignment(Qt::AlignCenter);
    exitLabel->setStyleSheet(QStringLiteral(
        "QLabel{margin: 0px;padding:4px;background:#F9F9F9;font-size:14px;}QLabel:hover{margin: "
        "0px;padding:4px;background:#FFFFFF;font-size:14px;}"));
    exitAction->setDefaultWidget(exitLabel);
    exitAction->setObjectName(QStringLiteral("trayExit"));
    menu->addAction(exitAction);
    connect(exitAction, &QAction::triggered, this, &MainView::onExitAppAction);
    m_tray->setContextMenu(menu);
    m_tray->setVisible(true);
}

void MainView::restorePosition()
{
    VorxSetting *settings = VorxSetting::instance();
    const QString xText = settings->getCommonValue(QLatin1String(SettingKeys::WindowsPointX),
                                                   QLatin1String(SettingKeys::WindowsPointDefault));
    const QString yText = settings->getCommonValue(QLatin1String(SettingKeys::WindowsPointY),
                                                   QLatin1String(SettingKeys::WindowsPointDefault));
    // Text that is no number counts as 0, and anything below 100 is raised to 100: "40" and "300"
    // give (100, 300).
    QPoint position(qMax(kLeastPosition, xText.toInt()), qMax(kLeastPosition, yText.toInt()));
    // A position on no screen (a monitor was removed) would open the window out of reach.
    if (!onAScreen(position))
        position = QPoint(kLeastPosition, kLeastPosition);
    LOG_LINE(QStringLiteral("initWidget x=%1 y=%2").arg(xText, yText));
    move(position);
}

// Changes only the look of the tabs: one marker and one selected icon, the other two back to
// normal. It switches no page and emits nothing; a number outside 0 to 2 leaves the tabs as they
// are.
void MainView::tabSelected(int type)
{
    LOG_LINE(QStringLiteral("tabSelected %1").arg(type));
    if (type < 0 || type > 2)
        return;
    for (int i = 0; i < 3; ++i) {
        m_tabs[i].marker->setVisible(i == type);
        m_tabs[i].icon->setPixmap(QPixmap(i == type ? m_tabs[i].selectedIcon : m_tabs[i].normalIcon));
    }
}

void MainView::on_btn_Device_clicked()
{
    tabSelected(0);
    LOG_LINE(QStringLiteral("device tab"));
    // The tab is marked at once, but the stacks stay as they are until loadSubView is called with
    // the page's name.
    emit onSwitch(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
}

void MainView::on_btn_Record_clicked()
{
    // The marker doubles as the record of the selected tab. A click on the page already shown
    // requests nothing and adds no usage event.
    if (m_tabs[1].marker->isVisible()) {
        LOG_LINE(QStringLiteral("record tab already selected"));
        return;
    }
    tabSelected(1);
    LOG_LINE(QStringLiteral("record tab"));
    // Until addSubView has stored the material page, its list is requested as well, after the page
    // that holds it. The test comes before the first emit because that request may already bring
    // the page in.
    if (!m_materialView) {
        emit onSwitch(QStringLiteral("MATERIAL"), QStringLiteral("MAIN"));
        emit onSwitch(QStringLiteral("MATERIALLIST"), QStringLiteral("MATERIAL"));
    } else {
        emit onSwitch(QStringLiteral("MATERIAL"), QStringLiteral("MAIN"));
    }
    OpcodeManager::instance()->addEvent(UsageEvent::K0014);
}

void MainView::on_btn_Setting_clicked()
{
    tabSelected(2);
    LOG_LINE(QStringLiteral("setting tab"));
    emit onSwitch(QStringLiteral("SETTING"), QStringLiteral("MAIN"));
}

// The pointer must have been an IBaseView pointer when it became void, as it is cast back to
// exactly that type before the cast across to QWidget. Null, or a view that is no widget, is
// passed over without a message.
void MainView::addSubView(void *subview, QString subname)
{
    if (!m_built)
        initWidget();
    // The pages are other screens' views: they are placed as widgets and joined by name.
    QWidget *page = dynamic_cast<QWidget *>(static_cast<IBaseView *>(subview));
    if (!page)
        return;
    QStackedWidget *stack = nullptr;
    // The name decides the stack: pages beside the tabs go to the inner one, pages that cover the
    // tabs to the outer one. An unknown name places nothing.
    switch (viewNameToEnum(subname)) {
    case ViewNameEnumClass::DEVICE:
        stack = m_stackMain;
        break;
    case ViewNameEnumClass::MATERIAL:
        // Kept apart from the map because loadSubView asks this page to close its AI view and the
        // record tab checks whether it is there.
        m_materialView = page;
        stack = m_stackMain;
        connectByName(page, SIGNAL(sg_edit(bool)), this, SLOT(onMaterialEdit(bool)));
        connectByName(page, SIGNAL(sg_addPanel(int)), this, SLOT(onMaterialAddPanel(int)));
        // Runs the other way round from the two above: the window signals, the page listens.
        connectByName(this, SIGNAL(sg_CanShowAiView()), page, SLOT(on_CanShowAiView()));
        break;
    case ViewNameEnumClass::SETTING:
        stack = m_stackMain;
        break;
    case ViewNameEnumClass::RECORD:
        stack = m_stack;
        connectByName(page, SIGNAL(sg_updateAPPminWidth(int)), this, SLOT(onRecordUpdateAPPminWidth(int)));
        connectByName(page, SIGNAL(onClose(QString)), this, SLOT(onPageClosed(QString)));
        break;
    case ViewNameEnumClass::LOGIN:
        m_loginView = page;
        stack = m_stack;
        connectByName(page, SIGNAL(onClose(QString)), this, SLOT(onPageClosed(QString)));
        break;
    case ViewNameEnumClass::FIRMWAREUPGRADE:
        stack = m_stack;
        break;
    case ViewNameEnumClass::SUSPEND:
        // Takes no place in the stacks; for this name loadSubView hides the main window instead.
        LOG_LINE(QStringLiteral("ADD SUSPEND"));
        return;
    default:
        return;
    }
    // The stack becomes the page's parent. Adding does not bring the page forward, unless the
    // stack was empty; that is left to loadSubView. The maps hold guarded pointers, so a page
    // deleted elsewhere reads as null there.
    const int index = stack->addWidget(page);
    LOG_LINE(QStringLiteral("addSubView %1 index=%2").arg(subname).arg(index));
    (stack == m_stackMain ? m_innerPages : m_outerPages).insert(subname, page);
}

// Asks the stack for each index afresh instead of storing it, since removing a page moves the
// later ones down: with pages at 1 and 2, taking out the first leaves the other at 1. Deleted
// pages, pages no longer in the stack and a stack not yet built are left out.
QMap<QString, int> MainView::placesIn(const QStackedWidget *stack, const QMap<QString, QPointer<QWidget>> &pages)
{
    QMap<QString, int> places;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        const int index = stack && it.value() ? stack->indexOf(it.value()) : -1;
        if (index >= 0)
            places.insert(it.key(), index);
    }
    return places;
}

QMap<QString, int> MainView::innerIndexes() const
{
    return placesIn(m_stackMain, m_innerPages);
}

QMap<QString, int> MainView::outerIndexes() const
{
    return placesIn(m_stack, m_outerPages);
}

void MainView::loadSubView(QString name)
{
    LOG_LINE(QStringLiteral("loadSubView %1 maximized=%2").arg(name).arg(isMaximized()));
    if (name == QLatin1String("SUSPEND")) {
        // Remembered for bringToFront, which then asks for the caption window during a recording.
        // Loading a page of another name clears it.
        m_suspend = true;
        hide();
        return;
    }
    m_suspend = false;
    // An inner page needs both steps: the outer stack must show the tabbed page and the inner
    // stack the page itself. A name in neither map leaves the stacks unchanged.
    if (QWidget *page = m_innerPages.value(name)) {
        m_stack->setCurrentWidget(m_mainWidget);
        m_stackMain->setCurrentWidget(page);
        tabSelected(name == QLatin1String("DEVICE") ? 0 : name == QLatin1String("MATERIAL") ? 1 : 2);
    }
    if (QWidget *page = m_outerPages.value(name))
        m_stack->setCurrentWidget(page);
    // Returns before the minimum size is reset: on this page the width follows the panel, through
    // onMaterialAddPanel.
    if (name == QLatin1String("MATERIAL")) {
        emit sg_CanShowAiView();
        return;
    }
    // The page is known here only as a widget, so its slot is called by name. The minimum is set
    // after this call, so it ends at 1065 x 724 even if the open panel had raised it to 1424.
    if (m_materialView && !isMaximized())
        QMetaObject::invokeMethod(m_materialView, "on_CloseAiView");
    setMinimumSize(kMinWidth, kMinHeight);
}

void MainView::removeSubView(QString subname)
{
    if (subname != QLatin1String("LOGIN") || !m_loginView)
        return;
    LOG_LINE(QStringLiteral("removeSubView %1").arg(subname));
    // The sign-in screen is done: it closes, so that its presenter goes as well as its page.
    QWidget *page = m_loginView;
    // The page's onClose is connected to onPageClosed, which drops the page and clears
    // m_loginView. If the call fails, or the pointer still holds the page afterwards, nothing has
    // dropped it and it is done here.
    if (!QMetaObject::invokeMethod(page, "onClose", Q_ARG(QString, subname)) || m_loginView == page)
        dropPage(page);
}

void MainView::onPageClosed(QString name)
{
    // The page is taken from the sender, not looked up by name; the name is only logged. Called
    // directly, not by a signal, this has no sender and dropPage returns at once.
    auto *page = qobject_cast<QWidget *>(sender());
    LOG_LINE(QStringLiteral("page closed %1").arg(name));
    dropPage(page);
}

void MainView::dropPage(QWidget *page)
{
    // Makes a second call for the same page harmless: once removed, it has no index in the stack.
    if (!page || !m_stack || m_stack->indexOf(page) < 0)
        return;
    // The main page is chosen before the removal; otherwise the stack would pick a remaining page
    // by itself.
    if (m_stack->currentWidget() == page)
        m_stack->setCurrentWidget(m_mainWidget);
    m_stack->removeWidget(page);
    // Also clears out names whose page has been destroyed in the meantime.
    for (auto it = m_outerPages.begin(); it != m_outerPages.end();) {
        if (!it.value() || it.value() == page)
            it = m_outerPages.erase(it);
        else
            ++it;
    }
    if (m_loginView == page)
        m_loginView = nullptr;
    // The page may be inside a call of its own (its close signal): it goes on the next turn.
    page->deleteLater();
}

void MainView::showTop()
{
    WindowSystem::setForegroundWindow(this);
}

void MainView::bringToFront()
{
    // During a recording moved to the caption window, the caption window comes back.
    if (m_vorxManager->isRecording() && m_suspend) {
        emit onSwitch(QStringLiteral("SUSPEND"), QString());
        return;
    }
    // showNormal makes a hidden window visible and brings a minimised one back.
    showTop();
    showNormal();
}

void MainView::closeEvent(QCloseEvent *event)
{
    LOG_LINE(QStringLiteral("closeEvent"));
    if (!m_trayAvailable) {
        // Nothing would bring a hidden window back: close ends the program as "Exit" does.
        event->accept();
        onExitAppAction();
        return;
    }
    // With a tray, closing only hides. The ignored event tells Qt that the window was not closed,
    // and the program runs on.
    hide();
    event->ignore();
}

void MainView::resizeEvent(QResizeEvent *event)
{
    m_rememberedSize = size();
    QWidget::resizeEvent(event);
}

void MainView::showEvent(QShowEvent *event)
{
    LOG_LINE(QStringLiteral("showEvent %1x%2").arg(width()).arg(height()));
    // Gives the window back the size noted by the last resizeEvent, so hiding it to the tray does
    // not lose it. Before any resize the size is invalid and the minimum is taken.
    resize(m_rememberedSize.isValid() ? m_rememberedSize : minimumSize());
    QWidget::showEvent(event);
}

void MainView::moveEvent(QMoveEvent *event)
{
    // The frame position is what move() takes back, whatever the window manager's frame.
    const QPoint framePosition = pos();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect area = screen->geometry();
        // Saves the corner only where the window can be reached again, more than 20 pixels above
        // the bottom of its screen. On a screen from 0 to 1080 a y of 1059 is saved and 1060 is
        // not. With no fitting screen the earlier saved position stays.
        if (area.contains(framePosition) && area.y() + area.height() - framePosition.y() > kScreenBottomReserve) {
            VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::WindowsPointX),
                                                    QString::number(framePosition.x()));
            VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::WindowsPointY),
                                                    QString::number(framePosition.y()));
            break;
        }
    }
    QWidget::moveEvent(event);
}

void MainView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_scaleTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    LOG_LINE(QStringLiteral("timerEvent"));
    // Killed before anything else, so the check runs once for each start of the timer.
    killTimer(m_scaleTimerId);
    m_scaleTimerId = 0;
    VorxSetting *settings = VorxSetting::instance();
    if (settings->getSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart),
                                 QLatin1String(SettingKeys::DisplayScaleRestartDefault))
        == QLatin1String("1")) {
        auto *dialog = new DisplayScaleRestoreDialog(this);
        dialog->showPop();
        // Reset without looking at the user's answer: the dialog comes once for each time the
        // value is set to 1.
        settings->setSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart), QStringLiteral("0"));
    }
}

void MainView::userOffline(qlonglong loginTime, QString city, QString loginClientName)
{
    const QString userId = UserManager::instance()->userId();
    LOG_LINE(QStringLiteral("Suspicious login status loginTime=%1 city=%2 loginClientName=%3 userId=%4")
                 .arg(loginTime)
                 .arg(city, loginClientName, userId));
    // With nobody signed in there is no session to end, so neither the sign-in page nor the toast
    // is wanted.
    if (userId.isEmpty())
        return;
    emit onSwitch(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
    UserManager::instance()->loginOut();
    Toast::instance()->show(2, tr("Suspicious login status"));
}

void MainView::onStartAction(bool)
{
    LOG_LINE(tr("Shortcut key for triggering recording"));
    // The cover catches clicks but no shortcuts, so its visibility, the sign of edit mode, is
    // tested here too.
    if (m_editCover && m_editCover->isVisible()) {
        Toast::instance()->show(2, tr("Save or exit the edit mode first"));
        return;
    }
    // -1: the controller chooses a call or a normal recording from the dongle's call state.
    const QString refusal = m_vorxManager->startRecord(-1);
    // An empty text means that the start was not refused; otherwise it holds the message for the
    // user.
    if (!refusal.isEmpty())
        Toast::instance()->show(2, refusal);
}

void MainView::onNewVersion()
{
    LOG_LINE(QStringLiteral("onNewVersion"));
    // The signal is connected in the constructor, before initWidget makes the dot.
    if (m_updateDot)
        m_updateDot->show();
}

void MainView::onExitAppAction()
{
    // Hidden first, so that no click on the icon brings the window back while the program ends. It
    // is null without a tray, where closeEvent leads here.
    if (m_tray)
        m_tray->hide();
    m_vorxManager->unlock();
    LOG_LINE(QStringLiteral("app exit: ") + UserManager::instance()->userId());
    exitProgram();
}

void MainView::exitProgram()
{
    // This alone does not end the program, since with a tray this window answers a close by
    // hiding. The exit call below ends the event loop, or m_exit takes its place when one is set.
    QApplication::closeAllWindows();
    if (m_exit)
        m_exit(0);
    else
        QCoreApplication::exit(0);
}

void MainView::onMaterialEdit(bool edit)
{
    if (!m_editCover)
        return;
    m_editCover->setVisible(edit);
    // Puts the cover above its sibling widgets; below them it would catch no clicks.
    if (edit)
        m_editCover->raise();
}

void MainView::onMaterialAddPanel(int addWidth)
{
    LOG_LINE(QStringLiteral("onMaterialAddPanel %1").arg(addWidth));
    // 1 and -1: the panel came or went without a change of width; only the minimum follows.
    if (addWidth < 0) {
        // Lowered before the resize, which could not go below the wider minimum otherwise.
        setMinimumSize(kMinWidth, kMinHeight);
        // Takes back only what opening really added. With 360 asked for and a shortfall of 75, the
        // window shrinks by 285. The min keeps a closing panel from ever widening the window.
        if (addWidth < -1 && !isMaximized())
            resize(width() + std::min(0, addWidth + m_panelShortfall), height());
        m_panelShortfall = 0;
    } else if (addWidth > 0) {
        // Cleared here because a maximised window, or a panel that needs no width, adds nothing
        // that closing would have to take back; widenForPanel sets its own value.
        m_panelShortfall = 0;
        if (addWidth > 1 && !isMaximized()) {
            widenForPanel(addWidth);
            return;
        }
        setMinimumSize(kPanelMinWidth, kMinHeight);
    }
}

void MainView::widenForPanel(int addWidth)
{
    const QScreen *current = screen();
    // A function set in m_screenArea takes the place of the real screen. With neither, the area is
    // invalid and the window grows by the full width.
    const QRect area = m_screenArea ? m_screenArea() : (current ? current->availableGeometry() : QRect());
    const QRect frame = frameGeometry();
    // A window already wider than its screen, or off it, is the user's choice and grows as asked.
    const bool onScreen = area.isValid() && frame.left() >= area.left() && frame.right() <= area.right();
    // On a screen 1366 wide, with a frame 16 wider than the content, the limit is 1350. A window
    // of 1065 asked to grow by 360 wants 1425 and gets 1350, with a shortfall of 75; closing the
    // panel then leads back to 1350 - 285 = 1065.
    int target = width() + addWidth;
    if (onScreen)
        target = std::max(width(), std::min(target, area.width() - (frame.width() - width())));
    // Worked out before setMinimumSize, which can widen the window itself and so change width().
    m_panelShortfall = width() + addWidth - target;
    // The widened minimum never exceeds what the screen let the window take.
    setMinimumSize(std::min(kPanelMinWidth, m_panelShortfall > 0 ? target : kPanelMinWidth), kMinHeight);
    resize(target, height());
    // The right edge is fixed by moving left, never past the left edge of the area. QRect's
    // right() is the last pixel inside, hence the + 1.
    if (onScreen && frameGeometry().right() > area.right())
        move(std::max(area.left(), area.right() + 1 - frameGeometry().width()), y());
}

void MainView::onRecordUpdateAPPminWidth(int width)
{
    setMinimumSize(width, kMinHeight);
    // Qt sends no resize event for an unchanged size; the extra pixel makes sure that one follows.
    resize(this->width() + 1, height());
}

void MainView::onGradeLow()
{
    auto *dialog = new UpdateTransferGradeDialog(this);
    connect(dialog, &UpdateTransferGradeDialog::upgraded, this, [this, dialog](bool yes) {
        LOG_LINE(QStringLiteral("more language update grade %1").arg(yes ? QStringLiteral("ok") : QStringLiteral("cancel")));
        // Ended here, not through closePop, which reports a cancel of its own (as does a close).
        dialog->hide();
        // Deleted on a later turn, because this code runs inside a signal of the dialog itself.
        dialog->deleteLater();
        if (yes) {
            auto *web = new UpgradeWebView(this);
            web->showPop();
        }
    });
    // Shown only after the connection is made, so that no answer can be missed.
    dialog->showPop();
}
