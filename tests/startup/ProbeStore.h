#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The rows of a statement on the program's database file, read on a read-only connection of
// the test's own beside the running program; empty when it fails, and error (when given) says why.
QList<QMap<QString, QVariant>> readProbeRows(const QString &file, const QString &statement,
                                             const QVariantList &values = {}, QString *error = nullptr);
