#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QMetaType>
#include <QStringList>
#include <QTreeWidgetItem>

#include <memory>

// The tree's signals carry items; queued connections and spies need the type.
Q_DECLARE_METATYPE(QTreeWidgetItem *)

// The to-do tree of a record: QTreeWidgetItem nodes under an invisible root, each
// carrying its RecordTodoEntity under Qt::UserRole. Sub-items move by drag and drop only
// within their own to-do; a drag names its item by row path and this model's own token,
// so a payload of another model, or a forged one, is refused. Owns every item.
// GUI thread only.
class CTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int EntityRole = Qt::UserRole;
    static constexpr int TextSizeRole = Qt::UserRole + 1;
    static constexpr int CheckToggleRole = Qt::UserRole + 2;

    explicit CTreeModel(const QStringList &headers, QObject *parent = nullptr);
    ~CTreeModel() override;

    QTreeWidgetItem *rootItem() const;
    // None for a null item; (0, 0) for the root; else the item's row in its parent.
    QModelIndex indexFromItem(QTreeWidgetItem *item, int column) const;
    // The item of an index; null for an invalid one.
    static QTreeWidgetItem *itemFromIndex(const QModelIndex &index);
    // Appends items, each with whatever sub-items it holds, as the last children of parent
    // (the root when null), announcing the new rows to the views; takes ownership.
    void appendItems(QTreeWidgetItem *parent, const QList<QTreeWidgetItem *> &items);
    // Removes and destroys one item; sg_deleteSubAll when its parent has no child left.
    void removeItem(const QModelIndex &index);
    // Removes and destroys every item under the root inside a model reset.
    void updateTree();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

signals:
    void sg_dataChanged(const QModelIndex &index, const QVariant &value, int role);
    void sg_dropChanged(QTreeWidgetItem *item);
    void sg_deleteSubAll(QTreeWidgetItem *item);

private:
    // The live item a payload of this model names; null for anything else.
    QTreeWidgetItem *draggedItem(const QMimeData *data) const;

    const QString m_mimeType;
    const QByteArray m_token; // this instance's mark in its drag payloads
    std::unique_ptr<QTreeWidgetItem> m_root;
    QStringList m_headers;
};
