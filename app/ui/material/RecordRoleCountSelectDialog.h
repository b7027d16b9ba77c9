#pragma once

#include "ui/BasePopupDialog.h"

#include <QList>

class ClickWidget;
class ComboxBaseEntity;
class HLabel;
class NormalComboxListMenu;
class QLabel;

// The pop-up that picks how many speakers a transcription distinguishes: automatic or 2
// to 9. A pick in the menu is stored at once; OK announces the stored count, Cancel keeps
// the pick without announcing. GUI thread only.
class RecordRoleCountSelectDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordRoleCountSelectDialog(QWidget *parent = nullptr);
    ~RecordRoleCountSelectDialog() override;

    void getView() override;
    void openCountMenu();

    // The menu opened last, for tests; null before the first.
    NormalComboxListMenu *countMenu() const { return m_menu; }

signals:
    void sg_roleCount(int count);

private:
    void onCountSelected(int index);
    void setClosedLook();
    void confirm();

    ClickWidget *m_selector = nullptr;
    QLabel *m_selectorText = nullptr;
    HLabel *m_selectorArrow = nullptr;
    QList<ComboxBaseEntity *> m_options;
    NormalComboxListMenu *m_menu = nullptr;
};
