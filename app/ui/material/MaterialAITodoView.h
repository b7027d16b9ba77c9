#pragma once

#include "store/entity/RecordEntity.h"
#include "store/entity/RecordTodoEntity.h"

#include <QList>
#include <QString>
#include <QWidget>

class MaterialAIErrView;
class MaterialAIGuideView;
class MaterialAIIngView;
class MaterialAITodoResultView;
class QStackedLayout;

// The AI to-do list of one record: tells whether the record's to-dos can be extracted,
// starts the extraction on the to-do service, shows the streamed lines as rows, replaces
// the record's stored to-dos with the list of the record's cloud detail and loads them into
// the editable tree. The record's AI view keeps one panel per record and calls loadData
// each time it shows it; events of other records change nothing shown, though their
// refreshes still store the to-dos and raise sg_toast. GUI thread only.
class MaterialAITodoView : public QWidget
{
    Q_OBJECT
public:
    static const QString DetailPath; // "clientbizservice/transfer/detail"
    static constexpr int DetailTimeoutMs = 10000;

    explicit MaterialAITodoView(QWidget *parent = nullptr);

    // Shows the record; recordId is its local id, todos its stored to-dos in stored order.
    void loadData(QString recordId, RecordEntity record, QList<RecordTodoEntity> todos);

    // For tests: the time the detail refresh and the tree's edit requests may take.
    void setDetailTimeout(int ms) { m_detailTimeoutMs = ms; }
    void setEditTimeout(int ms);

signals:
    // An extraction ended: isShow when its record is the panel's.
    void sg_toast(bool isShow, bool isCompleted, QString tip);

public slots:
    void onInfo(QString id, QString info);
    void onTaskComplete(QString id, QString info);
    void onRetryAI();
    void onDeleteAll();

private:
    enum Page { GuidePage = 0, GeneratingPage = 1, ResultPage = 2, MessagePage = 3 };

    // Turns to the generating page and queues the panel's record, then records event (none when empty).
    void startExtraction(const QString &event);
    void showMessage(const QString &text, bool showRetry);
    void connectResult();
    void disconnectResult();
    void updateWebContent(QString id, QString remoteId);

    QString m_recordRemoteId;
    QStackedLayout *m_stack;
    MaterialAIGuideView *m_guide;
    MaterialAIIngView *m_generating;
    MaterialAITodoResultView *m_result;
    MaterialAIErrView *m_message;
    const QString m_failureTip;
    const QString m_successTip;
    int m_detailTimeoutMs = DetailTimeoutMs;
};
