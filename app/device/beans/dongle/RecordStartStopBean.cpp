/*
 * Words the dongle's answer for log lines, showing the number itself.
 */
#include "RecordStartStopBean.h"

QString RecordStartStopBean::toString()
{
    return QStringLiteral("success: %1").arg(value);
}
