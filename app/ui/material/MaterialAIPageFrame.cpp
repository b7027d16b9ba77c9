/*
 * Makes widgets, styles and icon paths for pages that must look alike. No state is kept: a page
 * can have build set up its frame, then make the icon, labels and button under a parent of its
 * choice, which owns them, and place them in the returned layout itself.
 */
#include "ui/material/MaterialAIPageFrame.h"

#include "ui/HLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// page must have no layout yet, since a QWidget keeps its first one and refuses another.
QVBoxLayout *MaterialAIPageFrame::build(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *container = new QWidget(page);
    container->setObjectName(QStringLiteral("container"));
    outer->addWidget(container, 0, Qt::AlignCenter);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    return column;
}

HLabel *MaterialAIPageFrame::icon(QWidget *parent)
{
    auto *icon = new HLabel(parent);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setFixedSize(32, 32);
    icon->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    return icon;
}

QLabel *MaterialAIPageFrame::label(QWidget *parent, const char *styleClass, const char *colour, bool wrapped)
{
    auto *label = new QLabel(parent);
    label->setProperty("class", QString::fromLatin1(styleClass));
    // colour is pasted into the sheet as it is: "#333333" ends as "color: #333333;".
    label->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: %1;").arg(QLatin1String(colour)));
    // Without wrapping the alignment stays QLabel's default, left and vertically centred.
    if (wrapped) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
    }
    return label;
}

QPushButton *MaterialAIPageFrame::button(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("class", QStringLiteral("t_13"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{padding:7px 12px;color:#111111;border: 1px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}"
        "QPushButton:hover{background: #CCCCCC;border: 1px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}"
        "QPushButton:pressed{background: #CCCCCC;border: 1px solid rgba(0, 0, 0, 0.12);border-radius: 6px; }"));
    return button;
}

QString MaterialAIPageFrame::iconPath(bool isSummary)
{
    return isSummary ? QStringLiteral(":/img/Resources/image/ic_ai_summary.png")
                     : QStringLiteral(":/img/Resources/image/ic_ai_todo.png");
}
