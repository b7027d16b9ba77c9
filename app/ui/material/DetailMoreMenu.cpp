/*
 * Builds a popup menu whose entries forward their clicks as signals, and greys out two of them
 * according to what the database and the offline transcription service say about a record. The
 * constructor makes every entry enabled; setRecordId then looks the record up and only takes
 * abilities away. The page width is the one choice acted on here: it is written to the common
 * settings and then announced. Deletion is a widget inside a menu action, so that it can have its
 * own colours.
 */
#include "ui/material/DetailMoreMenu.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "sync/offline/AsrOfflineService.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidgetAction>

namespace {

// The selectors match on object names, so this sheet works only while the menu is called
// DetailMoreMenu; the sheet below depends on pageWidthMenu in the same way.
const QString kDetailMoreMenuStyle = QStringLiteral(
    "QMenu#DetailMoreMenu{background: #eeeeee;border-radius:8px;padding:4px;border:1px solid "
    "#e4e4e4;}QMenu#DetailMoreMenu::item{background: "
    "transparent;border-radius:8px;width:148px;height:36px;padding-left:10px;font:14px;}QMenu#DetailMoreMenu::item:"
    "selected:!disabled{background: #cccccc;border-radius:8px;padding-left:10px;}QMenu#DetailMoreMenu::icon{padding-"
    "left:18px;}QMenu#DetailMoreMenu::right-arrow{width:16px;height:16px;margin-right:4px;border-image:url(:/img/"
    "Resources/image/menue_two_right.png);}QMenu#DetailMoreMenu::separator{height:1px;background-color:#dbdbdb;"
    "margin-bottom:5px;margin-top:5px;}");
const QString kDetailMoreWidthStyle = QStringLiteral(
    "QMenu#pageWidthMenu{background: #eeeeee;border-radius:8px;padding-left:4px;padding-top:-4px;border:1px solid "
    "#e4e4e4;margin-left:12px;}QMenu#pageWidthMenu::item{background: "
    "transparent;border-radius:8px;width:148px;height:36px;padding-left:8px;font:14px;}QMenu#pageWidthMenu::item:"
    "selected{background: #cccccc;border-radius:8px;padding-left:8px;}QMenu#pageWidthMenu::indicator:unchecked "
    "{width:20px;height:20px;}QMenu#pageWidthMenu::indicator:checked "
    "{width:20px;height:20px;border-image:url(:/img/Resources/image/ic_check.png);}");

// The translucent background lets the corners outside the 8 px border radius show what lies
// behind; without it they would be painted as a square. The system frame and shadow are switched
// off because they would follow that square too.
void detailMoreMenuLook(QMenu *menu)
{
    menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

DetailMoreMenu::DetailMoreMenu(QWidget *parent) : QMenu(parent)
{
    detailMoreMenuLook(this);
    // 192 wide rather than 172: "Distinguish speaker" beside its icon reaches the 172 px
    // menu's edge; 20 px more give it the room on its right that the other entries have.
    setFixedSize(192, 200);
    setObjectName(QStringLiteral("DetailMoreMenu"));
    setStyleSheet(kDetailMoreMenuStyle);
    // QMenu hides the tooltips of its actions by default; without this the "No content" hint set
    // in setRecordId would not appear.
    setToolTipsVisible(true);
    m_role = addAction(QIcon(QStringLiteral(":/img/Resources/image/ic_role_w.png")), tr("Distinguish speaker"));
    m_translate = addAction(QIcon(QStringLiteral(":/img/Resources/image/ic_trans_to_w.png")), tr("Translate"));
    QAction *move = addAction(QIcon(QStringLiteral(":/img/Resources/image/ic_group_edit.png")), tr("Move group"));
    connect(m_role, &QAction::triggered, this, &DetailMoreMenu::sg_role);
    connect(m_translate, &QAction::triggered, this, &DetailMoreMenu::sg_trans2F);
    connect(move, &QAction::triggered, this, &DetailMoreMenu::sg_changeCategory);
    buildPageWidthMenu();
    addSeparator();
    addDeleteEntry();
}

// Reads the stored width once, while building, to place the tick. The submenu is a child of this
// menu and is deleted with it.
void DetailMoreMenu::buildPageWidthMenu()
{
    m_pageWidth = new QMenu(tr("Page width"), this);
    detailMoreMenuLook(m_pageWidth);
    m_pageWidth->setFixedSize(178, 88);
    m_pageWidth->setObjectName(QStringLiteral("pageWidthMenu"));
    m_pageWidth->setStyleSheet(kDetailMoreWidthStyle);
    m_pageWidth->setIcon(QIcon(QStringLiteral(":/img/Resources/image/ic_group_more.png")));
    const QString stored =
        VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::MaterialWidthType), QStringLiteral("0"));
    QAction *normal = m_pageWidth->addAction(tr("Default"));
    QAction *wide = m_pageWidth->addAction(tr("Wide"));
    normal->setCheckable(true);
    wide->setCheckable(true);
    // A missing or empty setting counts as "0" and ticks Default; "1" ticks Wide. Another value,
    // say "2", ticks neither.
    normal->setChecked(stored == QLatin1String("0") || stored.isEmpty());
    wide->setChecked(stored == QLatin1String("1"));
    connect(normal, &QAction::triggered, this, [this] { chooseWidth(0); });
    connect(wide, &QAction::triggered, this, [this] { chooseWidth(1); });
    addMenu(m_pageWidth);
}

