#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the record list (MATERIALLIST): joins the list to the manager. The
// list loads itself inside the library page, so loadView does nothing.
class MaterialListPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MaterialListPresenter(IMaterialListView *view);

public slots:
    void loadView() override;

private:
    IMaterialListView *m_view; // not owned
};
