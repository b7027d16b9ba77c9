#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

// Reports a failed export with its reason on one line (kind 0) or two (kind 1); set the
// reason before showPop. Deleted when closed.
class ExportFailPopupDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit ExportFailPopupDialog(QWidget *parent = nullptr);

    void getView() override;
    void setFailReason(QString text, ushort kind);

private:
    bool m_built = false;
    QString m_reason;
    ushort m_kind = 0;
};
