#pragma once

#include "ui/BasePopupDialog.h"

class QLineEdit;

// The pop-up that renames a speaker of one record: in the cloud first when the record has
// a cloud id, then in the store; a local-only record changes in the store at once. Deleted
// when closed; a reply that accepts after that still renames in the store. GUI thread only.
class RecordOtherNameEditDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordOtherNameEditDialog(QWidget *parent = nullptr);

    void setSpeakerInfo(QString recordId, QString remoteId, QString updateTime, QString roleId, QString roleName,
                        QString sentenceId);
    void getView() override;
    // Sends or stores the typed name; an empty one is only logged.
    void submit();

signals:
    void sg_editSucc();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The new name on the record's sentences: of the role, or of every far-end sentence.
    static void storeName(const QString &recordId, const QString &roleId, const QString &name);

    QString m_recordId;
    QString m_remoteId;
    QString m_updateTime;
    QString m_roleId;
    QString m_roleName;
    QString m_sentenceId;
    QLineEdit *m_nameEdit = nullptr;
};
