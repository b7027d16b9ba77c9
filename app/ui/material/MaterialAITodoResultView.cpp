/*
 * Shows to-dos as a two-level tree and passes the user's changes on to m_sync. Each to-do item
 * keeps its RecordTodoEntity under CTreeModel::EntityRole, and the handlers work on that copy.
 * Top-level rows are covered by widgets from createItemWidget; sub-to-dos are painted by the
 * delegate. Rows come from loadData with their cloud data, or from showStreamText without ids, and
 * the check, edit and delete handlers leave rows without an id alone. Handlers find their item
 * anew by row widget, index or id, because a rebuild replaces the items.
 */
#include "ui/material/MaterialAITodoResultView.h"

#include "ai/service/TodoService.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "ui/CStyledItemDelegate.h"
#include "ui/CTreeModel.h"
#include "ui/CTreeView.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQTextEdit.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/Toast.h"
#include "ui/TodoMenu.h"
#include "usage/OpcodeManager.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QtMath>

namespace {

const QString kTodoResultScrollBarSheet = QStringLiteral(":/qss/Resources/qss/scrollbar.qss");
const QString kTodoResultFold = QStringLiteral(":/img/Resources/image/ic_fold_all");
const QString kTodoResultExpand = QStringLiteral(":/img/Resources/image/ic_expand_all");
const char kTodoResultInteractive[] = "interactive";
// Text box widths until the first resize. They differ by the 24 of the fold control, and both fit
// a row of 348: 288 + 60 or 312 + 36.
constexpr int kTodoResultWidthWithControl = 288;
constexpr int kTodoResultWidthAlone = 312;
// What a row needs beside its text. With the control, margins 8 + 4, checkbox 16, two gaps of 4
// and the control's 24 make 60; without it, 24 less.
constexpr int kTodoResultReserveWithControl = 60;
constexpr int kTodoResultReserveAlone = 36;
// Left edge of the text box inside its row: margin 8, checkbox 16, gap 4.
constexpr int kTodoResultMenuShift = 28;

// Returns an empty string when the resource cannot be opened, and the caller then sets no style.
// The text is cut at the first zero byte, so padding after it does not reach the style sheet.
QString todoResultScrollBarStyle()
{
    QFile file(kTodoResultScrollBarSheet);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

RecordTodoEntity todoResultEntity(const QTreeWidgetItem *item)
{
    return item ? RecordTodoEntity::fromVariant(item->data(0, CTreeModel::EntityRole)) : RecordTodoEntity();
}

void todoResultStore(QTreeWidgetItem *item, const RecordTodoEntity &todo)
{
    item->setData(0, CTreeModel::EntityRole, todo.toVariant());
}

// This and the next two helpers find a row's parts by object name, so the names must match those
// set in createItemWidget. They give null for a null row or a missing part, such as the control of
// a to-do without sub-to-dos.
QCheckBox *todoResultCheck(QWidget *row)
{
    return row ? row->findChild<QCheckBox *>(QStringLiteral("check")) : nullptr;
}

FocusQTextEdit *todoResultText(QWidget *row)
{
    return row ? row->findChild<FocusQTextEdit *>(QStringLiteral("text")) : nullptr;
}

HClickLabel *todoResultControl(QWidget *row)
{
    return row ? row->findChild<HClickLabel *>(QStringLiteral("expand")) : nullptr;
}

} // namespace

MaterialAITodoResultView::MaterialAITodoResultView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialAITodoResultView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("container"));
    container->setStyleSheet(QStringLiteral("border:0px;background: rgba(0, 0, 0, 0);"));
    outer->addWidget(container);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);

    m_tree = new CTreeView(container);
    m_tree->setObjectName(QStringLiteral("tree"));
    column->addWidget(m_tree);
    // Creates m_model, which the connections below need.
    setupTree();

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 12);
    row->setSpacing(8);
    m_retry = actionButton(QStringLiteral("retryButton"), tr("Extract again"),
                           QStringLiteral(":/img/Resources/image/ic_ai_retry.png"));
    m_copy = actionButton(QStringLiteral("copyButton"), tr("Copy all"), QStringLiteral(":/img/Resources/image/ic_ai_copy.png"));
    row->addWidget(m_retry);
    row->addWidget(m_copy);
    row->addStretch();
    column->addLayout(row);

    connect(m_model, &CTreeModel::sg_deleteSubAll, this, &MaterialAITodoResultView::onSubAllDeleted);
    connect(m_model, &CTreeModel::sg_dropChanged, this, &MaterialAITodoResultView::onDropChanged);
    connect(m_model, &CTreeModel::sg_dataChanged, this,
            [this](const QModelIndex &index, const QVariant &, int role) { onSubCheck(index, role); });
    connect(m_tree, &QTreeView::expanded, this, &MaterialAITodoResultView::onExpanded);
    connect(m_tree, &CTreeView::sg_itemResize, this, &MaterialAITodoResultView::onItemResize);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { showDeleteMenu(m_tree, position, false); });
    connect(m_retry, &ClickWidget::clicked, this, &MaterialAITodoResultView::onExtractAgain);
    connect(m_copy, &ClickWidget::clicked, this, &MaterialAITodoResultView::copyAll);
}

