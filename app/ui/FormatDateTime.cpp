/*
 * Builds the text from numbers, independent of locale: 5 March 2024, 09:07 gives "2024/03/05
 * 09:07"; the year is not padded.
 */
#include "ui/FormatDateTime.h"

QString formatDateTime(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}
