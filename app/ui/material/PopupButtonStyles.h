#pragma once

#include <QString>

class ClickLabel;
class QPushButton;
class QWidget;

// The buttons of the library's pop-ups: grey, blue and red clickable labels (class t_13,
// height 32, centred) and the plain and red push buttons.
class PopupButtonStyles
{
public:
    static const QString Grey;
    static const QString Blue;
    static const QString Red;
    static const QString PlainPush;
    static const QString RedPush;

    // A centred t_13 clickable label of height 32 in one of the label styles.
    static ClickLabel *label(const QString &text, const QString &style, QWidget *parent);
    // A t_13 push button, not flat, in one of the push styles.
    static QPushButton *push(const QString &text, const QString &objectName, const QString &style, QWidget *parent);
    // A confirmation panel in root: title (t_16_m, fixed height when titleHeight > 0), 8 px,
    // the wrapped message (t_14), gap px, then stretch, cancel, 16 px, confirm.
    static void confirmPanel(QWidget *root, const QString &title, int titleHeight, const QString &message, int gap,
                             QWidget *cancel, QWidget *confirm);
};
