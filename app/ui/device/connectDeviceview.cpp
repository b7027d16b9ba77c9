/*
 * Builds the waiting page in its constructor: a large picture above a rounded panel with an icon,
 * the connecting text and a cancel button. The suffix that selects the picture is read once at
 * construction, so a page keeps the picture it was built with. The page holds no connection state;
 * a click on the button goes out as cancelConnect, and whoever listens has to stop the search.
 */
#include "ui/device/connectDeviceview.h"

#include "ui/HLabel.h"
#include "ui/device/DevicePictureSuffix.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

connectDeviceview::connectDeviceview(QWidget *parent) : QWidget(parent), m_suffix(DevicePictureSuffix::current())
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the panel share the spare height equally, which keeps picture
    // and panel together in the vertical middle.
    layout->addStretch();
    m_picture = new HLabel(this);
    m_picture->setFixedSize(456, 85);
    m_picture->setStyleSheet(QStringLiteral("background: transparent;"));
    m_picture->setPixmap(QPixmap(pictureName()));
    layout->addWidget(m_picture, 0, Qt::AlignCenter);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("connectBK"));
    panel->setFixedSize(456, 64);
    // The id selector limits the grey background and the radius to the panel, so the labels and
    // the button inside don't inherit them.
    panel->setStyleSheet(QStringLiteral("QWidget#connectBK{background: #f9f9f9; border-radius: 16px; border: none;}"));
    auto *row = new QHBoxLayout(panel);
    row->setSpacing(12);
    row->setContentsMargins(16, 0, 16, 0);
    auto *icon = new HLabel(panel);
    icon->setFixedSize(40, 40);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/guide_connect_vorx_1.png")));
    auto *text = new QLabel(tr("Connect..."), panel);
    text->setFixedSize(112, 22);
    text->setProperty("class", QStringLiteral("t_16_m"));
    m_cancel = new QPushButton(tr("Cancel"), panel);
    m_cancel->setProperty("class", QStringLiteral("t_13"));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton{color: #111111; border: 1px solid #d3d3d3; padding: 7px 12px; "
                                           "border-radius: 6px; background: transparent;}QPushButton:hover,"
                                           "QPushButton:pressed{background: #CCCCCC;}"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    layout->addWidget(panel, 0, Qt::AlignCenter);
    layout->addStretch();

    // The signal goes out before the usage event, so directly connected receivers have already run
    // when the event is added.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        emit cancelConnect();
        OpcodeManager::instance()->addEvent(QStringLiteral("K0070"));
    });
}

QString connectDeviceview::pictureName() const
{
    // The 0 is a fixed part of the file name and the suffix follows it directly: a suffix "_a"
    // would give guide_connect_vorx_0_a.png.
    return QStringLiteral(":/img/Resources/image/deviceView/guide_connect_vorx_0%1.png").arg(m_suffix);
}
