#pragma once

#include "device/presets/TouchTypeEntity.h"

#include <QMap>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

class ClickLabel;
class ComboxBaseEntity;
class ClickWidget;
class NormalComboxListMenu;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class VorxManager;

// The "Control" section of the earbud settings: one row per touch gesture of the connected
// earbuds with the function of each side, on a "Music" and a "Call" tab. A choice is sent to
// the earbuds; the labels show only what the earbuds report. Pages are built once per
// earbud type and kept. GUI thread only.
class headSettingDialogControlView : public QWidget
{
    Q_OBJECT
public:
    explicit headSettingDialogControlView(QWidget *parent = nullptr);
    ~headSettingDialogControlView() override;

    // What a side's value label shows for a report (touch key -> function) on an earbud type.
    static QString sideText(const TouchTypeEntity &te, int side, const QMap<int, int> &report, int earbudType);

    QStackedWidget *currentPages() const { return m_currentPages; }
    QStackedWidget *cachedPages(int earbudType) const { return m_pageCache.value(earbudType); }
    ClickLabel *musicTab() const { return m_musicTab; }
    ClickLabel *callTab() const { return m_callTab; }

signals:
    void sg_refreshUI();
    void sg_refreshTouchSetting(QVariant info);

public slots:
    void initWidget();
    QWidget *createLineWidget(TouchTypeEntity te);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

private:
    struct Side;
    QStackedWidget *makePages();
    void rebuildPages();
    void selectTab(int page);
    QWidget *makeSelector(QWidget *row, const TouchTypeEntity &te, int side);
    void openMenu(Side *side);

    QStackedWidget *m_currentPages = nullptr;
    QMap<int, QStackedWidget *> m_pageCache;
    VorxManager *m_manager = nullptr; // not owned
    bool m_built = false;
    QHBoxLayout *m_pagesHolder = nullptr;
    ClickLabel *m_musicTab = nullptr;
    ClickLabel *m_callTab = nullptr;
    std::vector<std::unique_ptr<Side>> m_sides;
};
