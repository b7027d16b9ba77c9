/*
 * Builds a small pop-up menu whose entry is a custom widget row rather than a menu action, and
 * passes a click on that row on as its own signal. Because no action is triggered, exec returns
 * null for the click and the owner has to listen to the signal. Closing also deletes the menu, so
 * it must be created with new and not used afterwards.
 */
#include "ui/TodoMenu.h"

#include "ui/ClickWidget.h"
#include "ui/HLabel.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>

TodoMenu::TodoMenu(QWidget *parent) : QMenu(parent)
{
    // The system's shadow is turned off because the container draws its own.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    installEventFilter(this);
    // Margins of 10 on each side leave exactly the container's 132 by 40; the shadow is drawn in
    // that border.
    setFixedSize(152, 60);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("container"));
    container->setAttribute(Qt::WA_StyledBackground);
    container->setFixedSize(132, 40);
    container->setStyleSheet(QStringLiteral("background: #F9F9F9;border-radius: 8px;"));
    auto *shadow = new QGraphicsDropShadowEffect(container);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 124));
    shadow->setBlurRadius(20);
    container->setGraphicsEffect(shadow);
    layout->addWidget(container);

    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    auto *entry = new ClickWidget(container);
    entry->setObjectName(QStringLiteral("menu-left"));
    entry->setStyleSheet(QStringLiteral(
        "QWidget#menu-left{background: rgba(0, 0, 0, 0);border-radius: 6px;}QWidget#menu-left::hover{background: #FADBDB;}"));
    row->addWidget(entry);
    auto *entryRow = new QHBoxLayout(entry);
    entryRow->setContentsMargins(12, 6, 16, 6);
    entryRow->setSpacing(8);
    auto *icon = new HLabel(entry);
    icon->setFixedSize(16, 16);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_delete_w.png")));
    icon->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    entryRow->addWidget(icon);
    auto *text = new QLabel(tr("Delete"), entry);
    text->setScaledContents(true);
    text->setProperty("class", QStringLiteral("t_14"));
    text->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);color: #DF3B3B;}"));
    entryRow->addWidget(text);

    connect(entry, &ClickWidget::clicked, this, &TodoMenu::sg_deleteClick);
}

bool TodoMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The event comes both when activation is gained and when it is lost; comparing with the
    // active window leaves only the loss.
    if (watched == this && event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this)
        close();
    return QMenu::eventFilter(watched, event);
}
