#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

class QLabel;
class QPushButton;

// Asks before a device is unpaired from the earbuds. OK emits sg_confirm and leaves the
// dialog open for its opener to close (closePop); Cancel closes it. Made per use: closing
// hides and deletes it.
class HeadsetPairDeleteDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit HeadsetPairDeleteDialog(QWidget *parent = nullptr);

    void setName(const QString &name) { m_name = name; }
    void getView() override;

    QLabel *titleLabel() const { return m_title; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void sg_confirm();

private:
    QString m_name;
    QLabel *m_title = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
