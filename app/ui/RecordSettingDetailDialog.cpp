/*
 * Fixes the type at 1 and turns the detail flag on.
 */
#include "ui/RecordSettingDetailDialog.h"

RecordSettingDetailDialog::RecordSettingDetailDialog(QWidget *parent) : RecordSettingDialog(1, true, parent) {}
