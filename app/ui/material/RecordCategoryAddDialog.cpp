/*
 * Asks for a group name, sends it to the server and stores the group that comes back. The view is
 * built once, on demand; OK and the Enter key both lead to the same submit step. The reply is
 * parsed and written to the local database first, then the dialog announces the new id and closes,
 * or shows the error and stays open for another try. The storing step needs no dialog, so it also
 * runs when the dialog is gone by the time the reply arrives.
 */
#include "ui/material/RecordCategoryAddDialog.h"

#include "cloud/entity/record/CloudRecordCategoryEntity.h"
#include "cloud/http/ResponseResult.h"
#include "core/session/UserManager.h"
#include "store/db/Dbmanager.h"
#include "ui/ClickLabel.h"
#include "ui/material/RecordCategoryRequest.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

RecordCategoryAddDialog::RecordCategoryAddDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("RecordCategoryAddDialog"));
    root->setFixedSize(400, 200);
}

// m_name doubles as the mark that the view exists: a second call returns at once and keeps the
// typed text, where building again would try to give root a second layout.
void RecordCategoryAddDialog::getView()
{
    if (m_name)
        return;
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Create group"), root);
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(16);

    auto *box = new QWidget(root);
    box->setObjectName(QStringLiteral("category-name"));
    // Selecting by object name keeps the border and fill on the box; a bare rule would pass down
    // to the field and the clear icon inside it.
    box->setStyleSheet(QStringLiteral(
        "QWidget#category-name{background: #EEEEEE;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}"));
    auto *boxLine = new QHBoxLayout(box);
    boxLine->setSpacing(0);
    boxLine->setContentsMargins(12, 0, 8, 0);
    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("categoryNameEdit"));
    m_name->setFixedHeight(40);
    m_name->setMaxLength(MaxNameLength);
    m_name->setProperty("class", QStringLiteral("t_14"));
    // Transparent: the field's own white would cover the grey box around it.
    m_name->setStyleSheet(QStringLiteral("border:0px;background: transparent;color: #111111;"));
    m_name->setPlaceholderText(tr("Enter a group name"));
    m_clear = new ClickLabel(box);
    m_clear->setObjectName(QStringLiteral("categoryNameClear"));
    m_clear->setFixedSize(24, 24);
    m_clear->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    m_clear->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_close.png")));
    // The field starts empty and sends no textChanged for that, so the icon is hidden by hand.
    m_clear->hide();
    boxLine->addWidget(m_name, 1);
    boxLine->addWidget(m_clear);
    column->addWidget(box);

    auto *errorRow = new QWidget(root);
    // 32 px rather than 42 (12 below the message rather than 22): the 200 px panel cannot
    // hold the title, the 40 px field, a 42 px row and the buttons.
    errorRow->setFixedHeight(32);
    errorRow->setStyleSheet(QStringLiteral("background: #F9F9F9;"));
    auto *errorLine = new QHBoxLayout(errorRow);
    errorLine->setSpacing(0);
    errorLine->setContentsMargins(0, 4, 0, 12);
    m_error = new QLabel(errorRow);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    // The message can come from the server's reply; plain text shows it literally, where the
    // automatic format could render it as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("class", QStringLiteral("t_12"));
    m_error->setStyleSheet(QStringLiteral("background: #F9F9F9;color: #DF3B3B;"));
    // Only the label is hidden. Its row keeps the fixed height, so the buttons do not move when an
    // error appears.
    m_error->hide();
    errorLine->addWidget(m_error);
    column->addWidget(errorRow);
    // The rows already fill the panel: 24 margin, 32 title, 16 space, 40 field, 32 error row, 32
    // buttons and 24 margin make 200. Making a row taller means taking the pixels from another
    // one.
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new ClickLabel(root);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setText(tr("Cancel"));
    cancel->setFixedHeight(32);
    cancel->setProperty("class", QStringLiteral("t_13"));
    cancel->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);border: 0.5px solid #DBDBDB;border-radius: "
                                         "6px;color: #111111;padding: 7px 12px;"));
    auto *ok = new ClickLabel(root);
    ok->setObjectName(QStringLiteral("submit"));
    ok->setText(tr("OK"));
    ok->setFixedHeight(32);
    ok->setProperty("class", QStringLiteral("t_14_m"));
    ok->setStyleSheet(QStringLiteral("ClickLabel#submit{background: #086DE6;border: 0.5px solid rgba(0, 0, 0, "
                                     "0.08);border-radius: 6px;color: #EEEEEE;padding: 7px "
                                     "12px;}ClickLabel#submit::hover{background: #4F9AF6;}"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    // Typing takes away the error of the last attempt. The empty branch leaves the error alone.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty()) {
            m_clear->hide();
        } else {
            m_clear->show();
            m_error->hide();
        }
    });
    // Clearing the field fires textChanged with an empty text, which hides the icon; the error has
    // to be hidden here because that branch does not do it.
    connect(m_clear, &ClickLabel::clicked, this, [this] {
        m_name->clear();
        m_error->hide();
    });
    connect(cancel, &ClickLabel::clicked, this, &RecordCategoryAddDialog::closePop);
    connect(ok, &ClickLabel::clicked, this, &RecordCategoryAddDialog::createCategory);
    m_name->setFocus(Qt::OtherFocusReason);
}

