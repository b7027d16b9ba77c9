/*
 * Builds the AI side panel, one shared summary page and a to-do page per record behind a two-way
 * tab switch, and decides what it shows. Loading a record reads it and its to-dos from the
 * database, finds or creates its to-do page, passes the data to both pages and emits
 * sg_setCurrentIndex, whose handler turns to a tab. The widgets are built on first use, so their
 * pointers are null until load or loadData has run. m_todoPages and m_recentIds hold the same ids
 * and must change together: the hash finds a page, the list ranks it for dropIdlePages.
 */
#include "ui/material/MaterialAIView.h"

#include "core/log/LogLine.h"
#include "store/db/Dbmanager.h"
#include "ui/ClickWidget.h"
#include "ui/Toast.h"
#include "ui/material/MaterialAISummaryView.h"
#include "ui/material/MaterialAITodoView.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QStackedLayout>
#include <QStackedWidget>

namespace {

const char kMaterialAIChipOn[] =
    "ClickWidget{background: #086DE6;border: 0.5px solid #0764D4;border-radius: 6px;}"
    "ClickWidget:hover{background: #4F9AF6;border: 0.5px solid #0764D4;border-radius: 6px;}";
const char kMaterialAIChipOff[] =
    "ClickWidget{background: #F9F9F9;border: 0.5px solid #E5E5E5;border-radius: 6px;}"
    "ClickWidget:hover{background: #DDDDDD;border: 0.5px solid #E5E5E5;border-radius: 6px;}";

QLabel *materialAIIcon(const QString &file, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    // Scaled contents fit a picture of another size into the 16 px square; the transparent ground
    // lets the chip's colour show through, on hover too.
    icon->setFixedSize(16, 16);
    icon->setScaledContents(true);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/") + file));
    return icon;
}

// A selected chip: icon and text on blue.
ClickWidget *materialAIChipOn(const QString &icon, const QString &text, QWidget *parent)
{
    auto *chip = new ClickWidget(parent);
    chip->setFixedHeight(30);
    chip->setStyleSheet(QString::fromLatin1(kMaterialAIChipOn));
    auto *row = new QHBoxLayout(chip);
    row->setSpacing(4);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(materialAIIcon(icon, chip));
    auto *label = new QLabel(text, chip);
    label->setProperty("class", QStringLiteral("t_13"));
    label->setStyleSheet(QStringLiteral("color: #F4F4F4; background: transparent;"));
    row->addWidget(label);
    return chip;
}

// A chip that is not selected, or the return button: an icon on grey.
ClickWidget *materialAIChipOff(const QString &icon, QSize size, int vMargin, QWidget *parent)
{
    auto *chip = new ClickWidget(parent);
    chip->setFixedSize(size);
    chip->setStyleSheet(QString::fromLatin1(kMaterialAIChipOff));
    auto *row = new QHBoxLayout(chip);
    // The margins leave exactly the icon's 16 px: a 32 x 30 chip with vMargin 7 gives 32 - 16 wide
    // and 30 - 14 high, the 32 x 32 return button needs vMargin 8.
    row->setContentsMargins(8, vMargin, 8, vMargin);
    row->addWidget(materialAIIcon(icon, chip));
    return chip;
}

} // namespace

MaterialAIView::MaterialAIView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialAIView"));
}

void MaterialAIView::load()
{
    initWidget();
    show();
}

