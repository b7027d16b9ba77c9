#pragma once

#include "ui/BasePopupDialog.h"

#include <QImage>

class ClickLabel;
class QLabel;

// The share link's QR code enlarged over the whole window on a transparent overlay; one
// click anywhere hides it. The share dialog creates it once and shows it for every click
// on its small code. GUI thread only.
class RecordLiveShareQrCodeDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordLiveShareQrCodeDialog(QWidget *parent = nullptr);

    // Sizes the panel and its click surface to the parent's current size.
    void getView() override;
    bool hasCloseButton() override;
    // Shows the image scaled into the 600 x 600 code.
    void setQrImage(QImage image);

public slots:
    // Hides the dialog; it is kept for the next click.
    void closePop() override;

private:
    ClickLabel *m_surface = nullptr; // child of root
    QLabel *m_code = nullptr;        // child of the card
};
