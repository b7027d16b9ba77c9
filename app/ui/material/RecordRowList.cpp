#include "ui/material/RecordRowList.h"

#include <QStringList>

void RecordRowList::appendItems(int count)
{
    if (count <= 0)
        return;
    QStringList labels;
    labels.reserve(count);
    for (int i = 0; i < count; ++i)
        labels << QString();
    m_appending = true;
    addItems(labels);
    m_appending = false;
}

void RecordRowList::updateEditorGeometries()
{
    // The insertion has asked for a layout, which places every row widget anyway.
    if (m_appending)
        return;
    WheelListWidget::updateEditorGeometries();
}