void MaterialAITodoResultView::setupTree()
{
    m_tree->setHeaderHidden(true);
    m_tree->setItemsExpandable(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden, yet its value and maximum still tell where the view stands, which
    // showStreamText relies on.
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setStyleSheet(QStringLiteral("QTreeView{border: none;background: rgba(0, 0, 0, 0);outline: 0px;}"
                                         "QTreeView::item:hover{background: #EEEEEE;border-radius: 4px;}"));

    // setModel does not delete the model it replaces, so the old one is remembered and deleted
    // afterwards.
    QAbstractItemModel *replaced = m_tree->model();
    m_model = new CTreeModel(QStringList{QStringLiteral("data")}, m_tree);
    m_model->rootItem()->setFlags(Qt::ItemFlags());
    m_tree->setModel(m_model);
    if (replaced)
        replaced->deleteLater();
    // One delegate draws every sub-to-do row; the top-level rows are covered by their widgets.
    m_tree->setItemDelegate(new CStyledItemDelegate(m_tree));
    m_tree->setRootIndex(rootIndex());

    m_bar = m_tree->verticalScrollBar();
    const QString barStyle = todoResultScrollBarStyle();
    if (!barStyle.isEmpty())
        m_bar->setStyleSheet(barStyle);
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) { m_lastScrollValue = value; });
}

ClickWidget *MaterialAITodoResultView::actionButton(const QString &objectName, const QString &toolTip,
                                                    const QString &icon)
{
    auto *button = new ClickWidget(this);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "ClickWidget{border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 4px;}"
        "ClickWidget:hover{background: #BBBBBB;border: 0.5px solid #DBDBDB;border-radius: 4px;}"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    auto *glyph = new HLabel(button);
    glyph->setFixedSize(16, 16);
    glyph->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    glyph->setPixmap(QPixmap(icon));
    layout->addWidget(glyph);
    return button;
}

// The root item has an index of its own in this model. Top-level to-dos are its children, so
// lookups by row number must pass it as parent instead of an invalid index.
QModelIndex MaterialAITodoResultView::rootIndex() const
{
    return m_model->indexFromItem(m_model->rootItem(), 0);
}

// Scans the top-level rows for the widget, since row numbers shift with deletes. An invalid index
// means that the widget belongs to no row now, for example after a rebuild.
QModelIndex MaterialAITodoResultView::rowOfWidget(const QWidget *rowWidget) const
{
    if (!rowWidget)
        return QModelIndex();
    const QModelIndex root = rootIndex();
    for (int i = 0; i < m_model->rowCount(root); ++i) {
        const QModelIndex index = m_model->index(i, 0, root);
        if (m_tree->indexWidget(index) == rowWidget)
            return index;
    }
    return QModelIndex();
}

