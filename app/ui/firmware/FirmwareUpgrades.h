#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

// The dongle firmware upgrade page (FIRMWAREUPGRADE); an empty page until the upgrade page is built.
class FirmwareUpgrades : public QWidget, public IGuideView
{
    Q_OBJECT
public:
    explicit FirmwareUpgrades(QWidget *parent = nullptr);

    void load() override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;

private:
    bool m_built = false;
};
