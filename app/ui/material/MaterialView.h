#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

class QHBoxLayout;

// The library page (MATERIAL): hosts the record list and the AI panel side by side; a
// plain frame until the library screens are built. It reports an edit in progress
// (sg_edit) and the AI panel opening or closing with its width (sg_addPanel).
class MaterialView : public QWidget, public IMaterialView
{
    Q_OBJECT
public:
    explicit MaterialView(QWidget *parent = nullptr);

    void load() override;

    QWidget *listView() const { return m_list; }
    QWidget *aiView() const { return m_ai; }

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void sg_edit(bool edit);
    void sg_addPanel(int addWidth);

public slots:
    // Places the record list ("MATERIALLIST") or the AI panel ("MATERIALAI").
    void addSubView(void *subview, QString subname) override;
    void loadSubView(QString name) override;
    void on_CanShowAiView();
    // Closes the AI panel when it is open.
    void on_CloseAiView();
    void onPresentDeliverData(QString name, QString data);

private:
    QHBoxLayout *m_row = nullptr;
    QWidget *m_list = nullptr; // in the row once placed
    QWidget *m_ai = nullptr;
    bool m_built = false;
};
