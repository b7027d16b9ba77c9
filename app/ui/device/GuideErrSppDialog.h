#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

// Tells that another application holds the earbuds and how to free them. Built on the
// first show; made per use, so closing hides and deletes it.
class GuideErrSppDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit GuideErrSppDialog(QWidget *parent = nullptr);

    void getView() override;
    bool built() const { return m_built; }
    // How many times the content was built, for tests.
    int buildCount() const { return m_buildCount; }

signals:
    void sg_contact();

private:
    bool m_built = false;
    int m_buildCount = 0;
    QString m_text;
};
