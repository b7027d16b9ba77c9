#pragma once

#include "store/entity/OpCodeEntity.h"

#include <QList>
#include <QMap>
#include <QString>

class UsageUploadGate;

// Records usage events in t_op_code and reports them to the cloud in batches of at least
// ten, while nothing else is busy. GUI thread only.
class OpcodeManager
{
public:
    static OpcodeManager *instance();

    static constexpr int UploadThreshold = 10;

    void addEvent(const QString &eventId);
    void addEvent(const QString &eventId, const QMap<QString, QString> &params);
    // Stores one event, then sends every waiting event when there are enough and nothing is busy.
    void eventToDB(const QString &eventId, const QString &value);
    // Sends the events unless an upload is already on its way.
    void httpUpload(const QList<OpCodeEntity> &events);

    bool uploading() const { return m_uploading; }

    // {"key":"value",...} in key order, no white space; empty for no parameters.
    static QString eventValue(const QMap<QString, QString> &params);

    // Not owned; null restores the default gate.
    static void setUploadGate(UsageUploadGate *gate);

private:
    bool m_uploading = false;
};
