/*
 * Words the call state for log lines, as the plain number.
 */
#include "VorxCallStatusBean.h"

QString VorxCallStatusBean::toString()
{
    return QStringLiteral("call status: ") + QString::number(value);
}
