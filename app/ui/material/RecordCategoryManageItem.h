#pragma once

#include "store/entity/RecordCategoryEntity.h"

#include <QString>
#include <QWidget>

class FocusQLineEdit;
class HClickLabel;
class QLabel;
class QStackedWidget;

// One row of the manage-groups dialog: the group's name with up, down, edit and delete
// (none on All records), and in place renaming: the edited name shows at once and is sent
// to the cloud; only the cloud's acceptance stores it, a refusal or no answer brings the
// stored name back. A reply that comes after the row is gone, or after the row took
// another group, only stores. GUI thread only.
class RecordCategoryManageItem : public QWidget
{
    Q_OBJECT
public:
    explicit RecordCategoryManageItem(QWidget *parent = nullptr);

    // Shows the group and sets whether up and down are disabled.
    void setCategory(const RecordCategoryEntity &category, bool upDisabled, bool downDisabled);
    // Shows the group; up and down keep their state.
    void setCategory(const RecordCategoryEntity &category);

    QString categoryId() const { return m_id; }
    // The name as stored: a rename counts once the cloud accepted it.
    QString categoryName() const { return m_name; }

    // How long a rename waits for the cloud; tests shorten it.
    static void setRenameTimeout(int ms);
    static constexpr int RenameTimeoutMs = 10000;

signals:
    void sg_delete(QString id);
    void sg_sort(QString id, bool up);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startEdit();
    void finishEdit();
    void confirmDelete();
    void sendRename(const QString &name);

    QString m_id;
    QString m_name;
    bool m_editing = false;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_nameLabel = nullptr;
    HClickLabel *m_up = nullptr;
    HClickLabel *m_down = nullptr;
    HClickLabel *m_edit = nullptr;
    HClickLabel *m_delete = nullptr;
    QWidget *m_editPage = nullptr;
    FocusQLineEdit *m_editField = nullptr;
};
