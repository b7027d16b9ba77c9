#pragma once

#include "device/beans/dongle/VorxBindDeviceListBean.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class HClickLabel;
class HLabel;
class QLabel;

// One row of the dongle's bound-device list: the device type's picture, name and
// connection state, with connect and delete buttons while the pointer is over it. It acts
// on nothing itself: the settings dialog answers its signals. GUI thread only.
class PairListWidgetItem : public QWidget
{
    Q_OBJECT
public:
    explicit PairListWidgetItem(QWidget *parent = nullptr);

    void setBean(const VorxBindDeviceListBean &entry);
    const VorxBindDeviceListBean &bean() const { return m_entry; }
    // The connected flag as the dialog learns it; the status text follows.
    void setConnected(bool connected);
    ushort iconType() const { return m_iconType; }

    // The picture of an icon type (0..9) in a connection state; empty above 9.
    static QString typePicture(ushort iconType, bool connected);

    // The parts, for the dialog and tests.
    HLabel *typeLabel() const { return m_typePicture; }
    QString typePicturePath() const { return m_picturePath; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *connectBox() const { return m_connectBox; }
    QLabel *deleteBox() const { return m_deleteBox; }
    HClickLabel *connectButton() const { return m_connectButton; }
    HClickLabel *deleteButton() const { return m_deleteButton; }

signals:
    void sg_deletePair(QByteArray mac);
    void sg_connectPair(QByteArray mac);

public slots:
    void onHeadsetType(QString mac, ushort htype);

protected:
    bool event(QEvent *event) override;

private:
    void onConnectClicked();
    void onDeleteClicked();
    void showPicture(const QString &path);
    QString statusText() const;

    HLabel *m_typePicture = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_connectBox = nullptr;
    QLabel *m_deleteBox = nullptr;
    HClickLabel *m_connectButton = nullptr;
    HClickLabel *m_deleteButton = nullptr;
    VorxBindDeviceListBean m_entry;
    ushort m_iconType = 0;
    QString m_picturePath;
};
