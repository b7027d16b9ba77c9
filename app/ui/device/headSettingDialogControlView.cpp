/*
 * Shows the touch gestures of the connected earbuds as rows with a left and a right selector,
 * split over two tabs. A device type report swaps in a stack of pages, built on first use of that
 * type and then kept in a cache. A touch report goes out as a signal to which the selectors
 * listen, and each works out its own text. Choosing a function sends it to the device controller
 * and leaves the label alone, so the text on show comes from reports and not from clicks. Rows
 * must therefore exist before the report that is to fill them.
 */
#include "ui/device/headSettingDialogControlView.h"

#include "core/options/TarvexTouchEntity.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "device/beans/headset/HeadsetTouchSettingBean.h"
#include "device/presets/TouchFunctionName.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/NormalComboxListMenu.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QStackedWidget>

using E = EquipmentNamespace;

namespace {

const char kTouchSelectedTab[] = "color:#F4F4F4;background:#086DE6;border-radius:4px;";
const char kTouchOtherTab[] = "color:rgba(0, 0, 0, 0.64);background:rgba(0, 0, 0, 0);";
const char kTouchArrowNormal[] = ":/img/Resources/image/ic_arrow_down_nor_16.png";
const char kTouchArrowSelected[] = ":/img/Resources/image/ic_arrow_down_sel_16.png";

// Both styles name ClickWidget, so the border and fill do not spread to the labels inside. The
// selected style has no hover rule, which keeps an open selector blue while the pointer is over
// it.
QString touchSelectorStyle(bool selected)
{
    return selected ? QStringLiteral("ClickWidget{background:#086DE6;border:0.5px solid rgba(0, 0, 0, 0.08);border-radius:8px;}")
                    : QStringLiteral("ClickWidget{background:#DDDDDD;border:0.5px solid rgba(0, 0, 0, 0.08);border-radius:8px;}"
                                     "ClickWidget:hover{background:#CCCCCC;}");
}

// The background is transparent so that the selector's own fill shows behind the text.
QString touchValueStyle(bool selected)
{
    return selected ? QStringLiteral("color:#EEEEEE;background:transparent;") : QStringLiteral("color:#111111;background:transparent;");
}

// The style arguments go through fromLatin1 and must stay plain Latin-1, while the text is a
// QString because translations can hold any script.
QLabel *touchText(QWidget *parent, const QString &text, const char *styleClass, const char *style)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("class", QString::fromLatin1(styleClass));
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// The same gesture outside calls: the key name without its last "_" part, or -1.
int touchOutsideCallKey(int key)
{
    // Works on the enum's key names, so renaming a key changes the result. A key called "A_B_C" is
    // looked up as "A_B" and gives that key's value; an unknown value has an empty name and, like
    // a name without "_", gives -1.
    const QMetaEnum keys = QMetaEnum::fromType<E::TouchKeyType>();
    const QString name = QString::fromLatin1(keys.valueToKey(key));
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    if (name.isEmpty() || cut <= 0)
        return -1;
    bool ok = false;
    const int shorter = keys.keyToValue(name.left(cut).toLatin1().constData(), &ok);
    return ok ? shorter : -1;
}

} // namespace

// One selectable or fixed side of a gesture row.
struct headSettingDialogControlView::Side
{
    TouchTypeEntity entity;
    int side = TouchTypeEntity::Left;
    ClickWidget *selector = nullptr;
    QLabel *value = nullptr;
    QLabel *arrow = nullptr;
    NormalComboxListMenu *menu = nullptr;
    QList<ComboxBaseEntity *> functions; // owned

    ~Side() { qDeleteAll(functions); }
    // The key under which this side's gesture is both reported and set. Any side value other than
    // Right counts as Left.
    int actionType() const { return side == TouchTypeEntity::Right ? entity.rightActionType() : entity.leftActionType(); }
};

headSettingDialogControlView::headSettingDialogControlView(QWidget *parent)
    : QWidget(parent), m_manager(VorxManager::instance())
{
    connect(m_manager->vorxModel()->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &headSettingDialogControlView::onConnectDevicePropertyIDChanged);
    initWidget();
}

// Members are destroyed after this body but before QWidget deletes its children. Left to that
// order, the menus would still hold lists whose entries the sides had already deleted. A read-only
// side has a null menu, which delete accepts.
headSettingDialogControlView::~headSettingDialogControlView()
{
    // The menus go before the functions they list.
    for (const auto &side : m_sides)
        delete side->menu;
}

