#include "support/ui/LayoutExemptions.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>

namespace {

using LayoutExemptions::Rule;

// A widget let off by object name (and, where the name is common, its class).
struct Named {
    const char *objectName;
    const char *className; // null: any class
    Rule rule;
    const char *reason;
};

const Named kNamed[] = {
    // The device page: the right area is wider than the window, the dongle picture moves
    // left over the cards when the dongle is out, and the decoration lies behind it.
    {"deviceRightArea", nullptr, Rule::Inside, "the dongle area is wider than the page by design"},
    {"deviceRightArea", nullptr, Rule::Uncovered, "the dongle picture reaches over the cards by design"},
    {"deviceImage", "HLabel", Rule::Inside, "moved left of the dongle area when the dongle is out"},
    {"deviceImage", "HLabel", Rule::Uncovered, "the dongle picture lies over its decoration"},
    {"deviceBackground", "HLabel", Rule::Inside, "a decoration the dongle area's layout does not place"},
    {"deviceBackground", "HLabel", Rule::Uncovered, "a decoration behind the dongle picture"},
    {"device-loading", nullptr, Rule::Uncovered, "the loading overlay covers the page for its first seconds"},
    // The device user guide: its background picture lies behind the welcome panel.
    {"guideBackground", "HLabel", Rule::Uncovered, "the user guide's background picture behind its welcome panel"},
    // The main window's tabs: the selected tab's side bar lies over the tab's left edge.
    {"home_tab_device_side", "QLabel", Rule::Uncovered, "the selected tab's bar over the tab's left edge"},
    {"home_tab_record_side", "QLabel", Rule::Uncovered, "the selected tab's bar over the tab's left edge"},
    {"home_tab_setting_side", "QLabel", Rule::Uncovered, "the selected tab's bar over the tab's left edge"},
    // The library page: floating buttons and the edit cover over the detail screen, and the
    // empty list's label raised over the list.
    {"detail-edit", nullptr, Rule::Uncovered, "a floating button over the detail screen"},
    {"detail-save", nullptr, Rule::Uncovered, "a floating button over the detail screen"},
    {"detailAI", nullptr, Rule::Uncovered, "a floating button over the detail screen"},
    {"detail-edit-cover", nullptr, Rule::Uncovered, "covers the detail header while the transcript is edited"},
    {"emptyLabel", "QLabel", Rule::Uncovered, "raised over the empty record list"},
    // The settings page: the update badge sits on the update button's top-right corner.
    {"setting_update_dot", "QLabel", Rule::Uncovered, "a badge on the update button's corner"},
    // Language strips are cut to their width under a fade.
    {"languageOverlay", nullptr, Rule::Uncovered, "the fade over the strip's cut end"},
    {"languageScroll", "LanguageScroll", Rule::Uncovered, "a strip fixed to the room its owner gives it, cut under its fade"},
    // The recording setup dialog: the language search's results float over the dialog.
    {"rootview", "recordlanguageserachview", Rule::Uncovered, "the search results float under the search box"},
};

bool inScrollViewport(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

} // namespace

const char *LayoutExemptions::reason(const QWidget *widget, Rule rule)
{
    if (rule == Rule::Inside && inScrollViewport(widget))
        return "the contents of a scroll viewport scroll past its edges";
    if (rule == Rule::Uncovered && widget->inherits("QSplitterHandle"))
        return "Qt widens a thin splitter handle over the panes' edges to make it easier to grab";
    if (rule == Rule::Uncovered && widget->inherits("RecordingPainter"))
        return "the live page's warning pill floats over the waveform";
    if (rule == Rule::Fits && (widget->inherits("HLabel") || widget->inherits("HClickLabel"))) {
        const auto *label = static_cast<const QLabel *>(widget);
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            return "paints its picture scaled to its size";
    }
    const QByteArray name = widget->objectName().toUtf8();
    for (const Named &entry : kNamed) {
        if (entry.rule != rule || name != entry.objectName || !*entry.objectName)
            continue;
        if (!entry.className || widget->inherits(entry.className))
            return entry.reason;
    }
    return nullptr;
}
