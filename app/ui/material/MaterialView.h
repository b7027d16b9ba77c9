#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

class ClickWidget;
class HClickLabel;
class MaterialAIView;
class MaterialDetailControl;
class MaterialListView;
class QSplitter;

// The library page (MATERIAL): the record list, the detail of the selection and the AI
// panel side by side in a splitter, with the edit, save and AI buttons floating over the
// detail. It reports an edit in progress (sg_edit) and asks the window to grow or shrink
// for the AI panel (sg_addPanel).
class MaterialView : public QWidget, public IMaterialView
{
    Q_OBJECT
public:
    static constexpr int kListMin = 300;
    static constexpr int kListMax = 480;
    static constexpr int kDetailMin = 664;
    static constexpr int kDetailNarrowMax = 816;
    static constexpr int kDetailWideMax = 9999;
    static constexpr int kAiMin = 360;
    static constexpr int kAiMax = 500;
    // From this page width on the AI panel fits without widening the window.
    static constexpr int kThreePanelWidth = kListMin + kDetailMin + kAiMin;

    explicit MaterialView(QWidget *parent = nullptr);

    void load() override;

    QWidget *listView() const;
    QWidget *aiView() const;
    MaterialDetailControl *detailControl() const { return m_detail; }
    QSplitter *splitter() const { return m_splitter; }
    bool isAiOpen() const { return m_aiOpen; }
    bool grewForAi() const { return m_grewBy > 0; }

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname) override;
    void onSwitch(QString name);
    void sg_edit(bool edit);
    void sg_addPanel(int addWidth);

public slots:
    void addSubView(void *subview, QString subname) override;
    void loadSubView(QString name) override;
    void onPresentDeliverData(QString name, QString data);
    void on_panelChange(int type);
    void on_CanShowAiView();
    void on_CloseAiView();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void loadAI();
    void loadList();

private:
    void initWidget();
    void placeOverlayButtons(int width, int height);
    void openAi();
    void onAiReturn();
    void applyRecordType(bool ishide);

    MaterialListView *m_list = nullptr;
    MaterialAIView *m_materialAIView = nullptr;
    MaterialDetailControl *m_detail = nullptr;
    QSplitter *m_splitter = nullptr;
    ClickWidget *m_cover = nullptr;
    HClickLabel *m_editButton = nullptr;
    HClickLabel *m_saveButton = nullptr;
    HClickLabel *m_aiButton = nullptr;
    bool m_built = false;
    bool m_aiOpen = false;
    // What the last opening of the AI panel asked the window to grow by; 0 when it asked for
    // no width or the page was resized since.
    int m_grewBy = 0;
};
