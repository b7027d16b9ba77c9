/*
 * Supplies one style sheet for check boxes, in which the indicator changes its icon with the
 * checked state.
 */
#include "ui/setting/SettingCheckStyle.h"

namespace SettingCheckStyle {

QString checkBox()
{
    return QStringLiteral(
        "QCheckBox{color: #111111;spacing: 7px;}"
        "QCheckBox::indicator{width: 20px;height: 20px;}"
        "QCheckBox::indicator:unchecked{image: url(:/img/Resources/image/ic_check_nor.png);}"
        "QCheckBox::indicator:checked{image: url(:/img/Resources/image/ic_check_sel.png);}");
}

} // namespace SettingCheckStyle
