#pragma once

#include <QString>
#include <QWidget>

class HLabel;
class QPushButton;

// The device page while the dongle searches for earbuds; offers "Cancel".
class connectDeviceview : public QWidget
{
    Q_OBJECT
public:
    explicit connectDeviceview(QWidget *parent = nullptr);

    QString suffix() const { return m_suffix; }
    QString pictureName() const;
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void cancelConnect();

private:
    QString m_suffix;
    HLabel *m_picture = nullptr;
    QPushButton *m_cancel = nullptr;
};
