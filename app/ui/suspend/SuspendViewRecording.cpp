#include "ui/suspend/SuspendView.h"

#include "recording/RecordManager.h"

// The window reads the live transcript where the manager keeps it and takes its reports
// on the GUI thread.
void SuspendView::connectRecording()
{
    RecordManager *manager = RecordManager::instance();
    m_recording.paragraphs = [manager] { return manager->paragraphs(); };
    m_recording.recordType = [manager] { return manager->recordType(); };
    m_recording.roleAuto = [manager] { return manager->roleAuto(); };
    m_recording.queryTransInsufficient = [manager] { manager->queryTransInsufficient(); };
    connect(manager, &RecordManager::recordResult, this, &SuspendView::onRecordResult);
    connect(manager, &RecordManager::recordEnd, this, &SuspendView::onRecordEnd);
    connect(manager, &RecordManager::sg_liveShareNoData, this, &SuspendView::onliveShareNoData);
    connect(manager, &RecordManager::sg_transInsufficient, this, &SuspendView::onTransInsufficient);
    connect(manager, &RecordManager::sg_inOtherTransfer, this, &SuspendView::onInOtherTransfer);
}
