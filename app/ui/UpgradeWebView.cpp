#include "ui/UpgradeWebView.h"

UpgradeWebView::UpgradeWebView(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("UpgradeWebView"));
    root->setFixedSize(400, 240);
}

void UpgradeWebView::getView() {}

bool UpgradeWebView::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}