// Page 0 belongs to the music tab and page 1 to the call tab; selectTab and rebuildPages rely on
// this order and on each page having a QVBoxLayout.
QStackedWidget *headSettingDialogControlView::makePages()
{
    auto *pages = new QStackedWidget(this);
    for (int i = 0; i < 2; ++i) {
        auto *page = new QWidget(pages);
        auto *column = new QVBoxLayout(page);
        column->setSpacing(16);
        column->setContentsMargins(0, 0, 0, 0);
        pages->addWidget(page);
    }
    return pages;
}

void headSettingDialogControlView::initWidget()
{
    // A second run would add a duplicate set of widgets and connections.
    if (m_built)
        return;
    m_built = true;
    auto *column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->setContentsMargins(0, 8, 0, 0);

    QLabel *title = touchText(this, tr("Control"), "t_18_m", "color:#111111;");
    title->setFixedHeight(25);
    title->setMinimumWidth(36);
    column->addWidget(title);

    auto *body = new QVBoxLayout;
    body->setSpacing(8);
    body->setContentsMargins(0, 0, 0, 8);
    auto *tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("tab"));
    tabs->setFixedSize(110, 38);
    tabs->setAttribute(Qt::WA_StyledBackground);
    tabs->setStyleSheet(QStringLiteral("QWidget#tab{background:rgba(0, 0, 0, 0.08);border-radius:7px;}"));
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setSpacing(8);
    tabRow->setContentsMargins(3, 3, 3, 3);
    m_musicTab = new ClickLabel(tabs);
    m_musicTab->setText(tr("Music"));
    m_callTab = new ClickLabel(tabs);
    m_callTab->setText(tr("Call"));
    for (ClickLabel *tab : {m_musicTab, m_callTab}) {
        tab->setFixedSize(48, 32);
        tab->setProperty("class", QStringLiteral("t_14"));
        tab->setAlignment(Qt::AlignCenter);
        tabRow->addWidget(tab);
    }
    // The tabs call selectTab, which reads m_currentPages at the time of the click, so they keep
    // working after rebuildPages has put another stack in place.
    connect(m_musicTab, &ClickLabel::clicked, this, [this] { selectTab(0); });
    connect(m_callTab, &ClickLabel::clicked, this, [this] { selectTab(1); });
    body->addWidget(tabs);

    m_pagesHolder = new QHBoxLayout;
    m_pagesHolder->setSpacing(0);
    m_pagesHolder->setContentsMargins(0, 8, 0, 8);
    // An empty stack fills the place until a device type is known. It is cached under 0, so type 0
    // would find it and get no rows.
    m_currentPages = makePages();
    m_pageCache.insert(0, m_currentPages);
    m_pagesHolder->addWidget(m_currentPages);
    body->addLayout(m_pagesHolder);
    body->addWidget(touchText(this, tr("Failed to wake up Siri or system assistant on the computer"), "t_12", "color:#999999;"));
    column->addLayout(body);

    auto *line = new QLabel(this);
    line->setFixedSize(508, 2);
    line->setScaledContents(true);
    line->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/split_Line.png")));
    column->addWidget(line);

    // Must come after m_currentPages is set, since selectTab uses it without a null check.
    selectTab(0);
    connect(this, &headSettingDialogControlView::sg_refreshUI, this, &headSettingDialogControlView::rebuildPages);
}

void headSettingDialogControlView::selectTab(int page)
{
    m_musicTab->setStyleSheet(QString::fromLatin1(page == 0 ? kTouchSelectedTab : kTouchOtherTab));
    m_callTab->setStyleSheet(QString::fromLatin1(page == 1 ? kTouchSelectedTab : kTouchOtherTab));
    m_currentPages->setCurrentIndex(page);
}

