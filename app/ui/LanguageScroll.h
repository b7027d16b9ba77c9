#pragma once

#include <QScrollArea>
#include <QStringList>
#include <QWidget>

class HLabel;
class QHBoxLayout;

// The strip of transcription languages: small labels at its right end, led by the
// recognition icon in styles 1 (recording page) and 2 (dark), none in style 0 (device
// page), with a fade overlay over the viewport's right end that the owner shows when the
// reported width does not fit. Styles 1 and 2 report presses (style 1 also hovers).
// GUI thread only.
class LanguageScroll : public QScrollArea
{
    Q_OBJECT
public:
    // The fade over the strip's right end: a grey of the owner's style (249, 221 or 36)
    // from transparent to opaque, in a rounded rectangle.
    class OverlayWidget : public QWidget
    {
    public:
        OverlayWidget(QWidget *parent, int style);

        int overlayStyle;

    protected:
        void paintEvent(QPaintEvent *event) override;
    };

    LanguageScroll(QWidget *parent, int style);

    // Replaces the labels; reports the width they need through viewWidth (not for an empty list).
    void addLabel(const QStringList &languages);
    void setOverlayVisible(bool visible);

    int scrollStyle() const { return m_style; }
    OverlayWidget *overlay() const { return m_overlay; }
    int lastWidth() const { return m_lastWidth; }
    // The language labels, in order.
    QList<QWidget *> labels() const;

signals:
    void clicked();
    void viewWidth(int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_style;
    int m_lastWidth = 0;
    QWidget *m_content = nullptr;      // owned by the scroll area
    QHBoxLayout *m_labels = nullptr;   // owned by the content's layout
    HLabel *m_icon = nullptr;          // child of m_content, null in style 0
    OverlayWidget *m_overlay = nullptr; // child of the viewport
};
