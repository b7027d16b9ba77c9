#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

// The AI summary and to-do panel of a record (MATERIALAI); an empty panel until the AI screens are built.
class MaterialAIView : public QWidget, public IMaterialAIView
{
    Q_OBJECT
public:
    explicit MaterialAIView(QWidget *parent = nullptr);

    void load() override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;

private:
    bool m_built = false;
};
