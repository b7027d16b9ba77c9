// Live sharing of the recording manager: these act only when a living engine exists.
#include "recording/RecordManager.h"

#include "recording/engine/LivingEngine.h"

void RecordManager::beginLiving(int type)
{
    Q_UNUSED(type)
}

void RecordManager::stopLiving(int type)
{
    Q_UNUSED(type)
}

void RecordManager::liveShareNowSentence(SentenceEntity sentence, bool final)
{
    Q_UNUSED(sentence)
    Q_UNUSED(final)
}

void RecordManager::DestroylivingEngine()
{
    delete m_livingEngine;
    m_livingEngine = nullptr;
}
