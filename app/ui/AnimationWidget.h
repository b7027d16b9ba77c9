#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QScrollArea;

// A caption line: one block of rich text in a word-wrapping label inside a frameless scroll
// area without scroll bars, scrolled down a pixel per 10 ms tick so that the newest words
// slide in at the bottom. The texts are shown as plain text (escaped); the family is the
// caller's own font name. GUI thread only.
class AnimationWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 10;
    static constexpr int StepPx = 1;

    explicit AnimationWidget(QWidget *parent = nullptr);
    ~AnimationWidget() override;

    // Builds the label and the scroll area once.
    void initWidget();
    // The line height for a pixel size (size + 8 up to 20, else the font's height + 4), or -1
    // and no change for a size of 0 or less.
    int setFontSize(int size);
    void setBold(bool bold);
    // The colour of the next animation.
    void setTextColor(const QColor &colour) { m_textColor = colour; }
    // Shows text followed at once by last in that family; the first call starts the scroll timer.
    void animation(const QString &text, const QString &last, const QString &family);

    int fontSize() const { return m_fontSize; }
    int lineHeight() const { return m_lineHeight; }
    bool timerStarted() const { return m_timerStarted; }
    QLabel *label() const { return m_label; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool m_built = false;
    bool m_timerStarted = false;
    int m_timerId = -1;
    int m_fontSize = 14;
    int m_lineHeight = 26;
    QScrollArea *m_scrollArea = nullptr; // child
    QLabel *m_label = nullptr;           // child of the scroll area
    QColor m_textColor{238, 238, 238, 255};
};
