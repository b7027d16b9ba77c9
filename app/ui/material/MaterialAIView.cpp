#include "ui/material/MaterialAIView.h"

#include "core/log/LogLine.h"

MaterialAIView::MaterialAIView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialAIView"));
}

void MaterialAIView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("MaterialAIView built"));
    }
    show();
}
