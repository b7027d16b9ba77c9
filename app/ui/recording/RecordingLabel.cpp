#include "ui/recording/RecordingLabel.h"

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
