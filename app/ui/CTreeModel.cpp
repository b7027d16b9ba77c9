/*
 * Presents a tree of QTreeWidgetItem objects as an item model, with each index carrying its item
 * as the internal pointer. The hidden root has a valid index of its own, and index() finds
 * children only below a valid parent, so a view has to start from indexFromItem(rootItem()).
 * Structural changes run between the matching begin and end calls, with the extra signals sent
 * after them. A drag travels as a row path: mimeData writes it, draggedItem resolves it,
 * canDropMimeData judges it and dropMimeData performs the move.
 */
#include "ui/CTreeModel.h"

#include "core/log/LogLine.h"
#include "store/entity/RecordTodoEntity.h"

#include <QDataStream>
#include <QMimeData>
#include <QTreeWidgetItem>
#include <QUuid>

namespace {

// Upper limit for the path length that draggedItem accepts from a payload.
constexpr int kMaxDepth = 16;

RecordTodoEntity entityOf(const QTreeWidgetItem *item)
{
    return item ? RecordTodoEntity::fromVariant(item->data(0, CTreeModel::EntityRole)) : RecordTodoEntity();
}

} // namespace

CTreeModel::CTreeModel(const QStringList &headers, QObject *parent)
    : QAbstractItemModel(parent),
      m_mimeType(QStringLiteral("Data/P_RecordTodoEntity")),
      m_token(QUuid::createUuid().toRfc4122()),
      m_root(new QTreeWidgetItem(headers)),
      m_headers(headers)
{
    qRegisterMetaType<QTreeWidgetItem *>();
    qRegisterMetaType<RecordTodoEntity>("RecordTodoEntity");
    // Lets a QVariant holding an entity be written to a QDataStream, as the base mimeData does
    // with item data.
    qRegisterMetaTypeStreamOperators<RecordTodoEntity>("RecordTodoEntity");
}

CTreeModel::~CTreeModel() = default;

QTreeWidgetItem *CTreeModel::rootItem() const
{
    return m_root.get();
}

QTreeWidgetItem *CTreeModel::itemFromIndex(const QModelIndex &index)
{
    // The cast is unchecked, so only an index made by this model may be passed in.
    return index.isValid() ? static_cast<QTreeWidgetItem *>(index.internalPointer()) : nullptr;
}

QModelIndex CTreeModel::indexFromItem(QTreeWidgetItem *item, int column) const
{
    if (!item)
        return QModelIndex();
    // The root has no row in any parent, so it gets the fixed position (0, 0); parent() builds the
    // same index for it.
    if (item == m_root.get())
        return createIndex(0, 0, item);
    QTreeWidgetItem *parentItem = item->parent() ? item->parent() : m_root.get();
    const int row = parentItem->indexOfChild(item);
    // An item that is not in the tree is no child of the root either, so its row is -1 and the
    // result is invalid.
    return row < 0 ? QModelIndex() : createIndex(row, column, item);
}

QModelIndex CTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    QTreeWidgetItem *parentItem = itemFromIndex(parent);
    if (!parentItem || row < 0 || column < 0 || column >= columnCount(parent))
        return QModelIndex();
    // child() returns null for a row past the end, which is why only negative rows are checked
    // above.
    QTreeWidgetItem *child = parentItem->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CTreeModel::parent(const QModelIndex &child) const
{
    QTreeWidgetItem *item = itemFromIndex(child);
    if (!item || item == m_root.get())
        return QModelIndex();
    QTreeWidgetItem *parentItem = item->parent();
    if (!parentItem)
        return QModelIndex();
    if (parentItem == m_root.get())
        return createIndex(0, 0, parentItem);
    QTreeWidgetItem *grand = parentItem->parent() ? parentItem->parent() : m_root.get();
    // The row is the parent's own position among its siblings. If B is the root's child 1 and the
    // index is for a child of B, the result is row 1, column 0, pointing to B.
    return createIndex(grand->indexOfChild(parentItem), 0, parentItem);
}

int CTreeModel::rowCount(const QModelIndex &parent) const
{
    QTreeWidgetItem *item = itemFromIndex(parent);
    return item ? item->childCount() : -1;
}

int CTreeModel::columnCount(const QModelIndex &) const
{
    return m_headers.size();
}

