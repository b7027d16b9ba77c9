/*
 * Builds the form once, posts the typed name as JSON and lets the reply decide what happens next.
 * The OK label and the Return and Enter keys all end in submit(). Call setName() before getView(),
 * because the name is read only while the form is built.
 */
#include "ui/material/RecordMyNameEditDialog.h"

#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "ui/ClickLabel.h"
#include "ui/Toast.h"
#include "ui/material/SpeakerNameForm.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkRequest>
#include <QPointer>

RecordMyNameEditDialog::RecordMyNameEditDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("RecordMyNameEditDialog"));
}

void RecordMyNameEditDialog::setName(QString name)
{
    m_name = name;
}

void RecordMyNameEditDialog::getView()
{
    // A second call would build another form into the same root, so the edit field doubles as the
    // "already built" mark.
    if (m_nameEdit)
        return;
    root->setFixedSize(400, 226);
    const SpeakerNameForm::Widgets parts =
        SpeakerNameForm::build(root, tr("Edit my name"), tr("This modification will apply to all records"), m_name);
    m_nameEdit = parts.name;
    connect(parts.cancel, &ClickLabel::clicked, this, &RecordMyNameEditDialog::closePop);
    connect(parts.ok, &ClickLabel::clicked, this, &RecordMyNameEditDialog::submit);
    m_nameEdit->setFocus(Qt::OtherFocusReason);
}

void RecordMyNameEditDialog::submit()
{
    if (!m_nameEdit)
        return;
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        LOG_LINE(tr("The name cannot be empty"));
        return;
    }
    // The dialog can be deleted while the request is under way; the guarded pointer then turns
    // null, and the name travels as a copy.
    const QPointer<RecordMyNameEditDialog> self(this);
    HttpService::instance()
        ->post(QStringLiteral("clientbizservice/user/update"), QString(), false)
        .body(QJsonObject{{QStringLiteral("name"), name}})
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse([self, name](QByteArray data) {
            ResponseResult result;
            const bool accepted = parseResponse(data, result);
            // This comes before the check on the dialog, so an accepted name reaches the session
            // even when the dialog is already closed.
            if (accepted)
                UserManager::instance()->setUserName(name);
            if (!self)
                return;
            if (accepted) {
                emit self->sg_editSucc();
                // A slot connected to sg_editSucc may delete the dialog, so the pointer is tested
                // again.
                if (self)
                    self->closePop();
            } else {
                Toast::instance()->show(2, result.desc);
            }
        })
        .exec();
}

void RecordMyNameEditDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LOG_LINE(QStringLiteral("keyPressEvent %1").arg(event->key()));
        submit();
    }
    QWidget::keyPressEvent(event);
}
