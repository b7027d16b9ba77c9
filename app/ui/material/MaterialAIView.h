#pragma once

#include "store/entity/RecordEntity.h"
#include "ui/IScreenViews.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class ClickWidget;
class MaterialAISummaryView;
class MaterialAITodoView;
class QStackedLayout;
class QStackedWidget;

// The AI summary and to-do panel of the selected record (MATERIALAI): a two-way tab switch
// over the shared summary page and the to-do pages, and a return button. To-do pages are
// kept for the records shown last (KeptTodoPages of them, the shown one included) and for
// every record whose extraction waits, runs or is being fetched; the others go.
class MaterialAIView : public QWidget, public IMaterialAIView
{
    Q_OBJECT
public:
    static constexpr int KeptTodoPages = 3;

    explicit MaterialAIView(QWidget *parent = nullptr);

    void load() override;

    // Shows the AI pages of the first id; nothing for an empty list. The key is not read.
    void loadData(QStringList recordIds, QString key);
    // Back to the summary page; the tab switch stays as it is.
    void resetPage();

    // The record the panel shows; empty before the first loadData.
    QString recordId() const { return m_recordId; }
    QStackedLayout *pageStack() const { return m_pages; }
    QStackedWidget *todoStack() const { return m_todoStack; }
    MaterialAISummaryView *summaryView() const { return m_summary; }

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname) override;
    void onSwitch(QString name);
    void sg_return();
    void sg_setCurrentIndex(int index);

public slots:
    void initWidget();
    void onRecordRefresh(RecordEntity entity);

private:
    void showSummary();
    void showTodo();
    void onPageToast(bool fromSummary, bool isShow, bool isCompleted, const QString &tip);
    // Drops the pages beyond the last KeptTodoPages shown, except the busy ones.
    void dropIdlePages();

    bool m_built = false;
    QStackedLayout *m_pages = nullptr;
    QStackedWidget *m_todoStack = nullptr;
    MaterialAISummaryView *m_summary = nullptr;
    ClickWidget *m_summarySel = nullptr;
    ClickWidget *m_summaryOff = nullptr;
    ClickWidget *m_todoSel = nullptr;
    ClickWidget *m_todoOff = nullptr;
    QHash<QString, MaterialAITodoView *> m_todoPages; // by record id; children of m_todoStack
    QStringList m_recentIds;                          // record ids of m_todoPages, last shown first
    QString m_recordId;
};
