/*
 * Asks whether to install an update and reports a yes through sg_submit. The owner passes the bean
 * with setUpdateBean, then getView builds the content from it. The upgrade button and the base
 * dialog's confirm signal both end in submit, whereas Later goes straight to closePop.
 */
#include "ui/setting/SettingAppUpdateDialog.h"

#include "cloud/entity/device/VorxUpdateBean.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

// Only the confirm signal is wired here; the widgets wait for getView because their texts depend
// on the bean.
SettingAppUpdateDialog::SettingAppUpdateDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("SettingAppUpdateDialog"));
    connect(this, &BasePopupDialog::sg_confirmBase, this, &SettingAppUpdateDialog::submit);
}

// Stores the pointer without taking ownership. It has to come before getView, which copies the
// bean's texts into the labels once; a bean set afterwards changes nothing on screen.
void SettingAppUpdateDialog::setUpdateBean(VorxUpdateBean *bean)
{
    m_bean = bean;
}

// Repeated calls return at once, as a second pass would add another layout and a second set of
// widgets to root.
void SettingAppUpdateDialog::getView()
{
    if (m_built)
        return;
    m_built = true;
    root->setFixedWidth(400);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", "t_16_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    title->setTextFormat(Qt::PlainText);
    // Without a bean the title and the notes both fall back to the general text.
    title->setText(m_bean ? QStringLiteral("nerbo ") + m_bean->version + tr(" Update content") : tr("Update content"));
    column->addWidget(title);
    column->addSpacing(16);

    auto *frame = new QFrame(root);
    frame->setObjectName(QStringLiteral("desc"));
    frame->setMinimumSize(352, 40);
    frame->setStyleSheet(QStringLiteral("QFrame#desc{background: rgba(0, 0, 0, 0.12);border: 0.5px solid rgba(0, 0, "
                                        "0, 0.12);border-radius: 8px;}"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 12, 0, 12);
    // The notes come from the cloud: shown as plain text, never as markup.
    auto *description = new QLabel(frame);
    description->setObjectName(QStringLiteral("description"));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setProperty("class", "t_14");
    description->setStyleSheet(QStringLiteral("background: transparent;color: #111111;"));
    description->setText(m_bean ? m_bean->description : tr("Update content"));
    frameLayout->addWidget(description);
    column->addWidget(frame);
    column->addSpacing(32);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    auto *later = new QPushButton(tr("Later"), root);
    later->setObjectName(QStringLiteral("later"));
    later->setFixedHeight(32);
    later->setProperty("class", "t_13");
    // Neither button takes focus or acts as a default button, so Return is left to the base
    // dialog's confirm and cannot press Later.
    later->setAutoDefault(false);
    later->setFocusPolicy(Qt::NoFocus);
    later->setStyleSheet(QStringLiteral("QPushButton{background: transparent;border: 0.5px solid rgba(0, 0, 0, "
                                        "0.12);border-radius: 6px;color: #111111;padding: 7px 12px;}"));
    auto *upgrade = new QPushButton(tr("Upgrade now"), root);
    upgrade->setObjectName(QStringLiteral("submit"));
    upgrade->setFixedHeight(32);
    upgrade->setProperty("class", "t_14_m");
    upgrade->setAutoDefault(false);
    upgrade->setFocusPolicy(Qt::NoFocus);
    upgrade->setStyleSheet(QStringLiteral(
        "QPushButton{background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 6px;color: "
        "#EEEEEE;padding: 7px 12px;}QPushButton:hover{background: #4F9AF6;}"));
    row->addStretch();
    row->addWidget(later);
    row->addSpacing(16);
    row->addWidget(upgrade);
    column->addLayout(row);

    connect(later, &QPushButton::clicked, this, &SettingAppUpdateDialog::closePop);
    connect(upgrade, &QPushButton::clicked, this, &SettingAppUpdateDialog::submit);
}

// Can be reached twice, by a click and by the confirm signal. The flag is set before the emit, so
// a call made while a slot is still running returns too; it is never reset. Closing comes last
// because it ends the dialog's life.
void SettingAppUpdateDialog::submit()
{
    if (m_submitted)
        return;
    m_submitted = true;
    emit sg_submit();
    closePop();
}