bool CTreeModel::hasChildren(const QModelIndex &parent) const
{
    QTreeWidgetItem *item = itemFromIndex(parent);
    // Following Qt's convention, only column 0 carries children.
    if (!item || parent.column() > 0)
        return false;
    return item->childCount() > 0;
}

QVariant CTreeModel::data(const QModelIndex &index, int role) const
{
    QTreeWidgetItem *item = itemFromIndex(index);
    return item ? item->data(index.column(), role) : QVariant();
}

QVariant CTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QVariant();
}

Qt::ItemFlags CTreeModel::flags(const QModelIndex &index) const
{
    QTreeWidgetItem *item = itemFromIndex(index);
    if (!item)
        return m_root->flags();
    // The base flags already make a valid index enabled and selectable. An item can add flags such
    // as drag-enabled, but clearing those two on the item has no effect here.
    return QAbstractItemModel::flags(index) | item->flags();
}

bool CTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    QTreeWidgetItem *item = itemFromIndex(index);
    if (!item)
        return false;
    LOG_LINE(QStringLiteral("setData role=%1").arg(role));
    // This role is only a way of writing: the value lands under EntityRole. Listeners of
    // sg_dataChanged see Qt::CheckStateRole instead, with the whole entity as value, and can so
    // tell a toggle from other edits.
    if (role == CheckToggleRole) {
        item->setData(index.column(), EntityRole, value);
        emit dataChanged(index, index, {EntityRole});
        emit sg_dataChanged(index, value, Qt::CheckStateRole);
    } else {
        item->setData(index.column(), role, value);
        emit dataChanged(index, index, {role});
        emit sg_dataChanged(index, value, role);
    }
    return true;
}

QStringList CTreeModel::mimeTypes() const
{
    return {m_mimeType};
}

QMimeData *CTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // The base class fills the same format with the row's data; the setData call below replaces
    // that with the path.
    QMimeData *data = QAbstractItemModel::mimeData(indexes);
    if (!data)
        return nullptr;
    // The payload: this model's token and the row path from the root to the item.
    QList<qint32> path;
    // Only the first index is dragged. Walking upwards and prepending gives the path from the top:
    // the third child of the root's second child becomes [1, 2].
    for (QTreeWidgetItem *item = itemFromIndex(indexes.first()); item && item != m_root.get();) {
        QTreeWidgetItem *parentItem = item->parent() ? item->parent() : m_root.get();
        path.prepend(parentItem->indexOfChild(item));
        item = item->parent();
    }
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // QDataStream writes a list as its count followed by the elements; draggedItem relies on this
    // when it reads a depth and then single rows.
    stream << m_token << path;
    data->setData(m_mimeType, payload);
    return data;
}

QTreeWidgetItem *CTreeModel::draggedItem(const QMimeData *data) const
{
    if (!data || !data->hasFormat(m_mimeType))
        return nullptr;
    QDataStream stream(data->data(m_mimeType));
    QByteArray token;
    quint32 depth = 0;
    stream >> token >> depth;
    // Depth 0 would mean the root, which cannot be moved. The depth is checked before any row is
    // read, so the loop stays bounded.
    if (stream.status() != QDataStream::Ok || token != m_token || depth == 0 || depth > kMaxDepth)
        return nullptr;
    QTreeWidgetItem *item = m_root.get();
    for (quint32 i = 0; i < depth; ++i) {
        qint32 row = -1;
        stream >> row;
        // Rows are checked against the tree as it is now, since it may have shrunk after the drag
        // began.
        if (stream.status() != QDataStream::Ok || row < 0 || row >= item->childCount())
            return nullptr;
        item = item->child(row);
    }
    // Left-over bytes mean the payload is not one that mimeData wrote, so it is refused.
    return stream.atEnd() ? item : nullptr;
}

bool CTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const
{
    if (!parent.isValid())
        return false;
    QTreeWidgetItem *dragged = draggedItem(data);
    if (!dragged)
        return false;
    QTreeWidgetItem *source = dragged->parent() ? dragged->parent() : m_root.get();
    // Dropping an item on its own row would change nothing.
    if (row == source->indexOfChild(dragged))
        return false;
    const RecordTodoEntity s = entityOf(dragged);
    const RecordTodoEntity p = entityOf(itemFromIndex(parent));
    // Accepts two targets: a top entry that is the dragged item's parent, or an entry with the
    // same parent. With s.PID "A", that is a p with ID "A" and an empty PID, or any p whose PID is
    // "A".
    return (p.PID.isEmpty() && s.PID == p.ID) || s.PID == p.PID;
}

