#pragma once

#include "ui/BasePopupDialog.h"

class FocusQLineEdit;
class QPushButton;

// The nickname pop-up of the account dialog: one entry, Cancel and Done. Done, or Return
// with a non-empty name, reports the name (sg_modifyName); the owner stores it. Closing
// only hides it and emits sg_onclosePop. GUI thread only.
class ModifyNameDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit ModifyNameDialog(QWidget *parent = nullptr);

    void setName(QString name);
    // Focus on the entry with its whole text selected.
    void getView() override;

signals:
    void sg_modifyName(QString strName);
    void sg_onclosePop();

public slots:
    void closePop() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onTextChanged(const QString &text);
    void keepHintColour();

    FocusQLineEdit *m_nameEdit = nullptr;
    QPushButton *m_doneButton = nullptr;
};
