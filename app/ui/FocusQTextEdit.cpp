/*
 * Focus events are announced first and then passed to QTextEdit.
 */
#include "ui/FocusQTextEdit.h"

#include "core/log/LogLine.h"

#include <QKeyEvent>

FocusQTextEdit::FocusQTextEdit(QWidget *parent) : QTextEdit(parent) {}

void FocusQTextEdit::focusInEvent(QFocusEvent *event)
{
    emit onFocusChanged(true);
    QTextEdit::focusInEvent(event);
}

void FocusQTextEdit::focusOutEvent(QFocusEvent *event)
{
    emit onFocusChanged(false);
    QTextEdit::focusOutEvent(event);
}

void FocusQTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Returning without the base call keeps the line break out, so the text is unchanged when
    // sg_enter is emitted; other keys edit as usual.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LOG_LINE(QStringLiteral("keyPressEvent ") + toPlainText());
        emit sg_enter();
        return;
    }
    QTextEdit::keyPressEvent(event);
}
