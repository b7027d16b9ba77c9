#include "ui/firmware/FirmwareUpgrades.h"

#include "core/log/LogLine.h"

FirmwareUpgrades::FirmwareUpgrades(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FirmwareUpgrades"));
}

void FirmwareUpgrades::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("FirmwareUpgrades built"));
    }
    show();
}
