#include "ui/recording/RecordingLabel.h"

#include <QEvent>
#include <QMouseEvent>

RecordingLabel::RecordingLabel(QWidget *parent) : QLabel(parent) {}

void RecordingLabel::mousePressEvent(QMouseEvent *event)
{
    emit sg_press();
    QLabel::mousePressEvent(event);
}

void RecordingLabel::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    const QString text = selectedText();
    const int start = selectionStart();
    if (!text.isEmpty())
        emit sg_selection(m_paragraphIndex, start, start + text.size() - 1, text);
    emit sg_release(!text.isEmpty());
}

void RecordingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        emit sg_fontChanged(m_paragraphIndex);
}
