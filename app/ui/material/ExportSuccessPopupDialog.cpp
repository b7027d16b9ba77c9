/*
 * Builds a success message with two ways out: one just closes, the other first asks for the
 * exported files to be shown. The dialog knows no path, so whoever is connected to sg_showInDir
 * has to know where the export went. The widgets are built once, on the first getView.
 */
#include "ui/material/ExportSuccessPopupDialog.h"

#include "ui/ClickLabel.h"
#include "ui/HLabel.h"
#include "ui/material/PopupButtonStyles.h"

#include <QBoxLayout>
#include <QLabel>

ExportSuccessPopupDialog::ExportSuccessPopupDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("ExportSuccessPopupDialog"));
    root->setFixedSize(400, 200);
}

void ExportSuccessPopupDialog::getView()
{
    // A second layout cannot be set on root, so a repeated call must stop here.
    if (m_built)
        return;
    m_built = true;
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);
    auto *picture = new HLabel(root);
    picture->setFixedSize(80, 80);
    picture->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    // The pixmap is scaled to exactly the label's 80 px square; a picture that is not square would
    // be stretched.
    picture->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_material_export_success.png"))
                           .scaled(80, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    top->addWidget(picture);
    top->addSpacing(8);
    auto *title = new QLabel(tr("File exported"), root);
    title->setFixedHeight(22);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    top->addWidget(title);
    top->addStretch();
    column->addLayout(top);
    // Of the 200 px height, the margins take 48, the picture 80 and this gap 40, which leaves 32
    // for the buttons.
    column->addSpacing(40);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    ClickLabel *later = PopupButtonStyles::label(tr("View later"), PopupButtonStyles::Grey, root);
    later->setObjectName(QStringLiteral("viewLater"));
    later->setContentsMargins(12, 0, 12, 0);
    later->setMinimumWidth(76);
    ClickLabel *show = PopupButtonStyles::label(tr("Display in folder"), PopupButtonStyles::Blue, root);
    show->setObjectName(QStringLiteral("showInFolder"));
    show->setContentsMargins(12, 0, 12, 0);
    show->setMinimumWidth(115);
    buttons->addStretch();
    buttons->addWidget(later);
    buttons->addSpacing(16);
    buttons->addWidget(show);
    column->addLayout(buttons);
    connect(later, &ClickLabel::clicked, this, &ExportSuccessPopupDialog::closePop);
    // Both signals are sent before closePop, because closing deletes the dialog. "View later" goes
    // straight to closePop and sends neither.
    connect(show, &ClickLabel::clicked, this, [this] {
        emit sg_confirmBase();
        emit sg_showInDir();
        closePop();
    });
}
