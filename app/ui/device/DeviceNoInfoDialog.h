#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

// Steps to take when the earbud information could not be fetched. Built on the first
// show; made per use, so "Got it", the close icon and a click outside hide and delete it.
class DeviceNoInfoDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit DeviceNoInfoDialog(QWidget *parent = nullptr);

    void getView() override;
    int buildCount() const { return m_buildCount; }

signals:
    void sg_contact();

private:
    bool m_built = false;
    int m_buildCount = 0;
    QString m_text;
};
