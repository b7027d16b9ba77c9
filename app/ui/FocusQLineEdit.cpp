/*
 * Both focus handlers emit onFocusChanged before the base class handles the event, so directly
 * connected slots run before QLineEdit has reacted to the change.
 */
#include "ui/FocusQLineEdit.h"

#include <QContextMenuEvent>

FocusQLineEdit::FocusQLineEdit(QWidget *parent) : QLineEdit(parent) {}

void FocusQLineEdit::focusInEvent(QFocusEvent *event)
{
    emit onFocusChanged(true);
    QLineEdit::focusInEvent(event);
}

void FocusQLineEdit::focusOutEvent(QFocusEvent *event)
{
    emit onFocusChanged(false);
    QLineEdit::focusOutEvent(event);
}

void FocusQLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    event->ignore();
}
