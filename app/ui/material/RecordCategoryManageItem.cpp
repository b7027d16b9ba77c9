/*
 * Runs one row of the manage dialog as a stack of two pages, the name with its buttons and the
 * edit field. An edit goes from startEdit through finishEdit to sendRename, whose handlers settle
 * the result. m_name is the last accepted name, while the label may already show a new one that
 * waits for its reply; a failure puts m_name back. Moves are passed on by signal, and a deletion
 * goes through its own dialog first.
 */
#include "ui/material/RecordCategoryManageItem.h"

#include "cloud/entity/record/CloudRecordCategoryEntity.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "store/db/Dbmanager.h"
#include "ui/FocusQLineEdit.h"
#include "ui/HClickLabel.h"
#include "ui/Toast.h"
#include "ui/material/RecordCategoryAddDialog.h"
#include "ui/material/RecordCategoryDeleteDialog.h"
#include "ui/material/RecordCategoryRequest.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

namespace {

// Shared by all rows and read when a rename is posted, so a change through setRenameTimeout counts
// for later renames.
int g_categoryRenameTimeoutMs = RecordCategoryManageItem::RenameTimeoutMs;

// Both styles select the edit page by its object name, so the border is not inherited by the field
// inside. The name set in the constructor has to match.
const QString kCategoryEditFocused =
    QStringLiteral("QWidget#item-edit-w{background: #F9F9F9;border: 2px solid #BBBBBB;border-radius: 6px;}");
const QString kCategoryEditUnfocused =
    QStringLiteral("QWidget#item-edit-w{background: #EEEEEE; border: 0.5px solid #BBBBBB; border-radius: 6px;}");

HClickLabel *categoryItemButton(QWidget *parent, const QString &objectName)
{
    auto *button = new HClickLabel(parent);
    button->setObjectName(objectName);
    button->setFixedSize(24, 24);
    return button;
}

} // namespace

void RecordCategoryManageItem::setRenameTimeout(int ms)
{
    g_categoryRenameTimeoutMs = ms;
}

RecordCategoryManageItem::RecordCategoryManageItem(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    m_stack = new QStackedWidget(this);
    m_stack->setFixedHeight(40);
    m_stack->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    outer->addWidget(m_stack);

    auto *page = new QWidget(m_stack);
    auto *line = new QHBoxLayout(page);
    line->setSpacing(4);
    line->setContentsMargins(12, 8, 4, 8);
    m_nameLabel = new QLabel(page);
    m_nameLabel->setObjectName(QStringLiteral("record_list_item_title"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setProperty("class", QStringLiteral("t_14"));
    m_nameLabel->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);color: #111111;}"));
    m_up = categoryItemButton(page, QStringLiteral("categoryUp"));
    m_up->setStyleSheet(QStringLiteral(
        "HClickLabel{background: rgba(0, 0, 0, 0);border-image:url(:/img/Resources/image/ic_up_nor.png);}HClickLabel::"
        "hover{background: rgba(0, 0, 0, 0.08);border-radius: "
        "4px;}HClickLabel:disabled{border-image:url(:/img/Resources/image/ic_up_dis.png);}"));
    m_down = categoryItemButton(page, QStringLiteral("categoryDown"));
    m_down->setStyleSheet(QStringLiteral(
        "HClickLabel{background: rgba(0, 0, 0, 0);border-image:url(:/img/Resources/image/ic_down_nor.png);}"
        "HClickLabel::hover{background: rgba(0, 0, 0, 0.08);border-radius: "
        "4px;}HClickLabel:disabled{border-image:url(:/img/Resources/image/ic_down_dis.png);}"));
    const QString plainButton =
        QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);}QLabel::hover{background: rgba(0, 0, 0, 0.08);border-radius: 4px;}");
    m_edit = categoryItemButton(page, QStringLiteral("categoryEdit"));
    m_edit->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_edit.png")));
    m_edit->setStyleSheet(plainButton);
    m_delete = categoryItemButton(page, QStringLiteral("categoryDelete"));
    m_delete->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_delete.png")));
    m_delete->setStyleSheet(plainButton);
    line->addWidget(m_nameLabel, 1);
    line->addWidget(m_up);
    line->addWidget(m_down);
    line->addWidget(m_edit);
    line->addWidget(m_delete);
    // The order of adding fixes the page numbers that startEdit and finishEdit use: 0 for the
    // name, 1 for the edit field.
    m_stack->addWidget(page);

    m_editPage = new QWidget(m_stack);
    m_editPage->setObjectName(QStringLiteral("item-edit-w"));
    m_editPage->setStyleSheet(kCategoryEditUnfocused);
    auto *editLine = new QHBoxLayout(m_editPage);
    editLine->setSpacing(0);
    editLine->setContentsMargins(10, 8, 8, 8);
    m_editField = new FocusQLineEdit(m_editPage);
    m_editField->setObjectName(QStringLiteral("categoryNameEdit"));
    m_editField->setFixedHeight(24);
    // The same limit as when a group is created, so a rename cannot get round it.
    m_editField->setMaxLength(RecordCategoryAddDialog::MaxNameLength);
    m_editField->setProperty("class", QStringLiteral("t_14"));
    m_editField->setStyleSheet(QStringLiteral("border:0px;color: #111111;background: rgba(0, 0, 0, 0);"));
    m_editField->setPlaceholderText(tr("Enter a group name"));
    editLine->addWidget(m_editField, 1);
    m_stack->addWidget(m_editPage);

    // m_id is read at the click and not when connecting, because setCategory can give the row
    // another group.
    connect(m_up, &HClickLabel::clicked, this, [this] { emit sg_sort(m_id, true); });
    connect(m_down, &HClickLabel::clicked, this, [this] { emit sg_sort(m_id, false); });
    connect(m_edit, &HClickLabel::clicked, this, &RecordCategoryManageItem::startEdit);
    connect(m_delete, &HClickLabel::clicked, this, &RecordCategoryManageItem::confirmDelete);
    connect(m_editField, &FocusQLineEdit::onFocusChanged, this, [this](bool focus) {
        m_editPage->setStyleSheet(focus ? kCategoryEditFocused : kCategoryEditUnfocused);
        // Leaving the field ends the edit like Enter does. The flag keeps it to one time: after
        // Enter the field is hidden and loses the focus too, and without the test the rename would
        // be handled twice.
        if (!focus && m_editing)
            finishEdit();
    });
}

