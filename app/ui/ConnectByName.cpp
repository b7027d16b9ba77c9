#include "ui/ConnectByName.h"

#include "core/log/LogLine.h"

#include <QObject>

bool connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method)
{
    const bool ok = QObject::connect(sender, signal, receiver, method);
    if (!ok) {
        // The texts start with the kind code of SIGNAL and SLOT.
        LOG_LINE(QStringLiteral("connection of %1 to %2 failed").arg(QLatin1String(signal + 1), QLatin1String(method + 1)));
    }
    Q_ASSERT(ok);
    return ok;
}
