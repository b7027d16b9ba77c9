#pragma once

#include <QString>
#include <QWidget>

class ClickWidget;
class QScrollBar;
class QTextBrowser;

// The AI summary panel's result page: the summary as plain text in a browser that follows
// the newest text, with "Extract again" and "Copy all" below. Both buttons are refused
// while the summary service is generating the page's record. Owned by its panel; GUI thread.
class MaterialAISummaryResultView : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialAISummaryResultView(QWidget *parent = nullptr);

    void setRecordRemoteId(const QString &remoteId);
    // The title "Copy all" names: the shown record's, also when it is empty.
    void setTitle(const QString &title) { m_title = title; }
    // A non-empty title replaces the kept one; text replaces the shown summary.
    void setContent(const QString &title, const QString &text);
    // Empties the browser.
    void clearContent();
    void showActions();
    void hideActions();

signals:
    void sg_retryAI();

private slots:
    void onRetry();
    void onCopy();

private:
    ClickWidget *actionButton(const QString &objectName, const QString &toolTip, const QString &icon);
    // Shows m_summary, adding only the new end when the browser holds the start of it.
    void render();

    QString m_recordRemoteId;
    QString m_title;
    QString m_summary;
    QString m_rendered; // the text the browser holds
    QTextBrowser *m_browser;
    QScrollBar *m_bar; // the browser's
    ClickWidget *m_retry;
    ClickWidget *m_copy;
    int m_lastBarValue = 0;
};
