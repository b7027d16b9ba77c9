#pragma once

#include "ui/BasePopupDialog.h"

// The "Technical Support" pop-up: a description, a contact address and whether the log
// files go along. Send (enabled while both texts are non-empty) emits sg_sendLog and
// closes; the opener packs and sends. Built once, in the constructor. GUI thread only.
class TechSupportDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit TechSupportDialog(QWidget *parent = nullptr);

    // Builds nothing: the content exists from the constructor on.
    void getView() override;

    static constexpr int MaxDescription = 3000;

signals:
    void sg_sendEnable(bool enable);
    void sg_sendLog(bool log, QString content, QString contact);

private:
    void initWidget();

    bool m_bInit = false;
};
