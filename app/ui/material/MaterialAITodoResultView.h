#pragma once

#include "ai/todo/TodoEditSync.h"
#include "store/entity/RecordTodoEntity.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class CTreeModel;
class CTreeView;
class ClickWidget;
class FocusQTextEdit;
class QModelIndex;
class QScrollBar;
class QTreeWidgetItem;

// The result page of the AI to-do panel: the record's to-dos as a two-level tree whose
// top-level rows are widgets (check box, editable text, fold control) and whose sub-to-dos
// the delegate draws. The user checks, rewrites, deletes and re-orders them; each change
// shows at once and goes to the cloud and the store through TodoEditSync. While an
// extraction runs, the streamed lines show as rows that ignore the mouse. Texts are always
// plain text. GUI thread only.
class MaterialAITodoResultView : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialAITodoResultView(QWidget *parent = nullptr);

    void setRecordRemoteId(const QString &remoteId);
    // Rebuilds the tree from the to-dos (top-level, each with its sub-to-dos), all folded.
    void loadData(const QString &recordId, const QList<RecordTodoEntity> &todos);
    void clearTodos();
    // The whole text streamed so far, one to-do a line.
    void showStreamText(const QString &id, const QString &text);
    void showActions();
    void hideActions();

    QWidget *createItemWidget(const RecordTodoEntity &todo, QTreeWidgetItem *item, bool interactive);
    void copyAll();
    void onExtractAgain();

    // The edits, handed to the sync class.
    void todoCheck(const QString &todoId, const QString &subId, const QString &remoteId, bool check,
                   bool parentChanged, bool parentChecked);
    void todoDel(const QString &parentId, const QString &id, const QString &remoteId);
    void todoEdit(const QString &id, const QString &remoteId, const RecordTodoEntity &todo, const QString &text);
    void todoSort(const QString &id, const QString &remoteId, const RecordTodoEntity &parent);
    void showDeleteMenu(QWidget *origin, const QPoint &position, bool fromRow);

    // For tests: the time an edit request may take.
    void setEditTimeout(int ms) { m_sync = TodoEditSync(ms); }

signals:
    void sg_retryAI();
    void sg_deleteAll();

private:
    QModelIndex rootIndex() const;
    // The top-level row whose row widget is rowWidget; invalid when none.
    QModelIndex rowOfWidget(const QWidget *rowWidget) const;
    // The item of the to-do with this ID and PID; null when the tree has none.
    QTreeWidgetItem *findItem(const QString &id, const QString &pid) const;
    void setupTree();
    ClickWidget *actionButton(const QString &objectName, const QString &toolTip, const QString &icon);
    // Sets the box's width and makes it as tall as its wrapped text.
    static void fitTextBox(FocusQTextEdit *box, int width);
    static void styleTextBox(FocusQTextEdit *box, bool checked);
    void fitRow(QWidget *rowWidget, QTreeWidgetItem *item);

    void onItemResize(const QSize &size);
    void onFoldToggle(QWidget *rowWidget);
    void onExpanded(const QModelIndex &index);
    void onSubAllDeleted(QTreeWidgetItem *parent);
    void onTopCheck(QWidget *rowWidget, const RecordTodoEntity &captured, bool checked);
    void onSubCheck(const QModelIndex &index, int role);
    void onTextCommit(FocusQTextEdit *box);
    void onDropChanged(QTreeWidgetItem *item);
    void onDeleteClick(const RecordTodoEntity &todo);

    CTreeView *m_tree;
    QScrollBar *m_bar;
    QString m_recordRemoteId;
    ClickWidget *m_retry;
    ClickWidget *m_copy;
    int m_lastScrollValue = 0;
    CTreeModel *m_model;
    bool m_rebuilding = false;
    TodoEditSync m_sync;
};
