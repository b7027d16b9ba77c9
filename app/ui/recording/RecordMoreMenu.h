#pragma once

#include <QMenu>

class ClickWidget;
class MaterialDetailMoreMenuChild;

// The "more" menu of the live recording page: one entry, "Page width", whose hover opens
// the Default / Wide sub-menu to its right. A choice hides both, emits
// sg_materialWidthChange and records the usage event; the page stores the choice under
// "record_width_type". Run by its owner with exec. GUI thread only.
class RecordMoreMenu : public QMenu
{
    Q_OBJECT
public:
    explicit RecordMoreMenu(QWidget *parent = nullptr);

    MaterialDetailMoreMenuChild *pageWidthMenu() const { return m_child; }

signals:
    // 0 Default, 1 Wide.
    void sg_materialWidthChange(int type);

private:
    void openPageWidth();
    void onChosen(int type);

    ClickWidget *m_pageWidth = nullptr;           // child
    MaterialDetailMoreMenuChild *m_child = nullptr; // child
};
