#pragma once

#include "ui/framework/IScreenViews.h"
#include "ui/framework/SimplePresenter.h"

// The presenter of the AI summary and to-do panel (MATERIALAI).
class MaterialAIPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MaterialAIPresenter(IMaterialAIView *view);

private:
    IMaterialAIView *m_view; // not owned
};
