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
// the editable tree. The record's AI view keeps a few panels and calls loadData each time it
// shows a record. Every panel hears every completion, but only one answers it: the panel
// showing that record, else the oldest panel alive. That one fetches the detail once, stores
// it, reloads every panel showing the record and raises the one sg_toast, so a record
// finishing while no panel shows it is still stored. GUI thread only.
class MaterialAITodoView : public QWidget
{
    Q_OBJECT
public:
    static const QString DetailPath; // "clientbizservice/transfer/detail"
    static constexpr int DetailTimeoutMs = 10000;

    explicit MaterialAITodoView(QWidget *parent = nullptr);
    ~MaterialAITodoView() override;

    // Shows the record; recordId is its local id, todos its stored to-dos in stored order.
    void loadData(QString recordId, RecordEntity record, QList<RecordTodoEntity> todos);

    QString recordRemoteId() const { return m_recordRemoteId; }
    // True while the panel's record waits or streams at the to-do service, or while a
    // detail refresh of this panel has not been answered.
    bool isBusy() const;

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
    // Loads the record's stored to-dos into the result page.
    void showStored(const QString &id, const QString &remoteId);
    // The live panel that answers a completion of remoteId; null when none lives.
    static MaterialAITodoView *answeringPanel(const QString &remoteId);

    QString m_recordRemoteId;
    QStackedLayout *m_stack;
    MaterialAIGuideView *m_guide;
    MaterialAIIngView *m_generating;
    MaterialAITodoResultView *m_result;
    MaterialAIErrView *m_message;
    const QString m_failureTip;
    const QString m_successTip;
    int m_detailTimeoutMs = DetailTimeoutMs;
    int m_refreshesPending = 0;
};
