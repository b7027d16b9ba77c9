/*
 * Supplies the title, a 640 x 428 minimum panel and the picture to DeviceSoundHelpDialog.
 */
#include "ui/device/DeviceInOutErrDialog.h"

DeviceInOutErrDialog::DeviceInOutErrDialog(QWidget *parent)
    : DeviceSoundHelpDialog(parent, tr("Switch the sound input/output to Quillor"), QSize(640, 428),
                            QStringLiteral(":/img/Resources/image/ic_tip_in_out.png"), QSize(592, 240))
{
}
