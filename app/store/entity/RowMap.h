#pragma once

#include <QHash>
#include <QString>

// One database row, or the columns of an insert or update: column name to text.
using RowMap = QHash<QString, QString>;
