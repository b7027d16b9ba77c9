#pragma once

#include <QString>

class HLabel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The parts the AI guide and message pages share: the centred frame, the icon, the text
// labels and the button style.
class MaterialAIPageFrame
{
public:
    // Gives page a layout without margin or spacing holding one centred container, and
    // returns the container's layout (margin 16, spacing 0), whose items the caller centres.
    static QVBoxLayout *build(QWidget *page);
    // The 32 x 32 icon.
    static HLabel *icon(QWidget *parent);
    // A label of text class styleClass in colour, transparent, optionally word-wrapped and centred.
    static QLabel *label(QWidget *parent, const char *styleClass, const char *colour, bool wrapped);
    // A page's button.
    static QPushButton *button(const QString &text, QWidget *parent);
    // The icon of summary or to-do mode.
    static QString iconPath(bool isSummary);
};
