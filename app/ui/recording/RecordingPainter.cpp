#include "ui/recording/RecordingPainter.h"

#include "ui/recording/SampleExtremes.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

RecordingPainter::RecordingPainter(QWidget *parent) : QWidget(parent), m_frameTimer(this)
{
    m_basePen = QPen(QColor(187, 187, 187), 1, Qt::SolidLine, Qt::RoundCap);
    m_dataPen = QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap);
    m_playLinePen = QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap);
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &RecordingPainter::askForPaint);
}

int RecordingPainter::queuedSamples(int channel) const
{
    return int(channel == 0 ? m_data.size() : m_data2.size());
}

void RecordingPainter::setSampleRate(int rate)
{
    m_sampleRate = rate;
    barsChanged();
}

void RecordingPainter::setMaxSeconds(int seconds)
{
    m_maxSeconds = seconds;
    barsChanged();
}

void RecordingPainter::setFrameInterval(int ms)
{
    m_frameIntervalMs = ms;
    if (m_frameTimer.isActive()) {
        m_frameTimer.stop();
        planFrame();
    }
}

int RecordingPainter::frameInterval() const
{
    if (m_frameIntervalMs >= 0)
        return m_frameIntervalMs;
    const QScreen *shown = screen();
    const qreal rate = shown ? shown->refreshRate() : 0;
    return qCeil(1000.0 / (rate >= 1 ? rate : 60.0));
}

void RecordingPainter::setOffset(int offset)
{
    m_offset = offset;
    barsChanged();
    wholeWidgetChanged();
}

void RecordingPainter::setDataColor(QColor color)
{
    m_dataColor = color;
    m_dataPen.setColor(color);
    barsChanged();
    wholeWidgetChanged();
}

void RecordingPainter::setPlayLineColor(QColor lineColor)
{
    m_playLineColor = lineColor;
    m_playLinePen.setColor(lineColor);
    wholeWidgetChanged();
}

void RecordingPainter::setPlayLineWidth(int lineWidth)
{
    m_playLineWidth = lineWidth;
    m_playLinePen.setWidth(lineWidth);
    wholeWidgetChanged();
}

void RecordingPainter::setPlayLineVisble(bool visble)
{
    m_playLine = visble;
    wholeWidgetChanged();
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
    barsChanged();
}

void RecordingPainter::barsChanged()
{
    m_barsStale = true;
    m_frameBarsStale = true;
}

void RecordingPainter::SampleQueue::clear()
{
    samples.clear();
    head = 0;
}

void RecordingPainter::append(SampleQueue &queue, const QByteArray &bytes)
{
    if (m_sampleBit == 16) {
        const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            queue.samples.push_back(qint16(quint16(raw[i]) | quint16(raw[i + 1]) << 8));
        trim(queue);
        barsChanged();
    }
    planFrame();
}

void RecordingPainter::trim(SampleQueue &queue) const
{
    const size_t limit = size_t(std::max(0, m_sampleRate * m_maxSeconds));
    if (queue.size() > limit)
        queue.head += queue.size() - limit;
    // The dropped front goes once it is as long as what is kept.
    if (queue.head > 0 && queue.head >= queue.samples.size() - queue.head) {
        queue.samples.erase(queue.samples.begin(), queue.samples.begin() + std::ptrdiff_t(queue.head));
        queue.head = 0;
    }
}

void RecordingPainter::planFrame()
{
    // Hidden, nothing is drawn; shown again, the widget is painted whole.
    if (!isVisible() || m_updateAsked || m_frameTimer.isActive())
        return;
    const int interval = frameInterval();
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : qint64(interval);
    if (since >= interval)
        askForPaint();
    else
        m_frameTimer.start(int(interval - since));
}

void RecordingPainter::askForPaint()
{
    updateBackdrop();
    const QRect area = m_wholePending ? rect() : barsArea();
    m_wholePending = false;
    if (area.isEmpty())
        return;
    m_updateAsked = true;
    update(area);
}

