#pragma once

#include "ui/framework/IScreenViews.h"
#include "ui/framework/SimplePresenter.h"

// The presenter of the live recording page (RECORD); deleted by the manager when the page closes.
class RecordingPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit RecordingPresenter(IRecordView *view);

private:
    IRecordView *m_view; // not owned
};
