/*
 * Presents a shared link as a QR code, a shortened text and an optional password, and copies them
 * to the clipboard. setShareInfo stores the link and password, getView then writes them to the
 * labels, and setQrCode draws the code from a link of its own argument. The copy actions read the
 * stored strings and not the labels, so the shortening on screen does not reach the clipboard. The
 * drawn code is kept as an image for the enlarged window, and a null image stands for no code.
 * clearShare drops the stored data and the code together.
 */
#include "ui/recording/RecordLiveShareDialog.h"

#include "core/log/LogLine.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/Toast.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"
#include "usage/OpcodeManager.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qrcodegen.hpp>

#include <stdexcept>

namespace {

constexpr int kLiveShareQrSide = 200;
constexpr int kLinkBoxWidth = 268;
constexpr int kCopySide = 24;
// The link and password boxes' side margins and the gap before the copy icon: 4 px less
// than 12 and 8 on the icon's side, so that 25 characters of a link have 220 px.
constexpr int kLinkLeftMargin = 12;
constexpr int kLinkRightMargin = 8;
constexpr int kLinkSpacing = 4;
// 268 - 12 - 8 - 4 - 24 = 220 px. showLink measures against this sum and not the label's width,
// which is not settled until the layout has run.
constexpr int kLinkRoom = kLinkBoxWidth - kLinkLeftMargin - kLinkRightMargin - kLinkSpacing - kCopySide;

// A 24 x 24 copy button with its 16 x 16 glyph.
ClickWidget *liveShareCopyButton(QWidget *parent, const QString &name)
{
    auto *button = new ClickWidget(parent);
    button->setObjectName(name);
    button->setFixedSize(kCopySide, kCopySide);
    button->setStyleSheet(
        QStringLiteral("ClickWidget{border-radius: 4px;}ClickWidget:hover{background: #BBBBBB;border-radius: 4px;}"));
    auto *layout = new QHBoxLayout(button);
    // 4 + 16 + 4 px: the glyph and its margins fill the button exactly.
    layout->setContentsMargins(4, 4, 4, 4);
    auto *glyph = new HLabel(button);
    glyph->setFixedSize(16, 16);
    glyph->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_ai_copy.png")));
    layout->addWidget(glyph);
    return button;
}

// A caption of the link or password row.
QLabel *liveShareCaption(QWidget *parent, const QString &text)
{
    auto *caption = new QLabel(text, parent);
    caption->setProperty("class", QStringLiteral("t_14"));
    caption->setStyleSheet(QStringLiteral("color: #333333;"));
    caption->setContentsMargins(0, 12, 0, 0);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return caption;
}

} // namespace

RecordLiveShareDialog::RecordLiveShareDialog(QWidget *parent) : BasePopupDialog(true, parent)
{
    // build has to come first, as it creates the button connected below. Confirming goes through
    // the button's click, so it takes the same path as the mouse.
    build();
    connect(this, &BasePopupDialog::sg_confirmBase, m_copyInfo, &QPushButton::click);
}