bool CTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                              const QModelIndex &parent)
{
    // Checked again because a drop may arrive without a preceding query; success also guarantees
    // that draggedItem below returns an item.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    if (action == Qt::IgnoreAction)
        return true;
    LOG_LINE(QStringLiteral("dropMimeData action=%1 row=%2").arg(int(action)).arg(row));

    QTreeWidgetItem *dragged = draggedItem(data);
    QTreeWidgetItem *sourceItem = dragged->parent() ? dragged->parent() : m_root.get();
    const QModelIndex sourceParent = indexFromItem(sourceItem, 0);
    const int sourceRow = sourceItem->indexOfChild(dragged);
    // The move stays inside the dragged item's own parent, whatever the drop parent was.
    const int destination = row == -1 ? 0 : row;
    // A destination equal to childCount() appends. beginMoveRows itself refuses the item's own row
    // and the one after it, as neither would move anything.
    if (destination < 0 || destination > sourceItem->childCount()
        || !beginMoveRows(sourceParent, sourceRow, sourceRow, sourceParent, destination)) {
        LOG_LINE(QStringLiteral("dropMimeData refused: row %1 to %2").arg(sourceRow).arg(destination));
        return false;
    }
    QTreeWidgetItem *clone = dragged->clone();
    sourceItem->insertChild(destination, clone);
    // The clone shifts the original only when inserted at or before it. Moving 3 to 1 leaves the
    // original at 4; moving 1 to 3 leaves it at 1, and the clone ends at row 2 after the removal.
    delete sourceItem->takeChild(sourceRow >= destination ? sourceRow + 1 : sourceRow);
    endMoveRows();
    // The dragged item is gone by now, so anyone holding its pointer has to switch to this clone.
    emit sg_dropChanged(clone);
    return true;
}

Qt::DropActions CTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

void CTreeModel::appendItems(QTreeWidgetItem *parent, const QList<QTreeWidgetItem *> &items)
{
    // An empty list would announce a last row below the first, which beginInsertRows does not
    // allow.
    if (items.isEmpty())
        return;
    QTreeWidgetItem *target = parent ? parent : m_root.get();
    const int first = target->childCount();
    // With 3 children and 2 new items the announced rows are 3 to 4. The target owns the items
    // afterwards.
    beginInsertRows(indexFromItem(target, 0), first, first + items.size() - 1);
    target->addChildren(items);
    endInsertRows();
}

void CTreeModel::removeItem(const QModelIndex &index)
{
    QTreeWidgetItem *item = itemFromIndex(index);
    if (!item || item == m_root.get())
        return;
    QTreeWidgetItem *parentItem = item->parent() ? item->parent() : m_root.get();
    const QModelIndex parentIndex = indexFromItem(parentItem, 0);
    const int row = parentItem->indexOfChild(item);
    LOG_LINE(QStringLiteral("removeItem index==parent %1 item==root %2 childcount %3 indexrow %4")
                 .arg(index == parentIndex)
                 .arg(parentItem == m_root.get())
                 .arg(parentItem->childCount())
                 .arg(row));
    beginRemoveRows(parentIndex, row, row);
    // takeChild releases ownership, so the item is deleted here together with its own children.
    delete parentItem->takeChild(row);
    endRemoveRows();
    // Sent after endRemoveRows, when the model is consistent again, so a receiver may remove the
    // emptied parent as well. The parent can also be the root.
    if (parentItem->childCount() == 0)
        emit sg_deleteSubAll(parentItem);
}

void CTreeModel::updateTree()
{
    // Empties the tree but keeps the root, so rootItem() stays valid. Other indexes do not, and a
    // QAbstractItemView drops its root index on a reset, so it has to be given the root's index
    // again.
    beginResetModel();
    const QList<QTreeWidgetItem *> children = m_root->takeChildren();
    qDeleteAll(children);
    endResetModel();
    LOG_LINE(QStringLiteral("updateTree count=%1").arg(m_root->childCount()));
}
