#pragma once

#include <QBitmap>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <vector>

class QMoveEvent;
class QResizeEvent;

// The scrolling waveform of the live recording page: the last maxSeconds of the two audio
// channels, mixed, as thin bars that grow leftwards from a play line in the middle, over a
// dotted centre line on a translucent band, inside a rounded mask. The page feeds far-end
// PCM through appendByteData and microphone PCM through appendByteData2. An append only
// queues the samples and plans a paint: at most one per display frame, which draws the
// queues as they are then. Where its window and ancestors paint opaque pixels under all of
// it, it keeps them as its backdrop and paints every pixel itself, so they are not painted
// again under each frame. It takes the backdrop afresh when its own or an ancestor's geometry,
// style, palette or parent changes, or the pixel ratio, and at nothing else: its ancestors may
// change what they paint under it only through their geometry, style or palette (a widget
// whose look there changes otherwise, with a hover or an animation, must not hold it). On a
// screen of one pixel per point it then keeps the backdrop with the band and play line on it,
// sets the bars into a copy, and a paint is that one picture. GUI thread only.
class RecordingPainter : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int sampleRate READ sampleRate WRITE setSampleRate)
    Q_PROPERTY(int sampleBit READ sampleBit WRITE setSampleBit)
    Q_PROPERTY(int maxSeconds READ maxSeconds WRITE setMaxSeconds)
    Q_PROPERTY(int offset READ offset WRITE setOffset)
    Q_PROPERTY(bool b_playLine READ playLineVisible WRITE setPlayLineVisble)
    Q_PROPERTY(int playLineWidth READ playLineWidth WRITE setPlayLineWidth)
    Q_PROPERTY(QColor playLineColor READ playLineColor WRITE setPlayLineColor)
    Q_PROPERTY(QColor dataColor READ dataColor WRITE setDataColor)
public:
    explicit RecordingPainter(QWidget *parent = nullptr);

    int sampleRate() const { return m_sampleRate; }
    int sampleBit() const { return m_sampleBit; }
    int maxSeconds() const { return m_maxSeconds; }
    int offset() const { return m_offset; }
    bool playLineVisible() const { return m_playLine; }
    // The width last set; 0 until setPlayLineWidth (the pen is 1 px wide until then).
    int playLineWidth() const { return m_playLineWidth; }
    QColor playLineColor() const { return m_playLineColor; }
    QColor dataColor() const { return m_dataColor; }

    // Stored for the next append; samples beyond the new limit go with it.
    void setSampleRate(int rate);
    void setSampleBit(int bits) { m_sampleBit = bits; }
    void setMaxSeconds(int seconds);

    // The samples held by the first (0) or second (1) queue.
    int queuedSamples(int channel) const;

    // The shortest time between two paints of appended samples, in ms; -1 (the default)
    // takes one frame of the widget's screen. A planned paint is planned again.
    void setFrameInterval(int ms);
    int frameInterval() const;
    // Whether appended samples wait for a paint that is planned and not yet made.
    bool paintPending() const { return m_frameTimer.isActive() || m_updateAsked; }

