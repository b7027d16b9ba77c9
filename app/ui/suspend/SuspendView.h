#pragma once

#include "ui/BaseDragWidget.h"
#include "ui/IBaseView.h"

// The floating caption window (SUSPEND), a top-level window of its own; an empty window
// until the caption window is built. It hands requests to the recording page through
// sg_deliverDataToRecord and says when it is done with onClose("SUSPEND").
class SuspendView : public BaseDragWidget, public IBaseView
{
    Q_OBJECT
public:
    explicit SuspendView(QWidget *parent = nullptr);

    void load() override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void sg_deliverDataToRecord(QString from, QString data);

private:
    bool m_built = false;
};
