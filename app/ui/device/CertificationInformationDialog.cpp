/*
 * Builds the whole panel in the constructor, so nothing remains to be done on show. The "Close"
 * button announces sg_confirm and then takes the same closePop path as other closings, which ends
 * with sg_onclosePop. A listener can therefore tell the button from another way of closing by
 * sg_confirm.
 */
#include "ui/device/CertificationInformationDialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

CertificationInformationDialog::CertificationInformationDialog(QWidget *parent)
    : BasePopupDialog(parent)
{
    root->setFixedSize(400, 268);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    auto *title = new QLabel(tr("Certified Information"), root);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(26);
    auto *picture = new QLabel(root);
    // 352 is the panel's 400 px less the two 24 px margins, so the picture fills the column.
    picture->setFixedSize(352, 124);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/certificationInformation.png")));
    column->addWidget(picture);
    column->addSpacing(32);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *close = new QPushButton(tr("Close"), root);
    close->setObjectName(QStringLiteral("submit"));
    close->setFixedHeight(32);
    close->setProperty("class", QStringLiteral("t_13"));
    close->setDefault(true);
    close->setStyleSheet(QStringLiteral("QPushButton#submit{background: #086DE6;border-radius: 6px;color: #EEEEEE;padding: 7px 12px;}"
                                        "QPushButton#submit::hover{background: #4F9AF6;}"));
    buttons->addStretch();
    buttons->addSpacing(16);
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] {
        emit sg_confirm();
        closePop();
    });
}

// The signal follows the base's close, so the object must still be alive when that call returns:
// the base may only schedule the deletion, not carry it out at once.
void CertificationInformationDialog::closePop()
{
    BasePopupDialog::closePop();
    emit sg_onclosePop();
}
