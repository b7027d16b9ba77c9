/*
 * Builds a fixed 400 x 192 panel with a title, a message and two buttons, and turns the user's
 * choice into the signal upgraded. getView leads to initWidget, which does its work once, so later
 * shows reuse the same widgets. Cancel runs through closePop, while OK emits directly. Neither
 * path hides the panel, so the opener has to react to the signal.
 */
#include "ui/UpdateTransferGradeDialog.h"

#include "ui/ClickLabel.h"

#include <QBoxLayout>
#include <QLabel>

UpdateTransferGradeDialog::UpdateTransferGradeDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("UpdateTransferGradeDialog"));
}

void UpdateTransferGradeDialog::getView()
{
    initWidget();
}

// Replaces the base's close without calling it, so a close request is only an answer of "no" and
// the dialog stays usable until the opener acts.
void UpdateTransferGradeDialog::closePop()
{
    emit upgraded(false);
}

void UpdateTransferGradeDialog::initWidget()
{
    // root can hold one layout: a second pass would add a second set of labels and a layout Qt
    // refuses.
    if (m_bInit)
        return;
    m_bInit = true;
    root->setFixedSize(400, 192);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(8);
    // Of the 192 px height, 48 go to margins, 16 to the two gaps, 32 to the title and 32 to the
    // buttons, which leaves 64 for the wrapped message. A longer text needs a taller panel.
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Upgrade"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", "t_16_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);

    auto *message = new QLabel(tr("The transcription duration or benefits included in your current plan have "
                                  "reached the limit. Please upgrade to continue."),
                               root);
    message->setObjectName(QStringLiteral("message"));
    message->setProperty("class", "t_14");
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #333333;"));
    column->addWidget(message);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [this](const QString &text, const char *name, const char *style) {
        auto *button = new ClickLabel(root);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setProperty("class", "t_13");
        button->setAlignment(Qt::AlignCenter);
        button->setFixedHeight(32);
        button->setMinimumWidth(50);
        button->setStyleSheet(QLatin1String(style));
        return button;
    };
    ClickLabel *cancel = makeButton(
        tr("Cancel"), "cancel",
        "ClickLabel{color: #111111;background: #F9F9F9;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #111111;background: #CCCCCC;border: 0.5px solid rgba(0, "
        "0, 0, 0.08);border-radius: 6px;border-style:outset;}");
    ClickLabel *ok = makeButton(
        tr("OK"), "ok",
        "ClickLabel{color: #F4F4F4;background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #4F9AF6;border: 0.5px solid rgba(0, "
        "0, 0, 0.08);border-radius: 6px;border-style:outset;}");
    // The stretch takes the spare width, so both buttons sit at the right edge.
    row->addStretch();
    row->addWidget(cancel);
    row->addSpacing(16);
    row->addWidget(ok);
    column->addLayout(row);

    connect(cancel, &ClickLabel::clicked, this, &UpdateTransferGradeDialog::closePop);
    connect(ok, &ClickLabel::clicked, this, [this] { emit upgraded(true); });
}
