/*
 * Returns fixed style sheet texts and applies nothing itself: callers set the matching text again
 * whenever a state changes. The button and frame texts select by object name and do nothing on a
 * widget named otherwise; the entry texts have no selector and apply to whatever widget they are
 * set on.
 */
#include "ui/LoginStyles.h"

namespace LoginStyles {

QString activeButton()
{
    return QStringLiteral("QPushButton#phone-submit{background: #086DE6;border: 0.5px solid #0764D4;border-radius: "
                          "6px;color: #EEEEEE;}QPushButton#phone-submit::hover{background: "
                          "#4F9AF6;}QPushButton#phone-submit::pressed{background: #086DE6;}");
}

QString inactiveButton()
{
    // Hover repeats the resting colour, so an inactive button does not react to the pointer.
    return QStringLiteral("QPushButton#phone-submit{background: #4F9AF6;border: 0.5px solid #498EE3;border-radius: "
                          "6px;color:rgba(244, 244, 244, 0.24);}QPushButton#phone-submit::hover{background: #4F9AF6;}");
}

QString emptyEntry()
{
    return QStringLiteral("border:0px;color: #CCCCCC;background: rgba(0, 0, 0, 0);");
}

QString filledEntry()
{
    return QStringLiteral("border:0px;color: #111111;background: rgba(0, 0, 0, 0);");
}

QString normalFrame()
{
    return QStringLiteral(
            "QWidget#phone-code{background: #EEEEEE;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}");
}

QString focusedFrame()
{
    return QStringLiteral("QWidget#phone-code{background: #EEEEEE;border: 2px solid #BBBBBB;border-radius: 6px;}");
}

} // namespace LoginStyles
