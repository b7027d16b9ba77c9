#include "ui/device/outputDeviceView.h"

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
    auto *title = new QLabel(tr("Please connect to Quillor"), this);
    title->setProperty("class", QStringLiteral("t_24_m"));
    title->setFixedWidth(456);
    title->setMinimumHeight(55);
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addSpacing(8);
    auto *text = new QLabel(tr("To enable the audio-to-text function, connect to Quillor first."), this);
    text->setProperty("class", QStringLiteral("t_14"));
    text->setWordWrap(true);
    text->setFixedWidth(456);
    text->setMinimumHeight(30);
    layout->addWidget(text, 0, Qt::AlignCenter);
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
