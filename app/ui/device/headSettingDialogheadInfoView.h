#pragma once

#include <QVariant>
#include <QWidget>

class QLabel;

// The "Info" section of the earbud settings: serial numbers and firmware versions of the
// left and right earbud and the charging case, as the connected earbuds' model reports them.
// It sends nothing. GUI thread only.
class headSettingDialogheadInfoView : public QWidget
{
    Q_OBJECT
public:
    explicit headSettingDialogheadInfoView(QWidget *parent = nullptr);

    // The six values: serials then versions, each left, right, case.
    QLabel *serialLabel(int side) const { return m_serials[side]; }
    QLabel *versionLabel(int side) const { return m_versions[side]; }

public slots:
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

private:
    QWidget *buildBlock(const QString &icon, const QString &heading, QLabel **values);
    void refresh();

    QLabel *m_serials[3] = {};
    QLabel *m_versions[3] = {};
};
