/*
 * Draws and measures tree rows that hold a check box and wrapping text, and turns a press on the
 * box into a model write. sizeHint wraps the text to the view's width and stores the resulting
 * size on the item; paint reads that size back, so both use the same wrap width. editorEvent flips
 * the flag in a copy of the entity and hands it to the model, whose change signal brings the
 * repaint. The constants below tie painting, measuring and hit testing together, so a changed
 * offset affects all three.
 */
#include "ui/CStyledItemDelegate.h"

#include "core/log/LogLine.h"
#include "store/entity/RecordTodoEntity.h"
#include "ui/CTreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTreeWidgetItem>

namespace {

constexpr int kCheckWidth = 16;
constexpr int kCheckHeight = 16;
constexpr int kCheckLeft = 8;
constexpr int kCheckTop = 7;
constexpr int kCheckTextGap = 8;
constexpr int kClickMargin = 1;
constexpr int kTextTop = 6;
constexpr int kRightReserve = 4 + 24;
constexpr int kBottomMargin = 6;
// Left of the text (8 + 16 + 8) plus the right reserve.
constexpr int kTextReserve = kCheckLeft + kCheckWidth + kCheckTextGap + kRightReserve;

// The drag flag doubles as the mark of a check row, so changing which items can be dragged also
// changes how they are drawn. An invalid index has no flags and gives false.
bool isCheckRow(const QModelIndex &index)
{
    return index.flags().testFlag(Qt::ItemIsDragEnabled);
}

} // namespace

CStyledItemDelegate::CStyledItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_checkBox(new QCheckBox), m_label(new QLabel)
{
    m_checkBox->setStyleSheet(QStringLiteral(
        "QCheckBox{background: rgba(0, 0, 0, 0);}QCheckBox::indicator {width: 16px; height: "
        "16px;}QCheckBox::indicator:unchecked {border-image: url(:/img/Resources/image/ic_check_son_nor.png) "
        "}QCheckBox::indicator:checked {border-image: url(:/img/Resources/image/ic_check_son_sel.png)}"));
    m_checkBox->hide();
    // Must be set before ensurePolished, which applies a style sheet rule for this class to the
    // label; sizeHint and paint then read the font from it.
    m_label->setProperty("class", "t_14");
    m_label->setMouseTracking(false);
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->hide();
    m_label->ensurePolished();
    m_checkBox->ensurePolished();
}

// Defined here because the unique_ptr members need the complete QCheckBox and QLabel types, which
// the header only declares.
CStyledItemDelegate::~CStyledItemDelegate() = default;

QRect CStyledItemDelegate::clickArea(const QRect &cell) const
{
    // For a cell at (0, 0) the box lies at (8, 7) and is 16 wide, while this area starts at (7, 6)
    // and is 18 by 18.
    return QRect(cell.left() + kCheckLeft - kClickMargin, cell.top() + kCheckTop - kClickMargin,
                 kCheckWidth + 2 * kClickMargin, kCheckHeight + 2 * kClickMargin);
}

QSize CStyledItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isCheckRow(index))
        return QStyledItemDelegate::sizeHint(option, index);
    const RecordTodoEntity entity = RecordTodoEntity::fromVariant(index.data(CTreeModel::EntityRole));
    const QString text = entity.TEXT.trimmed();
    const QFont font = m_label->font();
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    const int viewWidth = option.widget ? option.widget->width() : 0;
    // A view 300 wide leaves 300 - 60 = 240 for the text. The minimum of 1 keeps the line width
    // positive for a narrow view or when there is no widget.
    const int available = qMax(1, viewWidth - kTextReserve);

    int height = metrics.height();
    // The costlier layout runs only when the text does not fit on one line.
    if (advance > available) {
        QTextLayout layout(text, font);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(textOption);
        height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it must be set before the height
            // is read and the next line is created; createLine returns an invalid line once the
            // text is used up.
            line.setLineWidth(available);
            height += qRound(line.height());
        }
        layout.endLayout();
    }
    const QSize textSize(available, height);
    // The size belongs to the item, not to the model's data: no change is reported.
    if (QTreeWidgetItem *item = CTreeModel::itemFromIndex(index))
        item->setData(0, CTreeModel::TextSizeRole, textSize);
    LOG_LINE(QStringLiteral("sizeHint %1x%2").arg(textSize.width()).arg(textSize.height()));
    // Two lines of 20 give a height of 6 + 6 + 40 = 52.
    return QSize(viewWidth + 32, kTextTop + kBottomMargin + height);
}

void CStyledItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class paints first, so the box and text land on top of the row's background and
    // selection.
    QStyledItemDelegate::paint(painter, option, index);
    if (!isCheckRow(index))
        return;
    const RecordTodoEntity entity = RecordTodoEntity::fromVariant(index.data(CTreeModel::EntityRole));
    const QRect cell = option.rect;
    painter->save();

    QStyleOptionButton box;
    box.direction = option.direction;
    box.rect = QRect(cell.left() + kCheckLeft, cell.top() + kCheckTop, kCheckWidth, kCheckHeight);
    box.state = QStyle::State_Enabled | (entity.CHECKED ? QStyle::State_On : QStyle::State_Off);
    // Drawing through the hidden box's own style, with the box passed as the widget, makes its
    // style sheet images apply.
    m_checkBox->style()->drawControl(QStyle::CE_CheckBox, &box, painter, m_checkBox.get());

    QSize textSize = index.data(CTreeModel::TextSizeRole).toSize();
    // Covers a row painted before sizeHint stored a size: the text gets the cell's free width and
    // the height of one line.
    if (!textSize.isValid())
        textSize = QSize(qMax(1, cell.width() - kTextReserve), QFontMetrics(m_label->font()).height());
    QFont font = m_label->font();
    // Works on a copy, so the strike-out does not stick to the label's font that measures every
    // row.
    font.setStrikeOut(entity.CHECKED);
    painter->setFont(font);
    painter->setPen(entity.CHECKED ? QColor(187, 187, 187) : QColor(17, 17, 17));
    const QRect textRect(QPoint(cell.left() + kCheckLeft + kCheckWidth + kCheckTextGap, cell.top() + kTextTop),
                         textSize);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, entity.TEXT.trimmed());
    painter->restore();
}

bool CStyledItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // Override cursors form a stack. Popping first keeps repeated moves over the box from piling
    // them up, and takes the hand away once the pointer leaves the area; on an empty stack the
    // call does nothing.
    QApplication::restoreOverrideCursor();
    const QRect area = clickArea(option.rect);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton && area.contains(press->pos()) && index.isValid()) {
            RecordTodoEntity entity = RecordTodoEntity::fromVariant(index.data(CTreeModel::EntityRole));
            entity.CHECKED = !entity.CHECKED;
            // The entity is a copy, so the flip counts only once written back. Returning true
            // afterwards keeps the base class from handling the same press.
            model->setData(index, entity.toVariant(), CTreeModel::CheckToggleRole);
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (area.contains(move->pos()))
            QApplication::setOverrideCursor(Qt::PointingHandCursor);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