public slots:
    void setOffset(int offset);
    void setDataColor(QColor color);
    void setPlayLineColor(QColor lineColor);
    void setPlayLineWidth(int lineWidth);
    void setPlayLineVisble(bool visble);
    // Appends little-endian 16-bit samples to the first queue and plans a paint.
    void appendByteData(QByteArray bdata);
    // The same for the second queue.
    void appendByteData2(QByteArray bdata);
    // Empties both queues; what is shown stays until the next paint.
    void clearAllData();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Oldest first from head; the dropped front is cut off in bulk, so that the bar pass
    // runs over one plain array and an append moves no samples.
    struct SampleQueue
    {
        std::vector<qint16> samples;
        size_t head = 0;

        size_t size() const { return samples.size() - head; }
        const qint16 *data() const { return samples.data() + head; }
        void clear();
    };

    void append(SampleQueue &queue, const QByteArray &bytes);
    // The samples, their scale or the bars' look changed: both pictures of the bars are stale.
    void barsChanged();
    void trim(SampleQueue &queue) const;
    // Plans the paint of new samples: now when the last paint is a frame old, else when it is.
    void planFrame();
    void askForPaint();
    // A change outside the bars: the next paint covers the whole widget.
    void wholeWidgetChanged();
    // The columns and rows the bars can cover, in widget coordinates.
    QRect barsArea() const;
    void rebuildBackground(int width, int height);
    void rebuildBars(int width, int height);
    void rebuildPlayLine(int width, int height);
    // Draws the bars into target, whose row top is the band's first, over what it holds there.
    void drawBars(QImage &target, int top, int width, int height);
    // Over an opaque backdrop at a ratio of 1: the backdrop with the band and the play line on
    // it, and whether the line leaves the bars' area untouched.
    void rebuildStill(int width, int height);
    // The still picture with the bars set into it.
    void rebuildFrame(int width, int height);
    // The layer's pixel of a bar in the data pen's colour.
    quint32 barPixel();
    void updateMask();
    // Takes what the ancestors paint under the widget, when it is opaque wherever the widget
    // shows, and paints opaque from then on; else they paint under every paint.
    void updateBackdrop();
    // Something the backdrop was taken from changed: the ancestors paint under the next paint.
    void dropBackdrop();
    // What the window and the ancestors paint under the widget at a device pixel ratio,
    // transparent where they paint none; null when a sibling on the way down reaches under it.
    QImage underneath(qreal ratio);
    // The geometries the backdrop depends on: the widget's, its mask's and its ancestors'.
    QVector<QRect> backdropKey() const;
    void watchAncestors();

    int m_sampleRate = 16000;
    int m_sampleBit = 16;
    int m_maxSeconds = 5;
    int m_offset = 0;
    bool m_playLine = false;
    int m_playLineWidth = 0;
    QColor m_playLineColor;
    QColor m_dataColor;
    SampleQueue m_data;  // far end
    SampleQueue m_data2; // microphone

    QPen m_basePen;
    QPen m_dataPen;
    QPen m_playLinePen;

    // Paint planning: m_frameTimer waits out the rest of a frame; m_updateAsked is set from
    // update() until the paint; m_wholePending widens the next update to the whole widget.
    QTimer m_frameTimer;
    QElapsedTimer m_sinceFrame;
    int m_frameIntervalMs = -1;
    bool m_updateAsked = false;
    bool m_wholePending = false;

    // Layers, each rebuilt only when what it shows changed: the band for its size and
    // offset, the bars for the samples, size, offset and colour, the play line for its size,
    // offset and pen while it is shown, the mask for the size.
    QPixmap m_background;
    QSize m_backgroundKey;
    int m_backgroundOffset = -1;
    QImage m_bars;
    bool m_barsStale = true;
    QBrush m_barPixelBrush;
    quint32 m_barPixel = 0;
    bool m_barPixelValid = false;
    QSize m_barsKey;
    QPixmap m_playLineLayer; // kept while the line is off
    bool m_playLineBuilt = false;
    QSize m_playLineSize;
    int m_playLineOffset = 0;
    QPen m_playLineBuiltPen;
    QVector<QLineF> m_barLines; // reused by every bar pass
    QSize m_maskSize;
    QImage m_backdrop; // valid while the widget paints opaque
    // Over an opaque backdrop, where the bars' colour is opaque and the play line keeps out of
    // their area, a paint is one copy of m_frame: m_still with the bars set into it.
    QImage m_still;
    bool m_stillStale = true;
    bool m_playLineClearOfBars = false;
    QImage m_frame;
    bool m_frameBarsStale = true;
    bool m_backdropTaken = false; // the backdrop's keys below hold, opaque or not
    QVector<QRect> m_backdropKey;
    qreal m_backdropRatio = 0;
    QVector<QPointer<QObject>> m_watched; // the ancestors watched for changes
};
