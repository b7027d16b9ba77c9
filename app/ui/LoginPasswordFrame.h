#pragma once

#include <QWidget>

class ClickLabel;
class FocusQLineEdit;

// The entry frame of the password pages ("phone-code", 376 x 40): a lock icon, a password
// entry limited to 16 characters of the password character set, and a 24 x 24 action label
// (clear or eye), hidden at first. The frame takes its focused style while the entry has
// the focus. The entry starts with the empty-text style; the page restyles it.
class LoginPasswordFrame : public QWidget
{
    Q_OBJECT
public:
    LoginPasswordFrame(const QString &placeholder, const QString &actionIcon, QWidget *parent);

    FocusQLineEdit *edit() const { return m_edit; }
    // Named "phone-clear": its style's hover rule selects it by that name, so pages keep it.
    ClickLabel *action() const { return m_action; }

private:
    FocusQLineEdit *m_edit = nullptr;
    ClickLabel *m_action = nullptr;
};
