#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the library page (MATERIAL): the record list and the AI panel
// announced to it land in the page, and child-page requests go on to the page.
class MaterialPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MaterialPresenter(IMaterialView *view);

public slots:
    void loadSubView(QString name) override;

private:
    IMaterialView *m_view; // not owned
};
