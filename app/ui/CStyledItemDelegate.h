#pragma once

#include <QStyledItemDelegate>

#include <memory>

class QCheckBox;
class QLabel;

// Paints and measures the sub-item rows of a to-do tree (the drag-enabled ones): a round
// check box and the wrapping text, grey and struck out once checked; a left press on the
// check box toggles CHECKED and writes the entity back with CTreeModel::CheckToggleRole.
// Two hidden widgets, owned here, lend the style sheet's check images and text font.
class CStyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CStyledItemDelegate(QObject *parent = nullptr);
    ~CStyledItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // The check box's click area in a cell: the box grown by the click margin.
    QRect clickArea(const QRect &cell) const;

    std::unique_ptr<QCheckBox> m_checkBox;
    std::unique_ptr<QLabel> m_label;
};
