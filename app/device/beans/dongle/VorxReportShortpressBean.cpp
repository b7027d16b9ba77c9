/*
 * Gives the number decoded by the base class a readable text.
 */
#include "VorxReportShortpressBean.h"

QString VorxReportShortpressBean::toString()
{
    return QStringLiteral("report short press: ") + QString::number(value);
}
