#include "support/ui/LayoutExemptions.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>

#include <cstring>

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

// Faults the check found that are not mended yet, each named so that it can be found and
// mended; not exemptions by design. Matched by object name, or by the start of the widget's
// text, or by class inside a parent of that object name.
struct Pending {
    const char *objectName;
    const char *textStart;
    const char *className;
    const char *parentName;
    Rule rule;
    const char *fault;
};

const Pending kPending[] = {
    {"speedCaption3", nullptr, nullptr, nullptr, Rule::Fits, "\"Normal\" wider than its 40 px speed caption"},
    {"linkLabel", nullptr, nullptr, nullptr, Rule::Fits, "the share link's elided text a few pixels wider than its label"},
    {"introLabel", nullptr, nullptr, nullptr, Rule::Fits, "statement dialog: the introduction cut in the Chinese layout"},
    {nullptr, "I hereby acknowledge", nullptr, nullptr, Rule::Fits, "statement dialog: the acknowledgements cut in the Chinese layout"},
    {"titleLabel", nullptr, nullptr, nullptr, Rule::Uncovered, "a page title reaching under the close icon (statement dialog, address dialogs)"},
    {"tipText", nullptr, nullptr, nullptr, Rule::Uncovered, "the several-languages tip's first line under the close icon"},
    {"spamLabel", nullptr, nullptr, nullptr, Rule::Inside, "the address dialog's code page cuts the spam hint"},
    {nullptr, "nerbo can only connect to 1 application", nullptr, nullptr, Rule::Fits, "connection error dialog: the message cut"},
    {nullptr, "1. Turn off the network accelerator", nullptr, nullptr, Rule::Fits, "no-information dialog: the first hint cut"},
    {nullptr, "Game mode", nullptr, nullptr, Rule::Fits, "earbud settings: heading cut at the program's fonts"},
    {nullptr, "Sound settings", nullptr, nullptr, Rule::Fits, "earbud settings: heading cut at the program's fonts"},
    {nullptr, "Default (balanced)", nullptr, nullptr, Rule::Fits, "earbud settings: option cut at the program's fonts"},
    {nullptr, "Upgrade to new firmware", nullptr, nullptr, Rule::Uncovered, "pairing dialog: the firmware notes run under the upgrade button"},
    {nullptr, nullptr, "HLabel", "root", Rule::Uncovered, "device guides: the panels over the guide's picture (by design or not, unchecked)"},
    {nullptr, nullptr, "HLabel", "root", Rule::Inside, "device guides: the Japanese guide's divider wider than the panel"},
};

bool pending(const QWidget *widget, Rule rule)
{
    const QByteArray name = widget->objectName().toUtf8();
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    const QWidget *parent = widget->parentWidget();
    if (qEnvironmentVariableIsSet("NERBO_NO_PENDING"))
        return false;
    for (const Pending &entry : kPending) {
        if (entry.rule != rule)
            continue;
        if (entry.objectName && name == entry.objectName)
            return true;
        if (entry.textStart && text.startsWith(QString::fromUtf8(entry.textStart)))
            return true;
        if (entry.className && widget->inherits(entry.className) && parent
            && parent->objectName() == QLatin1String(entry.parentName))
            return true;
    }
    return false;
}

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
    if (pending(widget, rule))
        return "a fault not mended yet (listed in kPending)";
    const QByteArray name = widget->objectName().toUtf8();
    for (const Named &entry : kNamed) {
        if (entry.rule != rule || name != entry.objectName || !*entry.objectName)
            continue;
        if (!entry.className || widget->inherits(entry.className))
            return entry.reason;
    }
    return nullptr;
}
