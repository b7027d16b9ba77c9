#pragma once

#include "device/beans/headset/HeadsetPairListBean.h"
#include "ui/BasePopupDialog.h"

#include <QList>
#include <QVariant>

class ClickWidget;
class GameModeEntity;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QScrollArea;
class SoundEffectEntity;
class VorxManager;
class WheelListWidget;
class headSettingDialogControlView;
class headSettingDialogheadInfoView;

// The settings of the earbuds connected through the dongle: game mode and sound preset,
// the earbuds' own pairing list (connected now and before) with connect, disconnect and
// delete, the touch controls and the serials and versions. Made once by the device page,
// shown again and again, never deleted on close. It changes the earbuds only through the
// device controller; every value shown follows the models' reports. GUI thread only.
class headSettingDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    static constexpr int QueryStepMs = 100;
    static constexpr int PairListRefreshMs = 300;

    explicit headSettingDialog(QWidget *parent = nullptr);
    ~headSettingDialog() override;

    void getView() override;
    void updateGameswitch(bool on);

    // The parts, for the device page and tests.
    QLabel *featureTitle() const { return m_featureTitle; }
    QWidget *gameGroup() const { return m_gameGroup; }
    QWidget *soundGroup() const { return m_soundGroup; }
    QLabel *featureSeparator() const { return m_featureLine; }
    QHBoxLayout *featureRow() const { return m_featureRow; }
    ClickWidget *gameSelector() const { return m_gameSelector; }
    ClickWidget *soundSelector() const { return m_soundSelector; }
    QLabel *gameValue() const { return m_gameValue; }
    QLabel *soundValue() const { return m_soundValue; }
    QWidget *currentPanel() const { return m_currentPanel; }
    QWidget *historyPanel() const { return m_historyPanel; }
    QLabel *historyLabel() const { return m_historyLabel; }
    WheelListWidget *currentList() const { return m_currentList; }
    WheelListWidget *historyList() const { return m_historyList; }
    headSettingDialogControlView *controlView() const { return m_controlView; }
    headSettingDialogheadInfoView *infoView() const { return m_infoView; }

public slots:
    void closePop() override;
    void onVorxPullingOut();
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void gamelistItemSelected(int index);
    void on_game_closed();
    void listItemSelected(int index);
    void on_menu_closed();
    void onVorxBindDeviceEQ(int eartype, int eq);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onVorxBindDevicePairList(QList<HeadsetPairListBean> list);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildFeature(QWidget *parent);
    QWidget *buildConnect(QWidget *parent);
    ClickWidget *makeSelector(QWidget *parent, QLabel **value, const QString &text);
    void setSelectorLook(ClickWidget *selector, QLabel *value, bool selected);
    QWidget *makePairRow(const HeadsetPairListBean &entry, bool current);
    void onDisconnect(const HeadsetPairListBean &entry);
    void onConnect(const HeadsetPairListBean &entry);
    void onDelete(const HeadsetPairListBean &entry);
    void emptyLists();
    // Sends query once after ms, from a single-shot child timer of that name ("gameModeQuery",
    // "touchQuery", "eqQuery", "pairListRefresh"), which goes once it has fired.
    void queryLater(const char *name, int ms, void (VorxManager::*query)());

    VorxManager *m_manager = nullptr; // not owned
    QList<GameModeEntity *> m_gameOptions;      // owned
    QList<SoundEffectEntity *> m_soundOptions;  // owned
    GameModeEntity *m_currentGame = nullptr;    // owned
    SoundEffectEntity *m_currentSound = nullptr; // from the preset cache or m_soundOptions, not owned
    int m_currentSoundValue = -1;
    QList<HeadsetPairListBean> m_currentEntries;
    bool m_gameChangePending = false;

    QLabel *m_featureTitle = nullptr;
    QLabel *m_featureLine = nullptr;
    QHBoxLayout *m_featureRow = nullptr;
    QWidget *m_gameGroup = nullptr;
    QWidget *m_soundGroup = nullptr;
    ClickWidget *m_gameSelector = nullptr;
    ClickWidget *m_soundSelector = nullptr;
    QLabel *m_gameValue = nullptr;
    QLabel *m_soundValue = nullptr;
    QLabel *m_gameArrow = nullptr;
    QLabel *m_soundArrow = nullptr;
    QWidget *m_currentPanel = nullptr;
    QWidget *m_historyPanel = nullptr;
    QLabel *m_historyLabel = nullptr;
    WheelListWidget *m_currentList = nullptr;
    WheelListWidget *m_historyList = nullptr;
    headSettingDialogControlView *m_controlView = nullptr;
    headSettingDialogheadInfoView *m_infoView = nullptr;
    QScrollArea *m_scroll = nullptr;
};
