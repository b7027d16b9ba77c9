#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// The AI panels' generating page: the animation, playing from construction on for the
// page's whole life, and "Generating..." below it. Owned by its panel.
class MaterialAIIngView : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialAIIngView(QWidget *parent = nullptr);

private:
    QLabel *m_animation;
    QMovie *m_movie; // child
    QLabel *m_text;
};
