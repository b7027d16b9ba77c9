#pragma once

#include <QMargins>

class QWidget;

// The height a panel of fixed height takes to show its page whole: at least the given
// height, more when the page's content needs it at the width (a long account makes a tip
// wrap, a translation is longer), the panel's margins added. A width of 0 means the page's
// own (its width when shown, else its minimum). GUI thread only.
int panelHeightFor(const QWidget *page, const QMargins &margins, int atLeast, int width = 0);

