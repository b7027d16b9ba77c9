#pragma once

#include "ui/WheelListWidget.h"

// The list widget of the record list and of the recycle bin. Rows go in as one batch through
// appendItems, which leaves placing the row widgets to the layout that follows the batch:
// the view would otherwise place every row widget of the list once more for the insertion
// itself, which grows with a long list. GUI thread only.
class RecordRowList : public WheelListWidget
{
    Q_OBJECT
public:
    using WheelListWidget::WheelListWidget;

    // Appends count items without text in one insertion.
    void appendItems(int count);

protected slots:
    void updateEditorGeometries() override;

private:
    bool m_appending = false;
};
