/*
 * Builds the small device card and decides which sound help its button opens. The constructor sets
 * placeholder title, name and icon, which the owner replaces through the accessors, and leaves the
 * button and the microphone mark hidden until the owner shows them. A button click asks the device
 * controller whether one of our headsets is connected, records a usage event and shows the
 * matching dialog. A left press on the card itself becomes the clicked signal.
 */
#include "ui/device/inputDeviceviewCard.h"

#include "device/controller/VorxManager.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/device/DeviceDisConnectInOutErrDialog.h"
#include "ui/device/DeviceInOutErrDialog.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

inputDeviceviewCard::inputDeviceviewCard(QWidget *parent) : QWidget(parent)
{
    m_icon = new HLabel(this);
    m_icon->setFixedSize(24, 24);
    m_icon->setStyleSheet(QStringLiteral("background: transparent;"));
    m_icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/device_card_input.png")));
    m_rectify = new QPushButton(tr("Rectify"), this);
    m_rectify->setObjectName(QStringLiteral("updateBtn"));
    m_rectify->setProperty("class", QStringLiteral("t_13"));
    m_rectify->setMinimumWidth(40);
    m_rectify->setFixedHeight(24);
    m_rectify->setStyleSheet(QStringLiteral("QPushButton{color: #111111; border: 1px solid #d3d3d3; border-radius: 4px; "
                                            "background: transparent;}QPushButton:hover,QPushButton:pressed{background: "
                                            "#CCCCCC;}"));
    m_rectify->hide();
    m_title = new QLabel(tr("Input"), this);
    m_title->setProperty("class", QStringLiteral("t_15"));
    m_title->setStyleSheet(QStringLiteral("color: #111111;"));
    m_micOff = new QLabel(tr("Mic turned off"), this);
    m_micOff->setObjectName(QStringLiteral("micOff"));
    m_micOff->setProperty("class", QStringLiteral("t_14"));
    m_micOff->setStyleSheet(QStringLiteral("color: #DF3B3B;"));
    m_micOff->hide();
    m_name = new QLabel(QStringLiteral("Quillor"), this);
    m_name->setObjectName(QStringLiteral("deviceName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setProperty("class", QStringLiteral("t_13"));
    m_errDialog = new DeviceInOutErrDialog(this);
    m_disconnectedDialog = new DeviceDisConnectInOutErrDialog(this);

    setFixedSize(206, 103);
    setObjectName(QStringLiteral("inputdeviceviewcard"));
    // The selector names the object, so the grey background stays on the card and does not spread
    // to its child widgets. It matches only while the object name set above is kept.
    setStyleSheet(QStringLiteral("QWidget#inputdeviceviewcard{background: #efefef; border-radius: 16px; border: none;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 2, 0);
    top->addWidget(m_icon);
    top->addStretch(1);
    top->addWidget(m_rectify);
    layout->addLayout(top);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(m_title);
    middle->addStretch();
    middle->addWidget(m_micOff);
    layout->addLayout(middle);
    layout->addWidget(m_name);

    connect(m_rectify, &QPushButton::clicked, this, &inputDeviceviewCard::onRectifyClicked);
}

DeviceInOutErrDialog *inputDeviceviewCard::errDialog() const
{
    return m_errDialog.data();
}

DeviceDisConnectInOutErrDialog *inputDeviceviewCard::disconnectedErrDialog() const
{
    return m_disconnectedDialog.data();
}

// Closes whichever help dialog is up. Both pointers turn null by themselves when their dialog is
// destroyed, so each is tested before use; a dialog that was never shown counts as hidden and is
// skipped.
void inputDeviceviewCard::closeErrDialogs()
{
    if (m_errDialog && !m_errDialog->isHidden())
        m_errDialog->closePop();
    if (m_disconnectedDialog && !m_disconnectedDialog->isHidden())
        m_disconnectedDialog->closePop();
}

void inputDeviceviewCard::onRectifyClicked()
{
    if (VorxManager::instance()->hasConnectOurHeadset()) {
        // The usage code follows the visible title: a card titled with the translated "Input"
        // records K0073, one with any other title K0075. Changing how the title is set also
        // changes what is counted.
        OpcodeManager::instance()->addEvent(m_title->text() == tr("Input") ? QStringLiteral("K0073") : QStringLiteral("K0075"));
        if (!m_errDialog)
            m_errDialog = new DeviceInOutErrDialog(this);
        m_errDialog->showPop();
    } else {
        OpcodeManager::instance()->addEvent(QStringLiteral("K0077"), {{QStringLiteral("reason"), QString()}});
        if (!m_disconnectedDialog)
            m_disconnectedDialog = new DeviceDisConnectInOutErrDialog(this);
        m_disconnectedDialog->showPop();
    }
}

void inputDeviceviewCard::enterEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}

void inputDeviceviewCard::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void inputDeviceviewCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus();
        emit clicked();
    }
    // The base class ignores the press, so it travels on to the parent widget after clicked has
    // been emitted. A parent that handles presses therefore sees this one too.
    QWidget::mousePressEvent(event);
}

// A QWidget subclass does not draw its style sheet background by itself; without this call the
// rounded grey box would not appear.
void inputDeviceviewCard::paintEvent(QPaintEvent *)
{
    paintStyledBackground(this);
}
