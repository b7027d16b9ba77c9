#pragma once

#include <QString>

// The check box look of the settings screens: a 20 x 20 indicator from the check icons.
namespace SettingCheckStyle {

QString checkBox();

} // namespace SettingCheckStyle
