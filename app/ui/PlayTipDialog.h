#pragma once

#include "ui/BasePopupDialog.h"

// The legal notice shown before the start-of-recording prompt of calls is switched off:
// Close confirms (sg_closed), Cancel or Escape keeps the prompt (sg_cancel). A press
// outside the panel and Return answer nothing. Created by the settings page for one
// question; deleted when it closes. GUI thread only.
class PlayTipDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit PlayTipDialog(QWidget *parent = nullptr);

    // The panel's height for an interface language code: 440 "EN", 395 "JA", else 332.
    static int panelHeight(const QString &language);

    void getView() override;
    bool hasCloseButton() override;

signals:
    void sg_closed();
    void sg_cancel();

public slots:
    // Closes the dialog; without an answer yet, that is Cancel.
    void closePop() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(bool confirmed);

    bool m_built = false;
    bool m_answered = false;
};