// An empty pid looks for a top-level to-do, any other pid for a child of that parent: ("7", "")
// gives the top-level row 7, ("7", "3") the child 7 below row 3. The result is null when nothing
// matches.
QTreeWidgetItem *MaterialAITodoResultView::findItem(const QString &id, const QString &pid) const
{
    QTreeWidgetItem *root = m_model->rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *top = root->child(i);
        const RecordTodoEntity todo = todoResultEntity(top);
        if (pid.isEmpty() && todo.PID.isEmpty() && todo.ID == id)
            return top;
        if (pid.isEmpty() || todo.ID != pid)
            continue;
        for (int j = 0; j < top->childCount(); ++j) {
            if (todoResultEntity(top->child(j)).ID == id)
                return top->child(j);
        }
    }
    return nullptr;
}

void MaterialAITodoResultView::setRecordRemoteId(const QString &remoteId)
{
    m_recordRemoteId = remoteId;
}

// onItemResize returns at once while the flag is set, so a resize raised during the reset does not
// touch rows that are going away.
void MaterialAITodoResultView::clearTodos()
{
    m_rebuilding = true;
    m_tree->updateTree();
    m_rebuilding = false;
    // A reset leaves the view at the model's invalid index; the rows hang below the root item.
    m_tree->setRootIndex(rootIndex());
}

