#include "ui/material/MaterialListView.h"

#include "core/log/LogLine.h"

MaterialListView::MaterialListView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialListView"));
}

void MaterialListView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("MaterialListView built"));
    }
    show();
}

void MaterialListView::onRecordList(bool, QString) {}

void MaterialListView::onCheckSync(bool, QString) {}

void MaterialListView::onLogin() {}
