/*
 * Builds the caption window's two-row toolbar and handles its clicks. Buttons that leave the
 * window go through handOver, while stop and mute go to the device controller. A font or opacity
 * pick copies the chosen row into m_currentFont or m_currentAlpha and emits a signal, and
 * onFontSizeChanged and onAlphaChanged then carry that stored choice into the label, the settings
 * and the drawing. buildToolbar reads m_width, both option lists and both current entities while
 * it builds, so these must be filled first. The two menus share one set of methods, in which the
 * font flag selects the entity, the styles and the member struct.
 */
#include "ui/suspend/SuspendView.h"

#include "config/ConfigModel.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/AsrScrollArea.h"
#include "ui/transClick.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// Paths are Latin-1 literals, and the ":/" prefix makes Qt read from the embedded resources. A
// path that does not resolve yields a null pixmap rather than an error, so a mistyped name shows
// up as an empty icon.
QPixmap image(const char *path)
{
    return QPixmap(QLatin1String(path));
}

// Either string may be null. Without a name no stylesheet can address the label by id; without a
// file the picture comes later, from setMenuLook for the menu icons and from refreshMute for the
// microphone.
HLabel *icon(QWidget *parent, const char *name, const char *file)
{
    auto *label = new HLabel(parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    // The fixed size carries the button geometry: a 16 by 16 icon inside margins of 8 at the sides
    // and 4 above and below fills 32 by 24, the size of the recording and mute buttons. A change
    // here means changing those too.
    label->setFixedSize(16, 16);
    label->setMargin(0);
    if (file)
        label->setPixmap(image(file));
    return label;
}

// With an owner the layout is installed on that widget. With null it stays free and must be nested
// through addLayout, which hands it to the outer layout.
QHBoxLayout *row(QWidget *owner, const QMargins &margins, int spacing)
{
    auto *layout = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// Copies the row at index into current when it holds another value; whether it did. A row at
// or past the end changes nothing.
template <typename Entity>
bool choose(const QList<Entity *> &list, int index, int Entity::*value, Entity *current)
{
    // Negative indexes are refused too, because QList::at requires an index inside the list.
    if (index < 0 || index >= list.size())
        return false;
    const Entity *chosen = list.at(index);
    // One field decides. A row with the same value but another label counts as unchanged, and the
    // current entity then keeps its old label and name.
    if (chosen->*value == current->*value)
        return false;
    // Logged before the copy, since afterwards the old label is gone.
    LOG_LINE(QStringLiteral("list item selected, old %1").arg(current->labelText()));
    *current = *chosen;
    // The row was copied by value, so current keeps its address and never points into the list.
    // The menus are handed that address.
    return true;
}

// A QList of derived pointers does not convert to a QList of base pointers, although each pointer
// does. The result holds the same entities in the same order, so a row number means the same in
// both; ownership stays with the view's list.
template <typename Entity>
QList<ComboxBaseEntity *> options(const QList<Entity *> &list)
{
    QList<ComboxBaseEntity *> result;
    for (Entity *entity : list)
        result << entity;
    return result;
}

} // namespace

// Creates every toolbar widget and stores those that are updated later in members. Meant to run
// once: a second call would create a second toolbar and point the members at it.
QWidget *SuspendView::buildToolbar()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    // An explicitly hidden child stays hidden when its window is shown, so the toolbar does not
    // appear until something shows it.
    m_toolbar->hide();
    m_toolbar->resize(m_width, ToolbarHeight);
    m_toolbar->setFixedHeight(ToolbarHeight);
    m_toolbar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(m_toolbar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QHBoxLayout *first = row(nullptr, QMargins(16, 8, 16, 2), 0);
    first->addWidget(buildRecordingButton(m_toolbar));
    first->addSpacing(10);
    QHBoxLayout *live = row(nullptr, QMargins(0, 0, 0, 0), 4);
    live->addWidget(buildLiveButton(m_toolbar));
    first->addLayout(live);
    first->addSpacing(10);
    // The returned struct must land in the member that matches the font flag, because the button's
    // and menu's handlers look it up there on each click.
    m_fontMenu = buildMenuButton(m_toolbar, "cw_font", true);
    first->addWidget(m_fontMenu.button);
    first->addSpacing(10);
    m_alphaMenu = buildMenuButton(m_toolbar, "cw_alpha", false);
    first->addWidget(m_alphaMenu.button);
    // Takes up the spare width, so the buttons stay together at the left as the window widens.
    first->addStretch();
    column->addLayout(first);

    QHBoxLayout *second = row(nullptr, QMargins(16, 8, 16, 8), 24);
    QHBoxLayout *left = row(nullptr, QMargins(8, 0, 0, 0), 8);
    QHBoxLayout *asrIcon = row(nullptr, QMargins(0, 4, 0, 0), 0);
    asrIcon->addWidget(icon(m_toolbar, "asr-ic", ":/img/Resources/image/ic_recording_asr_white.png"), 1, Qt::AlignLeft);
    left->addLayout(asrIcon);
    m_languageStrip = new AsrScrollArea(m_toolbar);
    m_languageStrip->setFixedHeight(28);
    left->addWidget(m_languageStrip, 0, Qt::AlignVCenter);
    m_translationIcon = icon(m_toolbar, "trans-icon", ":/img/Resources/image/ic_marsTotransdisable.png");
    left->addWidget(m_translationIcon);
    // Created under the window, but nesting this row in the toolbar's column reparents it to the
    // toolbar, so it shows and hides with the rest.
    m_translationChip = new transClick(this, 2);
    left->addWidget(m_translationChip);
    left->addStretch(1);
    QHBoxLayout *right = row(nullptr, QMargins(0, 0, 0, 0), 8);
    m_muteButton = new ClickWidget(m_toolbar);
    m_muteButton->setObjectName(QStringLiteral("mute"));
    m_muteButton->setFixedSize(32, 24);
    m_muteButton->setToolTip(tr("Microphone"));
    // The assignment inside the call sets m_muteIcon while the icon is being added. It has no
    // picture until refreshMute runs.
    row(m_muteButton, QMargins(8, 4, 8, 4), 0)->addWidget(m_muteIcon = icon(m_muteButton, "mute-ic", nullptr));
    right->addWidget(m_muteButton);
    right->addWidget(buildFinishButton(m_toolbar), 0, Qt::AlignRight);
    second->addLayout(left);
    second->addLayout(right);
    // Nesting the finished row here gives the widgets in its inner rows their final parent, the
    // toolbar.
    column->addLayout(second);

    connect(m_languageStrip, &AsrScrollArea::clicked, this, [this] { handOver(QStringLiteral("recordSettingDialog")); });
    connect(m_translationChip, &transClick::clicked, this, [this] { handOver(QStringLiteral("translationSetting")); });
    // Closing the chip writes a default-constructed language to the configuration model. The
    // handler itself changes neither the chip nor the caption layout.
    connect(m_translationChip, &transClick::translatedClosed, this,
            [this] { m_configModel->setTranslateLanguage(LanguageListEntiy()); });
    connect(m_muteButton, &ClickWidget::clicked, this, &SuspendView::onMuteClicked);
    return m_toolbar;
}

ClickWidget *SuspendView::buildRecordingButton(QWidget *parent)
{
    auto *button = new ClickWidget(parent);
    button->setObjectName(QStringLiteral("recording"));
    button->setFixedSize(32, 24);
    button->setToolTip(tr("Recording mode"));
    button->setStyleSheet(QStringLiteral("ClickWidget#recording{background: rgba(0, 0, 0, 0);border-radius: "
                                         "4px;}ClickWidget#recording:hover{background: #444444;border-radius: 4px;}"));
    row(button, QMargins(8, 4, 8, 4), 4)->addWidget(icon(button, "recording-ic", ":/img/Resources/image/ic_arrow_lt.png"));
    connect(button, &ClickWidget::clicked, this, &SuspendView::onRecordingModeClicked, Qt::UniqueConnection);
    return button;
}

// Fills m_liveButton and m_liveText besides returning the button. The width is left open, so the
// translated text decides it.
ClickWidget *SuspendView::buildLiveButton(QWidget *parent)
{
    m_liveButton = new ClickWidget(parent);
    m_liveButton->setObjectName(QStringLiteral("live"));
    m_liveButton->setFixedHeight(24);
    m_liveButton->setToolTip(tr("Live stream"));
    m_liveButton->setStyleSheet(QStringLiteral("ClickWidget#live{background: rgba(0, 0, 0, 0);border-radius: "
                                               "4px;}ClickWidget#live:hover{background: #444444;border-radius: 4px;}"));
    QHBoxLayout *inner = row(m_liveButton, QMargins(8, 4, 8, 4), 4);
    inner->addWidget(icon(m_liveButton, "live-ic", ":/img/Resources/image/ic_recording_live_c.png"));
    m_liveText = new QLabel(tr("Live stream"), m_liveButton);
    m_liveText->setObjectName(QStringLiteral("live-txt"));
    m_liveText->setProperty("class", QStringLiteral("t_12"));
    // The disabled colour needs no code of its own: disabling m_liveButton also disables its child
    // label, which brings this rule into effect.
    m_liveText->setStyleSheet(QStringLiteral("QLabel#live-txt{color: #999999;}QLabel#live-txt:hover{color: "
                                             "#EEEEEE;}QLabel#live-txt:disabled{color: #555555;}"));
    inner->addWidget(m_liveText);
    connect(m_liveButton, &ClickWidget::clicked, this, [this] {
        if (m_liveButton->isEnabled())
            handOver(QStringLiteral("RecordShareSetting"));
    }, Qt::UniqueConnection);
    return m_liveButton;
}

// The name must be "cw_font" with font true and "cw_alpha" with font false, because the
// stylesheets in setMenuLook select the button by these ids. The menu is a child of the window,
// not of the button.
SuspendView::MenuButton SuspendView::buildMenuButton(QWidget *parent, const char *name, bool font)
{
    MenuButton menu;
    menu.button = new ClickWidget(parent);
    menu.button->setObjectName(QLatin1String(name));
    menu.button->setFixedHeight(24);
    menu.button->setProperty("class", QStringLiteral("t_12"));
    QHBoxLayout *inner = row(menu.button, QMargins(8, 4, 8, 4), 4);
    menu.icon = icon(menu.button, nullptr, nullptr);
    menu.text = new QLabel(font ? m_currentFont.labelText() : m_currentAlpha.labelText(), menu.button);
    menu.text->setObjectName(font ? QStringLiteral("lblfontsize") : QStringLiteral("lblalpha"));
    menu.text->setProperty("class", QStringLiteral("t_12"));
    menu.arrow = new QLabel(menu.button);
    menu.arrow->setFixedSize(8, 8);
    menu.arrow->setScaledContents(true);
    inner->addWidget(menu.icon);
    inner->addWidget(menu.text);
    inner->addWidget(menu.arrow);

    menu.menu = new NormalComboxListMenu(this);
    if (font)
        menu.menu->initWidget(options(m_fontList), &m_currentFont);
    else
        menu.menu->initWidget(options(m_alphaList), &m_currentAlpha);
    menu.menu->setObjectName(font ? QStringLiteral("fontMenu") : QStringLiteral("alphaMenu"));
    menu.menu->setFixedWidth(112);
    menu.menu->setFixedHeight(204);
    menu.menu->setStyleSheet(font ? QStringLiteral("QMenu#fontMenu{background: #DDDDDD;border: 0.5px solid "
                                                   "#EBEBEB;border-radius: 8px;}")
                                  : QStringLiteral("QMenu#alphaMenu{background: #DDDDDD;border: 0.5px solid "
                                                   "#EBEBEB;border-radius: 8px;}"));
    // Takes the local struct, as the member is not assigned until this method returns.
    setMenuLook(menu, font, false);

    // Captures the flag instead of the struct: the local is gone by the time of a click, while the
    // member is looked up afresh.
    connect(menu.button, &ClickWidget::clicked, this, [this, font] { openMenu(font ? m_fontMenu : m_alphaMenu, font); },
            Qt::UniqueConnection);
    // QMenu emits this however the menu gets closed, by a pick, Escape or a click elsewhere, so
    // the closed look and m_menuOpen are restored in one place.
    connect(menu.menu, &QMenu::aboutToHide, this, [this, font] {
        m_menuOpen = false;
        setMenuLook(font ? m_fontMenu : m_alphaMenu, font, false);
    });
    if (font)
        connect(menu.menu, &NormalComboxListMenu::normalComboxListItemSelected, this,
                &SuspendView::onFontListItemSelected, Qt::UniqueConnection);
    else
        connect(menu.menu, &NormalComboxListMenu::normalComboxListItemSelected, this,
                &SuspendView::onAlphaListItemSelected, Qt::UniqueConnection);
    return menu;
}

// setStyleSheet replaces the whole previous sheet, so each state spells out its full style. The
// open state has no hover rule, which keeps the highlight steady under the pointer.
void SuspendView::setMenuLook(const MenuButton &menu, bool font, bool open)
{
    if (font) {
        menu.button->setStyleSheet(
            open ? QStringLiteral("ClickWidget#cw_font{background: #1B7AEC;border-radius: 6px;}")
                 : QStringLiteral("ClickWidget#cw_font{background: rgba(0, 0, 0, 0);border-radius: "
                                  "4px;}ClickWidget#cw_font:hover{background: #444444;border-radius: 4px;}"));
        menu.text->setStyleSheet(
            open ? QStringLiteral("QLabel#lblfontsize{background: rgba(0, 0, 0, 0);color: #F4F4F4;}")
                 : QStringLiteral("QLabel#lblfontsize{color: #999999;}QLabel#lblfontsize:hover{color: #EEEEEE;}"));
        menu.icon->setPixmap(image(open ? ":/img/Resources/image/ic_suspend_fontsize_white_select.png" : ":/img/Resources/image/ic_suspend_fontsize_white_nor.png"));
    } else {
        menu.button->setStyleSheet(
            open ? QStringLiteral("ClickWidget#cw_alpha{background: #1B7AEC;border-radius: 6px;}")
                 : QStringLiteral("ClickWidget#cw_alpha{background: rgba(0, 0, 0, 0);border-radius: "
                                  "4px;}ClickWidget#cw_alpha:hover{background: #444444;border: 0.5px solid "
                                  "rgba(255, 255, 255, 0.08);border-radius: 4px;}"));
        menu.text->setStyleSheet(
            open ? QStringLiteral("background: rgba(0, 0, 0, 0);color: #F4F4F4;")
                 : QStringLiteral("QLabel#lblalpha{color: #999999;}QLabel#lblalpha:hover{color: #EEEEEE;}"));
        menu.icon->setPixmap(image(open ? ":/img/Resources/image/ic_suspend_alpha_white_select.png" : ":/img/Resources/image/ic_suspend_alpha_white_nor.png"));
    }
    menu.arrow->setPixmap(image(open ? ":/img/Resources/image/ic_arrow_down_sel_8.png" : ":/img/Resources/image/ic_arrow_down_nor_8.png"));
}

// The menu is placed and its current row checked before it is shown, so it appears finished. The
// button keeps its open look until the menu's aboutToHide handler runs.
void SuspendView::openMenu(const MenuButton &menu, bool font)
{
    m_menuOpen = true;
    setMenuLook(menu, font, true);
    // A menu is a window of its own and takes screen coordinates, not toolbar ones.
    const QPoint at = menu.button->mapToGlobal(QPoint(0, 0));
    // Opens upwards: the menu is 204 high, so 208 leaves a gap of 4 above the button. With the
    // button's top at 500 the menu spans 292 to 496. Change this together with the height set in
    // buildMenuButton.
    menu.menu->move(at.x(), at.y() - 208);
    if (font)
        menu.menu->setCheckedItem(&m_currentFont);
    else
        menu.menu->setCheckedItem(&m_currentAlpha);
    menu.menu->show();
}

ClickWidget *SuspendView::buildFinishButton(QWidget *parent)
{
    auto *button = new ClickWidget(parent);
    button->setObjectName(QStringLiteral("finish"));
    button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    button->setFixedHeight(24);
    // Margins, icon and spacing use 8 + 16 + 4 + 8 = 36, which leaves at least 48 for the text.
    button->setMinimumWidth(84);
    button->setToolTip(tr("Finish recording"));
    button->setStyleSheet(QStringLiteral("ClickWidget{background: #DF3B3B;border-radius: "
                                         "4px;}ClickWidget:hover{background: #792020;border-radius: 4px;}"));
    QHBoxLayout *inner = row(button, QMargins(8, 4, 8, 4), 0);
    HLabel *stop = icon(button, nullptr, ":/img/Resources/image/ic_recording_stop_big.png");
    stop->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    inner->addWidget(stop);
    inner->addSpacing(4);
    auto *text = new QLabel(tr("Finish recording"), button);
    text->setFixedHeight(18);
    text->setProperty("class", QStringLiteral("t_12"));
    text->setStyleSheet(QStringLiteral("color: #F4F4F4;"));
    inner->addWidget(text, 1);
    connect(button, &ClickWidget::clicked, this, [this] {
        LOG_LINE(QStringLiteral("suspend stop clicked"));
        // Asks the device controller to stop; this handler neither hides nor closes the window.
        m_vorxManager->stopRecord();
    }, Qt::UniqueConnection);
    return button;
}

void SuspendView::onRecordingModeClicked()
{
    handOver(QStringLiteral("comming"));
    // Calling an empty std::function throws, so a missing reader counts as -1, no recording.
    const int recordType = m_recording.recordType ? m_recording.recordType() : -1;
    // Type 0 gives K0051 and type 1 gives K0054; the rest, including 3 and -1, fall to K0084.
    const QString id = recordType == 0 ? UsageEvent::K0051 : recordType == 1 ? UsageEvent::K0054 : UsageEvent::K0084;
    OpcodeManager::instance()->addEvent(id, {{UsageEventParam::Mode, QStringLiteral("full")}});
}

void SuspendView::onFontListItemSelected(int index)
{
    LOG_LINE(QStringLiteral("onFontListItemSelected %1").arg(index));
    // Picking the row already in use emits nothing, so there is no relayout, settings write or
    // usage event.
    if (choose(m_fontList, index, &FontSizeComboxEntity::size, &m_currentFont)) {
        emit sg_fontSizeChanged();
        OpcodeManager::instance()->addEvent(UsageEvent::K0055,
                                            {{UsageEventParam::Font, QString::number(m_currentFont.size)}});
    }
}

void SuspendView::onAlphaListItemSelected(int index)
{
    LOG_LINE(QStringLiteral("onAlphaListItemSelected %1").arg(index));
    // Same rule as for the font: a repeated pick is silent. The event carries the percentage as
    // text, for example "60%".
    if (choose(m_alphaList, index, &AlphaComboxEntity::alpha, &m_currentAlpha)) {
        emit sg_alphaChanged();
        OpcodeManager::instance()->addEvent(
            UsageEvent::K0056, {{UsageEventParam::Transparency, QString::number(m_currentAlpha.alpha) + QLatin1Char('%')}});
    }
}

void SuspendView::onFontSizeChanged()
{
    m_fontMenu.text->setText(m_currentFont.labelText());
    // The font is stored by its name, not its size, whereas onAlphaChanged stores the number.
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::SuspendFontSize), m_currentFont.name);
    updateViewSizeFirst(false);
    resizeView();
}