// The items are built with their children, appended in one step and only then given widgets, since
// setIndexWidget needs an index of the model. After clearTodos, item i, to-do i and row i match,
// which the second loop uses.
void MaterialAITodoResultView::loadData(const QString &recordId, const QList<RecordTodoEntity> &todos)
{
    LOG_LINE(QStringLiteral("loadData recordId=%1 count=%2").arg(recordId).arg(todos.size()));
    clearTodos();
    if (todos.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    for (const RecordTodoEntity &todo : todos) {
        auto *item = new QTreeWidgetItem;
        todoResultStore(item, todo);
        // Top-level rows cannot be dragged but take drops; sub-to-dos are the reverse.
        item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
        // Sub-to-dos are kept twice, as child items and in the parent entity's children list;
        // onTopCheck and onDropChanged write both.
        for (const RecordTodoEntity &sub : todo.children) {
            auto *child = new QTreeWidgetItem(item);
            todoResultStore(child, sub);
            child->setFlags(child->flags() & ~Qt::ItemIsDropEnabled);
        }
        items.append(item);
    }
    m_model->appendItems(m_model->rootItem(), items);
    const QModelIndex root = rootIndex();
    for (int i = 0; i < items.size(); ++i) {
        QWidget *row = createItemWidget(todos.at(i), items.at(i), true);
        items.at(i)->setSizeHint(0, row->sizeHint());
        m_tree->setIndexWidget(m_model->index(i, 0, root), row);
    }
    m_tree->collapseAll();
}

// The row has no parent yet; setIndexWidget makes the tree its owner. A row that is not
// interactive lets the mouse through and is read-only, and onItemResize and onTextCommit pass it
// over by the property set here.
QWidget *MaterialAITodoResultView::createItemWidget(const RecordTodoEntity &todo, QTreeWidgetItem *item,
                                                     bool interactive)
{
    const bool withControl = !todo.children.isEmpty();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("todoRow"));
    row->setAttribute(Qt::WA_TranslucentBackground);
    row->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    row->setProperty(kTodoResultInteractive, interactive);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->setSpacing(4);

    auto *check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("check"));
    check->setContentsMargins(0, 0, 0, 0);
    check->setFixedSize(16, 24);
    check->setChecked(todo.CHECKED);
    check->setStyleSheet(QStringLiteral(
        "QCheckBox{background: rgba(0, 0, 0, 0);}QCheckBox::indicator {width: 16px; height: 16px;}"
        "QCheckBox::indicator {margin-top: 2px;margin-right: 0px;margin-bottom: 0px;margin-left: 0px;}"
        "QCheckBox::indicator:unchecked {border-image: url(:/img/Resources/image/ic_check_nor_b.png) }"
        "QCheckBox::indicator:checked {border-image: url(:/img/Resources/image/ic_check_sel_b.png)}"));
    layout->addWidget(check, 0, Qt::AlignLeft | Qt::AlignTop);

    auto *box = new FocusQTextEdit(row);
    box->setObjectName(QStringLiteral("text"));
    box->setAcceptDrops(false);
    box->setAcceptRichText(false);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setLineWrapMode(QTextEdit::WidgetWidth);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setProperty("class", QStringLiteral("t_15"));
    QFont font(QFontDatabase::applicationFontFamilies(0).value(0, QStringLiteral("OPPOSans")));
    font.setPixelSize(15);
    box->setFont(font);
    // Texts come from the cloud and the stream: never read as markup.
    box->setPlainText(todo.TEXT.trimmed());
    styleTextBox(box, todo.CHECKED);
    // Done after the text and font are set, because the height follows from both.
    fitTextBox(box, withControl ? kTodoResultWidthWithControl : kTodoResultWidthAlone);
    layout->addWidget(box, 1, Qt::AlignLeft | Qt::AlignTop);

    HClickLabel *control = nullptr;
    if (withControl) {
        control = new HClickLabel(row);
        control->setObjectName(QStringLiteral("expand"));
        control->setFixedSize(24, 24);
        control->setPixmap(QPixmap(kTodoResultFold));
        control->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);}QLabel:hover{background: rgba(0, 0, 0, "
                                              "0.08);border-radius: 4px;}QLabel:pressed{background: rgba(0, 0, 0, "
                                              "0.08);border-radius: 4px;}"));
        layout->addWidget(control, 0, Qt::AlignTop);
    }

    if (!interactive) {
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setFocusPolicy(Qt::NoFocus);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    Q_UNUSED(item)
    // The handlers find the row's item through the row widget: a rebuild may have replaced it.
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint &position) { showDeleteMenu(box, position, true); });
    // row and box are captured as plain pointers; the senders are the row's own parts, so the
    // connections end with it.
    if (control)
        connect(control, &HClickLabel::clicked, this, [this, row] { onFoldToggle(row); });
    // Moving the focus to the tree takes it from the box, so Enter commits through the focus
    // handler below.
    connect(box, &FocusQTextEdit::sg_enter, this, [this] { m_tree->setFocus(Qt::OtherFocusReason); });
    connect(box, &FocusQTextEdit::onFocusChanged, this, [this, box](bool focus) {
        if (!focus)
            onTextCommit(box);
    });
    // clicked is raised by the user's click and not by setChecked, so code that sets the box does
    // not start another round of onTopCheck.
    connect(check, &QCheckBox::clicked, this,
            [this, row, todo](bool checked) { onTopCheck(row, todo, checked); });
    row->adjustSize();
    return row;
}

void MaterialAITodoResultView::styleTextBox(FocusQTextEdit *box, bool checked)
{
    box->setStyleSheet(checked ? QStringLiteral("color: #BBBBBB;text-decoration: line-through;background: rgba(0, 0, 0, 0);")
                               : QStringLiteral("color: #111111;text-decoration: none;background: rgba(0, 0, 0, 0);"));
}

// Sets the width, lays the text out in it and rounds the height up: at width 288 without a frame,
// a document 40.5 high gives 41. Polishing first brings the style sheet into the measure. The
// lower bound of 1 matters because QTextDocument takes a width of -1 as no wrapping.
void MaterialAITodoResultView::fitTextBox(FocusQTextEdit *box, int width)
{
    box->setFixedWidth(width);
    box->ensurePolished();
    const int frame = box->frameWidth();
    QTextDocument *document = box->document();
    document->setTextWidth(qMax(1, width - 2 * frame));
    box->setFixedHeight(qCeil(document->size().height()) + 2 * frame);
}

