#pragma once

class QLabel;
class QString;
class QWidget;

// Pieces the device dialogs share.

// A plain-text label of a text class ("t_14") and colour ("#111111"); fixed height when height > 0.
QLabel *deviceDialogText(QWidget *parent, const QString &text, const char *styleClass, const char *colour, int height = 0);
// The separator picture, scaled to width x 2.
QLabel *deviceDialogLine(QWidget *parent, int width);
