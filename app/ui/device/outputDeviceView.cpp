/*
 * Lays out the page that asks for the dongle: a title, an explaining text and two help buttons,
 * centred vertically by equal stretches above and below. The same two labels serve both states,
 * and showOpenDenied swaps their wording. Each button opens a new guide dialog and records a usage
 * event.
 */
#include "ui/device/outputDeviceView.h"

#include "device/controller/VorxManager.h"
#include "ui/device/DeviceUseHelperDialog.h"
#include "ui/device/GuideVorxHelperDialog.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

outputDeviceView::outputDeviceView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("noDongleTitle"));
    m_title->setProperty("class", QStringLiteral("t_24_m"));
    m_title->setFixedWidth(456);
    m_title->setMinimumHeight(55);
    layout->addWidget(m_title, 0, Qt::AlignCenter);
    layout->addSpacing(8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("noDongleText"));
    m_text->setProperty("class", QStringLiteral("t_14"));
    m_text->setWordWrap(true);
    m_text->setFixedWidth(456);
    m_text->setMinimumHeight(30);
    // Centred by stretches, not by alignment: an aligned item is asked its height for the
    // page's width, and the refusal's text needs a line more at its own.
    auto *textRow = new QHBoxLayout;
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->addStretch();
    textRow->addWidget(m_text);
    textRow->addStretch();
    layout->addLayout(textRow);
    // Gives both labels their first wording, the request to connect. It has to come after the two
    // labels are created, because it writes to them.
    showOpenDenied(false);
    layout->addSpacing(32);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(19);
    m_userGuide = new QPushButton(tr("User guide"), this);
    m_userGuide->setObjectName(QStringLiteral("useHelp"));
    m_userGuide->setProperty("class", QStringLiteral("t_13"));
    m_userGuide->setStyleSheet(QStringLiteral("QPushButton{background: #111111; color: #EEEEEE; padding: 7px 12px; "
                                              "border-radius: 6px;}QPushButton:hover,QPushButton:pressed{background: "
                                              "#333333;}"));
    m_issue = new QPushButton(tr("An issue occurred during connection?"), this);
    m_issue->setObjectName(QStringLiteral("connectIssue"));
    m_issue->setProperty("class", QStringLiteral("t_13"));
    m_issue->setStyleSheet(QStringLiteral("QPushButton{color: #111111; border: 1px solid #d3d3d3; padding: 7px 12px; "
                                          "border-radius: 6px; background: transparent;}QPushButton:hover,"
                                          "QPushButton:pressed{background: #CCCCCC;}"));
    row->addWidget(m_userGuide);
    row->addWidget(m_issue);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    // Each click makes a fresh dialog with this page as parent; none is kept for reuse. The dialog
    // is shown first and then switched to panel 2, and the usage event K0004 is recorded last.
    connect(m_userGuide, &QPushButton::clicked, this, [this] {
        auto *guide = new DeviceUseHelperDialog(this);
        guide->showPop();
        guide->showPanel(2);
        OpcodeManager::instance()->addEvent(QStringLiteral("K0004"));
    });
    connect(m_issue, &QPushButton::clicked, this, [this] {
        auto *guide = new GuideVorxHelperDialog(this);
        guide->showPop();
        OpcodeManager::instance()->addEvent(QStringLiteral("K0005"));
    });
}

// Sets title and text together, so the page never mixes the two states. It may be called
// repeatedly with the same value, since it only rewrites the labels. The refusal text comes from
// the device controller, while the other wording is kept here.
void outputDeviceView::showOpenDenied(bool denied)
{
    if (denied) {
        m_title->setText(tr("Quillor cannot be opened"));
        m_text->setText(VorxManager::openDeniedText());
    } else {
        m_title->setText(tr("Please connect to Quillor"));
        m_text->setText(tr("To enable the audio-to-text function, connect to Quillor first."));
    }
}
