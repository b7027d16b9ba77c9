#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

// The live recording page (RECORD); an empty page until the recording screen is built. It says
// when it is done with onClose("RECORD") and asks for a minimum window width.
class RecordingView : public QWidget, public IRecordView
{
    Q_OBJECT
public:
    explicit RecordingView(QWidget *parent = nullptr);

    void load() override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void sg_updateAPPminWidth(int width);

public slots:
    // A hand-over from another view (the caption window, ...).
    void onPresentDeliverData(QString name, QString data);

private:
    bool m_built = false;
};