// Activating the layout first takes the box's new fixed size into account; the size hint could
// otherwise still be the old one. With a null item only the widget is fitted.
void MaterialAITodoResultView::fitRow(QWidget *rowWidget, QTreeWidgetItem *item)
{
    if (QLayout *layout = rowWidget->layout())
        layout->activate();
    rowWidget->adjustSize();
    if (item)
        item->setSizeHint(0, rowWidget->sizeHint());
}

// Each non-empty line is one row, and text is the whole stream so far. With 2 rows shown, the
// lines a, b, c append c as the third row; a following a, b, cd has as many lines as rows and only
// rewrites the last box. Fewer lines than rows change none, so clearTodos must come before a new
// stream.
void MaterialAITodoResultView::showStreamText(const QString &id, const QString &text)
{
    Q_UNUSED(id)
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return;
    QTreeWidgetItem *root = m_model->rootItem();
    const int n = lines.size();
    const int c = root->childCount();
    m_tree->setRootIndex(rootIndex());
    if (n == c) {
        QTreeWidgetItem *last = root->child(c - 1);
        QWidget *row = m_tree->indexWidget(m_model->indexFromItem(last, 0));
        if (FocusQTextEdit *box = todoResultText(row)) {
            box->setPlainText(lines.last().trimmed());
            fitTextBox(box, box->width());
            fitRow(row, last);
        }
    } else if (c < n) {
        QList<QTreeWidgetItem *> items;
        for (int i = c; i < n; ++i) {
            auto *item = new QTreeWidgetItem;
            // No ID is set, and that marks the row as streamed for the check, edit and delete
            // handlers.
            RecordTodoEntity todo;
            todo.TEXT = lines.at(i);
            todoResultStore(item, todo);
            item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
            items.append(item);
        }
        m_model->appendItems(root, items);
        for (int i = c; i < n; ++i) {
            QTreeWidgetItem *item = root->child(i);
            QWidget *row = createItemWidget(todoResultEntity(item), nullptr, false);
            item->setSizeHint(0, row->sizeHint());
            m_tree->setIndexWidget(m_model->indexFromItem(item, 0), row);
        }
    }
    // Forces the layout now, so that the bar's maximum below already counts the new height. A view
    // not at its end then scrolls there.
    m_tree->doItemsLayout();
    if (m_bar->maximum() != m_lastScrollValue)
        m_tree->scrollToBottom();
}

void MaterialAITodoResultView::showActions()
{
    m_retry->show();
    m_copy->show();
}

void MaterialAITodoResultView::hideActions()
{
    m_retry->hide();
    m_copy->hide();
}

// Refits the text boxes to the reported width: at 400, a box beside a control gets 340 and one
// without gets 364. Streamed rows keep the width they were created with.
void MaterialAITodoResultView::onItemResize(const QSize &size)
{
    if (m_rebuilding)
        return;
    QTreeWidgetItem *root = m_model->rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *item = root->child(i);
        QWidget *row = m_tree->indexWidget(m_model->indexFromItem(item, 0));
        if (!row || !row->property(kTodoResultInteractive).toBool())
            continue;
        FocusQTextEdit *box = todoResultText(row);
        if (!box)
            continue;
        const int reserve = todoResultControl(row) ? kTodoResultReserveWithControl : kTodoResultReserveAlone;
        fitTextBox(box, qMax(1, size.width() - reserve));
        fitRow(row, item);
    }
}

void MaterialAITodoResultView::onFoldToggle(QWidget *rowWidget)
{
    const QModelIndex index = rowOfWidget(rowWidget);
    QTreeWidgetItem *item = CTreeModel::itemFromIndex(index);
    HClickLabel *control = todoResultControl(rowWidget);
    if (!item || !control)
        return;
    RecordTodoEntity todo = todoResultEntity(item);
    if (todo.expanded) {
        control->setPixmap(QPixmap(kTodoResultFold));
        m_tree->collapse(index);
    } else {
        control->setPixmap(QPixmap(kTodoResultExpand));
        m_tree->collapseAll();
        m_tree->expand(index);
    }
    todo.expanded = !todo.expanded;
    todoResultStore(item, todo);
}

