#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the AI summary and to-do panel (MATERIALAI).
class MaterialAIPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MaterialAIPresenter(IMaterialAIView *view);

private:
    IMaterialAIView *m_view; // not owned
};
