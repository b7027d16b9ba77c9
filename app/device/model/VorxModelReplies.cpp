#include "device/model/VorxModel.h"

// Placeholder until reply parsing lands.
QByteArray VorxModel::paraResult(QByteArray info)
{
    Q_UNUSED(info)
    return QByteArray();
}

void VorxModel::onWaitCallTimeout()
{
}