void MaterialAIView::initWidget()
{
    if (m_built)
        return;
    // load and loadData both come through here, in either order; the flag keeps the second call
    // from building another set of widgets.
    m_built = true;

    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setLineWidth(1);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("color: rgba(249, 249, 249, 1);"));
    outer->addWidget(line);

    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("root"));
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet(QStringLiteral("QWidget#root{background: #F9F9F9;}"));
    root->resize(264, 700);
    root->setMinimumWidth(264);
    outer->addWidget(root, 1);

    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(8, 24, 8, 0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 8, 8, 8);
    auto *tab = new QWidget(root);
    tab->setObjectName(QStringLiteral("tab"));
    tab->setAttribute(Qt::WA_StyledBackground);
    tab->setStyleSheet(QStringLiteral("QWidget#tab{background: #EEEEEE;border-radius: 8px;}"));
    tab->setMinimumWidth(128);
    tab->setFixedHeight(34);
    auto *chips = new QHBoxLayout(tab);
    chips->setSpacing(4);
    chips->setContentsMargins(2, 2, 2, 2);
    m_summarySel = materialAIChipOn(QStringLiteral("ic_material_summary_white.png"), tr("summary"), tab);
    m_summarySel->setObjectName(QStringLiteral("summarySelected"));
    m_summaryOff = materialAIChipOff(QStringLiteral("ic_material_summary_black.png"), QSize(32, 30), 7, tab);
    m_summaryOff->setObjectName(QStringLiteral("summaryUnselected"));
    m_todoSel = materialAIChipOn(QStringLiteral("ic_material_todo_white.png"), tr("To-do list"), tab);
    m_todoSel->setObjectName(QStringLiteral("todoSelected"));
    m_todoOff = materialAIChipOff(QStringLiteral("ic_material_todo_black.png"), QSize(32, 30), 7, tab);
    m_todoOff->setObjectName(QStringLiteral("todoUnselected"));
    // All four chips share the row. A hidden widget takes no room in a layout, so showing one chip
    // of each pair looks like a single switch.
    for (ClickWidget *chip : {m_summarySel, m_summaryOff, m_todoSel, m_todoOff})
        chips->addWidget(chip);
    m_summarySel->hide();
    m_todoOff->hide();
    header->addWidget(tab);
    header->addStretch();
    auto *back = materialAIChipOff(QStringLiteral("ic_material_ai_return_black.png"), QSize(32, 32), 8, root);
    back->setObjectName(QStringLiteral("aiReturn"));
    header->addWidget(back);
    column->addLayout(header);

    auto *sepRow = new QHBoxLayout;
    sepRow->setContentsMargins(8, 8, 8, 8);
    auto *sep = new QWidget(root);
    sep->setFixedHeight(1);
    sep->setAttribute(Qt::WA_StyledBackground);
    sep->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.08);"));
    sepRow->addWidget(sep);
    column->addLayout(sepRow);

    auto *content = new QWidget(root);
    content->setObjectName(QStringLiteral("contentwi"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("QWidget#contentwi{background: #F9F9F9;}"));
    content->setMinimumSize(248, 633);
    m_pages = new QStackedLayout(content);
    m_pages->setSpacing(0);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_summary = new MaterialAISummaryView(content);
    m_todoStack = new QStackedWidget(content);
    // The order of these two calls fixes the page numbers that showSummary, showTodo and resetPage
    // use: 0 is the summary, 1 the stack of to-do pages.
    m_pages->addWidget(m_summary);
    m_pages->addWidget(m_todoStack);
    m_pages->setCurrentIndex(0);
    column->addWidget(content, 1);

    // With two tabs, a click on the selected chip goes to the other tab, just as a click on the
    // unselected one does.
    connect(m_summaryOff, &ClickWidget::clicked, this, &MaterialAIView::showSummary);
    connect(m_todoSel, &ClickWidget::clicked, this, &MaterialAIView::showSummary);
    connect(m_todoOff, &ClickWidget::clicked, this, &MaterialAIView::showTodo);
    connect(m_summarySel, &ClickWidget::clicked, this, &MaterialAIView::showTodo);
    connect(back, &ClickWidget::clicked, this, &MaterialAIView::sg_return);
    // The panel listens to its own signal, so loadData and an outside emitter turn the tab by the
    // same path. Every index other than 0 means the to-do tab.
    connect(this, &MaterialAIView::sg_setCurrentIndex, this, [this](int index) {
        if (index == 0)
            showSummary();
        else
            showTodo();
    });
    // The leading true marks the summary as the sender; to-do pages are connected with false when
    // loadData creates them.
    connect(m_summary, &MaterialAISummaryView::sg_toast, this,
            [this](bool isShow, bool isCompleted, QString tip) { onPageToast(true, isShow, isCompleted, tip); });
    LOG_LINE(QStringLiteral("MaterialAIView built"));
}

