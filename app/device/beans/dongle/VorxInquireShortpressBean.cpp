/*
 * Words the short-press function for log lines, as its number.
 */
#include "VorxInquireShortpressBean.h"

QString VorxInquireShortpressBean::toString()
{
    return QStringLiteral("short type: ") + QString::number(value);
}
