#pragma once

#include <QWidget>

class HLabel;
class QLabel;
class QPushButton;

// The AI panels' message page: why nothing can be shown, with a "Retry" button when another
// extraction may help. Owned by its panel, which sets the mode once and the message each time
// it turns to this page.
class MaterialAIErrView : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialAIErrView(QWidget *parent = nullptr);

    // The icon of summary or to-do mode.
    void setType(bool isSummary);
    // The text, and "Retry" shown or hidden as asked.
    void setMessage(const QString &text, bool showRetry);

signals:
    void sg_retry();

private:
    HLabel *m_icon;
    QLabel *m_message;
    QPushButton *m_retry;
};