void DetailMoreMenu::addDeleteEntry()
{
    // A menu style sheet cannot colour one single item, so the red text and the pink hover need a
    // real widget. The action takes ownership of it through setDefaultWidget.
    auto *action = new QWidgetAction(this);
    auto *entry = new ClickWidget(this);
    entry->setObjectName(QStringLiteral("widget"));
    entry->setFixedHeight(36);
    entry->setStyleSheet(QStringLiteral(
        "QWidget#widget{border-radius:6px;background:transparent;}QWidget#widget:hover{border-radius:6px;background:#"
        "FADBDB;}"));
    auto *row = new QHBoxLayout(entry);
    row->setSpacing(6);
    row->setContentsMargins(8, 8, 8, 8);
    auto *icon = new HLabel(entry);
    icon->setFixedSize(18, 18);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_delete_w.png")));
    row->addWidget(icon);
    auto *text = new QLabel(tr("Delete record"), entry);
    text->setStyleSheet(QStringLiteral("color: red; font-size: 14px;"));
    row->addWidget(text);
    row->addStretch();
    action->setDefaultWidget(entry);
    addAction(action);
    // The entry passes its clicks on, so the menu triggers the action and closes.
    connect(action, &QAction::triggered, this, &DetailMoreMenu::sg_delete);
}

// Stores the width before emitting, so a directly connected slot that reads the setting already
// finds the new value.
void DetailMoreMenu::chooseWidth(int type)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::MaterialWidthType), QString::number(type));
    emit sg_materialWidthChange(type);
}

// Call it once on a fresh menu: nothing here enables an entry again, so a second record would
// inherit the limits of the first. Both lookups run synchronously on the calling thread.
void DetailMoreMenu::setRecordId(QString id)
{
    const Dbmanager *db = Dbmanager::instance();
    const RecordEntity record = db->recordDAO(QStringLiteral("main"), false).load(id);
    const bool noContent = db->sentenceDAO(QStringLiteral("main"), false).loadByRecord(id).isEmpty();
    const QIcon roleOff(QStringLiteral(":/img/Resources/image/ic_role_w_d.png"));
    // Speakers alone are blocked here. A record with sentences and a running offline task, for
    // example, loses "Distinguish speaker" but can still be translated.
    if (AsrOfflineService::instance()->hasTask(id) || record.ONLYRECORD != 0) {
        m_role->setEnabled(false);
        m_role->setIcon(roleOff);
    }
    // Without sentences, or with a record type of 4 and above, both entries go grey, whatever the
    // check above decided. The tooltip is the same in either case.
    if (noContent || record.RECORDTYPE > 3) {
        m_role->setEnabled(false);
        m_role->setIcon(roleOff);
        m_translate->setEnabled(false);
        m_translate->setIcon(QIcon(QStringLiteral(":/img/Resources/image/ic_trans_to_w_d.png")));
        m_translate->setToolTip(tr("No content"));
    }
}