void RecordLiveShareDialog::build()
{
    root->setFixedSize(400, 584);
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(root);
    content->setFixedSize(400, 584);
    rootLayout->addWidget(content);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto *title = new QLabel(tr("Live stream"), content);
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);

    auto *card = new QWidget(content);
    card->setObjectName(QStringLiteral("qrcodeW"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The width is the code's 200 px and a margin of 24 on either side.
    card->setFixedSize(248, 276);
    card->setStyleSheet(QStringLiteral("QWidget#qrcodeW {background: #f4f4f4;border:1px solid #e2e2e2;}"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 24, 24, 0);
    cardColumn->setSpacing(6);
    m_qrLabel = new ClickLabel(card);
    m_qrLabel->setObjectName(QStringLiteral("qrLabel"));
    m_qrLabel->setFixedSize(kLiveShareQrSide, kLiveShareQrSide);
    // Drawn codes already have the label's size; this fits the placeholder picture to it as well.
    m_qrLabel->setScaledContents(true);
    m_qrLabel->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    cardColumn->addWidget(m_qrLabel, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(tr("Click the QR code to enlarge"), card);
    hint->setProperty("class", QStringLiteral("t_14"));
    hint->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #555555;"));
    cardColumn->addWidget(hint, 0, Qt::AlignHCenter);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(0);
    linkRow->addWidget(liveShareCaption(content, tr("link:")), 0, Qt::AlignTop);
    linkRow->addSpacing(8);
    auto *linkBox = new QWidget(content);
    linkBox->setObjectName(QStringLiteral("url-container"));
    linkBox->setAttribute(Qt::WA_StyledBackground);
    linkBox->setFixedSize(kLinkBoxWidth, 48);
    linkBox->setStyleSheet(QStringLiteral("QWidget#url-container{background: rgba(0, 0, 0, 0.12);border-radius: 8px;}"));
    auto *linkLayout = new QHBoxLayout(linkBox);
    linkLayout->setContentsMargins(kLinkLeftMargin, 0, kLinkRightMargin, 0);
    linkLayout->setSpacing(kLinkSpacing);
    m_linkLabel = new QLabel(linkBox);
    m_linkLabel->setObjectName(QStringLiteral("linkLabel"));
    // Shows the link letter by letter. Qt would otherwise guess the format and could take text
    // with tags in it for rich text; the password label is set the same way.
    m_linkLabel->setTextFormat(Qt::PlainText);
    m_linkLabel->setFixedHeight(32);
    m_linkLabel->setProperty("class", QStringLiteral("t_14"));
    m_linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selectable labels bring their own menu with a copy entry, which would copy the shortened
    // text.
    m_linkLabel->setContextMenuPolicy(Qt::NoContextMenu);
    m_linkLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // For the font change that eventFilter waits for: the number of characters that fit depends on
    // the font.
    m_linkLabel->installEventFilter(this);
    linkLayout->addWidget(m_linkLabel, 1);
    auto *copyLinkButton = liveShareCopyButton(linkBox, QStringLiteral("copyLink"));
    auto *copyLinkColumn = new QVBoxLayout;
    // (48 - 24) / 2 = 12 px puts the icon in the middle of the box's height; the stretch below
    // takes the rest.
    copyLinkColumn->setContentsMargins(0, 12, 0, 0);
    copyLinkColumn->addWidget(copyLinkButton);
    copyLinkColumn->addStretch();
    linkLayout->addLayout(copyLinkColumn);
    linkRow->addWidget(linkBox, 1);
    column->addLayout(linkRow);
    column->addSpacing(8);

    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(0);
    m_passwordCaption = liveShareCaption(content, tr("password:"));
    m_passwordCaption->setObjectName(QStringLiteral("passwordCaption"));
    passwordRow->addWidget(m_passwordCaption, 0, Qt::AlignTop);
    passwordRow->addSpacing(8);
    m_passwordBox = new QWidget(content);
    m_passwordBox->setObjectName(QStringLiteral("key-container"));
    m_passwordBox->setAttribute(Qt::WA_StyledBackground);
    m_passwordBox->setFixedSize(kLinkBoxWidth, 48);
    m_passwordBox->setStyleSheet(QStringLiteral("QWidget#key-container{background: rgba(0, 0, 0, 0.12);border-radius: 8px;}"));
    auto *passwordLayout = new QHBoxLayout(m_passwordBox);
    // As the link's, so that both copy icons stand one above the other.
    passwordLayout->setContentsMargins(kLinkLeftMargin, 0, kLinkRightMargin, 0);
    passwordLayout->setSpacing(kLinkSpacing);
    m_passwordLabel = new QLabel(m_passwordBox);
    m_passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    m_passwordLabel->setTextFormat(Qt::PlainText);
    m_passwordLabel->setProperty("class", QStringLiteral("t_14"));
    m_passwordLabel->setStyleSheet(QStringLiteral("color: #111111;"));
    // A long password goes on in a second line where it has a place to break, since the box has a
    // fixed width.
    m_passwordLabel->setWordWrap(true);
    m_passwordLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_passwordLabel->setContextMenuPolicy(Qt::NoContextMenu);
    passwordLayout->addWidget(m_passwordLabel, 1);
    auto *copyPasswordButton = liveShareCopyButton(m_passwordBox, QStringLiteral("copyPassword"));
    auto *copyPasswordColumn = new QVBoxLayout;
    copyPasswordColumn->setContentsMargins(0, 12, 0, 0);
    copyPasswordColumn->addWidget(copyPasswordButton);
    copyPasswordColumn->addStretch();
    passwordLayout->addLayout(copyPasswordColumn);
    passwordRow->addWidget(m_passwordBox, 1);
    column->addLayout(passwordRow);
    column->addSpacing(24);

    m_copyInfo = new QPushButton(tr("Copy sharing info"), content);
    m_copyInfo->setObjectName(QStringLiteral("copyShareInfo"));
    m_copyInfo->setProperty("class", QStringLiteral("t_13"));
    m_copyInfo->setDefault(true);
    m_copyInfo->setStyleSheet(QStringLiteral(
        "QPushButton{padding: 7px 12px;background: #086DE6;color:#F4F4F4;border-radius: "
        "6px;}QPushButton:hover{background: #4F9AF6;}QPushButton:pressed{background: #4F9AF6;}"));
    column->addWidget(m_copyInfo, 0, Qt::AlignRight);
    column->addStretch();

    // Needs m_qrLabel from above, and gives the dialog a picture until setQrCode draws a code.
    showPlaceholder();

    connect(copyLinkButton, &ClickWidget::clicked, this, &RecordLiveShareDialog::copyLink);
    connect(copyPasswordButton, &ClickWidget::clicked, this, &RecordLiveShareDialog::copyPassword);
    connect(m_copyInfo, &QPushButton::clicked, this, &RecordLiveShareDialog::copyShareInfo);
    connect(m_qrLabel, &ClickLabel::clicked, this, &RecordLiveShareDialog::enlarge);
}

// Stores and shows nothing: getView has to follow for the labels, setQrCode for the code. The copy
// actions use the new values from here on.
void RecordLiveShareDialog::setShareInfo(QString url, QString password)
{
    m_url = url;
    m_password = password;
}

// Empties the stored strings and the code. The link and password labels are written by getView,
// not here.
void RecordLiveShareDialog::clearShare()
{
    m_url.clear();
    m_password.clear();
    showPlaceholder();
    // The enlarged view is a window of its own: the old code must not stay up there.
    if (m_enlarged) {
        // m_enlarged exists once enlarge has run. Its image is emptied even when the window is
        // hidden, so it does not hold on to the old code.
        m_enlarged->setQrImage(QImage());
        if (!m_enlarged->isHidden())
            m_enlarged->closePop();
    }
}

void RecordLiveShareDialog::setQrCode(bool show, QString url)
{
    // With show false the present picture stays; it does not remove a code. That is done by
    // clearShare.
    if (!show)
        return;
    const QByteArray text = url.toUtf8();
    try {
        // The library picks the smallest code that holds the text. The low correction level leaves
        // the most room for a long link, and a text too long even for the largest code is reported
        // as a std::length_error, caught below.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(text.constData(), qrcodegen::QrCode::Ecc::LOW);
        const int size = code.getSize();
        // One pixel for one module at first, so a code of 29 modules a side is a 29 x 29 image.
        // The scaling below brings it to the label's 200 px.
        QImage image(size, size, QImage::Format_RGB888);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.setPixelColor(x, y, code.getModule(x, y) ? Qt::black : Qt::white);
        // Fast scaling repeats pixels and does not blend them, so the edges stay hard black and
        // white. With 29 modules in 200 px, a module becomes 6 or 7 px wide.
        m_qrImage = image.scaled(m_qrLabel->size(), Qt::KeepAspectRatio, Qt::FastTransformation);
        m_qrLabel->setPixmap(QPixmap::fromImage(m_qrImage));
    } catch (const std::length_error &) {
        // Logs the length in UTF-8 bytes and not the link itself. The placeholder then replaces a
        // code drawn earlier, which would belong to another link.
        LOG_LINE(QStringLiteral("share QR code not drawn: a link of %1 bytes does not fit").arg(text.size()));
        showPlaceholder();
    }
}

// Resets the image along with the picture, so that enlarge does not pass on an outdated code.
void RecordLiveShareDialog::showPlaceholder()
{
    m_qrImage = QImage();
    m_qrLabel->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_device_mute.png")));
}

void RecordLiveShareDialog::showLink()
{
    // Wide characters may make 25 too many for the label: fewer, still followed by "...".
    m_linkLabel->ensurePolished();
    // Measured after polishing, because the style sheet's font reaches the label at that point;
    // earlier metrics would be those of another font.
    const QFontMetrics metrics = m_linkLabel->fontMetrics();
    int shown = LinkShown;
    QString text = m_url.left(shown) + QStringLiteral("...");
    // Drops one character at a time until the text with its dots fits: if 25 characters need 231
    // px, 24 are tried, then 23. At 0 the loop ends with the dots alone. A link shorter than the
    // limit is shown whole, also with the dots.
    while (shown > 0 && metrics.horizontalAdvance(text) > kLinkRoom)
        text = m_url.left(--shown) + QStringLiteral("...");
    m_linkLabel->setText(text);
}

// Shortens the link anew when the label's font changes, for example when a style sheet is applied
// after getView. The event is not consumed; it goes on to the base class.
bool RecordLiveShareDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linkLabel && event->type() == QEvent::FontChange)
        showLink();
    return BasePopupDialog::eventFilter(watched, event);
}

// Call after setShareInfo, and again after every change of it. Without a password the caption and
// the box are both hidden, so the row leaves no empty box behind; a later password brings them
// back.
void RecordLiveShareDialog::getView()
{
    showLink();
    m_passwordLabel->setText(m_password);
    const bool hasPassword = !m_password.isEmpty();
    m_passwordCaption->setVisible(hasPassword);
    m_passwordBox->setVisible(hasPassword);
}

void RecordLiveShareDialog::copyLink()
{
    // The full link, of which the label shows the beginning.
    QApplication::clipboard()->setText(m_url);
    Toast::instance()->show(1, tr("Copied"));
}

void RecordLiveShareDialog::copyPassword()
{
    QApplication::clipboard()->setText(m_password);
    Toast::instance()->show(1, tr("Copied"));
}

// Copies link and password as one text and closes the dialog, which the two single copy buttons
// leave open. It runs for the button and, through its click, for the confirm signal of the base
// class.
void RecordLiveShareDialog::copyShareInfo()
{
    OpcodeManager::instance()->addEvent(QStringLiteral("K0066"));
    QString text = tr("Access the transcribed text via this address:") + m_url;
    // The line break is part of the translated string, so a translation has to keep it. Without a
    // password the text ends after the link.
    if (!m_password.isEmpty())
        text += tr("\npassword:") + m_password;
    QApplication::clipboard()->setText(text);
    Toast::instance()->show(1, tr("Copied"));
    closePop();
}

// The window is made at the first click and used again afterwards; as a child of this dialog it is
// deleted with it. The image is handed over at each opening, since the code may have changed in
// between. Under the placeholder that image is null.
void RecordLiveShareDialog::enlarge()
{
    if (!m_enlarged)
        m_enlarged = new RecordLiveShareQrCodeDialog(this);
    m_enlarged->showPop();
    m_enlarged->setQrImage(m_qrImage);
}

void RecordLiveShareDialog::closePop()
{
    // A second call on a closed dialog does nothing, so sg_onclosePop is sent once for one
    // showing. It is sent after hide(), so a handler finds the dialog already closed.
    if (!isVisible())
        return;
    hide();
    emit sg_onclosePop();
}
