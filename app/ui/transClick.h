#pragma once

#include <QFrame>

class HClickLabel;
class HLabel;
class QHBoxLayout;
class QLabel;

// The "Real-time translation" chip: style 1 light (recording page), style 2 dark (caption
// window). It shows the chosen target language with a close icon; a press on the chip emits
// clicked, a press on the close icon translatedClosed only. The chip watches its own events
// and the close icon's (hover picture) and consumes none. GUI thread only.
class transClick : public QFrame
{
    Q_OBJECT
public:
    transClick(QWidget *parent, int style);

    // Shows the target language's name in the selected look, with the close icon.
    void setTranslation(const QString &text);
    // Back to "Real-time translation", close icon hidden.
    void clearTranslation();

    QString text() const;
    bool closeIconShown() const;

signals:
    void clicked();
    void translatedClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString closePicture() const;

    int m_style;
    QHBoxLayout *m_layout = nullptr; // owned by the frame
    HLabel *m_icon = nullptr;        // child
    QLabel *m_text = nullptr;        // child
    HClickLabel *m_close = nullptr;  // child
};
