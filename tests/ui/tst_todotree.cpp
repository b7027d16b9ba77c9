/*
 * Checks a to-do tree made of a model, a view and an item delegate, all working on entities stored
 * in the items' data. A small fixture tree is built first; tests then act on the model directly or
 * through a shown view, and read back the order of ids, the signals and the stored entities. Drag
 * and drop is tested without a real drag, by passing the model's own mime data back to it. The
 * stream tests compare against a fixed byte sequence and then cut or alter it. Painting is checked
 * on pixels of the grabbed viewport.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "store/entity/RecordTodoEntity.h"
#include "ui/CStyledItemDelegate.h"
#include "ui/CTreeModel.h"
#include "ui/CTreeView.h"

#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTreeWidgetItem>

namespace {

// The record id is the same for each entity, and fields not set here keep their defaults. An empty
// pid marks a top-level to-do.
RecordTodoEntity todo(const QString &id, const QString &pid, const QString &text)
{
    RecordTodoEntity entity;
    entity.RECORDREMOTEID = QStringLiteral("rec-1");
    entity.ID = id;
    entity.PID = pid;
    entity.TEXT = text;
    return entity;
}

// Sub-items can be dragged but not dropped on, to-dos the other way round. The item is attached
// straight to its parent and not through appendItems, so this suits building a tree before a view
// shows it. The parent then owns the item.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const RecordTodoEntity &entity, bool sub)
{
    auto *item = new QTreeWidgetItem;
    // The whole entity sits in column 0 under this one role, and the helpers below read ids back
    // from there.
    item->setData(0, CTreeModel::EntityRole, entity.toVariant());
    item->setFlags(sub ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                       : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
    parent->addChild(item);
    return item;
}

// Two to-dos: t1 with sub-items s0 to s3, t2 with u0.
struct TodoTree
{
    TodoTree() : model(QStringList{QStringLiteral("todo")})
    {
        // The to-dos hang below the model's root item, which has an index of its own. Views in
        // these tests therefore take that index as their root.
        QTreeWidgetItem *root = model.rootItem();
        t1 = addItem(root, todo(QStringLiteral("t1"), QString(), QStringLiteral("Prepare the review")), false);
        for (int i = 0; i < 4; ++i)
            addItem(t1, todo(QStringLiteral("s%1").arg(i), QStringLiteral("t1"), QStringLiteral("Step %1 of the plan").arg(i)), true);
        t2 = addItem(root, todo(QStringLiteral("t2"), QString(), QStringLiteral("Send the notes")), false);
        addItem(t2, todo(QStringLiteral("u0"), QStringLiteral("t2"), QStringLiteral("Write to the team")), true);
    }

    // Looks through t1, t2 and their current children, so a sub-item appended later to one of them
    // is found, but a third to-do is not. The id "root" gives the root item when nothing else
    // matches, and an unknown id gives null.
    QTreeWidgetItem *item(const QString &id) const
    {
        for (QTreeWidgetItem *top : {t1, t2}) {
            if (RecordTodoEntity::fromVariant(top->data(0, CTreeModel::EntityRole)).ID == id)
                return top;
            for (int i = 0; i < top->childCount(); ++i) {
                if (RecordTodoEntity::fromVariant(top->child(i)->data(0, CTreeModel::EntityRole)).ID == id)
                    return top->child(i);
            }
        }
        return id == QLatin1String("root") ? model.rootItem() : nullptr;
    }

    // An unknown id ends in an invalid index, because the model answers a null item with one.
    QModelIndex index(const QString &id) const { return model.indexFromItem(item(id), 0); }

    // The ids of a to-do's sub-items in order.
    QStringList order(QTreeWidgetItem *top) const
    {
        QStringList ids;
        for (int i = 0; i < top->childCount(); ++i)
            ids << RecordTodoEntity::fromVariant(top->child(i)->data(0, CTreeModel::EntityRole)).ID;
        return ids;
    }

    // The model holds the tree. t1 and t2 only point into it, and their items belong to the root
    // item.
    CTreeModel model;
    QTreeWidgetItem *t1 = nullptr;
    QTreeWidgetItem *t2 = nullptr;
};

// The spaces only group the digits into fields for the reader and are removed before decoding.
QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// t: RECORDREMOTEID "r", ID "t", PID null, TEXT "A", checked, not expanded, SORT 2, and one
// sub-item s: "r", "s", "t", "B", not checked, expanded, SORT -1, no sub-items.
const char kStreamFixture[] = "00000002 0072"
                              "00000002 0074"
                              "ffffffff"
                              "00000002 0041"
                              "01 00 0002"
                              "00000001"
                              "00000002 0072"
                              "00000002 0073"
                              "00000002 0074"
                              "00000002 0042"
                              "00 01 ffff"
                              "00000000";

// Builds by hand the entity that kStreamFixture spells out in bytes. The two must be changed
// together.
RecordTodoEntity fixtureEntity()
{
    RecordTodoEntity t;
    t.RECORDREMOTEID = QStringLiteral("r");
    t.ID = QStringLiteral("t");
    t.TEXT = QStringLiteral("A");
    // The parent is checked and not expanded, the child the reverse. If the two flag bytes were
    // swapped on writing or reading, the fixture comparison would fail.
    t.CHECKED = true;
    t.SORT = 2;
    RecordTodoEntity s;
    s.RECORDREMOTEID = QStringLiteral("r");
    s.ID = QStringLiteral("s");
    s.PID = QStringLiteral("t");
    s.TEXT = QStringLiteral("B");
    s.expanded = true;
    // A negative value shows that SORT keeps its sign in two bytes: -1 is written as ffff.
    s.SORT = -1;
    t.children.append(s);
    return t;
}

} // namespace

// The to-do tree: moves and refusals of drag and drop, removal, the check toggle, the
// entity's stream form, and the delegate's measuring and painting.
class TestTodoTree : public QObject
{
    Q_OBJECT

private slots:
    void dropsMoveWithinTheOwnToDoOnly_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("order");
        const QStringList unchanged{QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
        // The position counts rows before the move. Position 3 means in front of s3, and once s0
        // has left its old place it ends up at index 2.
        QTest::newRow("row 0 to position 3") << "s0" << "t1" << 3 << true
                                             << QStringList{"s1", "s2", "s0", "s3"};
        // Moving up needs no such correction: s3 lands at index 1.
        QTest::newRow("row 3 to position 1") << "s3" << "t1" << 1 << true
                                             << QStringList{"s0", "s3", "s1", "s2"};
        // Position 4 equals the number of sub-items, the highest one allowed, and means after the
        // last.
        QTest::newRow("to the end") << "s1" << "t1" << 4 << true << QStringList{"s0", "s2", "s3", "s1"};
        // For s1 at index 1 the positions 1 and 2 both leave the order as it is. Such a drop is
        // refused, so no signal announces a change that did not happen.
        QTest::newRow("onto its own position") << "s1" << "t1" << 1 << false << unchanged;
        QTest::newRow("just below itself") << "s1" << "t1" << 2 << false << unchanged;
        // Row -1 is how Qt reports a drop on an item and not between two. The dragged sub-item
        // then goes to the front, so the same drop is refused for s0, which is already first.
        QTest::newRow("onto its own to-do goes first") << "s2" << "t1" << -1 << true
                                                       << QStringList{"s2", "s0", "s1", "s3"};
        QTest::newRow("onto its own to-do when first") << "s0" << "t1" << -1 << false << unchanged;
        // A drop on a sibling also goes to the front of the shared to-do, not next to that
        // sibling.
        QTest::newRow("onto a sibling goes first") << "s3" << "s1" << -1 << true
                                                   << QStringList{"s3", "s0", "s1", "s2"};
        QTest::newRow("onto another to-do") << "s1" << "t2" << -1 << false << unchanged;
        QTest::newRow("under another to-do") << "s1" << "t2" << 0 << false << unchanged;
        QTest::newRow("onto a sub-item of another to-do") << "s1" << "u0" << -1 << false << unchanged;
        QTest::newRow("onto the root") << "s1" << "root" << 0 << false << unchanged;
        // Position 9 is beyond the four sub-items and is refused, not cut down to the end.
        QTest::newRow("past the end") << "s1" << "t1" << 9 << false << unchanged;
    }

    void dropsMoveWithinTheOwnToDoOnly()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(int, row);
        QFETCH(bool, accepted);
        QFETCH(QStringList, order);
        TodoTree tree;
        QSignalSpy dropped(&tree.model, &CTreeModel::sg_dropChanged);
        QSignalSpy moved(&tree.model, &QAbstractItemModel::rowsMoved);
        // The caller owns the mime data, so a smart pointer takes it.
        const std::unique_ptr<QMimeData> data(tree.model.mimeData({tree.index(dragged)}));
        QVERIFY(data);
        QVERIFY(data->hasFormat(QStringLiteral("Data/P_RecordTodoEntity")));
        QCOMPARE(tree.model.dropMimeData(data.get(), Qt::MoveAction, row, 0, tree.index(target)), accepted);
        QCOMPARE(tree.order(tree.t1), order);
        // The other to-do must stay as it was in each case, refused or not.
        QCOMPARE(tree.order(tree.t2), QStringList{QStringLiteral("u0")});
        QCOMPARE(dropped.size(), accepted ? 1 : 0);
        // One rowsMoved signal means that the rows are moved in place, not removed and inserted
        // again, so persistent indexes such as a view's selection stay with the item.
        QCOMPARE(moved.size(), accepted ? 1 : 0);
        // Only an accepted drop has a signal to look into; reading the spy otherwise would go past
        // its end.
        if (accepted) {
            auto *item = dropped.at(0).at(0).value<QTreeWidgetItem *>();
            // The signal carries the same item object as before, which shows that the drop moves
            // it and does not make a copy.
            QCOMPARE(item, tree.item(dragged));
            QCOMPARE(item->parent(), tree.t1);
        }
    }

    void foreignAndForgedPayloadsAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("another model's drag") << 0;
        QTest::newRow("own token, path out of range") << 1;
        QTest::newRow("own token, trailing bytes") << 2;
        QTest::newRow("random bytes") << 3;
        QTest::newRow("format missing") << 4;
        QTest::newRow("empty payload") << 5;
    }

    void foreignAndForgedPayloadsAreRefused()
    {
        QFETCH(int, kind);
        TodoTree tree;
        // The second tree has the same shape and ids, so a drag from it differs from an own drag
        // only in what marks the model.
        TodoTree other;
        std::unique_ptr<QMimeData> data;
        const QString format = QStringLiteral("Data/P_RecordTodoEntity");
        const std::unique_ptr<QMimeData> own(tree.model.mimeData({tree.index(QStringLiteral("s0"))}));
        // The payload starts with a byte array that serves as the model's token, followed by the
        // row path from the root item to the dragged item. The token is read from a genuine drag
        // so that the cases below can reuse it.
        QDataStream ownStream(own->data(format));
        QByteArray token;
        ownStream >> token;
        // Writes a payload with the right token and a chosen path. The caller takes ownership of
        // the result.
        auto payload = [&](const QList<qint32> &path, bool trailing) {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << token << path;
            // Four extra bytes after a complete payload: a reader that stops after the path
            // without checking for the end would miss them.
            if (trailing)
                stream << qint32(0);
            auto *mime = new QMimeData;
            mime->setData(format, bytes);
            return mime;
        };
        switch (kind) {
        case 0:
            data.reset(other.model.mimeData({other.index(QStringLiteral("s0"))}));
            break;
        case 1:
            // Row 0 is t1, but t1 has no row 7, so the token is right and only the path leads
            // nowhere.
            data.reset(payload({0, 7}, false));
            break;
        case 2:
            // The path 0, 0 is s0 and valid, so the extra bytes are the only reason to refuse.
            data.reset(payload({0, 0}, true));
            break;
        case 3:
            data.reset(new QMimeData);
            data->setData(format, QByteArray::fromHex("00000010deadbeefdeadbeefdeadbeefdeadbeef00000002ffffffff"));
            break;
        case 4:
            data.reset(new QMimeData);
            data->setText(QStringLiteral("s0"));
            break;
        default:
            data.reset(new QMimeData);
            data->setData(format, QByteArray());
            break;
        }
        // The question asked during a drag and the drop itself must give the same answer. Position
        // 3 under t1 would be a proper move for s0.
        QVERIFY(!tree.model.canDropMimeData(data.get(), Qt::MoveAction, 3, 0, tree.index(QStringLiteral("t1"))));
        QVERIFY(!tree.model.dropMimeData(data.get(), Qt::MoveAction, 3, 0, tree.index(QStringLiteral("t1"))));
        QCOMPARE(tree.order(tree.t1), (QStringList{"s0", "s1", "s2", "s3"}));
        // The genuine payload of the same row is accepted, so the refusals above are about the payload.
        QVERIFY(tree.model.dropMimeData(own.get(), Qt::MoveAction, 3, 0, tree.index(QStringLiteral("t1"))));
    }

    void modelShape()
    {
        TodoTree tree;
        const QModelIndex root = tree.model.indexFromItem(tree.model.rootItem(), 0);
        // The root item has a real index at row 0 with an invalid parent. It is not the invalid
        // index, as it would be in most Qt models.
        QCOMPARE(root.row(), 0);
        QCOMPARE(tree.model.rowCount(root), 2);
        // Asking below the invalid index gives -1 and no children, so a view left at its default
        // root would show nothing. Code using this model has to set the root index.
        QCOMPARE(tree.model.rowCount(QModelIndex()), -1);
        QVERIFY(!tree.model.hasChildren(QModelIndex()));
        QVERIFY(!tree.model.index(0, 0, QModelIndex()).isValid());
        const QModelIndex t2 = tree.model.index(1, 0, root);
        QCOMPARE(t2, tree.index(QStringLiteral("t2")));
        QCOMPARE(tree.model.parent(t2), root);
        // The parent chain runs from u0 to t2 to the root, and ends there with an invalid index.
        QCOMPARE(tree.model.parent(tree.index(QStringLiteral("u0"))), t2);
        QVERIFY(!tree.model.parent(root).isValid());
        QCOMPARE(tree.model.columnCount(), 1);
        QCOMPARE(tree.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("todo"));
        QVERIFY(!tree.model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!tree.model.indexFromItem(nullptr, 0).isValid());
        // The flags come from the items as addItem set them, so dragging is decided per item.
        QVERIFY(tree.model.flags(tree.index(QStringLiteral("s1"))).testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(!tree.model.flags(t2).testFlag(Qt::ItemIsDragEnabled));
        QCOMPARE(tree.model.mimeTypes(), QStringList{QStringLiteral("Data/P_RecordTodoEntity")});
        // With nothing to drag there is no mime data. Null tells the view not to start a drag.
        QCOMPARE(tree.model.mimeData({}), nullptr);
        QCOMPARE(tree.model.supportedDropActions(), Qt::MoveAction);
    }

    // Appended rows reach a view that is already laid out, under the root or a to-do.
    void appendedItemsAreAnnounced()
    {
        TodoTree tree;
        const QModelIndex root = tree.model.indexFromItem(tree.model.rootItem(), 0);
        CTreeView view;
        view.setModel(&tree.model);
        view.setRootIndex(root);
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.expandAll();
        // The layout is forced now so that the view already holds its list of rows. Rows added
        // later can only appear if the model announces them.
        view.doItemsLayout();
        QSignalSpy inserted(&tree.model, &QAbstractItemModel::rowsInserted);

        auto *t3 = new QTreeWidgetItem;
        t3->setData(0, CTreeModel::EntityRole, todo(QStringLiteral("t3"), QString(), QStringLiteral("Third")).toVariant());
        // The sub-item is attached before t3 joins the model, so t3 arrives with its child and
        // needs one announcement for both.
        addItem(t3, todo(QStringLiteral("v0"), QStringLiteral("t3"), QStringLiteral("Under the third")), true);
        auto *t4 = new QTreeWidgetItem;
        t4->setData(0, CTreeModel::EntityRole, todo(QStringLiteral("t4"), QString(), QStringLiteral("Fourth")).toVariant());
        tree.model.appendItems(tree.model.rootItem(), {t3, t4});
        // Two items passed together give one signal for the range. The root had rows 0 and 1, so
        // the new ones are 2 and 3.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(0).toModelIndex(), root);
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), 3);
        QCOMPARE(tree.model.rowCount(root), 4);
        // The view has a rectangle only for rows it knows, so a valid one shows that it took in
        // the new row.
        QVERIFY(view.visualRect(tree.model.index(3, 0, root)).isValid());
        QCOMPARE(tree.model.rowCount(tree.model.index(2, 0, root)), 1);

        auto *u1 = new QTreeWidgetItem;
        u1->setData(0, CTreeModel::EntityRole, todo(QStringLiteral("u1"), QStringLiteral("t2"), QStringLiteral("More")).toVariant());
        tree.model.appendItems(tree.t2, {u1});
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.at(1).at(0).toModelIndex(), tree.index(QStringLiteral("t2")));
        // t2 had the single sub-item u0 at row 0, so the new one is at row 1.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(tree.order(tree.t2), (QStringList{"u0", "u1"}));
        // A row below a collapsed parent has no rectangle, hence the expanding before the check.
        view.expandAll();
        QVERIFY(view.visualRect(tree.model.indexFromItem(u1, 0)).isValid());

        // A null parent is the root; nothing to add announces nothing.
        tree.model.appendItems(nullptr, {new QTreeWidgetItem});
        // Two at the start, two appended together and this one make five.
        QCOMPARE(tree.model.rowCount(root), 5);
        tree.model.appendItems(tree.model.rootItem(), {});
        // The third signal belongs to the append with the null parent; the empty list added none.
        QCOMPARE(inserted.size(), 3);
    }

    void removingTheLastSubItemReportsTheToDo()
    {
        TodoTree tree;
        QSignalSpy emptied(&tree.model, &CTreeModel::sg_deleteSubAll);
        QSignalSpy removed(&tree.model, &QAbstractItemModel::rowsRemoved);
        tree.model.removeItem(tree.index(QStringLiteral("s2")));
        QCOMPARE(tree.order(tree.t1), (QStringList{"s0", "s1", "s3"}));
        // t1 still has three sub-items, so nothing is reported yet.
        QCOMPARE(emptied.size(), 0);
        tree.model.removeItem(tree.index(QStringLiteral("u0")));
        QCOMPARE(emptied.size(), 1);
        // u0 was the only sub-item of t2, so the signal names t2. The model leaves the emptied
        // to-do in place: the two removals counted are those of s2 and u0.
        QCOMPARE(emptied.at(0).at(0).value<QTreeWidgetItem *>(), tree.t2);
        QCOMPARE(removed.size(), 2);
        // Called last because it empties the tree, which the checks above still need.
        tree.model.updateTree();
        QCOMPARE(tree.model.rootItem()->childCount(), 0);
    }

    void checkToggleRoleStoresTheEntity()
    {
        TodoTree tree;
        QSignalSpy changed(&tree.model, &CTreeModel::sg_dataChanged);
        // The text differs from the stored one as well as the check mark, which shows that the
        // toggle role stores the whole entity and not just the flag.
        RecordTodoEntity entity = todo(QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("done"));
        entity.CHECKED = true;
        const QModelIndex s1 = tree.index(QStringLiteral("s1"));
        QVERIFY(tree.model.setData(s1, entity.toVariant(), CTreeModel::CheckToggleRole));
        QCOMPARE(changed.size(), 1);
        // The value is written under EntityRole but announced as a change of the check state, so a
        // listener can tell a toggle from other edits.
        QCOMPARE(changed.at(0).at(2).toInt(), int(Qt::CheckStateRole));
        QVERIFY(RecordTodoEntity::fromVariant(s1.data(CTreeModel::EntityRole)) == entity);
        QVERIFY(tree.model.setData(s1, QStringLiteral("x"), Qt::ToolTipRole));
        // Any other role given to setData, here the tool tip, is reported under its own number.
        QCOMPARE(changed.at(1).at(2).toInt(), int(Qt::ToolTipRole));
        QVERIFY(!tree.model.setData(QModelIndex(), 1, Qt::DisplayRole));
    }

    void streamFormMatchesTheFixture()
    {
        CTreeModel registering({QStringLiteral("todo")});
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << fixtureEntity();
        }
        // Both sides are compared as hex text, so a failure shows readable bytes.
        QCOMPARE(bytes.toHex(), fromHex(kStreamFixture).toHex());
        QDataStream in(fromHex(kStreamFixture));
        RecordTodoEntity read;
        in >> read;
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(read == fixtureEntity());
        // The flag of the sub-item is checked by itself, so this holds whether or not the
        // comparison of entities includes it.
        QVERIFY(read.children.first().expanded);

        // Through a variant, as Qt streams item data.
        QByteArray variantBytes;
        {
            QDataStream out(&variantBytes, QIODevice::WriteOnly);
            out << fixtureEntity().toVariant();
        }
        QDataStream variantIn(variantBytes);
        QVariant back;
        variantIn >> back;
        QVERIFY(RecordTodoEntity::fromVariant(back) == fixtureEntity());
    }

    // The whole fixture has 62 bytes: 26 for the fields of t, 4 for its count, 28 for the fields
    // of the sub-item and 4 for its count.
    void cutStreamsGiveNoSubItems_data()
    {
        QTest::addColumn<int>("cut");
        const int whole = fromHex(kStreamFixture).size();
        // 52 bytes end after the length of the sub-item's text, so its one character is missing.
        QTest::newRow("inside the sub-item's text") << whole - 10;
        // 60 bytes keep only half of the sub-item's four-byte count.
        QTest::newRow("before the sub-item's count") << whole - 2;
        // This makes 36 bytes: the 30 of t with its count and the first string of the sub-item,
        // which takes 6.
        QTest::newRow("right after the count") << 4 * 6 + 4 + 4 + 4;
    }

    void cutStreamsGiveNoSubItems()
    {
        QFETCH(int, cut);
        QDataStream in(fromHex(kStreamFixture).left(cut));
        RecordTodoEntity read;
        // A leftover sub-item is put in first. The list can only be empty at the end if reading
        // clears it.
        read.children.append(RecordTodoEntity());
        in >> read;
        QCOMPARE(in.status(), QDataStream::ReadPastEnd);
        // The fields read before the cut are kept; only the sub-items are dropped, so no half-read
        // one is left in the list.
        QCOMPARE(read.ID, QStringLiteral("t"));
        QVERIFY(read.children.isEmpty());
    }

    void hugeCountIsNotTrusted()
    {
        QByteArray bytes = fromHex(kStreamFixture);
        // Finds the sub-item count of t. The pattern includes the start of the following string so
        // that it cannot match some other field, and the bytes from the count on are cut off.
        bytes.truncate(bytes.indexOf(fromHex("00000001 0000 0002 0072")));
        // The new count has each bit set and no data follows it. Reading must end at the end of
        // the stream and not reserve room or loop according to the count.
        bytes += fromHex("ffffffff");
        QDataStream in(bytes);
        RecordTodoEntity read;
        in >> read;
        QCOMPARE(in.status(), QDataStream::ReadPastEnd);
        QVERIFY(read.children.isEmpty());
    }

    void wrapsAtTheViewWidthLess60()
    {
        CTreeView view;
        CStyledItemDelegate delegate;
        TodoTree tree;
        const QString text = QStringLiteral("Book the room for the quarterly review");
        const QModelIndex s0 = tree.index(QStringLiteral("s0"));
        // The stored text has two spaces at the end, while the expected width is that of the text
        // without them, so the measuring must leave trailing spaces out.
        tree.model.setData(s0, todo(QStringLiteral("s0"), QStringLiteral("t1"), text + QStringLiteral("  ")).toVariant(),
                           CTreeModel::EntityRole);
        // The label is there only to find out which font the style sheet gives the class t_14.
        // Polishing applies the style without showing it.
        QLabel probe;
        probe.setProperty("class", "t_14");
        probe.ensurePolished();
        const QFontMetrics metrics(probe.font());
        const int advance = metrics.horizontalAdvance(text);
        QStyleOptionViewItem option;
        // The view is never shown or given the model; the delegate gets at its width through the
        // option.
        option.widget = &view;

        // The text may use the view's width less 60, which is exactly its own width here, so it
        // still fits on one line.
        view.resize(advance + 60, 300);
        const QSize oneLine = delegate.sizeHint(option, s0);
        // With an advance of 240 the view is 300 wide and the hint 332. The height is 12 plus one
        // line.
        QCOMPARE(oneLine, QSize(advance + 60 + 32, 12 + metrics.height()));
        // Measuring has a side effect: sizeHint stores the size of the text in the model under
        // this role.
        QCOMPARE(s0.data(CTreeModel::TextSizeRole).toSize(), QSize(advance, metrics.height()));

        // One pixel less and the text must wrap.
        view.resize(advance + 59, 300);
        const QSize wrapped = delegate.sizeHint(option, s0);
        // Two lines are expected, with 2 px of tolerance because the height of wrapped text need
        // not be an exact multiple of the font height.
        QVERIFY2(wrapped.height() >= 12 + 2 * metrics.height() - 2, qPrintable(QString::number(wrapped.height())));
        // A wrapped text is stored with the width it had available: advance + 59 - 60.
        QCOMPARE(s0.data(CTreeModel::TextSizeRole).toSize().width(), advance - 1);

        // A to-do row is measured by the base delegate.
        const QModelIndex t1 = tree.index(QStringLiteral("t1"));
        QCOMPARE(delegate.sizeHint(option, t1), QStyledItemDelegate().sizeHint(option, t1));
    }

    void clickOnTheCheckBoxTogglesOnceAndRepaints()
    {
        TodoTree tree;
        CTreeView view;
        CStyledItemDelegate delegate;
        // A white background without border gives the pixel checks a known colour and keeps the
        // frame out of the way.
        view.setStyleSheet(QStringLiteral("CTreeView{background: white; border: none;}"));
        view.setModel(&tree.model);
        view.setRootIndex(tree.model.indexFromItem(tree.model.rootItem(), 0));
        view.setItemDelegate(&delegate);
        view.header()->hide();
        // To-do rows are left to the base delegate, which draws the item's display text and knows
        // nothing of the entity, so that text is set here.
        tree.t1->setText(0, QStringLiteral("Prepare the review"));
        tree.t2->setText(0, QStringLiteral("Send the notes"));
        view.resize(420, 320);
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The view counts as top level what lies under the root item, so there are two and not
        // one.
        QCOMPARE(view.topLevelItemCount(), 2);
        QCOMPARE(view.topLevelItem(1), tree.t2);

        const QModelIndex s1 = tree.index(QStringLiteral("s1"));
        const QRect cell = view.visualRect(s1);
        QCOMPARE(view.itemAt(cell.center()), tree.item(QStringLiteral("s1")));
        // Inside the round box, above the tick of a checked one.
        const QPoint boxCentre = cell.topLeft() + QPoint(8 + 8, 7 + 3);
        const QImage before = WidgetGrab::grab(view.viewport(), QStringLiteral("before"));
        // An unchecked box is white inside, so the colour found after the click is due to the
        // toggle.
        QVERIFY(WidgetGrab::near(before, boxCentre, Qt::white));

        QSignalSpy changed(&tree.model, &CTreeModel::sg_dataChanged);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, boxCentre);
        // A click consists of a press and a release, and both reach the delegate. Exactly one
        // signal shows that the box does not toggle twice.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(2).toInt(), int(Qt::CheckStateRole));
        QVERIFY(RecordTodoEntity::fromVariant(s1.data(CTreeModel::EntityRole)).CHECKED);

        // Gives the event loop time to deliver the repaint that the change asked for.
        QTest::qWait(20);
        const QImage after = WidgetGrab::grab(view.viewport(), QStringLiteral("todo-tree"));
        // The last argument widens the colour tolerance to 40 for the filled box.
        QVERIFY(WidgetGrab::near(after, boxCentre, QColor(0x08, 0x6D, 0xE6), 40));
        // The row's text: no dark ink left, grey ink instead.
        int darkest = 255;
        // The text starts 32 px from the left of the cell. The area covers part of the first line.
        const QRect textArea(cell.left() + 32, cell.top() + 6, 120, 14);
        for (int y = textArea.top(); y <= textArea.bottom(); ++y) {
            for (int x = textArea.left(); x <= textArea.right(); ++x)
                darkest = qMin(darkest, qGray(WidgetGrab::pixel(after, QPoint(x, y)).rgb()));
        }
        // The darkest pixel tells the cases apart: below 150 the text would still be in dark ink,
        // above 200 there would be hardly any text at all.
        QVERIFY2(darkest >= 150 && darkest <= 200, qPrintable(QString::number(darkest)));

        // A click on the text, well right of the box, must not toggle, so the count stays at 1.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(200, 10));
        QCOMPARE(changed.size(), 1);
    }

    void viewReportsItemsAndResizes()
    {
        TodoTree tree;
        CTreeView view;
        view.setModel(&tree.model);
        view.setRootIndex(tree.model.indexFromItem(tree.model.rootItem(), 0));
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(&view, &CTreeView::sg_itemClicked);
        QSignalSpy resized(&view, &CTreeView::sg_itemResize);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(tree.index(QStringLiteral("t2"))).center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).value<QTreeWidgetItem *>(), tree.t2);
        view.resize(360, 200);
        // The resize may reach the view later through the event loop, so the check is repeated
        // until the signal has come or the time is up.
        QTRY_VERIFY(!resized.isEmpty());
        // The size reported is the viewport's, whose resize the view handles.
        QCOMPARE(resized.last().at(0).toSize(), view.viewport()->size());
        // Only the frame on both sides is taken off the width, so no vertical scroll bar is
        // showing.
        QCOMPARE(view.viewport()->width(), 360 - 2 * view.frameWidth());
        // A direct call sends the given size out through the same signal, whatever the real size
        // of the view.
        view.resizeItems(QSize(10, 20));
        QCOMPARE(resized.last().at(0).toSize(), QSize(10, 20));
        view.updateTree();
        // Updating through the view leaves it without to-dos, just as updateTree does on the
        // model.
        QCOMPARE(view.topLevelItemCount(), 0);
    }
};

// As the test class is declared in this source file, its meta-object code has to be included after
// it.
NERBO_UI_TEST_MAIN(TestTodoTree)
#include "tst_todotree.moc"
