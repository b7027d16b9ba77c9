#include "ui/recording/RecordLiveShareQrCodeDialog.h"

#include "ui/ClickLabel.h"

#include <QLabel>
#include <QVBoxLayout>

RecordLiveShareQrCodeDialog::RecordLiveShareQrCodeDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setBackgroundStyleSheet(QStringLiteral("QWidget#w{background: rgba(0, 0, 0, 0);border-radius: 0px;}"));
    w->setStyleSheet(QStringLiteral("QWidget#w{background: rgba(0, 0, 0, 0);border-radius: 0px;}"));
    root->setStyleSheet(QStringLiteral("QWidget#root{background: transparent;}"));
    root->setFixedSize(648, 676);

    m_surface = new ClickLabel(root);
    m_surface->setObjectName(QStringLiteral("qrSurface"));
    m_surface->setStyleSheet(QStringLiteral("background:rgba(0, 0, 0, 0.01);"));
    m_surface->setGeometry(root->rect());
    auto *surfaceColumn = new QVBoxLayout(m_surface);
    surfaceColumn->setContentsMargins(0, 0, 0, 0);
    surfaceColumn->addStretch();

    auto *card = new QWidget(m_surface);
    card->setObjectName(QStringLiteral("qrCard"));
    card->setFixedSize(648, 676);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("background: #f4f4f4;border-radius: 16px;"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 24, 0, 0);
    cardColumn->setSpacing(8);
    m_code = new QLabel(card);
    m_code->setObjectName(QStringLiteral("qrCode"));
    m_code->setFixedSize(600, 600);
    auto *disable = new QLabel(tr("Disable"), card);
    disable->setObjectName(QStringLiteral("qrDisable"));
    disable->setProperty("class", QStringLiteral("t_14"));
    disable->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #555555;"));
    cardColumn->addWidget(m_code, 0, Qt::AlignHCenter);
    cardColumn->addWidget(disable, 0, Qt::AlignHCenter);
    cardColumn->addStretch();

    surfaceColumn->addWidget(card, 0, Qt::AlignHCenter);
    surfaceColumn->addStretch();

    connect(m_surface, &ClickLabel::clicked, this, &RecordLiveShareQrCodeDialog::closePop);
}

bool RecordLiveShareQrCodeDialog::hasCloseButton()
{
    return false;
}

void RecordLiveShareQrCodeDialog::getView()
{
    if (QWidget *parent = parentWidget()) {
        root->setFixedSize(parent->size());
        m_surface->setGeometry(QRect(QPoint(0, 0), parent->size()));
    }
}

void RecordLiveShareQrCodeDialog::setQrImage(QImage image)
{
    if (image.isNull()) {
        m_code->clear();
        return;
    }
    m_code->setPixmap(QPixmap::fromImage(image.scaled(m_code->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void RecordLiveShareQrCodeDialog::closePop()
{
    hide();
}