// For building a row, when its position is known; the other overload leaves the arrows' enabled
// state untouched.
void RecordCategoryManageItem::setCategory(const RecordCategoryEntity &category, bool upDisabled, bool downDisabled)
{
    setCategory(category);
    m_up->setDisabled(upDisabled);
    m_down->setDisabled(downDisabled);
}

void RecordCategoryManageItem::setCategory(const RecordCategoryEntity &category)
{
    m_id = category.CATEGORY_ID;
    m_name = category.CATEGORY_NAME;
    m_nameLabel->setText(m_name);
    m_editField->setText(m_name);
    // An empty id marks All records, which can be neither moved, renamed nor deleted, so its
    // buttons are hidden.
    const bool buttons = !m_id.isEmpty();
    for (HClickLabel *button : {m_up, m_down, m_edit, m_delete})
        button->setVisible(buttons);
}

void RecordCategoryManageItem::startEdit()
{
    m_editing = true;
    m_stack->setCurrentIndex(1);
    // Taken from the label rather than m_name, so that a rename still on its way is what the user
    // goes on editing.
    m_editField->setText(m_nameLabel->text());
    m_editField->setFocus(Qt::OtherFocusReason);
}

void RecordCategoryManageItem::finishEdit()
{
    // Cleared before the page changes, because hiding the focused field triggers the focus
    // handler, which would call this method again.
    m_editing = false;
    m_stack->setCurrentIndex(0);
    const QString name = m_editField->text();
    // An empty or unchanged name sends nothing, and the label goes back to the accepted name. With
    // "Work" accepted, both "" and "Work" end here, while "Works" is sent.
    if (name.isEmpty() || name == m_name) {
        m_nameLabel->setText(m_name);
        return;
    }
    // Shown at once, without waiting for the cloud. m_name keeps the old name until the reply, so
    // there is something to return to.
    m_nameLabel->setText(name);
    sendRename(name);
}

void RecordCategoryManageItem::sendRename(const QString &name)
{
    // The reply may come after the row is destroyed, for instance when a deletion has rebuilt the
    // list.
    const QPointer<RecordCategoryManageItem> self(this);
    // Copied because m_id can change before the reply; the handlers compare the two.
    const QString id = m_id;
    // The row may meanwhile show another group (a move swaps the rows' contents).
    auto stillShown = [self, id] { return self && self->m_id == id; };
    RecordCategoryRequest::post(
        RecordCategoryRequest::SavePath,
        QJsonObject{{QStringLiteral("category_id"), id}, {QStringLiteral("category_name"), name}},
        [self, name, stillShown](QByteArray data) {
            CloudRecordCategoryEntity bean;
            ResponseResult result;
            result.bean = &bean;
            if (parseResponse(data, result)) {
                // The store receives the values the cloud sent back, not the typed text. It is
                // updated even if the row is gone or shows another group, since the rename itself
                // has succeeded.
                RecordCategoryEntity category;
                category.CATEGORY_ID = bean.category_id;
                category.CATEGORY_NAME = bean.category_name;
                category.COUNT = bean.category_count;
                Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).update(category);
                // The label already shows this name, so just the name to fall back on moves
                // forward.
                if (stillShown())
                    self->m_name = name;
                return;
            }
            // Without this test a late refusal would write the name over a row that now belongs to
            // another group, or use a row that no longer exists.
            if (!stillShown())
                return;
            // The cloud's text serves as the translation key; tr returns it unchanged when there
            // is no translation.
            Toast::instance()->show(2, tr(result.desc.toUtf8().constData()));
            self->m_nameLabel->setText(self->m_name);
        },
        g_categoryRenameTimeoutMs,
        [self, id, stillShown](QString error) {
            // Logged before the test, so the failure leaves a trace even when the row is no longer
            // there to show it.
            LOG_LINE(QStringLiteral("rename of group %1 failed: %2").arg(id, error));
            if (!stillShown())
                return;
            self->m_nameLabel->setText(self->m_name);
            Toast::instance()->show(2, tr("Network error, please check your connection"));
        });
}

void RecordCategoryManageItem::confirmDelete()
{
    // All records has no row to delete, so an empty id must not reach the cloud.
    if (m_id.isEmpty())
        return;
    // The row is the parent, so an open dialog goes with the row when the list is rebuilt.
    auto *dialog = new RecordCategoryDeleteDialog(this);
    dialog->setCategoryId(m_id);
    // The signal is passed straight on, and the manage dialog answers it by replacing the rows,
    // this one included.
    connect(dialog, &RecordCategoryDeleteDialog::sg_delete, this, &RecordCategoryManageItem::sg_delete);
    dialog->showPop();
}

void RecordCategoryManageItem::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter get here when the edit field leaves them unhandled. Outside an edit they
    // must not call finishEdit, which would compare and perhaps send whatever the field holds.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_editing)
        finishEdit();
    QWidget::keyPressEvent(event);
}
