#pragma once

#include <QObject>
#include <QString>

class vorx_microsoft_imp;

// One recognition instance of the speech plug-in, handed to the program as an opaque
// handle. Owns its worker; forwards the worker's four signals, which the worker emits on
// the recogniser's thread, queued onto this object's thread in the order emitted.
// Created, called and destroyed on one thread, which runs a Qt event loop.
class vorx_microsoft : public QObject
{
    Q_OBJECT
public:
    vorx_microsoft();
    ~vorx_microsoft() override;

    vorx_microsoft_imp *worker() const { return m_imp; }

signals:
    void sg_recognizedData(QString info, quint64 offset, quint64 duration, bool islast, QString language,
                           QString guest);
    void sg_sessionStartedId(QString startedId);
    void sg_engineDisconnect();
    void sg_engineErrorData(QString errorData);

private:
    Q_DISABLE_COPY(vorx_microsoft)

    vorx_microsoft_imp *m_imp;
};
