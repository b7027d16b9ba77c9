#include "ui/suspend/SuspendView.h"

#include "recording/RecordManager.h"

void SuspendView::connectRecording()
{
    RecordManager *manager = RecordManager::instance();
    m_recording.paragraphs = [] { return std::shared_ptr<const TranscriptParagraphs>(); };
    m_recording.recordType = [manager] { return manager->recordType(); };
    m_recording.roleAuto = [] { return false; };
    m_recording.queryTransInsufficient = [] {};
}
