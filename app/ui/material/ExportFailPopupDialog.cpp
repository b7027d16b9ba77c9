/*
 * Shows a picture, a title and the given reason in a panel whose height is fixed and whose width
 * follows the text. setFailReason only stores its arguments; getView reads them once, when it
 * first builds the widgets, and then measures the reason to size the panel.
 */
#include "ui/material/ExportFailPopupDialog.h"

#include "ui/HLabel.h"

#include <QBoxLayout>
#include <QLabel>

ExportFailPopupDialog::ExportFailPopupDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("ExportFailPopupDialog"));
    root->setFixedSize(400, 128);
}

// Has to run before the first getView: the label is not kept, so a later call changes the members
// but not what is shown.
void ExportFailPopupDialog::setFailReason(QString text, ushort kind)
{
    m_reason = std::move(text);
    m_kind = kind;
}

void ExportFailPopupDialog::getView()
{
    if (m_built)
        return;
    m_built = true;
    auto *row = new QHBoxLayout(root);
    row->setSpacing(0);
    row->setContentsMargins(24, 24, 24, 24);
    auto *picture = new HLabel(root);
    picture->setFixedSize(80, 80);
    picture->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    picture->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_material_export_fail.png"))
                           .scaled(80, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    row->addWidget(picture);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // Both sets of margins fill the 80 px left of 128 after the outer margins: 5 + 22 + 8 + 40 + 5
    // for two lines, 15 + 22 + 8 + 20 + 15 for one.
    if (m_kind == 1)
        column->setContentsMargins(8, 5, 32, 5);
    else
        column->setContentsMargins(8, 15, 0, 15);
    auto *title = new QLabel(tr("Export failed"), root);
    title->setFixedHeight(22);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(8);
    auto *reason = new QLabel(m_reason, root);
    reason->setObjectName(QStringLiteral("failReason"));
    reason->setProperty("class", QStringLiteral("t_14"));
    reason->setStyleSheet(QStringLiteral("color: #333333;"));
    if (m_kind == 1) {
        reason->setFixedHeight(40);
        reason->setWordWrap(true);
    } else {
        reason->setFixedHeight(20);
    }
    column->addWidget(reason);
    row->addLayout(column, 1);
    // The reasons are wider than the 400 px panel leaves beside the picture (one line, or
    // two lines of 232 px): the panel widens until its reason fits.
    reason->ensurePolished();
    const QMargins outer = row->contentsMargins();
    const QMargins inner = column->contentsMargins();
    const int beside = outer.left() + outer.right() + picture->width() + inner.left() + inner.right();
    // Kind 1 has 168 px beside the text, which leaves 232; kind 0 has 136, which leaves 264.
    int room = 400 - beside;
    if (m_kind == 1) {
        // Widens in steps of 8 until the wrapped text fits the label's 40 px. The limit ends the
        // search at 1000 px for a text that still does not fit.
        while (reason->heightForWidth(room) > reason->height() && room < 1000)
            room += 8;
    } else {
        // A one-line reason 300 px wide gives a panel of 300 + 136 = 436 px; a shorter one than
        // 264 px keeps the panel at 400.
        room = qMax(room, reason->sizeHint().width());
    }
    root->setFixedSize(room + beside, 128);
}
