#include "ui/material/TitleLineEdit.h"

#include "core/log/LogLine.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#define TITLE_LOG(message) ::logLine("titlelineedit", __LINE__, __func__, (message))

TitleLineEdit::TitleLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setMaxLength(MaxTitleLength);
    connect(this, &QLineEdit::returnPressed, this, &TitleLineEdit::onReturnPressed);
    connectEditingFinished();
}

void TitleLineEdit::connectEditingFinished()
{
    m_editingConnection = connect(this, &QLineEdit::editingFinished, this, &TitleLineEdit::onEditingFinished);
}

void TitleLineEdit::setTitle(QString title, QString id)
{
    TITLE_LOG(QStringLiteral("setTitle %1 %2").arg(title, id));
    m_title = title;
    m_id = id;
    showElided();
    setToolTip(title);
}

void TitleLineEdit::showElided()
{
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(m_title) > width()) {
        setText(metrics.elidedText(m_title, Qt::ElideRight, width(), Qt::TextShowMnemonic));
        setCursorPosition(0);
    } else {
        setText(m_title);
    }
}

void TitleLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // While edited the field holds the whole, perhaps changed, text.
    if (!hasFocus())
        showElided();
}

void TitleLineEdit::onUpdateTitle(QString title, QString id)
{
    if (id == m_id)
        setTitle(title, id);
}

void TitleLineEdit::cancelEdit()
{
    TITLE_LOG(QStringLiteral("cancelEdit %1").arg(m_title));
    // Dropping the focus ends editing with the restored, perhaps elided, text; setText left
    // it unmodified, so the handler takes it for no edit.
    setTitle(m_title, m_id);
    clearFocus();
}

void TitleLineEdit::focusInEvent(QFocusEvent *event)
{
    setText(m_title);
    // The text is now the stored one: only what the user types counts as a change.
    setModified(false);
    QLineEdit::focusInEvent(event);
}

void TitleLineEdit::onEditingFinished()
{
    TITLE_LOG(QStringLiteral("editingFinished %1 %2").arg(text(), m_id));
    if (hasFocus()) {
        disconnect(m_editingConnection);
        clearFocus();
        connectEditingFinished();
    }
    const QString typed = text();
    // A title over the field's limit is cut when shown for editing; unless the user
    // changed something, that cut is not an edit.
    if (isModified() && !typed.isEmpty() && typed != m_title) {
        setModified(false);
        emit sg_editedFinished(typed, m_id);
        return;
    }
    setTitle(m_title, m_id);
}

void TitleLineEdit::onReturnPressed()
{
    TITLE_LOG(QStringLiteral("returnPressed %1").arg(text()));
}
