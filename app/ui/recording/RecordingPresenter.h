#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the live recording page (RECORD); deleted by the manager when the page closes.
class RecordingPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit RecordingPresenter(IRecordView *view);

private:
    IRecordView *m_view; // not owned
};
