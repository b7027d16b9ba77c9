#pragma once

#include <QWidget>

class QPushButton;

// The device page while no dongle is present: asks for the dongle, opens the guides.
class outputDeviceView : public QWidget
{
    Q_OBJECT
public:
    explicit outputDeviceView(QWidget *parent = nullptr);

    QPushButton *userGuideButton() const { return m_userGuide; }
    QPushButton *issueButton() const { return m_issue; }

private:
    QPushButton *m_userGuide = nullptr;
    QPushButton *m_issue = nullptr;
};
