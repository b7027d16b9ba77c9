/*
 * Shows one bound device and turns clicks into requests carrying its raw address. The owner fills
 * the row with setBean, then reports the type through onHeadsetType and connection changes through
 * setConnected. Hover events reveal the two button boxes. A connect click may ask first and a
 * delete click does so before the signal goes out.
 */
#include "ui/device/PairListWidgetItem.h"

#include "device/controller/VorxManager.h"
#include "ui/BasePopDialog.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/device/PairDeletePopupDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const char kPairBoxStyle[] = "QLabel{background: rgba(0, 0, 0, 0); border-radius: 4px;}QLabel:hover{background: #BCBCBC; border-radius: 4px;}";

// Adding the button to the box's layout also makes it a child of the box, so hiding or showing the
// box takes the button along. The box starts hidden because the pointer is not yet known to be
// over the row.
QLabel *pairButtonBox(QWidget *parent, HClickLabel *button)
{
    auto *box = new QLabel(parent);
    box->setFixedSize(24, 24);
    box->setStyleSheet(QString::fromLatin1(kPairBoxStyle));
    auto *column = new QVBoxLayout(box);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(button, 0, Qt::AlignHCenter);
    box->hide();
    return box;
}

} // namespace

PairListWidgetItem::PairListWidgetItem(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PairListWidgetItem"));
    setWindowTitle(QStringLiteral("Form"));
    // Makes Qt deliver the HoverEnter and HoverLeave events that event() relies on to show the
    // buttons.
    setAttribute(Qt::WA_Hover);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget(this);
    inner->setFixedSize(506, 52);
    outer->addWidget(inner);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(0);

    m_typePicture = new HLabel(inner);
    m_typePicture->setFixedSize(32, 32);
    showPicture(QStringLiteral(":/img/Resources/image/ic_device_pair_other.png"));
    row->addWidget(m_typePicture);
    row->addSpacing(8);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel(inner);
    // The name comes from the device, so markup in it must appear as typed.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setProperty("class", QStringLiteral("t_14"));
    m_name->setStyleSheet(QStringLiteral("color:#111111;"));
    m_status = new QLabel(inner);
    m_status->setProperty("class", QStringLiteral("t_13"));
    m_status->setStyleSheet(QStringLiteral("color:#555555;"));
    texts->addWidget(m_name);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    m_connectButton = new HClickLabel(inner);
    m_connectButton->setFixedSize(16, 18);
    m_connectButton->setScaledContents(true);
    m_connectButton->setPixmaps(QStringLiteral(":/img/Resources/image/ic_device_connect.png"), QString());
    m_deleteButton = new HClickLabel(inner);
    m_deleteButton->setFixedSize(16, 16);
    m_deleteButton->setPixmaps(QStringLiteral(":/img/Resources/image/ic_device_pair_delete.png"), QString());
    m_connectBox = pairButtonBox(inner, m_connectButton);
    m_deleteBox = pairButtonBox(inner, m_deleteButton);
    row->addWidget(m_connectBox);
    row->addWidget(m_deleteBox);
    row->addSpacing(8);

    connect(m_connectButton, &HClickLabel::clicked, this, &PairListWidgetItem::onConnectClicked);
    connect(m_deleteButton, &HClickLabel::clicked, this, &PairListWidgetItem::onDeleteClicked);
}

// Builds the resource path from the type's name and an optional suffix: type 4 while connected
// gives ic_device_pair_ferro_connected.png.
QString PairListWidgetItem::typePicture(ushort iconType, bool connected)
{
    static const char *const kinds[] = {"other", "toskbuds", "toskbuds", "ostin", "ferro", "marro", "marro",
                                        "toskbuds2", "ostin2", "ferro2"};
    // The table has ten entries, so a larger index would read past its end.
    if (iconType > 9)
        return QString();
    return QStringLiteral(":/img/Resources/image/ic_device_pair_%1%2.png")
            .arg(QString::fromLatin1(kinds[iconType]), connected ? QStringLiteral("_connected") : QString());
}

void PairListWidgetItem::showPicture(const QString &path)
{
    m_picturePath = path;
    m_typePicture->setPixmap(QPixmap(path));
}

QString PairListWidgetItem::statusText() const
{
    return m_entry.connected ? tr("Connected") : tr("Not connected");
}

// Sets the texts but leaves the picture; that changes when onHeadsetType is called.
void PairListWidgetItem::setBean(const VorxBindDeviceListBean &entry)
{
    m_entry = entry;
    m_name->setText(entry.name);
    m_status->setText(statusText());
}

// Callers follow this with onHeadsetType, because the picture also depends on the flag and is not
// redrawn here.
void PairListWidgetItem::setConnected(bool connected)
{
    m_entry.connected = connected;
    m_status->setText(statusText());
}

// Type 0 draws the generic picture without comparing addresses. Other types must match this row's
// mac and lie within 1 to 9, otherwise the current picture stays.
void PairListWidgetItem::onHeadsetType(QString mac, ushort htype)
{
    m_iconType = htype;
    m_status->setText(statusText());
    if (htype == 0) {
        showPicture(typePicture(0, m_entry.connected));
        return;
    }
    if (mac != m_entry.mac || htype > 9)
        return;
    showPicture(typePicture(htype, m_entry.connected));
}

bool PairListWidgetItem::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        // A connected device is offered no connect button. The flag is read on entry, so a change
        // while the pointer rests here shows at the next entry.
        m_connectBox->setVisible(!m_entry.connected);
        m_deleteBox->show();
        return true;
    case QEvent::HoverLeave:
        m_connectBox->hide();
        m_deleteBox->hide();
        return true;
    default:
        return QWidget::event(event);
    }
}

void PairListWidgetItem::onConnectClicked()
{
    // Without an existing SPP connection there is nothing to interrupt, so the request goes out
    // unasked. Otherwise the user must confirm first.
    if (!VorxManager::instance()->isSppConnected()) {
        emit sg_connectPair(m_entry.rawMac);
        return;
    }
    auto *confirm = new BasePopDialog(this);
    confirm->oneUse = true;
    confirm->setTexts(tr("Connect") + m_name->text() + QStringLiteral("」"),
                      tr("The Quillor will disconnect from the connected device and then connect to\"%1\".").arg(m_name->text()),
                      tr("OK"), tr("Cancel"));
    // The address is read when the user confirms, not when the question opens.
    connect(confirm, &BasePopDialog::sg_confirm, this, [this] { emit sg_connectPair(m_entry.rawMac); });
    confirm->showPop();
}

void PairListWidgetItem::onDeleteClicked()
{
    auto *confirm = new PairDeletePopupDialog(this);
    confirm->setName(m_name->text());
    // The confirmation can be deleted by closing, so the handler checks a guarded pointer instead
    // of a raw one.
    const QPointer<PairDeletePopupDialog> guard(confirm);
    connect(confirm, &PairDeletePopupDialog::sg_deletePair, this, [this, guard] {
        if (guard)
            guard->closePop();
        // The dialog answers by destroying this row, which owns the confirmation that is
        // still emitting: the owner deletes the row later, from the event loop.
        emit sg_deletePair(m_entry.rawMac);
    });
    confirm->showPop();
}
