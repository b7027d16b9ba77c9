#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

// The device page (DEVICE); an empty page until the device page is built.
class DeviceView : public QWidget, public IDeviceView
{
    Q_OBJECT
public:
    explicit DeviceView(QWidget *parent = nullptr);

    void load() override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;

private:
    bool m_built = false;
};