// Expects m_currentAlpha to hold the new choice already. It affects the caption background and
// leaves the toolbar's colour alone.
void SuspendView::onAlphaChanged()
{
    m_alphaMenu.text->setText(m_currentAlpha.labelText());
    // Turns a percentage into Qt's 0 to 255 range with integer division, which rounds down: 60
    // gives 15300 / 100 = 153, and 50 gives 12750 / 100 = 127. Percentages from 0 to 100 stay
    // within the range setAlpha accepts.
    m_captionAlpha = quint16(m_currentAlpha.alpha * 255 / 100);
    m_captionBackground.setAlpha(m_captionAlpha);
    // Stores the percentage rather than the converted value, so the rounding above never reaches
    // the settings.
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::SuspendAlpha),
                                            QString::number(m_currentAlpha.alpha));
    // Nothing changes size, so a scheduled repaint is enough.
    update();
}

void SuspendView::onMuteClicked()
{
    // The look follows the dongle's MUTE report, not the click.
    m_vorxManager->setMute(!m_muted);
    // This handler does not write m_muted itself; true is reported as On and false as Off.
    const QString state = m_muted ? UsageEventValue::On : UsageEventValue::Off;
    const int recordType = m_recording.recordType ? m_recording.recordType() : -1;
    // Type 0 has its own id and all others share K0085; unlike the recording mode click, type 1 is
    // not told apart.
    OpcodeManager::instance()->addEvent(recordType == 0 ? UsageEvent::K0050 : UsageEvent::K0085,
                                        {{UsageEventParam::State, state}});
}