void RecordingPainter::wholeWidgetChanged()
{
    // A paint already asked for takes the change along; otherwise it waits for the next one.
    if (m_updateAsked)
        update();
    else
        m_wholePending = true;
}

QRect RecordingPainter::barsArea() const
{
    // The newest bar stands 4 px left of the centre; a column to spare on its right.
    return QRect(0, m_offset, std::max(0, width() / 2 - 2), std::max(0, height() - 2 * m_offset));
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
    m_stillStale = true;
}

void RecordingPainter::drawBars(QImage &target, int top, int width, int height)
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
    const quint32 pixel = barPixel();
    uchar *bits = target.bits() + top * target.bytesPerLine();
    const qsizetype stride = target.bytesPerLine();
    m_barLines.clear();
    for (long long b = 0; b + 1 < bars; ++b) {
        // Bar b covers samples b * perBar to b * perBar + perBar - 1 of each queue; a queue
        // that has run out counts as silence. Halving toward zero keeps the order of the
        // sums, so the largest and smallest mixed values are the halves of the extreme sums.
        int highest = 0;
        int lowest = 0;
        const size_t from = size_t(b * perBar);
        const size_t to = from + size_t(perBar);
        const size_t both = std::min({to, size1, size2});
        if (both > from)
            widenToExtremeSums(first + from, second + from, both - from, highest, lowest);
        // Past the shorter queue only the longer one has samples.
        const size_t rest = std::max(from, both);
        if (to > rest)
            widenToExtremeSums((size1 > size2 ? first : second) + rest, nullptr, to - rest, highest, lowest);
        const int hi = highest / 2;
        const int lo = lowest / 2;
        const int peak = std::abs(hi) > std::abs(lo) ? hi : lo;
        const double fraction = peak > 0 ? peak / 32767.0 : -peak / 32768.0;
        const double length = height * fraction;
        const int x = int(width / 2 - 2 * bars + 2 * b);
        if (x < 0)
            continue;
        const double top = (height - length) / 2 - m_offset;
        const double bottom = (height + length) / 2 - m_offset;
        // A vertical one-pixel line of at least a pixel covers the rows floor(top) to
        // floor(bottom), as the raster engine draws it; setting those pixels is far cheaper.
        // Shorter lines go to the engine, whose rounding of dots is its own.
        if (bottom - top >= 1) {
            const int firstRow = std::max(0, int(std::floor(top)));
            const int lastRow = std::min(bandHeight - 1, int(std::floor(bottom)));
            for (int y = firstRow; y <= lastRow; ++y)
                reinterpret_cast<quint32 *>(bits + y * stride)[x] = pixel;
        } else {
            m_barLines.append(QLineF(x, top, x, bottom));
        }
    }
    if (!m_barLines.isEmpty()) {
        QPainter painter(&target);
        painter.setClipRect(QRect(0, top, width, bandHeight));
        painter.translate(0, top);
        painter.setPen(m_dataPen);
        painter.drawLines(m_barLines);
    }
}

quint32 RecordingPainter::barPixel()
{
    // What the raster engine makes of the pen's brush on a transparent pixel, rounding and all.
    if (!m_barPixelValid || m_barPixelBrush != m_dataPen.brush()) {
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        QPainter painter(&probe);
        painter.fillRect(QRect(0, 0, 1, 1), m_dataPen.brush());
        painter.end();
        m_barPixel = reinterpret_cast<const quint32 *>(probe.constScanLine(0))[0];
        m_barPixelBrush = m_dataPen.brush();
        m_barPixelValid = true;
    }
    return m_barPixel;
}

