#pragma once

#include "ui/IBasePresenter.h"

// The common part of the presenters: the constructor connects the view's switch
// requests, loadView loads the view and switchView hands the request to the manager.
class SimplePresenter : public IBasePresenter
{
    Q_OBJECT
public:
    explicit SimplePresenter(IBaseView *view);

public slots:
    void loadView() override;
    void switchView(QString name, QString parentname = QString()) override;
};
