/*
 * Stacks an icon, a message and a retry button in a shared page frame, and passes the button's
 * click on as sg_retry. The icon and the message stay empty until setType and setMessage are
 * called.
 */
#include "ui/material/MaterialAIErrView.h"

#include "ui/HLabel.h"
#include "ui/material/MaterialAIPageFrame.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kErrViewMaxLineWidth = 320;

} // namespace

MaterialAIErrView::MaterialAIErrView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialAIErrView"));
    QVBoxLayout *column = MaterialAIPageFrame::build(this);
    // The column belongs to an inner container, not to this widget, so the children are created
    // there.
    QWidget *container = column->parentWidget();
    m_icon = MaterialAIPageFrame::icon(container);
    m_message = MaterialAIPageFrame::label(container, "t_12", "#333333", true);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_retry = MaterialAIPageFrame::button(tr("Retry"), container);
    m_retry->setObjectName(QStringLiteral("retryButton"));

    column->addWidget(m_icon, 0, Qt::AlignCenter);
    column->addSpacing(16);
    column->addWidget(m_message, 0, Qt::AlignCenter);
    column->addSpacing(32);
    column->addWidget(m_retry, 0, Qt::AlignCenter);

    connect(m_retry, &QPushButton::clicked, this, &MaterialAIErrView::sg_retry);
}

void MaterialAIErrView::setType(bool isSummary)
{
    m_icon->setPixmap(QPixmap(MaterialAIPageFrame::iconPath(isSummary)));
}

void MaterialAIErrView::setMessage(const QString &text, bool showRetry)
{
    m_message->setText(text);
    // A wrapped label asks for little width; a short message stays on one line.
    m_message->ensurePolished();
    // The 4 px are spare room so that the text does not wrap by a hair. A text of 150 px gets a
    // minimum of 154; one of 500 px gets 320 and wraps.
    m_message->setMinimumWidth(qMin(m_message->fontMetrics().horizontalAdvance(text) + 4, kErrViewMaxLineWidth));
    m_retry->setVisible(showRetry);
}
