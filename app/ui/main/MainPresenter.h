#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the main window (MAIN): child-page requests go on to the window, and a
// completed sign-in (a LoginEvent posted to it) takes the sign-in page out of the window
// and brings the window to the front.
class MainPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MainPresenter(IMainView *view);

public slots:
    void loadSubView(QString name) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void hide();
    void show();

private:
    IMainView *m_view; // not owned
};
