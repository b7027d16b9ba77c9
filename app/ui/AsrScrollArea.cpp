/*
 * Shows a row of language labels that acts as one button and fades when it is too wide. addLabel
 * builds the row, resizeEvent compares its width with the viewport and stores the result in
 * m_overflow, and showEvent alone turns that into the effect. A resize while the strip is visible
 * therefore changes the look only at the next show.
 */
#include "ui/AsrScrollArea.h"

#include "core/log/LogLine.h"
#include "ui/GradientEffect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

AsrScrollArea::AsrScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("asr-strip"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QScrollArea{background: transparent; border: none;}"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
}

void AsrScrollArea::addLabel(const QStringList &names)
{
    if (names.isEmpty())
        return;
    auto *content = new QWidget;
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const QString &name : names) {
        auto *label = new QLabel(name, content);
        label->setObjectName(QStringLiteral("asr-language"));
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(6, 4, 6, 4);
        label->setFixedHeight(24);
        label->setStyleSheet(QStringLiteral("QLabel{background: rgba(0,0,0,0.24); border: 1px solid "
                                            "rgba(255,255,255,0.08); border-radius: 4px; color: "
                                            "rgba(255,255,255,0.64); font-size: 12px;}"));
        row->addWidget(label);
    }
    // The stretch takes the spare width, so the labels stay together at the left.
    row->addStretch(1);
    // takeWidget gives the old row back to the caller, so it must be deleted here. On the first
    // call it is null, and delete does nothing. Label pointers from an earlier row are invalid
    // afterwards.
    delete takeWidget();
    setWidget(content);
    content->adjustSize();
    adjustSize();
    updateGeometry();
}

QStringList AsrScrollArea::names() const
{
    QStringList result;
    if (!widget())
        return result;
    // The search goes by object name, so it must match the name set in addLabel.
    for (const QLabel *label : widget()->findChildren<QLabel *>(QStringLiteral("asr-language")))
        result << label->text();
    return result;
}

void AsrScrollArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QScrollArea::mousePressEvent(event);
}

void AsrScrollArea::resizeEvent(QResizeEvent *event)
{
    // An empty size returns before the state is touched, so it does not count as the first resize.
    if (event->size().width() <= 0 || event->size().height() <= 0)
        return;
    // The first real resize only moves the state from -1 to 0 without measuring; the comparison
    // starts with the second.
    if (m_overflow == -1) {
        m_overflow = 0;
        return;
    }
    const int portWidth = viewport()->width();
    const int contentWidth = widget() ? widget()->width() : 0;
    // A viewport of 200 with content of 260 gives 1; equal widths give 0.
    m_overflow = portWidth < contentWidth ? 1 : 0;
    LOG_LINE(QStringLiteral("asr strip viewport=%1 content=%2").arg(portWidth).arg(contentWidth));
}

void AsrScrollArea::showEvent(QShowEvent *event)
{
    QWidget *port = viewport();
    // The effect is made only when none is set, so repeated shows do not replace it. The viewport
    // takes ownership.
    if (m_overflow == 1 && !port->graphicsEffect())
        port->setGraphicsEffect(new GradientEffect(port));
    else if (m_overflow != 1 && port->graphicsEffect())
        port->setGraphicsEffect(nullptr); // deletes the effect
    QScrollArea::showEvent(event);
}
