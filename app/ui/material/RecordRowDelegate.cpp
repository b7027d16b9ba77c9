/*
 * Measures the style's inset once per row size and reuses it for later placements. Widgets let go
 * collect in a queue that a timer empties in batches; the timer runs only while the queue has
 * entries.
 */
#include "ui/material/RecordRowDelegate.h"

#include <QWidget>

RecordRowDelegate::RecordRowDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // A trickle beside whatever else the event loop does, not a long turn of its own.
    m_reaper.setInterval(DeleteIntervalMs);
    connect(&m_reaper, &QTimer::timeout, this, &RecordRowDelegate::deleteSome);
}

void RecordRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (!editor)
        return;
    if (!m_size.isValid() || option.rect.size() != m_size) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        const QRect placed = editor->geometry();
        m_size = option.rect.size();
        // For a row spanning x 0 to 99 and a widget placed at 2 to 97, the left and right insets
        // are both 2.
        m_inset = QMargins(placed.left() - option.rect.left(), placed.top() - option.rect.top(),
                           option.rect.right() - placed.right(), option.rect.bottom() - placed.bottom());
        return;
    }
    editor->setGeometry(option.rect.marginsRemoved(m_inset));
}

void RecordRowDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    Q_UNUSED(index)
    release(editor);
}

void RecordRowDelegate::release(QWidget *row) const
{
    if (!row)
        return;
    // The queue holds guarded pointers, so a row deleted elsewhere, such as by its parent, becomes
    // null and is not deleted twice.
    m_released << row;
    if (!m_reaper.isActive())
        m_reaper.start();
}

int RecordRowDelegate::releasedCount() const
{
    int count = 0;
    for (const QPointer<QWidget> &widget : m_released)
        count += widget ? 1 : 0;
    return count;
}

void RecordRowDelegate::deleteSome()
{
    int deleted = 0;
    // Null entries are dropped without counting towards the batch. With 45 live rows the turns
    // delete 20, 20 and 5.
    while (!m_released.isEmpty() && deleted < DeletedPerTurn) {
        if (QWidget *widget = m_released.takeFirst()) {
            delete widget;
            ++deleted;
        }
    }
    if (m_released.isEmpty())
        m_reaper.stop();
}