// Rows are built once for a type; on a later return to it the cached ones are shown again and
// touchType() is not read. Selectors in hidden stacks stay connected and go on following touch
// reports.
void headSettingDialogControlView::rebuildPages()
{
    // Done before the early return below, so a repeated report of the same type also brings the
    // view back to the music tab.
    selectTab(0);
    HeadsetModel *earbuds = m_manager->vorxModel()->connectDevice();
    const int type = int(earbuds->equipmentType());
    if (!m_pageCache.contains(type)) {
        QStackedWidget *pages = makePages();
        pages->hide();
        m_pageCache.insert(type, pages);
        for (const TouchTypeEntity &te : *earbuds->touchType()) {
            QWidget *page = pages->widget(te.tab() ? 0 : 1);
            static_cast<QVBoxLayout *>(page->layout())->addWidget(createLineWidget(te));
        }
        // The stretch goes in after the last row and takes up the spare height, which keeps the
        // rows together at the top.
        for (int i = 0; i < 2; ++i)
            static_cast<QVBoxLayout *>(pages->widget(i)->layout())->addStretch();
    }
    QStackedWidget *pages = m_pageCache.value(type);
    if (pages == m_currentPages)
        return;
    // The previous pages stay in the cache, unshown, for a return to their earbud type.
    m_pagesHolder->removeWidget(m_currentPages);
    m_currentPages->hide();
    m_currentPages->setCurrentIndex(0);
    pages->setCurrentIndex(0);
    m_pagesHolder->addWidget(pages);
    pages->show();
    m_currentPages = pages;
}

// The row starts as a child of this view and is moved under its page when the caller adds it to
// the page's layout.
QWidget *headSettingDialogControlView::createLineWidget(TouchTypeEntity te)
{
    auto *row = new QWidget(this);
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(row);
    column->setSpacing(8);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *title = touchText(row, te.showInfo(), "t_16_m", "color:#555555;");
    title->setMinimumWidth(100);
    title->setFixedHeight(32);
    column->addWidget(title);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    QLabel *left = touchText(row, tr("Left"), "t_14", "color:#555555;");
    left->setFixedHeight(32);
    line->addWidget(left);
    line->addSpacing(24);
    line->addWidget(makeSelector(row, te, TouchTypeEntity::Left));
    line->addSpacing(48);
    QLabel *right = touchText(row, tr("Right"), "t_14", "color:#555555;");
    right->setFixedHeight(32);
    line->addWidget(right);
    line->addSpacing(24);
    line->addWidget(makeSelector(row, te, TouchTypeEntity::Right));
    line->addStretch();
    column->addLayout(line);
    return row;
}

// Creates the Side record, wires its signals and hands it to m_sides; the returned widget belongs
// to the row. A read-only side gets no arrow, menu or click handler, so s->arrow and s->menu stay
// null and openMenu must not be called for it.
QWidget *headSettingDialogControlView::makeSelector(QWidget *row, const TouchTypeEntity &te, int sideIndex)
{
    auto side = std::make_unique<Side>();
    Side *s = side.get();
    // A copy, because the handlers below use the entity long after the caller's one is gone.
    s->entity = te;
    s->side = sideIndex;
    const bool readonly = sideIndex == TouchTypeEntity::Right ? te.rightReadonly() : te.leftReadonly();

    s->selector = new ClickWidget(row);
    s->selector->setObjectName(sideIndex == TouchTypeEntity::Right ? QStringLiteral("touch-right") : QStringLiteral("touch-left"));
    s->selector->setFixedSize(172, 32);
    s->selector->setStyleSheet(touchSelectorStyle(false));
    auto *box = new QHBoxLayout(s->selector);
    box->setSpacing(0);
    box->setContentsMargins(12, 6, 8, 6);
    s->value = touchText(s->selector, QString(), "t_14", "");
    s->value->setStyleSheet(touchValueStyle(false));
    box->addWidget(s->value, 1);

    if (readonly) {
        s->value->setText(te.readonlyFunctionName(sideIndex));
    } else {
        s->arrow = new QLabel(s->selector);
        s->arrow->setFixedSize(16, 16);
        s->arrow->setScaledContents(true);
        s->arrow->setPixmap(QPixmap(QString::fromLatin1(kTouchArrowNormal)));
        box->addWidget(s->arrow);
        te.functionEntities(s->functions, sideIndex);
        s->menu = new NormalComboxListMenu(this);
        s->menu->initWidget(s->functions, nullptr);
        s->menu->setFixedSize(222, 220);
        s->menu->setStyleSheet(QStringLiteral("background:#DDDDDD;border:0.5px solid #EBEBEB;border-radius:8px;"));
        connect(s->selector, &ClickWidget::clicked, this, [this, s] { openMenu(s); });
        // Undoes the look set by openMenu. It hangs on the hiding of the menu, so it runs both
        // after a choice and when the menu is dismissed without one.
        connect(s->menu, &QMenu::aboutToHide, this, [s] {
            s->selector->setStyleSheet(touchSelectorStyle(false));
            s->value->setStyleSheet(touchValueStyle(false));
            s->arrow->setPixmap(QPixmap(QString::fromLatin1(kTouchArrowNormal)));
        });
        // The index refers to s->functions, the same list the menu was filled from, so the two
        // must keep the same order. The cast needs every entry to be a TarvexTouchEntity.
        connect(s->menu, &NormalComboxListMenu::normalComboxListItemSelected, this, [this, s](int index) {
            if (index < 0 || index >= s->functions.size())
                return;
            // The label waits for the earbuds' next report.
            m_manager->setHeadsetTouch(s->actionType(), static_cast<TarvexTouchEntity *>(s->functions.at(index))->function);
        });
    }
    // Read-only sides listen too, so a report can replace the fixed name set above. With the label
    // as context, the connection ends when the label is destroyed.
    connect(this, &headSettingDialogControlView::sg_refreshTouchSetting, s->value, [this, s](const QVariant &info) {
        const QMap<int, int> report = info.value<HeadsetTouchSettingBean>().touchMap();
        s->value->setText(sideText(s->entity, s->side, report, int(m_manager->vorxModel()->connectDevice()->equipmentType())));
    });
    QWidget *selector = s->selector;
    m_sides.push_back(std::move(side));
    return selector;
}

