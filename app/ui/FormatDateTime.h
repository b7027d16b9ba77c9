#pragma once

#include <QDateTime>
#include <QString>

// The screens' date-time text: "yyyy/MM/dd HH:mm" (month, day, hour and minute with two digits).
QString formatDateTime(const QDateTime &dateTime);
