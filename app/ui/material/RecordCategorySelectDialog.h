#pragma once

#include "store/entity/RecordCategoryEntity.h"
#include "store/entity/RecordEntity.h"
#include "ui/BasePopupDialog.h"

#include <QList>
#include <QListWidgetItem>
#include <QStringList>

class WheelListWidget;

// Moves records into a group or out of every group. One per opener, hidden between uses:
// setRecordIds, then showPop, which rebuilds the rows from the store. Records without a cloud
// copy change at once; otherwise the cloud is asked first and only its success writes the
// store. Return and Enter act as OK. GUI thread only.
class RecordCategorySelectDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordCategorySelectDialog(QWidget *parent = nullptr);

    static const QString ChangePath;
    static constexpr int MaxCategories = 30;

    void getView() override;
    void setRecordIds(QStringList ids);
    // Moves the records into the chosen group.
    void updateCategory();
    void updateList();

    QString currentCategoryId() const { return m_currentId; }
    QString chosenCategoryId() const { return m_chosenId; }
    QStringList cloudIds() const { return m_cloudIds; }

signals:
    void sg_categoryChange();

public slots:
    void onItemClick(QListWidgetItem *item);
    void closePop() override;

private:
    void onOk();
    void onCreate();
    void moved();

    QList<RecordEntity> m_records;
    QStringList m_cloudIds;
    QString m_currentId;
    QString m_chosenId;
    WheelListWidget *m_list = nullptr;
    QList<RecordCategoryEntity> m_categories;
    bool m_built = false;
};
