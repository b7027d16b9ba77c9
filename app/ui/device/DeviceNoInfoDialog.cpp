/*
 * Builds a column of title, three text lines and a "Got it" button the first time getView runs;
 * later calls return at once. The button is wired to the inherited closePop, so it closes like the
 * other ways out. PanelFit comes last, when the layout it has to fit is complete.
 */
#include "ui/device/DeviceNoInfoDialog.h"

#include "ui/HClickLabel.h"
#include "ui/PanelFit.h"

#include <QBoxLayout>
#include <QLabel>

DeviceNoInfoDialog::DeviceNoInfoDialog(QWidget *parent) : BasePopupDialog(parent) {}

void DeviceNoInfoDialog::getView()
{
    if (m_built)
        return;
    m_built = true;
    // Counted after the guard, so it stays at 1 however often the dialog is shown.
    ++m_buildCount;
    auto *layout = new QVBoxLayout(root);
    layout->setSpacing(0);
    layout->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Unable to retrieve information"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_18_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    layout->addWidget(title);
    layout->addSpacing(8);

    const QString lines[] = {tr("Please try the following steps:"),
                             tr("1. Turn off the network accelerator or switch networks."), tr("2. Reconnect the Quillor.")};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QLabel(lines[i], root);
        line->setProperty("class", QStringLiteral("t_14"));
        line->setStyleSheet(QStringLiteral("color: #333333;"));
        line->setWordWrap(true);
        layout->addWidget(line);
        // 8 px between the lines, 44 after the last to set the button apart. Margins, title, gaps
        // and button take 180 px, so the 244 px minimum leaves 64 for the three lines before the
        // panel has to grow.
        layout->addSpacing(i < 2 ? 8 : 44);
    }

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    auto *gotIt = new HClickLabel(root);
    gotIt->setObjectName(QStringLiteral("gotIt"));
    gotIt->setText(tr("Got it"));
    gotIt->setFixedSize(48, 32);
    gotIt->setAlignment(Qt::AlignCenter);
    gotIt->setProperty("class", QStringLiteral("t_13"));
    gotIt->setStyleSheet(QStringLiteral("QLabel{color: #F4F4F4; background: #086DE6; border: 0.5px outset rgba(0, 0, 0, "
                                        "0.08); border-radius: 6px;}"));
    connect(gotIt, &HClickLabel::clicked, this, &DeviceNoInfoDialog::closePop);
    row->addWidget(gotIt);
    layout->addLayout(row);
    // Takes up height the lines do not use, so the button row keeps its distance from the text.
    layout->addStretch();
    // 244 px high or more: a step wider than the panel wraps, and the panel grows with it.
    new PanelFit(root, 410, 244);
}
