#pragma once

#include "ui/BasePopupDialog.h"

// Asks before records are deleted; built once and only hidden, so the opener may show it
// again. Return and Enter confirm nothing.
class DeleteRecordPopupDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit DeleteRecordPopupDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void sg_delete();

public slots:
    void closePop() override;

private:
    bool m_built = false;
};
