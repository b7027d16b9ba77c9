/*
 * Fills the pop-up's root panel with a title, a wrapped text and a confirm button. The constructor
 * only stores the beta value; the content exists once getView() has run, and a repeated call
 * changes nothing. A click on the button tells listeners first and then closes the pop-up.
 */
#include "ui/MoreLanguageTipView.h"

#include "ui/PanelFit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

MoreLanguageTipView::MoreLanguageTipView(int beta, QWidget *parent) : BasePopupDialog(parent), m_beta(beta) {}

void MoreLanguageTipView::getView()
{
    // A second pass would add another set of labels and another button to the same panel, and root
    // can hold only one layout.
    if (m_built)
        return;
    m_built = true;
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);
    // Only the value 1 selects the beta title; 0, 2 or a negative number gives the plain one.
    auto *title = new QLabel(m_beta == 1 ? tr("Multiple languages(Beta)") : tr("Multiple languages"), root);
    title->setObjectName(QStringLiteral("tipTitle"));
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("QLabel{color: #111111;}"));
    column->addWidget(title);
    column->addSpacing(8);
    auto *text = new QLabel(
        tr("It can automatically recognize multiple languages for transcription, but the accuracy will decrease as the "
           "number of languages increases.\nThis feature will be launched as a value-added service and is now open "
           "for free experience. We look forward to your feedback to help us continuously optimize the product."),
        root);
    text->setObjectName(QStringLiteral("tipText"));
    // Wrapping makes the text's height depend on its width and on the translation's length, which
    // is why the panel's height below is a minimum and not fixed.
    text->setWordWrap(true);
    text->setProperty("class", QStringLiteral("t_14"));
    text->setStyleSheet(QStringLiteral("QLabel{color: #333333;}"));
    // Clear of the close icon in the panel's top-right corner.
    text->setContentsMargins(0, 0, 32, 0);
    column->addWidget(text);
    column->addSpacing(22);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch takes up the free width and pushes the button to the right edge; the 16 pixels
    // after it stay as the least gap.
    row->addStretch();
    row->addSpacing(16);
    auto *confirm = new QPushButton(tr("Got it"), root);
    confirm->setObjectName(QStringLiteral("dialog_login_out"));
    confirm->setProperty("class", QStringLiteral("t_13"));
    confirm->setStyleSheet(QStringLiteral("QPushButton{background: #086DE6; color: #EEEEEE; border-radius: 6px; padding: "
                                          "7px 12px; border: none;}QPushButton:hover,QPushButton:pressed{background: "
                                          "#065ABE;}"));
    confirm->setEnabled(true);
    confirm->setFlat(false);
    // As the dialog's default button it is also pressed by Enter.
    confirm->setDefault(true);
    row->addWidget(confirm);
    column->addLayout(row);
    // onConfirm goes out before closePop(), so directly connected slots finish while the pop-up is
    // still open.
    connect(confirm, &QPushButton::clicked, this, [this] {
        emit onConfirm();
        closePop();
    });
    // 400 wide, at least 240 high: taller where the tip needs it.
    new PanelFit(root, 400, 240);
}
