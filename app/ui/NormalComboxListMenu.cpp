/*
 * Builds and runs a frameless pop-up list of named options. initWidget fills the list once and
 * returns the height its rows need; setCurrentText and setCheckedItem then move the highlight and
 * the check mark independently, and do nothing before the list exists. A click goes through
 * onItemClick, which sends the row index and hides the menu. Rows stand in the order of the
 * options, so that index fits the caller's list as well.
 */
#include "ui/NormalComboxListMenu.h"

#include "core/log/LogLine.h"
#include "core/options/ComboxBaseEntity.h"
#include "ui/BackgroundWidget.h"
#include "ui/ClickWidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QListWidget>

namespace {

constexpr int kRowHeight = 32;
const char kCheckIcon[] = ":/img/Resources/image/ic_check.png";

} // namespace

NormalComboxListMenu::NormalComboxListMenu(QWidget *parent) : QMenu(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    installEventFilter(this);
}

int NormalComboxListMenu::initWidget(const QList<ComboxBaseEntity *> &options, const ComboxBaseEntity *current)
{
    // A second call only returns the height again: its options and current entry are ignored, and
    // the check mark has to be moved with setCheckedItem.
    if (m_list)
        return m_list->count() * kRowHeight + 8;
    m_options = options;
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(4, 4, 4, 4);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("comboxList"));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(0);
    m_list->setProperty("class", "t_14");
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget{background: rgba(0, 0, 0, 0);outline:0px;}QListWidget::item{background: rgba(0, 0, 0, "
        "0);padding:0px 10px;color: #111111;}QListWidget::item:hover{background:#BBBBBB;border-radius: "
        "6px;color: #111111;}QListWidget::item:selected{background:#BBBBBB;border-radius: 6px;color: #111111;}"));
    connect(m_list, &QListWidget::itemClicked, this, &NormalComboxListMenu::onItemClick);

    const QString chinese = tr("Chinese");
    const QString mandarin = tr("Mandarin");
    for (const ComboxBaseEntity *option : options) {
        LOG_LINE(QStringLiteral("initWidget ") + option->name);
        // A current option named Chinese also checks the row named Mandarin, so a list that offers
        // only Mandarin still shows a mark. setCheckedItem has no such pairing and compares names
        // alone. A null current checks nothing.
        const bool checked = current
                             && (option->name == current->name || (current->name == chinese && option->name == mandarin));
        auto *item = new QListWidgetItem(checked ? QIcon(QString::fromLatin1(kCheckIcon)) : QIcon(), option->name);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The fixed row height must stay equal to the one in the returned sum, or the menu's
        // height no longer fits its rows.
        item->setSizeHint(QSize(m_list->width(), kRowHeight));
        m_list->addItem(item);
    }
    m_list->setIconSize(QSize(16, 16));
    // Right to left puts the icon at the right end and mirrors the items' AlignRight, so the text
    // starts at the left.
    m_list->setLayoutDirection(Qt::RightToLeft);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->adjustSize();
    layout->addWidget(m_list);

    // The 8 is the layout's top and bottom margin of 4 each: three options give 3 x 32 + 8 = 104.
    const int height = m_list->count() * kRowHeight + 8;
    LOG_LINE(QStringLiteral("initWidget height=%1").arg(height));
    return height;
}

void NormalComboxListMenu::setCurrentText(const QString &text)
{
    if (!m_list)
        return;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->text() == text)
            m_list->setCurrentRow(row);
    }
}

void NormalComboxListMenu::setCheckedItem(const ComboxBaseEntity *option)
{
    if (!m_list || !option)
        return;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        item->setIcon(item->text() == option->name ? QIcon(QString::fromLatin1(kCheckIcon)) : QIcon());
    }
}

void NormalComboxListMenu::onItemClick(QListWidgetItem *item)
{
    LOG_LINE(QStringLiteral("onItemClick ") + item->data(Qt::UserRole).toString());
    const int row = m_list->currentRow();
    // A hidden menu answers nothing, also to clicks that reach it directly.
    if (isVisible() && !m_options.isEmpty() && row >= 0 && row < m_options.size()) {
        emit normalComboxListItemSelected(row);
        hide();
    }
}

bool NormalComboxListMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The menu filters its own events, and the event is still passed on after hiding.
    if (watched == this && event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this)
        hide();
    return QMenu::eventFilter(watched, event);
}

void NormalComboxListMenu::paintEvent(QPaintEvent *)
{
    // QMenu's own painting is not called, so actions added to this menu would not be drawn.
    paintStyledBackground(this);
    setRoundedMask(this, 8.0);
}
