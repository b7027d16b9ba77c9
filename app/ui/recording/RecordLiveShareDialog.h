#pragma once

#include "ui/BasePopupDialog.h"

#include <QImage>
#include <QPointer>
#include <QString>

class ClickLabel;
class QLabel;
class QPushButton;
class RecordLiveShareQrCodeDialog;

// The live-share link of a running recording: its QR code (a click enlarges it), the link
// and the password with copy buttons, and a button (also Return or Enter) that copies an
// invitation text. The recording page owns one for its lifetime, fills it for every share
// reply (setShareInfo, setQrCode) and shows it; every way out hides it and emits
// sg_onclosePop. Link and password come from the share service and are shown as plain
// text. GUI thread only.
class RecordLiveShareDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    static constexpr int LinkShown = 25;

    explicit RecordLiveShareDialog(QWidget *parent = nullptr);

    void setShareInfo(QString url, QString password);
    // Forgets link and password and shows the placeholder instead of the code; an open
    // enlarged view is closed and emptied.
    void clearShare();
    QString url() const { return m_url; }
    // Draws the link's QR code when show is true; a link too long for any QR code leaves
    // the placeholder.
    void setQrCode(bool show, QString url);
    // Fills the link and password labels; run by each showPop.
    void getView() override;

    // The code as last drawn at the small label's size; null while the placeholder shows.
    QImage qrImage() const { return m_qrImage; }
    // The enlarged view, once the code was clicked.
    RecordLiveShareQrCodeDialog *enlargedDialog() const { return m_enlarged; }

signals:
    void sg_onclosePop();

public slots:
    // Hides the dialog (kept for the next share) and emits sg_onclosePop.
    void closePop() override;

protected:
    // Shortens the link again when the label's font changes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // The link label's text: the first LinkShown characters and "...", fewer where those
    // are wider than the label.
    void showLink();
    void copyLink();
    void copyPassword();
    void copyShareInfo();
    void enlarge();
    void showPlaceholder();

    QString m_url;
    QString m_password;
    QImage m_qrImage;
    ClickLabel *m_qrLabel = nullptr;       // child
    QLabel *m_linkLabel = nullptr;         // child
    QLabel *m_passwordLabel = nullptr;     // child
    QLabel *m_passwordCaption = nullptr;   // child
    QWidget *m_passwordBox = nullptr;      // child
    QPushButton *m_copyInfo = nullptr;     // child
    QPointer<RecordLiveShareQrCodeDialog> m_enlarged; // child, made on the first click
};