// Refuses an empty name without sending anything. Otherwise the dialog stays open until the reply
// decides between closing and showing an error.
void RecordCategoryAddDialog::createCategory()
{
    // Enter can arrive before getView has made the field.
    if (!m_name)
        return;
    const QString name = m_name->text();
    if (name.isEmpty()) {
        m_error->setText(tr("The group name cannot be empty"));
        m_error->show();
        return;
    }
    // The reply may come after the dialog is deleted, so the callback holds a guarded pointer
    // instead of this and checks it before touching a member.
    const QPointer<RecordCategoryAddDialog> self(this);
    RecordCategoryRequest::post(RecordCategoryRequest::SavePath,
                                QJsonObject{{QStringLiteral("category_id"), QString()},
                                            {QStringLiteral("category_name"), name}},
                                [self](QByteArray data) {
                                    QString desc;
                                    QString categoryId;
                                    // Runs before the check of self on purpose: the server has the
                                    // group by then, so the local row is written even without a
                                    // dialog.
                                    const bool stored = storeReply(data, desc, categoryId);
                                    if (!self)
                                        return;
                                    if (stored) {
                                        emit self->sg_createSucc(categoryId);
                                        // Checked again because a slot connected to the signal may
                                        // have deleted the dialog.
                                        if (self)
                                            self->closePop();
                                    } else {
                                        // Looks the reply's text up as a translation source at run
                                        // time; a text without a translation is shown unchanged.
                                        self->m_error->setText(tr(desc.toUtf8().constData()));
                                        self->m_error->show();
                                    }
                                });
    // Counts submissions with a name, whatever the reply says; an empty name has returned earlier.
    OpcodeManager::instance()->addEvent(
        QStringLiteral("K0015"),
        {{QStringLiteral("enter"), fromRecordList ? QStringLiteral("全部记录") : QStringLiteral("移动分组")}});
}

// Static, so it can run without a dialog. On failure only desc is set and nothing is stored; on
// success only categoryId is set.
bool RecordCategoryAddDialog::storeReply(const QByteArray &data, QString &desc, QString &categoryId)
{
    CloudRecordCategoryEntity bean;
    ResponseResult result;
    // The parser fills bean through this pointer, so bean has to outlive the call.
    result.bean = &bean;
    if (!parseResponse(data, result)) {
        desc = result.desc;
        return false;
    }
    const RecordCategoryDAO dao = Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false);
    RecordCategoryEntity category;
    // The row takes id, name and time from the reply, not from the text typed.
    category.CATEGORY_ID = bean.category_id;
    category.CATEGORY_NAME = bean.category_name;
    category.CREATE_TIME = bean.create_time;
    category.USERID = UserManager::instance()->userId();
    category.COUNT = bean.category_count;
    // Counted before the insert, so the new group gets the next number: 1 in an empty table, 4
    // after three rows.
    category.SORT = dao.loadAll().size() + 1;
    dao.insertList({category});
    categoryId = bean.category_id;
    return true;
}

// QLineEdit leaves Return and Enter unaccepted, so a press in the name field travels up its
// parents. The call to QWidget bypasses any key handling BasePopupDialog has of its own.
void RecordCategoryAddDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        createCategory();
    QWidget::keyPressEvent(event);
}