void RecordingPainter::rebuildPlayLine(int width, int height)
{
    const QSize size(width, height);
    if (m_playLineBuilt && m_playLineSize == size && m_playLineOffset == m_offset && m_playLineBuiltPen == m_playLinePen)
        return;
    if (m_playLineLayer.size() != size)
        m_playLineLayer = QPixmap(size);
    m_playLineLayer.fill(Qt::transparent);
    QPainter painter(&m_playLineLayer);
    const int centre = width / 2;
    painter.setPen(QPen(QColor(0, 0, 0, 20), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, 0, centre, height);
    painter.setPen(m_playLinePen);
    painter.drawLine(centre, m_offset / 2, centre, height - m_offset / 2);
    m_playLineBuilt = true;
    m_playLineSize = size;
    m_playLineOffset = m_offset;
    m_playLineBuiltPen = m_playLinePen;
    m_stillStale = true;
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

void RecordingPainter::rebuildBars(int width, int height)
{
    const QSize size(width, height - 2 * m_offset);
    if (!m_barsStale && m_barsKey == QSize(width, height) && m_bars.size() == size)
        return;
    if (m_bars.size() != size) {
        m_bars = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_bars.fill(Qt::transparent);
    } else {
        // Bars never reach past the bars area, so only that part needs clearing.
        const QRect area = barsArea().translated(0, -m_offset) & m_bars.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32 *>(m_bars.scanLine(y)) + area.left(), area.width(), 0u);
    }
    drawBars(m_bars, 0, width, height);
    m_barsStale = false;
    m_barsKey = QSize(width, height);
}

void RecordingPainter::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event) // the region is the system's clip
    // Also reached by render(), which paints elsewhere: m_wholePending stays for the screen.
    m_updateAsked = false;
    m_sinceFrame.start();
    const int width = this->width();
    const int height = this->height();
    if (width <= 0 || height <= 0)
        return;
    QPainter painter(this);
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    // What the ancestors would have painted first; render() may paint at another ratio.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const int bandHeight = height - 2 * m_offset;
    if (bandHeight > 0 && (m_backgroundKey != size() || m_backgroundOffset != m_offset))
        rebuildBackground(width, height);
    if (m_playLine)
        rebuildPlayLine(width, height);
    if (opaque && ratio == 1 && m_backdropRatio == 1) {
        rebuildStill(width, height);
        if (m_playLineClearOfBars && qAlpha(barPixel()) == 255) {
            // The frame is the still picture with the bars set into it: one copy to the screen.
            rebuildFrame(width, height);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, m_frame);
            painter.end();
            updateMask();
            return;
        }
    }
    if (opaque) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, ratio == m_backdropRatio ? m_backdrop : underneath(ratio));
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (bandHeight > 0) {
        rebuildBars(width, height);
        const QRect band(QPoint(0, m_offset), QPoint(width - 1, height - 1 - m_offset));
        painter.drawPixmap(band, m_background);
        painter.drawImage(band, m_bars);
    }
    painter.drawPixmap(0, 0, m_playLineLayer);
    painter.end();
    updateMask();
}