// Marks the opened row as expanded and the others as folded, in the stored entities and in the
// pictures. It also runs for expansions that do not come from the fold control.
void MaterialAITodoResultView::onExpanded(const QModelIndex &index)
{
    QTreeWidgetItem *opened = CTreeModel::itemFromIndex(index);
    QTreeWidgetItem *root = m_model->rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *item = root->child(i);
        RecordTodoEntity todo = todoResultEntity(item);
        todo.expanded = item == opened;
        todoResultStore(item, todo);
        if (HClickLabel *control = todoResultControl(m_tree->indexWidget(m_model->indexFromItem(item, 0))))
            control->setPixmap(QPixmap(todo.expanded ? kTodoResultExpand : kTodoResultFold));
    }
}

// With a null parent or the root item the top level is meant, and the owner is told through
// sg_deleteAll. Otherwise the to-do has lost its sub-to-dos: its list is emptied and its row
// becomes one without a control, the box set to 312.
void MaterialAITodoResultView::onSubAllDeleted(QTreeWidgetItem *parent)
{
    if (!parent || parent == m_model->rootItem()) {
        emit sg_deleteAll();
        return;
    }
    RecordTodoEntity todo = todoResultEntity(parent);
    todo.expanded = false;
    todo.children.clear();
    todoResultStore(parent, todo);
    QWidget *row = m_tree->indexWidget(m_model->indexFromItem(parent, 0));
    if (!row)
        return;
    if (FocusQTextEdit *box = todoResultText(row))
        fitTextBox(box, kTodoResultWidthAlone);
    // Deleted at once, not later, so that fitRow measures without it and later resizes reserve 36
    // instead of 60.
    delete todoResultControl(row);
    fitRow(row, parent);
}

// The text comes from the items in tree order, so dragged sub-to-dos are copied where they now
// stand. A done "Call" with an open sub-to-do "Book" gives "-[x] Call" and, on the next line after
// four spaces, "-[ ] Book".
void MaterialAITodoResultView::copyAll()
{
    if (TodoService::instance()->hasTask(m_recordRemoteId)) {
        Toast::instance()->show(2, tr("Extracting... Try again later"));
        return;
    }
    OpcodeManager::instance()->addEvent(UsageEvent::K0031);
    const auto line = [](const RecordTodoEntity &todo) {
        return QStringLiteral("-[") + (todo.CHECKED ? QStringLiteral("x") : QStringLiteral(" ")) + QStringLiteral("] ")
               + todo.TEXT.trimmed() + QLatin1Char('\n');
    };
    QString text;
    QTreeWidgetItem *root = m_model->rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *top = root->child(i);
        text += line(todoResultEntity(top));
        for (int j = 0; j < top->childCount(); ++j)
            text += QStringLiteral("    ") + line(todoResultEntity(top->child(j)));
    }
    QGuiApplication::clipboard()->setText(text);
    Toast::instance()->show(1, tr("Copied"));
}

void MaterialAITodoResultView::onExtractAgain()
{
    const bool busy = TodoService::instance()->hasTask(m_recordRemoteId);
    LOG_LINE(QStringLiteral("extract again: extracting=%1").arg(busy));
    if (busy) {
        Toast::instance()->show(2, tr("Extracting... Try again later"));
        return;
    }
    emit sg_retryAI();
}

