#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the main window (MAIN): child-page requests go on to the window.
class MainPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MainPresenter(IMainView *view);

public slots:
    void loadSubView(QString name) override;

private slots:
    void hide();
    void show();

private:
    IMainView *m_view; // not owned
};
