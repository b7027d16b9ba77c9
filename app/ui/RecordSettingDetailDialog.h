#pragma once

#include "ui/RecordSettingDialog.h"

// The recording setup dialog of the recording detail screen: nothing preselected, nothing
// stored; sg_selectLanguage carries the codes for one transcription of the record.
class RecordSettingDetailDialog : public RecordSettingDialog
{
    Q_OBJECT
public:
    explicit RecordSettingDetailDialog(QWidget *parent);
};