// A click on a top-level checkbox also sets the sub-to-dos below it, in the entity's list and in
// the child items, but is passed on once, with an empty sub id. The state is read from the item;
// captured is used only for the ids.
void MaterialAITodoResultView::onTopCheck(QWidget *rowWidget, const RecordTodoEntity &captured, bool checked)
{
    QTreeWidgetItem *item = CTreeModel::itemFromIndex(rowOfWidget(rowWidget));
    if (!item)
        return;
    RecordTodoEntity todo = todoResultEntity(item);
    if (todo.ID.isEmpty()) {
        // A streamed row: nothing to name to the cloud until the refresh gives it its id.
        if (QCheckBox *check = todoResultCheck(rowWidget))
            check->setChecked(todo.CHECKED);
        return;
    }
    todo.CHECKED = checked;
    for (RecordTodoEntity &sub : todo.children)
        sub.CHECKED = checked;
    todoResultStore(item, todo);
    for (int i = 0; i < item->childCount(); ++i) {
        RecordTodoEntity sub = todoResultEntity(item->child(i));
        sub.CHECKED = checked;
        todoResultStore(item->child(i), sub);
    }
    if (FocusQTextEdit *box = todoResultText(rowWidget)) {
        QTextCursor cursor = box->textCursor();
        cursor.clearSelection();
        box->setTextCursor(cursor);
        styleTextBox(box, checked);
    }
    // The sub-to-dos are painted, not widgets, so a repaint is needed to show their new state.
    m_tree->viewport()->update();
    todoCheck(captured.ID, QString(), captured.RECORDREMOTEID, checked, false, false);
}

// Expects the item to hold the new state already. Unticking a sub-to-do under a ticked parent
// unticks the parent; ticking the last open one ticks it. With two of three done, ticking the
// third passes on parentChanged and parentChecked as true.
void MaterialAITodoResultView::onSubCheck(const QModelIndex &index, int role)
{
    if (role != Qt::CheckStateRole)
        return;
    QTreeWidgetItem *item = CTreeModel::itemFromIndex(index);
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent || parent == m_model->rootItem())
        return;
    const RecordTodoEntity sub = todoResultEntity(item);
    if (sub.ID.isEmpty())
        return;
    bool all = true;
    for (int i = 0; i < parent->childCount(); ++i)
        all = all && todoResultEntity(parent->child(i)).CHECKED;
    RecordTodoEntity parentTodo = todoResultEntity(parent);
    bool parentChanged = false;
    if (parentTodo.CHECKED && !sub.CHECKED) {
        parentTodo.CHECKED = false;
        parentChanged = true;
    } else if (!parentTodo.CHECKED && all) {
        parentTodo.CHECKED = true;
        parentChanged = true;
    }
    if (parentChanged) {
        todoResultStore(parent, parentTodo);
        QWidget *row = m_tree->indexWidget(m_model->indexFromItem(parent, 0));
        if (QCheckBox *check = todoResultCheck(row))
            check->setChecked(parentTodo.CHECKED);
        if (FocusQTextEdit *box = todoResultText(row))
            styleTextBox(box, parentTodo.CHECKED);
    }
    todoCheck(sub.PID, sub.ID, sub.RECORDREMOTEID, sub.CHECKED, parentChanged, parentTodo.CHECKED);
}

// Runs when a box loses focus. Unchanged text ends it; an emptied box gets the stored text back
// with a toast; other text is stored in the item and passed on.
void MaterialAITodoResultView::onTextCommit(FocusQTextEdit *box)
{
    QWidget *row = box->parentWidget();
    const QModelIndex index = rowOfWidget(row);
    QTreeWidgetItem *item = CTreeModel::itemFromIndex(index);
    if (!item || !row->property(kTodoResultInteractive).toBool())
        return;
    const RecordTodoEntity before = todoResultEntity(item);
    if (before.ID.isEmpty())
        return;
    const QString text = box->toPlainText();
    LOG_LINE(QStringLiteral("focus changed stored=%1 box=%2").arg(before.TEXT, text));
    if (text == before.TEXT)
        return;
    if (text.isEmpty()) {
        box->setPlainText(before.TEXT.trimmed());
        fitTextBox(box, box->width());
        fitRow(row, item);
        Toast::instance()->show(2, tr("The to-do list cannot be empty"));
        return;
    }
    RecordTodoEntity todo = before;
    todo.TEXT = text;
    todoResultStore(item, todo);
    m_tree->resizeItems(row->size());
    // The cloud is told the text the to-do had before this commit.
    todoEdit(todo.ID, m_recordRemoteId, before, text);
}

