/*
 * Builds one recording-mode card with an icon above a title and turns a left press on it into the
 * clicked signal.
 */
#include "ui/device/recordCard.h"

#include "ui/ClickWidget.h"
#include "ui/HLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

recordCard::recordCard(QWidget *parent) : QWidget(parent)
{
    m_title = new QLabel(tr("Call recording"), this);
    m_title->setProperty("class", QStringLiteral("t_14"));
    m_icon = new HLabel(this);
    m_icon->setFixedSize(24, 24);
    m_icon->setStyleSheet(QStringLiteral("background: transparent;"));
    m_icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/callCard.png")));
    setFixedSize(208, 80);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    // Left alignment is needed because the layout would otherwise centre the fixed 24 px icon in
    // the wider row.
    layout->addWidget(m_icon, 0, Qt::AlignLeft);
    layout->addWidget(m_title);
}

void recordCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus();
        emit clicked();
    }
    // The press is the card's: the recording card around it must not open its setup dialog too.
    event->accept();
}

// Draws the style sheet background, which a QWidget subclass does not get by itself.
void recordCard::paintEvent(QPaintEvent *)
{
    paintStyledBackground(this);
}
