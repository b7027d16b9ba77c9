/*
 * Renames a speaker along one of two paths, chosen in submit() by whether the record has a cloud
 * id. The local path writes through storeName() and closes within the same call. The cloud path
 * posts the role and leaves the store untouched until the reply accepts, then writes the name and
 * the record's new update time. Call setSpeakerInfo() before getView(), since the old name is put
 * into the form only while it is built.
 */
#include "ui/material/RecordOtherNameEditDialog.h"

#include "cloud/entity/record/CloudRecordOtherNameEntity.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "store/db/Dbmanager.h"
#include "ui/ClickLabel.h"
#include "ui/Toast.h"
#include "ui/material/SpeakerNameForm.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkRequest>
#include <QPointer>

RecordOtherNameEditDialog::RecordOtherNameEditDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("RecordOtherNameEditDialog"));
}

void RecordOtherNameEditDialog::setSpeakerInfo(QString recordId, QString remoteId, QString updateTime, QString roleId,
                                               QString roleName, QString sentenceId)
{
    m_recordId = recordId;
    m_remoteId = remoteId;
    m_updateTime = updateTime;
    m_roleId = roleId;
    m_roleName = roleName;
    m_sentenceId = sentenceId;
}

void RecordOtherNameEditDialog::getView()
{
    // The form is built on the first call only; later calls keep the field and what was typed into
    // it.
    if (m_nameEdit)
        return;
    root->setFixedSize(400, 192);
    const SpeakerNameForm::Widgets parts = SpeakerNameForm::build(root, tr("Edit speaker name"), QString(), m_roleName);
    m_nameEdit = parts.name;
    connect(parts.cancel, &ClickLabel::clicked, this, &RecordOtherNameEditDialog::closePop);
    connect(parts.ok, &ClickLabel::clicked, this, &RecordOtherNameEditDialog::submit);
    m_nameEdit->setFocus(Qt::OtherFocusReason);
}

void RecordOtherNameEditDialog::storeName(const QString &recordId, const QString &roleId, const QString &name)
{
    const SentenceDAO dao = Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false);
    // A role id limits the change to that role: with "2" only the record's sentences of role "2"
    // are renamed. Without one there is nothing to match on, so the other update goes by record
    // alone.
    if (!roleId.isEmpty())
        dao.updateRoleName(recordId, roleId, name);
    else
        dao.updateSpeakerRoleName(recordId, name);
}

void RecordOtherNameEditDialog::submit()
{
    if (!m_nameEdit)
        return;
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        LOG_LINE(tr("The name cannot be empty"));
        return;
    }
    // Without a cloud id there is no reply to wait for, so the name is stored before listeners
    // hear of the success and can read it back.
    if (m_remoteId.isEmpty()) {
        storeName(m_recordId, m_roleId, name);
        emit sg_editSucc();
        closePop();
        return;
    }
    const QJsonObject role{{QStringLiteral("role_id"), m_roleId},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("sentence_id"), m_sentenceId}};
    // The request takes a list of roles; this dialog sends exactly one entry.
    const QJsonObject body{{QStringLiteral("record_id"), m_remoteId},
                           {QStringLiteral("type"), QStringLiteral("1")},
                           {QStringLiteral("update_time"), m_updateTime},
                           {QStringLiteral("roles"), QJsonArray{role}}};
    const QPointer<RecordOtherNameEditDialog> self(this);
    // The reply handler works on copies because the members are gone once the dialog is deleted,
    // while the store must still be updated.
    const QString recordId = m_recordId;
    const QString remoteId = m_remoteId;
    const QString roleId = m_roleId;
    HttpService::instance()
        ->post(QStringLiteral("clientbizservice/transfer/role/update/v2"), QString(), false)
        .body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse([self, name, recordId, remoteId, roleId](QByteArray data) {
            CloudRecordOtherNameEntity bean;
            ResponseResult result;
            // The bean has to be attached before parsing, since its update time is read
            // afterwards. Both objects live on the handler's stack and need no cleanup.
            result.bean = &bean;
            if (!parseResponse(data, result)) {
                // A refusal that arrives after closing is dropped silently, and the store keeps
                // the old name.
                if (self)
                    Toast::instance()->show(2, result.desc);
                return;
            }
            storeName(recordId, roleId, name);
            // The cloud's time goes into both time columns as the same text, so the two are equal
            // after a rename: 1500 is written as "1500" twice.
            const QString time = QString::number(bean.update_time);
            Dbmanager::instance()->recordDAO(QStringLiteral("main"), false)
                .update(recordId, RowMap{{QStringLiteral("REMOTEID"), remoteId},
                                         {QStringLiteral("UPDATETIME"), time},
                                         {QStringLiteral("UPDATETIMELOCAL"), time}});
            if (!self)
                return;
            emit self->sg_editSucc();
            // A listener may have deleted the dialog during the signal.
            if (self)
                self->closePop();
        })
        .exec();
}

void RecordOtherNameEditDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LOG_LINE(QStringLiteral("keyPressEvent %1").arg(event->key()));
        submit();
    }
    QWidget::keyPressEvent(event);
}