void MaterialAITodoResultView::onDropChanged(QTreeWidgetItem *item)
{
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent || parent == m_model->rootItem())
        return;
    RecordTodoEntity parentTodo = todoResultEntity(parent);
    LOG_LINE(QStringLiteral("parententity %1 %2").arg(parentTodo.ID, parentTodo.TEXT));
    parentTodo.children.clear();
    for (int r = 0; r < parent->childCount(); ++r) {
        RecordTodoEntity sub = todoResultEntity(parent->child(r));
        sub.SORT = qint16(r + 1);
        todoResultStore(parent->child(r), sub);
        parentTodo.children.append(sub);
    }
    todoResultStore(parent, parentTodo);
    todoSort(parentTodo.ID, parentTodo.RECORDREMOTEID, parentTodo);
}

// position is relative to origin: the tree, or a text box when fromRow is set. No menu opens while
// this record is being extracted.
void MaterialAITodoResultView::showDeleteMenu(QWidget *origin, const QPoint &position, bool fromRow)
{
    if (!origin || TodoService::instance()->hasTask(m_recordRemoteId))
        return;
    QPoint lookup = position;
    // Turns box coordinates into tree coordinates: a click at (10, 5) in a box whose row lies at
    // (0, 80) looks up (38, 85).
    if (fromRow && origin->parentWidget())
        lookup += origin->parentWidget()->pos() + QPoint(kTodoResultMenuShift, 0);
    QTreeWidgetItem *item = m_tree->itemAt(lookup);
    if (!item || item == m_model->rootItem())
        return;
    const RecordTodoEntity todo = todoResultEntity(item);
    // A streamed row has no id to delete by until the refresh replaces it.
    if (todo.ID.isEmpty())
        return;
    LOG_LINE(QStringLiteral("showDeleteMenu ") + todo.TEXT);
    auto *menu = new TodoMenu(this);
    // exec runs its own event loop, in which this page, and the menu as its child, can be
    // destroyed; after it only the guard is touched.
    const QPointer<TodoMenu> guard(menu);
    connect(menu, &TodoMenu::sg_deleteClick, this, [this, menu, todo] {
        menu->close();
        onDeleteClick(todo);
    });
    menu->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->exec(origin->mapToGlobal(position));
    if (guard)
        guard->deleteLater();
}

void MaterialAITodoResultView::onDeleteClick(const RecordTodoEntity &todo)
{
    todoDel(todo.PID, todo.ID, todo.RECORDREMOTEID);
    // The row of the to-do the menu was opened for, wherever a rebuild may have put it.
    QTreeWidgetItem *item = findItem(todo.ID, todo.PID);
    if (!item)
        return;
    const QModelIndex index = m_model->indexFromItem(item, 0);
    // A top-level row's widget is removed before its item; sub-to-dos have none.
    if (m_tree->indexWidget(index))
        m_tree->setIndexWidget(index, nullptr);
    m_model->removeItem(index);
}

void MaterialAITodoResultView::todoCheck(const QString &todoId, const QString &subId, const QString &remoteId,
                                         bool check, bool parentChanged, bool parentChecked)
{
    m_sync.todoCheck(todoId, subId, remoteId, check, parentChanged, parentChecked);
}

void MaterialAITodoResultView::todoDel(const QString &parentId, const QString &id, const QString &remoteId)
{
    m_sync.todoDel(parentId, id, remoteId);
}

void MaterialAITodoResultView::todoEdit(const QString &id, const QString &remoteId, const RecordTodoEntity &todo,
                                        const QString &text)
{
    m_sync.todoEdit(id, remoteId, todo, text);
}

// parent must already hold its children in the new order with SORT set, as onDropChanged prepares
// it.
void MaterialAITodoResultView::todoSort(const QString &id, const QString &remoteId, const RecordTodoEntity &parent)
{
    m_sync.todoSort(id, remoteId, parent);
}
