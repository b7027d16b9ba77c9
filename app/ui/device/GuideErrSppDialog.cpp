/*
 * Fills the inherited root panel with a title, a wrapping message and a right-aligned OK label
 * whose click runs closePop. The constructor builds nothing: getView makes the widgets, then hands
 * root to PanelFit. The flag and the counter are set at the start of the first build, so a
 * repeated getView leaves the existing widgets alone.
 */
#include "ui/device/GuideErrSppDialog.h"

#include "ui/HClickLabel.h"
#include "ui/PanelFit.h"

#include <QBoxLayout>
#include <QLabel>

GuideErrSppDialog::GuideErrSppDialog(QWidget *parent) : BasePopupDialog(parent) {}

void GuideErrSppDialog::getView()
{
    // Without this return a second call would put another set of children on root, and Qt refuses
    // a second layout on a widget that already has one.
    if (m_built)
        return;
    m_built = true;
    ++m_buildCount;
    auto *layout = new QVBoxLayout(root);
    layout->setSpacing(0);
    layout->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("A connection exception occurs"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_18_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    layout->addWidget(title);
    layout->addSpacing(8);

    auto *text = new QLabel(tr("nerbo can only connect to 1 application simultaneously. Close the nerbo app on other "
                               "devices, put the earbuds back in the charging case, and then take them out."),
                            root);
    text->setFixedWidth(352);
    text->setMinimumHeight(40);
    text->setWordWrap(true);
    text->setProperty("class", QStringLiteral("t_14"));
    text->setStyleSheet(QStringLiteral("color: #333333;"));
    layout->addWidget(text);
    layout->addSpacing(40);

    // The leading stretch takes the spare width and pushes OK to the right. The row has no parent
    // until addLayout below adopts it.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    auto *ok = new HClickLabel(root);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setText(tr("OK"));
    ok->setFixedSize(50, 32);
    ok->setAlignment(Qt::AlignCenter);
    ok->setProperty("class", QStringLiteral("t_13"));
    ok->setStyleSheet(QStringLiteral("QLabel{color: #F4F4F4; background: #086DE6; border: 0.5px outset rgba(0, 0, 0, "
                                     "0.08); border-radius: 6px;}"));
    connect(ok, &HClickLabel::clicked, this, &GuideErrSppDialog::closePop);
    row->addWidget(ok);
    layout->addLayout(row);
    layout->addStretch();
    // 192 px high or more: the message takes four lines at 352 px, which 192 cannot hold.
    new PanelFit(root, 400, 192);
}
