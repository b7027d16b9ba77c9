/*
 * Stacks an icon, a title, a description and a button that invites the user to start an
 * extraction, and passes the click on as sg_confirm. The same page serves summary and to-do mode:
 * the constructor lays out blank widgets, and setType fills them in. The page does not keep the
 * mode, so the receiver of sg_confirm has to know it.
 */
#include "ui/material/MaterialAIGuideView.h"

#include "ui/HLabel.h"
#include "ui/material/MaterialAIPageFrame.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MaterialAIGuideView::MaterialAIGuideView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialAIGuideView"));
    QVBoxLayout *column = MaterialAIPageFrame::build(this);
    // The new widgets need the frame's inner container as parent, as that is where the column lays
    // them out.
    QWidget *container = column->parentWidget();
    m_icon = MaterialAIPageFrame::icon(container);
    m_title = MaterialAIPageFrame::label(container, "t_16_m", "#111111", false);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_description = MaterialAIPageFrame::label(container, "t_12", "#333333", true);
    m_description->setObjectName(QStringLiteral("descriptionLabel"));
    m_try = MaterialAIPageFrame::button(tr("Try"), container);
    m_try->setObjectName(QStringLiteral("tryButton"));

    column->addWidget(m_icon, 0, Qt::AlignCenter);
    column->addSpacing(24);
    column->addWidget(m_title, 0, Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(m_description, 0, Qt::AlignCenter);
    column->addSpacing(32);
    column->addWidget(m_try, 0, Qt::AlignCenter);

    connect(m_try, &QPushButton::clicked, this, &MaterialAIGuideView::sg_confirm);
}

// Needed before the page is shown, and may be called again to switch modes, as each branch
// replaces both texts and the icon is set either way.
void MaterialAIGuideView::setType(bool isSummary)
{
    m_icon->setPixmap(QPixmap(MaterialAIPageFrame::iconPath(isSummary)));
    if (isSummary) {
        m_title->setText(tr("Extract summary"));
        m_description->setText(tr("nerbo AI analyzes meeting minutes and generates a summary within 1 minute."));
    } else {
        m_title->setText(tr("Extract to-do list"));
        m_description->setText(tr("nerbo AI analyzes meeting minutes and generates to-do tasks"));
    }
}
