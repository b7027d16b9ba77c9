/*
 * Asks for confirmation and then deletes one group, in the cloud first and in the local store
 * second. A click on the confirm button copies the id and posts it; the rest happens in the reply
 * handler, which runs later and may find the dialog gone. That handler therefore works from its
 * own copy of the id and a guarded pointer to the dialog. The id has to be set before the click,
 * since nothing here checks that it is filled.
 */
#include "ui/material/RecordCategoryDeleteDialog.h"

#include "cloud/http/ResponseResult.h"
#include "store/db/Dbmanager.h"
#include "ui/PanelFit.h"
#include "ui/Toast.h"
#include "ui/material/RecordCategoryRequest.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

RecordCategoryDeleteDialog::RecordCategoryDeleteDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("RecordCategoryDeleteDialog"));
    root->setFixedSize(352, 216);
}

void RecordCategoryDeleteDialog::setCategoryId(QString id)
{
    // Not shown in the dialog, so it may be set before or after getView, as long as it comes
    // before the confirm click.
    m_id = std::move(id);
}

void RecordCategoryDeleteDialog::getView()
{
    // A second call would put another set of labels and buttons on root, which can hold just one
    // layout.
    if (m_built)
        return;
    m_built = true;
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Delete group"), root);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(8);

    auto *message = new QLabel(tr("After the group is deleted, the records in the group are not affected and can "
                                  "still be viewed in All records.\nAre you sure to delete it?"),
                               root);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    message->setProperty("class", QStringLiteral("t_14"));
    message->setStyleSheet(QStringLiteral("color: #333333;"));
    column->addWidget(message);
    column->addSpacing(32);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new QPushButton(tr("Cancel"), root);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("class", QStringLiteral("t_13"));
    cancel->setFlat(false);
    cancel->setDefault(false);
    cancel->setStyleSheet(QStringLiteral(
        "QPushButton{padding: 7px 12px;background: rgba(0, 0, 0, 0);color:#111111;border: 0.5px solid rgba(0, 0, 0, "
        "0.12);border-radius: 6px;}QPushButton:hover{background: rgba(0, 0, 0, 0.08);border: 0.5px solid rgba(0, 0, "
        "0, 0.12);border-radius: 6px; }QPushButton:pressed{background: rgba(0, 0, 0, 0.08);border: 0.5px solid "
        "rgba(0, 0, 0, 0.12);border-radius: 6px; }"));
    auto *confirm = new QPushButton(tr("Delete"), root);
    confirm->setObjectName(QStringLiteral("delete"));
    confirm->setProperty("class", QStringLiteral("t_13"));
    confirm->setFlat(false);
    confirm->setDefault(true);
    confirm->setStyleSheet(QStringLiteral(
        "QPushButton{line-height: 18px;padding: 7px 12px;background: #DF3B3B;color:#EEEEEE;border: 0.5px solid "
        "rgba(0, 0, 0, 0.08);border-radius: 6px;}QPushButton:hover{background: #F26D6D;border: 0.5px solid rgba(0, "
        "0, 0, 0.08);border-radius: 6px; }QPushButton:pressed{background: #DF3B3B;border: 0.5px solid rgba(0, 0, 0, "
        "0.08);border-radius: 6px; }"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // 352 x 216 or taller where the message needs it (its three lines at the program's font).
    new PanelFit(root, 352, 216);

    connect(cancel, &QPushButton::clicked, this, &RecordCategoryDeleteDialog::closePop);
    connect(confirm, &QPushButton::clicked, this, &RecordCategoryDeleteDialog::onConfirmDelete);
}

void RecordCategoryDeleteDialog::onConfirmDelete()
{
    // QPointer turns null when the dialog is destroyed, so the handler can test it where a plain
    // this would dangle.
    const QPointer<RecordCategoryDeleteDialog> self(this);
    const QString id = m_id;
    RecordCategoryRequest::post(RecordCategoryRequest::DeletePath, QJsonObject{{QStringLiteral("category_id"), id}},
                                [self, id](QByteArray data) {
                                    ResponseResult result;
                                    // A refusal leaves the store as it was, so the group stays
                                    // listed here as it does in the cloud. The reason is shown if
                                    // the dialog still exists.
                                    if (!parseResponse(data, result)) {
                                        if (self)
                                            Toast::instance()->show(2, result.desc);
                                        return;
                                    }
                                    // The store is brought in line before self is tested: the
                                    // cloud has already deleted the group, and closing the dialog
                                    // early must not leave its row behind.
                                    const Dbmanager *db = Dbmanager::instance();
                                    db->recordCategoryDAO(QStringLiteral("main"), false).remove(id);
                                    // The records are kept and moved to the empty id, which is
                                    // that of All records. Without this they would still point to
                                    // a group that has no row.
                                    db->recordDAO(QStringLiteral("main"), false).replaceCategory(id, QString());
                                    if (!self)
                                        return;
                                    // The signal is emitted through self after this call, so
                                    // closePop must not destroy the dialog on the spot; a deferred
                                    // deletion is fine.
                                    self->closePop();
                                    // This rebuilds the manage dialog's rows, this dialog's parent with them.
                                    emit self->sg_delete(id);
                                });
    // Counts the click on the confirm button, whatever the cloud answers later.
    OpcodeManager::instance()->addEvent(QStringLiteral("K0016"));
}
