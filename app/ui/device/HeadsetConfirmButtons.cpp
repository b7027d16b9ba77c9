/*
 * Builds a Cancel and OK pair for a confirmation and hands the pieces back as plain pointers. The
 * struct owns nothing, so it can be a local variable: the buttons belong to the parent widget.
 */
#include "ui/device/HeadsetConfirmButtons.h"

#include "ui/BasePopupDialog.h"

#include <QHBoxLayout>
#include <QPushButton>

HeadsetConfirmButtons::HeadsetConfirmButtons(QWidget *parent, BasePopupDialog *dialog)
{
    // Created without a parent, so the caller has to add it to a layout, which then takes
    // ownership.
    row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    // The struct is no QObject, so both captions are looked up in the QObject translation context.
    cancel = new QPushButton(QObject::tr("Cancel"), parent);
    cancel->setProperty("class", QStringLiteral("t_13"));
    cancel->setDefault(false);
    cancel->setStyleSheet(QStringLiteral(
            "QPushButton{padding: 7px 12px; border-radius: 6px; color: #111111; background: rgba(0, 0, 0, 0); border: 0.5px solid rgba(0, 0, 0, 0.12);}"
            "QPushButton:hover{background: rgba(0, 0, 0, 0.08);}QPushButton:pressed{background: rgba(0, 0, 0, 0.08);}"));
    ok = new QPushButton(QObject::tr("OK"), parent);
    ok->setProperty("class", QStringLiteral("t_13"));
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral(
            "QPushButton{padding: 7px 12px; border-radius: 6px; color: #EEEEEE; background: #DF3B3B; border: 0.5px solid rgba(0, 0, 0, 0.08);}"
            "QPushButton:hover{background: #F26D6D;}"));
    row->addStretch();
    row->addWidget(cancel);
    row->addSpacing(16);
    row->addWidget(ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &BasePopupDialog::closePop);
}
