#pragma once

#include "ui/BasePopupDialog.h"

class QPushButton;

// Offered once after a restart for a new display scale: "Application" keeps the new scale
// as the last one kept (also the close icon, Escape and a press outside); "Restore to
// original settings" writes the last kept scale back and restarts. One-shot: deleted when
// it closes. GUI thread only.
class DisplayScaleRestoreDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit DisplayScaleRestoreDialog(QWidget *parent = nullptr);

    void getView() override;

    // Fills a display scale panel: title, text, then the secondary and primary buttons
    // at the right. The primary one is "submit" and the default.
    static void buildPanel(QWidget *panel, const QString &title, const QString &text, QPushButton *secondary,
                           QPushButton *primary);

public slots:
    // Keeps the new scale.
    void closePop() override;

private:
    void restore();

    bool m_built = false;
};
