#pragma once

#include <QWidget>

class ClickLabel;

// The back button of the sign-in pages: a grey 32 x 32 square around a 16 x 16 arrow label.
// A click on the arrow emits clicked. Owners hide it where a page has nowhere to go back to.
class LoginBackButton : public QWidget
{
    Q_OBJECT
public:
    explicit LoginBackButton(QWidget *parent = nullptr);

    ClickLabel *arrow() const { return m_arrow; }

signals:
    void clicked();

private:
    ClickLabel *m_arrow = nullptr;
};
