/*
 * A line edit that takes digits only, reports Backspace and swaps its whole style sheet as the
 * focus comes and goes.
 */
#include "ui/loginBaseFocusQLineEdit.h"

#include <QKeyEvent>
#include <QRegExpValidator>

loginBaseFocusQLineEdit::loginBaseFocusQLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), this));
    // A default only: an owner may raise it after construction.
    setMaxLength(1);
    setFixedSize(48, 48);
    setProperty("class", "t_14");
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("border:1px solid #dfdfdf;background:#eeeeee;border-radius:6px;"));
}

void loginBaseFocusQLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Emitted before the base class deletes anything, so a listener still reads the old text and
    // can tell an empty box from one about to become empty.
    if (event->key() == Qt::Key_Backspace)
        emit sg_Backspace();
    QLineEdit::keyPressEvent(event);
}

void loginBaseFocusQLineEdit::focusInEvent(QFocusEvent *event)
{
    setStyleSheet(QStringLiteral("background: #EEEEEE;border: 2px solid #BBBBBB;border-radius: 6px;"));
    QLineEdit::focusInEvent(event);
}

void loginBaseFocusQLineEdit::focusOutEvent(QFocusEvent *event)
{
    setStyleSheet(QStringLiteral("background: #EEEEEE;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;"));
    QLineEdit::focusOutEvent(event);
}
