#include "ui/recording/RecordingPainter.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

RecordingPainter::RecordingPainter(QWidget *parent) : QWidget(parent)
{
    m_basePen = QPen(QColor(187, 187, 187), 1, Qt::SolidLine, Qt::RoundCap);
    m_dataPen = QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap);
    m_playLinePen = QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap);
}

int RecordingPainter::queuedSamples(int channel) const
{
    return int(channel == 0 ? m_data.size() : m_data2.size());
}

void RecordingPainter::setOffset(int offset)
{
    m_offset = offset;
}

void RecordingPainter::setDataColor(QColor color)
{
    m_dataColor = color;
    m_dataPen.setColor(color);
}

void RecordingPainter::setPlayLineColor(QColor lineColor)
{
    m_playLineColor = lineColor;
    m_playLinePen.setColor(lineColor);
}

void RecordingPainter::setPlayLineWidth(int lineWidth)
{
    m_playLineWidth = lineWidth;
    m_playLinePen.setWidth(lineWidth);
}

void RecordingPainter::setPlayLineVisble(bool visble)
{
    m_playLine = visble;
}

void RecordingPainter::appendByteData(QByteArray bdata)
{
    append(m_data, bdata);
}

void RecordingPainter::appendByteData2(QByteArray bdata)
{
    append(m_data2, bdata);
}

void RecordingPainter::clearAllData()
{
    m_data.clear();
    m_data2.clear();
}

void RecordingPainter::append(std::vector<qint16> &queue, const QByteArray &bytes)
{
    if (m_sampleBit == 16) {
        const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            queue.push_back(qint16(quint16(raw[i]) | quint16(raw[i + 1]) << 8));
        const size_t limit = size_t(std::max(0, m_sampleRate * m_maxSeconds));
        if (queue.size() > limit)
            queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(queue.size() - limit));
    }
    repaint();
}

void RecordingPainter::rebuildBackground(int width, int height)
{
    const int bandHeight = height - 2 * m_offset;
    m_background = QPixmap(width, bandHeight);
    m_background.fill(QColor(255, 255, 255, 163));
    QPainter painter(&m_background);
    painter.setPen(m_basePen);
    const qreal centre = height / 2.0 - m_offset;
    for (int x = 1; x < width; x += 2)
        painter.drawLine(QPointF(x, centre - 0.5), QPointF(x, centre + 0.5));
    m_backgroundKey = QSize(width, height);
    m_backgroundOffset = m_offset;
}

void RecordingPainter::drawBars(QPainter &painter, int width, int height)
{
    const size_t n = std::max(m_data.size(), m_data2.size());
    if (n == 0)
        return;
    const long long perBar = std::max<long long>(1, (long long)m_sampleRate * m_maxSeconds * 4 / width);
    const long long bars = (long long)n / perBar;
    const int bandHeight = height - 2 * m_offset;
    const qint16 *first = m_data.data();
    const qint16 *second = m_data2.data();
    const size_t size1 = m_data.size();
    const size_t size2 = m_data2.size();
    m_barLines.clear();
    for (long long b = 0; b + 1 < bars; ++b) {
        int hi = 0;
        int lo = 0;
        // Bar b covers samples b * perBar to b * perBar + perBar - 1 of each queue; a queue
        // that has run out counts as silence.
        const size_t from = size_t(b * perBar);
        const size_t to = from + size_t(perBar);
        const size_t both = std::min({to, size1, size2});
        size_t k = from;
        for (; k < both; ++k) {
            const int mixed = (first[k] + second[k]) / 2;
            hi = std::max(hi, mixed);
            lo = std::min(lo, mixed);
        }
        for (; k < to; ++k) {
            const int mixed = ((k < size1 ? first[k] : 0) + (k < size2 ? second[k] : 0)) / 2;
            hi = std::max(hi, mixed);
            lo = std::min(lo, mixed);
        }
        const int peak = std::abs(hi) > std::abs(lo) ? hi : lo;
        const double fraction = peak > 0 ? peak / 32767.0 : -peak / 32768.0;
        const double length = height * fraction;
        const int x = int(width / 2 - 2 * bars + 2 * b);
        const double top = (height - length) / 2 - m_offset;
        const double bottom = (height + length) / 2 - m_offset;
        // A vertical one-pixel line of at least a pixel covers the rows floor(top) to
        // floor(bottom), as the raster engine draws it; filling those rows is far cheaper.
        // Shorter lines go to the engine, whose rounding of dots is its own.
        if (bottom - top >= 1) {
            const int firstRow = std::max(0, int(std::floor(top)));
            const int lastRow = std::min(bandHeight - 1, int(std::floor(bottom)));
            if (firstRow <= lastRow)
                painter.fillRect(QRect(x, firstRow, 1, lastRow - firstRow + 1), m_dataPen.brush());
        } else {
            m_barLines.append(QLineF(x, top, x, bottom));
        }
    }
    if (!m_barLines.isEmpty()) {
        painter.setPen(m_dataPen);
        painter.drawLines(m_barLines);
    }
}

void RecordingPainter::rebuildPlayLine(int width, int height)
{
    m_playLineLayer = QPixmap(width, height);
    m_playLineLayer.fill(Qt::transparent);
    QPainter painter(&m_playLineLayer);
    const int centre = width / 2;
    painter.setPen(QPen(QColor(0, 0, 0, 20), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, 0, centre, height);
    painter.setPen(m_playLinePen);
    painter.drawLine(centre, m_offset / 2, centre, height - m_offset / 2);
}

void RecordingPainter::updateMask()
{
    if (m_maskSize == size())
        return;
    QBitmap shape(size());
    shape.clear();
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())), 8, 8, Qt::AbsoluteSize);
    painter.end();
    m_maskSize = size();
    setMask(shape);
}

void RecordingPainter::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const int width = this->width();
    const int height = this->height();
    if (width <= 0 || height <= 0)
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int bandHeight = height - 2 * m_offset;
    if (bandHeight > 0) {
        if (m_backgroundKey != size() || m_backgroundOffset != m_offset)
            rebuildBackground(width, height);
        if (m_bars.size() != QSize(width, bandHeight))
            m_bars = QPixmap(width, bandHeight);
        m_bars.fill(Qt::transparent);
        {
            QPainter bars(&m_bars);
            drawBars(bars, width, height);
        }
        const QRect band(QPoint(0, m_offset), QPoint(width - 1, height - 1 - m_offset));
        painter.drawPixmap(band, m_background);
        painter.drawPixmap(band, m_bars);
    }
    if (m_playLine)
        rebuildPlayLine(width, height);
    painter.drawPixmap(0, 0, m_playLineLayer);
    painter.end();
    updateMask();
}
