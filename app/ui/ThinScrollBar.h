#pragma once

#include <QString>

// The thin vertical scroll bar every list and text view uses: the text of
// ":/qss/Resources/qss/scrollbar.qss" up to its first NUL byte; empty when the resource is missing.
QString thinScrollBarStyleSheet();
