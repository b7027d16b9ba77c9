#pragma once

#include <QPointer>
#include <QWidget>

class DeviceDisConnectInOutErrDialog;
class DeviceInOutErrDialog;
class HLabel;
class QLabel;
class QPushButton;

// One of the dongle card's two device cards: the PC's default recording or playback
// device, a "Mic turned off" mark and a "Rectify" button that opens the sound help. The two
// help dialogs are made with the card and shown again and again; one that is gone is made
// anew by the next "Rectify".
class inputDeviceviewCard : public QWidget
{
    Q_OBJECT
public:
    explicit inputDeviceviewCard(QWidget *parent = nullptr);

    void closeErrDialogs();

    HLabel *icon() const { return m_icon; }
    QPushButton *rectifyButton() const { return m_rectify; }
    QLabel *title() const { return m_title; }
    QLabel *micOffMark() const { return m_micOff; }
    QLabel *deviceName() const { return m_name; }
    // The help dialogs, null while one is gone.
    DeviceInOutErrDialog *errDialog() const;
    DeviceDisConnectInOutErrDialog *disconnectedErrDialog() const;

signals:
    void clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onRectifyClicked();

    HLabel *m_icon = nullptr;
    QPushButton *m_rectify = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_micOff = nullptr;
    QLabel *m_name = nullptr;
    QPointer<DeviceInOutErrDialog> m_errDialog;
    QPointer<DeviceDisConnectInOutErrDialog> m_disconnectedDialog;
};
