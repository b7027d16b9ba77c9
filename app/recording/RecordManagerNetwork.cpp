// The recording manager's side of the network monitor: its creation and the reactions to
// a lost, regained or poor network.
#include "recording/RecordManager.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "recording/engine/EngineBackOff.h"
#include "recording/engine/IBaseEngine.h"
#include "recording/engine/LivingEngine.h"
#include "recording/net/WebEngineManager.h"

void RecordManager::initNetworkMonitor()
{
    m_webEngineManager = std::make_unique<WebEngineManager>();
    connectNetworkMonitor();
}

void RecordManager::setWebEngineManagerForTesting(std::unique_ptr<WebEngineManager> monitor)
{
    m_webEngineManager->release();
    m_webEngineManager = std::move(monitor);
    connectNetworkMonitor();
}

void RecordManager::connectNetworkMonitor()
{
    // The monitor emits on a pool thread: the reactions run queued, here.
    connect(m_webEngineManager.get(), &WebEngineManager::sg_netFluctuate, this, &RecordManager::onNetFluctuate);
    connect(m_webEngineManager.get(), &WebEngineManager::sg_netConnectState, this,
            &RecordManager::onNetConnectState);
}

void RecordManager::setLivingEngineForTesting(LivingEngine *engine)
{
    DestroylivingEngine();
    m_livingEngine = engine;
}

void RecordManager::onNetFluctuate(bool fluc)
{
    LOG_LINE(QStringLiteral("webenginemanager fluc=%1").arg(fluc ? 1 : 0));
    emit sg_EngineState(REC_ERR_NETWORK, fluc ? tr("Poor network. Transcription will be affected") : QString());
}

void RecordManager::onNetConnectState(bool conn)
{
    LOG_LINE(QStringLiteral("webenginemanager conn=%1").arg(conn ? 1 : 0));
    emit sg_EngineState(REC_ERR_NETWORK, conn ? QString() : tr("Poor network. Transcription will be affected"));
    if (!conn) {
        // The engines cannot reach the service: closed now, built again from a fresh
        // configuration when the network is back.
        if (m_speakerEngine) {
            m_speakerEngine->close();
            m_speakerEngineWanted = true;
        }
        if (m_micEngine) {
            m_micEngine->close();
            m_micEngineWanted = true;
        }
        endTransferPeriod();
        return;
    }
    // What failed before the return says nothing of the network now: no side waits out an
    // attempt it planned then, and a failure from now on shows the launch-issue toast again.
    for (EngineBackOff *backOff : {m_speakerBackOff.get(), m_micBackOff.get()}) {
        if (backOff)
            backOff->startAgain();
    }
    if (m_speakerEngineWanted || m_micEngineWanted) {
        LOG_LINE(QStringLiteral("webenginemanager transfer"));
        requestEngineConfig();
    }
    if (m_livingEngine && m_livingEngine->isUnconnected()) {
        LOG_LINE(QStringLiteral("webenginemanager living"));
        m_livingEngine->connectUrl(SystemConfig::transWsUrl());
    }
}
