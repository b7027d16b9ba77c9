#pragma once

#include "cloud/entity/engine/TransferConfigEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Fetches a recording's speech-engine configuration, and translates a stored record on
// the server, polling until the server reports it finished or failed. One translation
// at a time; configuration requests run independently. A process-wide object of the GUI
// thread; replies and timers arrive there.
class TranslateManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 2000;

    static TranslateManager *instance();
    TranslateManager();

    // The configuration for the language keys and record type arrives as
    // sg_gettransferConfigEngine with request handed back: at once, empty, for no languages.
    void gettransferConfigEngine(QStringList languages, int recordType, int request = 0);
    // Starts translating a record; false while another translation runs.
    bool start(QString recordid, QString remoteid, QString tgtLanguage);
    bool isBusy() const { return m_busy; }

public slots:
    // Asks for the translation's status PollIntervalMs from now.
    void pollTranslateStatus();

signals:
    void sg_gettransferConfigEngine(TransferConfigEngine bean, int request);
    void sg_translateStatus(QString recordid, QString remoteid, int status);

private:
    void poll();
    // Ends the translation with a final status.
    void finish(int status);

    bool m_busy = false;
    QString m_recordId;
    QString m_remoteId;
    QString m_targetLanguage;
};
