#pragma once

#include <QString>

// The style sheets the sign-in pages, their dialogs and the account dialogs share. Each page
// keeps its own copies as members; these are where the texts are written once.
namespace LoginStyles {

// The primary button "phone-submit": active while enabled, inactive while disabled.
QString activeButton();
QString inactiveButton();
// A line edit in an entry frame, while empty and while it holds text.
QString emptyEntry();
QString filledEntry();
// The entry frame "phone-code", normally and while its line edit has the focus.
QString normalFrame();
QString focusedFrame();

} // namespace LoginStyles