void RecordingPainter::rebuildStill(int width, int height)
{
    if (!m_stillStale && m_still.size() == size())
        return;
    QImage still(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&still);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_backdrop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (height - 2 * m_offset > 0)
        painter.drawPixmap(QRect(QPoint(0, m_offset), QPoint(width - 1, height - 1 - m_offset)), m_background);
    painter.drawPixmap(0, 0, m_playLineLayer);
    painter.end();
    // Opaque throughout, as the backdrop is.
    m_still = still.convertToFormat(QImage::Format_RGB32);
    m_frame = m_still;
    m_frameBarsStale = true;
    m_stillStale = false;

    // Drawn over the bars, the line must leave the bars' area as it is for the frame to hold.
    m_playLineClearOfBars = true;
    const QImage line = m_playLineLayer.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect area = barsArea() & line.rect();
    for (int y = area.top(); m_playLineClearOfBars && y <= area.bottom(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(line.constScanLine(y));
        m_playLineClearOfBars = std::all_of(pixels + area.left(), pixels + area.right() + 1,
                                            [](QRgb pixel) { return qAlpha(pixel) == 0; });
    }
}

void RecordingPainter::rebuildFrame(int width, int height)
{
    if (!m_frameBarsStale)
        return;
    // Back to the still picture where bars were, then the bars of now.
    const QRect area = barsArea() & m_frame.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::copy_n(reinterpret_cast<const quint32 *>(m_still.constScanLine(y)) + area.left(), area.width(),
                    reinterpret_cast<quint32 *>(m_frame.scanLine(y)) + area.left());
    if (height - 2 * m_offset > 0)
        drawBars(m_frame, m_offset, width, height);
    m_frameBarsStale = false;
}

QImage RecordingPainter::underneath(qreal ratio)
{
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QVector<QWidget *> chain; // from the window down to the parent
    for (QWidget *up = parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        chain.prepend(up);
    for (int i = 0; i < chain.size(); ++i) {
        QWidget *ancestor = chain.at(i);
        const QWidget *child = i + 1 < chain.size() ? chain.at(i + 1) : this;
        const QRect under(mapTo(ancestor, QPoint(0, 0)), size());
        // A sibling below the way down that reaches under the widget: not taken.
        for (const QObject *object : ancestor->children()) {
            if (object == child)
                break;
            const auto *sibling = qobject_cast<const QWidget *>(object);
            if (sibling && !sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(under))
                return QImage();
        }
        ancestor->render(&image, QPoint(), QRegion(under),
                         ancestor->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    return image;
}

QVector<QRect> RecordingPainter::backdropKey() const
{
    QVector<QRect> key{geometry(), QRect(QPoint(), m_maskSize)};
    for (const QWidget *up = parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        key << (up->isWindow() ? up->rect() : up->geometry());
    return key;
}

void RecordingPainter::updateBackdrop()
{
    const qreal ratio = devicePixelRatioF();
    const QVector<QRect> key = backdropKey();
    if (m_backdropTaken && key == m_backdropKey && m_backdropRatio == ratio)
        return;
    dropBackdrop();
    if (!parentWidget() || m_maskSize != size() || size().isEmpty())
        return;
    watchAncestors();
    const QImage image = underneath(ratio);
    // Opaque wherever the mask shows the widget, device pixel by device pixel.
    bool opaque = !image.isNull();
    const QRegion shown = mask().isEmpty() ? QRegion(rect()) : mask();
    for (const QRect &part : shown) {
        const QRect pixels = QRect(QPoint(qFloor(part.left() * ratio), qFloor(part.top() * ratio)),
                                   QPoint(qCeil((part.right() + 1) * ratio) - 1, qCeil((part.bottom() + 1) * ratio) - 1)) &
                             image.rect();
        for (int y = pixels.top(); opaque && y <= pixels.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
    }
    m_backdropTaken = true;
    m_backdropKey = key;
    m_backdropRatio = ratio;
    if (opaque) {
        m_backdrop = image;
        m_stillStale = true;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
}

void RecordingPainter::dropBackdrop()
{
    m_backdropTaken = false;
    m_backdrop = QImage();
    m_still = QImage();
    m_frame = QImage();
    m_stillStale = true;
    // What the backdrop held may be gone: the widget is painted again over its ancestors.
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        update();
    }
}

void RecordingPainter::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ParentChange)
        dropBackdrop();
    QWidget::changeEvent(event);
}

void RecordingPainter::resizeEvent(QResizeEvent *event)
{
    dropBackdrop();
    QWidget::resizeEvent(event);
}

void RecordingPainter::moveEvent(QMoveEvent *event)
{
    dropBackdrop();
    QWidget::moveEvent(event);
}

void RecordingPainter::watchAncestors()
{
    for (QWidget *up = parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        if (m_watched.contains(up))
            continue;
        m_watched << up;
        up->installEventFilter(this);
    }
}

bool RecordingPainter::eventFilter(QObject *watched, QEvent *event)
{
    // What the ancestors paint under the widget changes with these.
    switch (event->type()) {
    case QEvent::Move:
        // A window moving on the screen keeps what it paints under the widget.
        if (m_watched.contains(watched) && !static_cast<QWidget *>(watched)->isWindow())
            dropBackdrop();
        break;
    case QEvent::Resize:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        if (m_watched.contains(watched))
            dropBackdrop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
