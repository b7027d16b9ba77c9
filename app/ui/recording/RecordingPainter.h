#pragma once

#include <QBitmap>
#include <QColor>
#include <QPen>
#include <QPixmap>
#include <QVector>
#include <QWidget>

#include <vector>

// The scrolling waveform of the live recording page: the last maxSeconds of the two audio
// channels, mixed, as thin bars that grow leftwards from a play line in the middle, over a
// dotted centre line on a translucent band, inside a rounded mask. The page feeds far-end
// PCM through appendByteData and microphone PCM through appendByteData2; every append
// repaints before it returns. GUI thread only.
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
    void setSampleRate(int rate) { m_sampleRate = rate; }
    void setSampleBit(int bits) { m_sampleBit = bits; }
    void setMaxSeconds(int seconds) { m_maxSeconds = seconds; }

    // The samples held by the first (0) or second (1) queue.
    int queuedSamples(int channel) const;

public slots:
    void setOffset(int offset);
    void setDataColor(QColor color);
    void setPlayLineColor(QColor lineColor);
    void setPlayLineWidth(int lineWidth);
    void setPlayLineVisble(bool visble);
    // Appends little-endian 16-bit samples to the first queue, then repaints.
    void appendByteData(QByteArray bdata);
    // The same for the second queue.
    void appendByteData2(QByteArray bdata);
    // Empties both queues; what is shown stays until the next paint.
    void clearAllData();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void append(std::vector<qint16> &queue, const QByteArray &bytes);
    void rebuildBackground(int width, int height);
    void rebuildPlayLine(int width, int height);
    void drawBars(QPainter &painter, int width, int height);
    void updateMask();

    int m_sampleRate = 16000;
    int m_sampleBit = 16;
    int m_maxSeconds = 5;
    int m_offset = 0;
    bool m_playLine = false;
    int m_playLineWidth = 0;
    QColor m_playLineColor;
    QColor m_dataColor;
    // Oldest first; contiguous, so that the bar pass runs over plain arrays (trimming moves
    // at most five seconds of samples per append).
    std::vector<qint16> m_data;  // far end
    std::vector<qint16> m_data2; // microphone

    QPen m_basePen;
    QPen m_dataPen;
    QPen m_playLinePen;

    // The band and the mask depend only on the size and offset; the bar layer is redrawn
    // in every paint into a pixmap kept for that size.
    QPixmap m_background;
    QSize m_backgroundKey;
    int m_backgroundOffset = -1;
    QPixmap m_bars;
    QPixmap m_playLineLayer; // kept while the line is off
    QVector<QLineF> m_barLines; // reused by every paint
    QSize m_maskSize;
};
