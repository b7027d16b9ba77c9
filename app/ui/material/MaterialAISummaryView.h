#pragma once

#include "store/entity/RecordEntity.h"

#include <QString>
#include <QWidget>

class MaterialAIErrView;
class MaterialAIGuideView;
class MaterialAIIngView;
class MaterialAISummaryResultView;
class QStackedLayout;

// The AI summary of one record at a time: tells whether the record can be summarised,
// starts the extraction on the summary service, follows the streamed text, fetches the
// finished summary from the record's cloud detail, stores it and shows it. The record's AI
// view owns one panel for all records and calls loadData for each record it shows; events
// of other records change nothing shown, though their refreshes still store the summary and
// raise sg_toast. GUI thread only.
class MaterialAISummaryView : public QWidget
{
    Q_OBJECT
public:
    static const QString DetailPath; // "clientbizservice/transfer/detail"
    static constexpr int DetailTimeoutMs = 10000;

    explicit MaterialAISummaryView(QWidget *parent = nullptr);

    // Shows the record; recordId is its local id.
    void loadData(QString recordId, RecordEntity record);

    // For tests: the time the detail refresh may take.
    void setDetailTimeout(int ms) { m_detailTimeoutMs = ms; }

signals:
    // An extraction ended: isShow when its record is the one shown.
    void sg_toast(bool isShow, bool isCompleted, QString tip);

public slots:
    void onInfo(QString id, QString info);
    void onTaskComplete(QString id, QString info);

private:
    enum Page { GuidePage = 0, GeneratingPage = 1, ResultPage = 2, MessagePage = 3 };

    // Turns to the generating page and queues the shown record, then records event (none when empty).
    void startExtraction(const QString &event);
    void showMessage(const QString &text, bool showRetry);
    void updateWebContent(QString id, QString remoteId, QString title);

    QString m_recordRemoteId;
    QStackedLayout *m_stack;
    MaterialAIGuideView *m_guide;
    MaterialAIIngView *m_generating;
    MaterialAISummaryResultView *m_result;
    MaterialAIErrView *m_message;
    const QString m_failureTip;
    const QString m_successTip;
    int m_detailTimeoutMs = DetailTimeoutMs;
};