void headSettingDialogControlView::openMenu(Side *side)
{
    side->selector->setStyleSheet(touchSelectorStyle(true));
    side->value->setStyleSheet(touchValueStyle(true));
    side->arrow->setPixmap(QPixmap(QString::fromLatin1(kTouchArrowSelected)));
    const QPoint topLeft = side->selector->mapToGlobal(QPoint(0, 0));
    // A menu is a window of its own, so it is placed in screen coordinates. With the selector's
    // top at 500 and its height of 32, the menu starts at 536, leaving a gap of 4.
    side->menu->move(topLeft.x(), topLeft.y() + side->selector->height() + 4);
    // Passed on each opening, because a report may have changed the label since the last one.
    side->menu->setCurrentText(side->value->text());
    side->menu->show();
}

// Picks the text in three steps: the function reported for the gesture itself, else one derived
// from the same gesture outside calls, else the fixed read-only name when neither is in the
// report.
QString headSettingDialogControlView::sideText(const TouchTypeEntity &te, int side, const QMap<int, int> &report, int earbudType)
{
    const int key = side == TouchTypeEntity::Right ? te.rightActionType() : te.leftActionType();
    if (report.contains(key))
        return touchFunctionName(report.value(key));
    const int outside = touchOutsideCallKey(key);
    if (outside < 0 || !report.contains(outside))
        return te.readonlyFunctionName(side);

    // The outside function decides first: 1 becomes 13, while 8, 9 and 10 stay as they are and
    // anything else becomes 6. The earbud type may then override it. For type 112 and right key
    // 16, an outside value of 8 first gives the name of 8 and ends as that of 13; for type 104,
    // right key 14 ends as that of 6.
    const int v = report.value(outside);
    QString text = touchFunctionName(v == 1 ? 13 : (v == 8 || v == 9 || v == 10) ? v : 6);
    // The in-call gestures of these earbuds are fixed whatever the outside gesture does.
    const int base = side == TouchTypeEntity::Right ? 1 : 0; // right keys are one above the left ones
    const int doubleInCall = 11 + base, tripleInCall = 13 + base, singleInCall = 15 + base;
    if (earbudType == 104 || earbudType == 111) {
        if (key == doubleInCall || key == singleInCall)
            text = touchFunctionName(13);
        else if (key == tripleInCall)
            text = touchFunctionName(6);
    } else if (earbudType == 112 || earbudType == 113) {
        if (key == singleInCall)
            text = touchFunctionName(13);
    }
    return text;
}

// A type change rebuilds the pages only while hasConnectOurHeadset() holds; otherwise the present
// pages stay. A touch report is passed on unopened, and each selector unpacks it for itself.
void headSettingDialogControlView::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    if (propertyID == int(E::DEVICE_TYPE)) {
        if (m_manager->hasConnectOurHeadset())
            emit sg_refreshUI();
    } else if (propertyID == int(E::TOUCH_SETTING)) {
        emit sg_refreshTouchSetting(newValue);
    }
}
