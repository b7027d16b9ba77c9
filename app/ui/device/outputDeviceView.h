#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The device page while no dongle is open: asks for the dongle, or, while the system
// refuses this user the plugged-in dongle, says so and what to do; opens the guides.
class outputDeviceView : public QWidget
{
    Q_OBJECT
public:
    explicit outputDeviceView(QWidget *parent = nullptr);

    // Shows the refusal and what to do instead of the request to connect, or back.
    void showOpenDenied(bool denied);

    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QPushButton *userGuideButton() const { return m_userGuide; }
    QPushButton *issueButton() const { return m_issue; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_userGuide = nullptr;
    QPushButton *m_issue = nullptr;
};
