#pragma once

class QWidget;

// The one list of what the layout check lets pass because the screen places it so on
// purpose: scroll viewports and their contents, strips cut under a fade, named overlays and
// floating buttons, and texts a widget elides or scales itself by design.
namespace LayoutExemptions {

enum class Rule {
    Fits,        // its text or picture fits its contents rectangle
    Inside,      // it lies wholly inside its parent
    Uncovered,   // no sibling lies over it, nor it over one
};

// Whether the widget is let off the rule, and why (a static text); null when it is not.
const char *reason(const QWidget *widget, Rule rule);

} // namespace LayoutExemptions
