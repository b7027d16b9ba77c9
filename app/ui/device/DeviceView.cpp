#include "ui/device/DeviceView.h"

#include "core/log/LogLine.h"

DeviceView::DeviceView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DeviceView"));
}

void DeviceView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("DeviceView built"));
    }
    show();
}
