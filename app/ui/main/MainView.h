#pragma once

#include "ui/IScreenViews.h"

#include <QMap>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class ClickWidget;
class VorxManager;
class HLabel;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QVBoxLayout;

// The program's main window (MAIN): a tab column (device, records, settings) beside an
// inner stack of the three tab pages, inside an outer stack that puts full-window pages
// (recording, sign-in, firmware upgrade) in front. It lives in the system tray: closing
// only hides it and the tray menu's "Exit" ends the program; without a system tray,
// closing exits and Ctrl+W minimises. Created by the presenter manager, never parented,
// alive until exit. Starts recordings through the device controller. GUI thread only.
class MainView : public QWidget, public IMainView
{
    Q_OBJECT
public:
    explicit MainView(QWidget *parent = nullptr);
    ~MainView() override;

    // Builds the widgets on first use, then shows the window.
    void load() override;

    // The interval of the display-scale check after building (5000 ms); set before load.
    void setScaleCheckInterval(int ms) { m_scaleCheckMs = ms; }
    // Replaces the program exit (QCoreApplication::exit), for tests.
    void setExitForTesting(std::function<void(int)> exit) { m_exit = std::move(exit); }
    // Replaces the available area of the window's screen that a widening keeps the window
    // inside; an empty function restores the screen's own.
    void setScreenAreaForTesting(std::function<QRect()> area) { m_screenArea = std::move(area); }

    // For tests: each page's place in its stack by name, and the tray icon (null without a
    // system tray).
    QMap<QString, int> innerIndexes() const;
    QMap<QString, int> outerIndexes() const;
    QSystemTrayIcon *trayIcon() const { return m_tray; }

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void sg_CanShowAiView();

public slots:
    void addSubView(void *subview, QString subname) override;
    void loadSubView(QString name) override;
    void showTop() override;
    void removeSubView(QString subname) override;
    // Brings the window back (tray click, second program start).
    void bringToFront();
    // Offers a higher transcription grade.
    void onGradeLow();

private slots:
    void userOffline(qlonglong loginTime, QString city, QString loginClientName);
    void onStartAction(bool checked);
    void onNewVersion();
    void onExitAppAction();
    void onMaterialEdit(bool edit);
    void onMaterialAddPanel(int addWidth);
    void onRecordUpdateAPPminWidth(int width);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    // A recording or sign-in page whose screen closed.
    void onPageClosed(QString name);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct Tab
    {
        QPushButton *button = nullptr;
        QLabel *marker = nullptr;
        HLabel *icon = nullptr;
        QString selectedIcon;
        QString normalIcon;
    };

    void initWidget();
    QWidget *buildTabColumn(QWidget *parent);
    Tab buildTab(QWidget *parent, const QString &name, const QString &icon);
    void buildTray();
    void tabSelected(int type);
    void on_btn_Device_clicked();
    void on_btn_Record_clicked();
    void on_btn_Setting_clicked();
    void restorePosition();
    void exitProgram();
    // Takes a full-window page out of the outer stack, forgets it and deletes it later.
    void dropPage(QWidget *page);
    static QMap<QString, int> placesIn(const QStackedWidget *stack, const QMap<QString, QPointer<QWidget>> &pages);

    QSystemTrayIcon *m_tray = nullptr;
    Tab m_tabs[3];
    HLabel *m_updateDot = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_mainWidget = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_tabColumn = nullptr;
    ClickWidget *m_editCover = nullptr;
    QStackedWidget *m_stackMain = nullptr;

    // Pages given by the presenter manager; owned by the stacks. The pages of each stack by
    // name: a page is brought forward as a widget, whatever left the stack before it.
    QPointer<QWidget> m_materialView;
    QPointer<QWidget> m_loginView;
    QMap<QString, QPointer<QWidget>> m_innerPages;
    QMap<QString, QPointer<QWidget>> m_outerPages;
    bool m_suspend = false;
    QSize m_rememberedSize{-1, -1};
    bool m_built = false;
    bool m_trayAvailable = true;
    int m_scaleCheckMs = 5000;
    int m_scaleTimerId = 0;
    std::function<void(int)> m_exit;
    std::function<QRect()> m_screenArea;
    // Pixels the last widening for the AI panel fell short of what was asked, to fit the
    // screen; the next narrowing gives back only what was taken.
    int m_panelShortfall = 0;
    // Widens by addWidth, kept on the screen when the window was on it.
    void widenForPanel(int addWidth);
    VorxManager *m_vorxManager; // not owned: the process-wide device controller
};
