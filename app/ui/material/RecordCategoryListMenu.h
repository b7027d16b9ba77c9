#pragma once

#include "store/entity/RecordCategoryEntity.h"

#include <QList>
#include <QMenu>

#include <optional>

class ClickWidget;
class QListWidget;
class QListWidgetItem;

// The drop-down of the record list's groups: one row per group as stored (the first is
// All records), a check on the group the list shows, and "Add group" and "Manage group".
// A window of its own, not a pop-up; it closes when it loses the activation (a click
// elsewhere, a dialog opened meanwhile) and when a row is chosen. It changes no data and
// reports by signals only. Built once by setCurrentCategory; GUI thread only.
class RecordCategoryListMenu : public QMenu
{
    Q_OBJECT
public:
    explicit RecordCategoryListMenu(QWidget *parent = nullptr);

    // Keeps a copy of the group the list shows (null for none) and builds the menu.
    void setCurrentCategory(RecordCategoryEntity *current);
    // The kept copy; null for none.
    const RecordCategoryEntity *currentCategory() const { return m_current ? &*m_current : nullptr; }

    static constexpr int MaxGroups = 30;

signals:
    // entity points into the menu's own list and lives as long as the menu.
    void categorySelected(RecordCategoryEntity *entity);
    void categoryClose();
    void categoryAdd();
    void categoryManage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The menu holds no actions: QMenu's own press and release handling would close it on
    // any click, the add button's refusal included.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void onItemClick(QListWidgetItem *item);

private:
    void initWidget();
    QWidget *createItem(const RecordCategoryEntity &category);
    ClickWidget *createButton(const QString &objectName, const QString &icon, const QString &text);

    // A copy: the caller's entity may be gone before the menu is.
    std::optional<RecordCategoryEntity> m_current;
    QListWidget *m_list = nullptr;
    QList<RecordCategoryEntity> m_categories;
};
