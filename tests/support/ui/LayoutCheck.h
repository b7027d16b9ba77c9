#pragma once

#include <QString>
#include <QStringList>

class QFont;
class QWidget;

// Whether a screen is readable as laid out: every visible label's, button's and empty line
// edit's placeholder text fits its contents rectangle at the widget's font (one line: its
// width; word-wrapped: its height for that width), a label's unscaled picture fits it, and
// no visible child lies partly outside its parent or under a sibling. What a screen places
// so on purpose is listed in LayoutExemptions. The grab helper runs it on every grab.
namespace LayoutCheck {

// What does not fit in the widget's visible tree as it is laid out now, one line each,
// naming the widget by object name and class, its text and the two sizes; empty when all fits.
QStringList problems(QWidget *root);

// Runs problems at the test font, then again at the program's own fonts (the widget laid
// out anew at each, the test font restored afterwards), and fails the running test with
// every line found. name is the grab's name; the pictures at the program's fonts are saved
// beside the grab under "<name>-program-fonts".
void verify(QWidget *root, const QString &name);

// Makes font the application's and the font of every widget in root's tree (their style
// sheets applied anew over it), and lays the tree out at it.
void useFont(QWidget *root, const QFont &font);

// Applies the layouts that changes have asked for (the posted layout requests), as the
// event loop would before the next paint.
void settle();

} // namespace LayoutCheck
