/*
 * Words the long-click report for log lines, as its number.
 */
#include "VorxLongClickBean.h"

QString VorxLongClickBean::toString()
{
    return QStringLiteral("vorx click: ") + QString::number(value);
}
