/*
 * Supplies the fallback answers: empty values for the dongle, the earbuds and the interface
 * language, and SystemInfo's values for the machine. A derived source overrides just the facts it
 * knows.
 */
#include "BaseParamSource.h"

#include "core/system/SystemInfo.h"

BaseParamSource::~BaseParamSource() = default;

QJsonObject BaseParamSource::dongleInfo() const
{
    return QJsonObject();
}

EarbudIdentity BaseParamSource::earbuds() const
{
    return EarbudIdentity();
}

QString BaseParamSource::interfaceLanguage() const
{
    return QString();
}

QString BaseParamSource::cpuName() const
{
    return SystemInfo::cpuName();
}

QString BaseParamSource::machineModel() const
{
    return SystemInfo::machineModel();
}

QString BaseParamSource::osVersionText() const
{
    return SystemInfo::osVersionText();
}

bool BaseParamSource::isWindows8OrGreater() const
{
    return SystemInfo::isWindows8OrGreater();
}
