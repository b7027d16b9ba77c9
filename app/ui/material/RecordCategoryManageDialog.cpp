/*
 * Shows the groups for moving, renaming and deleting. m_categories holds the order, and each row
 * widget carries its index in its object name, which ties the two together. getView loads the list
 * and updateList builds the rows; onSort then changes the list and refreshes two rows in place,
 * while onDelete loads and builds everything again.
 */
#include "ui/material/RecordCategoryManageDialog.h"

#include "core/session/UserManager.h"
#include "ui/ListWidgetUtil.h"
#include "ui/WheelListWidget.h"
#include "ui/material/RecordCategoryDisplayList.h"
#include "ui/material/RecordCategoryManageItem.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// categoryRowName appends the index and onSort reads it back from behind this prefix:
// record_category_3 stands for m_categories[3].
const QString kCategoryRowPrefix = QStringLiteral("record_category_");

QString categoryRowName(int index)
{
    return kCategoryRowPrefix + QString::number(index);
}

} // namespace

RecordCategoryManageDialog::RecordCategoryManageDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("RecordCategoryManageDialog"));
    root->setFixedSize(400, 396);
}

void RecordCategoryManageDialog::getView()
{
    // m_list doubles as the sign that the view is built, so a repeated call keeps the rows and the
    // order as they are.
    if (m_list)
        return;
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(tr("Manage group"), root);
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(16);

    auto *panel = new QWidget(root);
    panel->setFixedSize(352, 300);
    panel->setStyleSheet(QStringLiteral("QWidget{background: #EEEEEE;border-radius: 8px;outline:0px;}"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setSpacing(0);
    panelColumn->setContentsMargins(8, 8, 8, 8);
    m_list = new WheelListWidget(panel);
    m_list->setObjectName(QStringLiteral("categoryManageList"));
    m_list->setFixedSize(336, 284);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(0);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget{background: rgba(0, 0, 0, 0);outline:0px;}QListWidget::item{background: rgba(0, 0, 0, "
        "0);}QListWidget::item:hover{background: rgba(0, 0, 0, 0);}QListWidget::item:selected{background: rgba(0, 0, "
        "0, 0);}"));
    panelColumn->addWidget(m_list);
    column->addWidget(panel, 1);

    m_categories = RecordCategoryDisplayList::load();
    updateList();
}

void RecordCategoryManageDialog::updateList()
{
    // Needs the list made by getView. The old rows go first, as their names would otherwise clash
    // with the new ones.
    clearListWidget(m_list);
    const int last = m_categories.size() - 1;
    for (int i = 0; i < m_categories.size(); ++i) {
        auto *row = new RecordCategoryManageItem(m_list);
        row->setObjectName(categoryRowName(i));
        // Row 0 is All records and row 1 has just that above it, so neither can move up. With
        // three entries, row 1 can only go down and row 2 can only go up; with two, row 1 can do
        // neither.
        row->setCategory(m_categories.at(i), i <= 1, i == last);
        connect(row, &RecordCategoryManageItem::sg_delete, this, &RecordCategoryManageDialog::onDelete);
        connect(row, &RecordCategoryManageItem::sg_sort, this, &RecordCategoryManageDialog::onSort);
        auto *item = new QListWidgetItem(m_list);
        m_list->setItemWidget(item, row);
        item->setSizeHint(QSize(m_list->width(), RowHeight));
    }
}

void RecordCategoryManageDialog::onSort(QString id, bool up)
{
    // Stays -1 for an id that is no longer in the list, and the range test below then ends the
    // move.
    int from = -1;
    for (int i = 0; i < m_categories.size(); ++i) {
        if (m_categories.at(i).CATEGORY_ID == id) {
            from = i;
            break;
        }
    }
    const int to = up ? from - 1 : from + 1;
    // All records stays first.
    if (from < 1 || to < 1 || to >= m_categories.size())
        return;

    // Names renamed since the dialog was built are the rows' own; the order sent (and then
    // stored) carries them.
    for (RecordCategoryManageItem *row : m_list->findChildren<RecordCategoryManageItem *>()) {
        bool ok = false;
        const int index = row->objectName().mid(kCategoryRowPrefix.size()).toInt(&ok);
        // The id is compared too, so that a name is taken over only from a row that shows the
        // group at that index. This has to happen before the move, while the row indexes still
        // match the list.
        if (ok && index > 0 && index < m_categories.size() && m_categories.at(index).CATEGORY_ID == row->categoryId())
            m_categories[index].CATEGORY_NAME = row->categoryName();
    }

    // from and to are neighbours, so this is a swap and two rows need new contents. The
    // setCategory without flags is used because the disabled arrows belong to the position, not to
    // the group.
    m_categories.move(from, to);
    if (auto *moved = m_list->findChild<RecordCategoryManageItem *>(categoryRowName(to)))
        moved->setCategory(m_categories.at(to));
    if (auto *other = m_list->findChild<RecordCategoryManageItem *>(categoryRowName(from)))
        other->setCategory(m_categories.at(from));

    const int n = m_categories.size();
    // The first entry gets the highest number: four entries become 4, 3, 2, 1.
    for (int j = 0; j < n; ++j)
        m_categories[j].SORT = n - j;
    UserManager::instance()->httpCategorySort(QList<RecordCategoryEntity>(m_categories));
}

void RecordCategoryManageDialog::onDelete(QString id)
{
    // The delete dialog removes the group from the store before it emits its signal, so this load
    // no longer contains it. The id is taken by value and so outlives the row that sent it.
    m_categories = RecordCategoryDisplayList::load();
    updateList();
    emit sg_delete(id);
}