void MaterialAIView::showSummary()
{
    m_summarySel->show();
    m_todoOff->show();
    m_summaryOff->hide();
    m_todoSel->hide();
    m_pages->setCurrentIndex(0);
}

void MaterialAIView::showTodo()
{
    m_todoSel->show();
    m_summaryOff->show();
    m_summarySel->hide();
    m_todoOff->hide();
    m_pages->setCurrentIndex(1);
}

void MaterialAIView::loadData(QStringList recordIds, QString key)
{
    Q_UNUSED(key)
    if (recordIds.isEmpty())
        return;
    // loadData may come before load, and everything below needs the stacks.
    initWidget();
    const QString id = recordIds.first();
    m_recordId = id;
    const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(id);
    // To-dos are looked up by the remote id, while the pages are kept by the local one.
    const QList<RecordTodoEntity> todos =
        Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false).loadByRecord(record.REMOTEID);

    MaterialAITodoView *page = m_todoPages.value(id);
    if (!page) {
        // The signal is connected only when a page is made. Connecting a reused page again would
        // raise its toast once for every visit.
        page = new MaterialAITodoView(m_todoStack);
        m_todoStack->addWidget(page);
        m_todoPages.insert(id, page);
        connect(page, &MaterialAITodoView::sg_toast, this,
                [this](bool isShow, bool isCompleted, QString tip) { onPageToast(false, isShow, isCompleted, tip); });
    }
    // Moves the id to the front without leaving a duplicate: A, B, C becomes C, A, B when C is
    // shown again.
    m_recentIds.removeOne(id);
    m_recentIds.prepend(id);
    m_todoStack->setCurrentWidget(page);
    page->loadData(id, record, todos);
    m_summary->loadData(id, record);
    // The shown record now stands at index 0, below KeptTodoPages, so its own page cannot be
    // dropped.
    dropIdlePages();
    // The to-do tab opens only for a record that has to-dos and no summary; with both or neither
    // the summary opens. A refresh of the shown record also ends here and picks the tab anew.
    emit sg_setCurrentIndex(record.SUMMARY.isEmpty() && !todos.isEmpty() ? 1 : 0);
}

void MaterialAIView::dropIdlePages()
{
    // Runs from the oldest id down, so removeAt shifts only entries already visited. With five ids
    // the loop looks at indexes 4 and 3; a busy page at 4 stays, leaving four until a later
    // loadData finds it idle.
    for (int i = m_recentIds.size() - 1; i >= KeptTodoPages; --i) {
        const QString id = m_recentIds.at(i);
        MaterialAITodoView *page = m_todoPages.value(id);
        // A page whose extraction has not been stored yet stays, so its result shows.
        if (page && page->isBusy())
            continue;
        m_recentIds.removeAt(i);
        m_todoPages.remove(id);
        if (page) {
            // removeWidget takes the page off the stack without deleting it. deleteLater then
            // waits for the event loop, so a call still running inside the page can finish.
            m_todoStack->removeWidget(page);
            page->deleteLater();
        }
    }
}

void MaterialAIView::resetPage()
{
    // The stack does not exist before initWidget has run.
    if (m_pages)
        m_pages->setCurrentIndex(0);
}

void MaterialAIView::onRecordRefresh(RecordEntity entity)
{
    // Only the record on screen is reloaded; another one's refresh waits for its selection.
    if (entity.ID.isEmpty() || entity.ID != m_recordId)
        return;
    // Only the id of the entity is used: loadData reads the record and its to-dos from the
    // database again.
    loadData(QStringList{entity.ID}, QString());
}

void MaterialAIView::onPageToast(bool fromSummary, bool isShow, bool isCompleted, const QString &tip)
{
    // A panel of width 0 is folded away, so the user cannot see the result in it and is told by
    // toast whatever isShow says. Otherwise a to-do message needs isShow true, a summary message
    // needs it false.
    const bool collapsed = width() == 0;
    const bool shown = fromSummary ? (!isShow || collapsed) : (isShow || collapsed);
    if (shown)
        Toast::instance()->show(isCompleted ? 1 : 2, tip);
}
