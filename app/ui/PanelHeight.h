#pragma once

#include <QMargins>

class QWidget;

// The height a panel of fixed height takes to show its page whole: at least the given
// height, more when the page's content needs it at the width (a long account makes a tip
// wrap, a translation is longer), the panel's margins added. A width of 0 means the page's
// own (its width when shown, else its minimum). GUI thread only.
int panelHeightFor(const QWidget *page, const QMargins &margins, int atLeast, int width = 0);

// Makes a pop-up's panel the given width and the height its own layout needs at that width,
// at least minimumHeight: a fixed panel whose texts need more room grows rather than cuts them.
// Follows later font and text changes. GUI thread only.
void fitPanelToContent(QWidget *panel, int width, int minimumHeight);
