/*
 * Supplies the title, a 640 x 333 minimum panel and the picture; DeviceSoundHelpDialog builds the
 * rest.
 */
#include "ui/device/DeviceDisConnectInOutErrDialog.h"

DeviceDisConnectInOutErrDialog::DeviceDisConnectInOutErrDialog(QWidget *parent)
    : DeviceSoundHelpDialog(parent, tr("Switch the sound input to Quillor"), QSize(640, 333),
                            QStringLiteral(":/img/Resources/image/deviceView/disconnect_dialog_in_out.png"), QSize(592, 145))
{
}
