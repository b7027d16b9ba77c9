/*
 * Passes the view to SimplePresenter and keeps a RecordView-typed pointer.
 */
#include "ui/recording/RecordingPresenter.h"

RecordingPresenter::RecordingPresenter(IRecordView *view) : SimplePresenter(view), m_view(view) {}