// Derives tooltip, style and icon from m_muted alone, so it can be repeated freely; whoever
// changes m_muted has to call it for the button to follow.
void SuspendView::refreshMute()
{
    // Null until buildToolbar has run. Checking the button covers the icon as well, since both are
    // created there together.
    if (!m_muteButton)
        return;
    if (m_muted) {
        m_muteButton->setToolTip(tr("Muted - Click to switch"));
        m_muteButton->setStyleSheet(QStringLiteral(
            "ClickWidget#mute{background: #221414;border: 0.5px solid rgba(255, 255, 255, 0.12);border-radius: "
            "4px;}ClickWidget#mute:hover{background: #792020;border: 0.5px solid rgba(255, 255, 255, "
            "0.12);border-radius: 4px;}"));
        m_muteIcon->setPixmap(image(":/img/Resources/image/ic_recording_mute_d.png"));
    } else {
        // Replaces the neutral "Microphone" tooltip that buildToolbar sets, as the muted branch
        // does too.
        m_muteButton->setToolTip(tr("Unmuted - Click to switch"));
        m_muteButton->setStyleSheet(QStringLiteral(
            "ClickWidget#mute{background: rgba(0, 0, 0, 0);border: 0.5px solid rgba(255, 255, 255, "
            "0.12);border-radius: 4px;}ClickWidget#mute:hover{background: #444444;border: 0.5px solid rgba(255, 255, "
            "255, 0.12);border-radius: 4px;}"));
        m_muteIcon->setPixmap(image(":/img/Resources/image/ic_recording_mute_white_n.png"));
    }
}
