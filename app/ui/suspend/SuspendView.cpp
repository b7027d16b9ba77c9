#include "ui/suspend/SuspendView.h"

#include "core/log/LogLine.h"

SuspendView::SuspendView(QWidget *parent) : BaseDragWidget(parent)
{
    setObjectName(QStringLiteral("SuspendView"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void SuspendView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("SuspendView built"));
    }
    show();
}
