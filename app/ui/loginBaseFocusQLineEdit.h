#pragma once

#include <QLineEdit>

// The square one-digit box of the code page (48 x 48), also used, resized and with a longer
// maximum length, for the birthday's year, month and day. Only digits can be typed. Emits
// sg_Backspace for every Backspace press before the key is handled, also when it is empty.
class loginBaseFocusQLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit loginBaseFocusQLineEdit(QWidget *parent = nullptr);

signals:
    void sg_Backspace();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
