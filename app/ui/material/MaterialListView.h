#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

// The record list (MATERIALLIST); an empty list until the library screens are built.
class MaterialListView : public QWidget, public IMaterialListView
{
    Q_OBJECT
public:
    explicit MaterialListView(QWidget *parent = nullptr);

    void load() override;
    void onRecordList(bool succ, QString desc) override;
    void onCheckSync(bool changed, QString desc) override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void httpRecordList(QString timestamp) override;
    void httpCheckSync() override;
    void httpRecycleList() override;

public slots:
    void onLogin() override;

private:
    bool m_built = false;
};
