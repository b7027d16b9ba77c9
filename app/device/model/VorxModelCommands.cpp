#include "device/model/VorxModel.h"

// Placeholder until command building lands.
QByteArray VorxModel::buildCmd(int cm, QVariant para)
{
    Q_UNUSED(cm)
    Q_UNUSED(para)
    return QByteArray();
}
