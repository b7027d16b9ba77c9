/*
 * Words the interrupt report for log lines, as the plain number.
 */
#include "VorxCaptionsInterruptBean.h"

QString VorxCaptionsInterruptBean::toString()
{
    return QStringLiteral("interrupt status: ") + QString::number(value);
}
