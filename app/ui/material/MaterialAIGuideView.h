#pragma once

#include <QWidget>

class HLabel;
class QLabel;
class QPushButton;

// The AI panels' first page: what the extraction gives and a "Try" button that starts it.
// Owned by its panel, which sets the mode once after construction.
class MaterialAIGuideView : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialAIGuideView(QWidget *parent = nullptr);

    // Icon, title and description of summary or to-do mode.
    void setType(bool isSummary);

signals:
    void sg_confirm();

private:
    HLabel *m_icon;
    QLabel *m_title;
    QLabel *m_description;
    QPushButton *m_try;
};
