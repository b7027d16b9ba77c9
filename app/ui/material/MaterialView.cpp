/*
 * Assembles the library page in steps and coordinates its three panels. The detail and the
 * floating buttons are built once, on load or on the first addSubView, whichever comes first; the
 * list and the AI panel arrive from outside through addSubView, and the list has to come first
 * because the splitter is built when the AI panel arrives. Signals between the panels are joined
 * here, so a selection in the list reaches the detail and the AI panel. m_aiOpen records whether
 * the AI panel counts as open and m_grewBy the width asked for it; opening, returning, resizing
 * and record changes all work on these two.
 */
#include "ui/material/MaterialView.h"

#include "core/log/LogLine.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/Toast.h"
#include "ui/ViewNameEnum.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialListView.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QSplitter>

namespace {

// The inner arg calls fill the %1 of base first; the outer call then replaces %1 to %4 in a single
// pass. The rules select by object name, so name must equal the button's objectName.
QString materialButtonStyle(const QString &name, const QString &normal, const QString &hover, const QString &disabled)
{
    const QString base = QStringLiteral("background:rgba(0, 0, 0, 0);image:url(:/img/Resources/image/%1)");
    return QStringLiteral("HClickLabel#%1{%2}HClickLabel#%1:hover{%3}HClickLabel#%1:disabled{%4}")
        .arg(name, base.arg(normal), base.arg(hover), base.arg(disabled));
}

// image is a base name: "ic_detail_save" gives ic_detail_save.png and ic_detail_save_hover.png,
// while disabledImage is a full file name. The x of 900 and the given y are provisional until
// placeOverlayButtons moves the button.
HClickLabel *materialOverlayButton(QWidget *parent, const QString &name, const QString &image,
                                   const QString &disabledImage, const QString &tip, int y)
{
    auto *button = new HClickLabel(parent);
    button->setObjectName(name);
    button->setEnabled(true);
    button->setStyleSheet(materialButtonStyle(name, image + QStringLiteral(".png"),
                                              image + QStringLiteral("_hover.png"), disabledImage));
    button->setGeometry(900, y, 40, 40);
    button->setToolTip(tip);
    return button;
}

} // namespace

MaterialView::MaterialView(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MaterialView"));
    resize(700, 724);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setStyleSheet(QString());
    setWindowTitle(tr("Form"));
}

QWidget *MaterialView::listView() const
{
    return m_list;
}

QWidget *MaterialView::aiView() const
{
    return m_materialAIView;
}

void MaterialView::load()
{
    initWidget();
    show();
}

// Runs from load and from addSubView, so a child view that arrives before load still finds the
// detail and the buttons; m_built makes the later calls harmless. The starting width is 300 + 664
// + 30 = 994.
void MaterialView::initWidget()
{
    if (m_built)
        return;
    m_built = true;
    resize(kListMin + kDetailMin + 30, 724);

    m_detail = new MaterialDetailControl(this);
    m_detail->initWidget();
    m_detail->setMinimumWidth(kDetailMin);
    // "0", also the default, caps the detail at 816; other values lift the cap to 9999.
    // on_panelChange applies the same choice while the page is running.
    const QString widthType =
        VorxSetting::instance()->getValue(QStringLiteral("common"), QStringLiteral("material_width_type"), QStringLiteral("0"));
    m_detail->setMaximumWidth(widthType == QLatin1String("0") ? kDetailNarrowMax : kDetailWideMax);

    // m_aiButton is created further down, so neither this signal nor the next one may fire before
    // initWidget has finished.
    connect(m_detail, &MaterialDetailControl::sg_edit, this, [this](bool edit) {
        m_aiButton->setVisible(!edit);
        emit sg_edit(edit);
    });
    connect(m_detail, &MaterialDetailControl::sg_externalLabelHide, this, &MaterialView::applyRecordType);

    // A transparent child of the detail that catches clicks while it is shown and answers them
    // with a hint.
    m_cover = new ClickWidget(m_detail);
    m_cover->setObjectName(QStringLiteral("detail-edit-cover"));
    m_cover->setStyleSheet(QStringLiteral("QWidget#detail-edit-cover{background:rgba(0, 0, 0, 0)}"));
    m_cover->hide();
    connect(m_cover, &ClickWidget::clicked, this,
            [] { Toast::instance()->show(2, tr("Save or exit the edit mode first")); });

    m_saveButton = materialOverlayButton(this, QStringLiteral("detail-save"), QStringLiteral("ic_detail_save"),
                                         QStringLiteral("ic_detail_save_hover.png"), tr("Save"), 604);
    m_saveButton->hide();
    m_editButton = materialOverlayButton(this, QStringLiteral("detail-edit"), QStringLiteral("ic_detail_edit_in"),
                                         QStringLiteral("ic_detail_edit_in_disabled.png"), tr("Edit"), 660);
    m_editButton->hide();
    // Shares its place with the save button; the sg_edit handler hides it during an edit.
    m_aiButton = materialOverlayButton(this, QStringLiteral("detailAI"), QStringLiteral("ic_detail_ai_in"),
                                       QStringLiteral("ic_detail_ai_in_disabled.png"), QStringLiteral("nerbo AI"), 604);
    m_aiButton->show();

    m_detail->setExternalLabels(m_cover, m_editButton, m_saveButton);
    connect(m_aiButton, &HClickLabel::clicked, this, &MaterialView::openAi);
    LOG_LINE(QStringLiteral("MaterialView built"));
}

// The pointer must have been an IBaseView pointer before it became void*, since static_cast does
// not adjust the address of another type. The dynamic_cast then finds the concrete view; a view of
// the wrong class leaves the member null and the case ends early.
void MaterialView::addSubView(void *subview, QString subname)
{
    initWidget();
    auto *view = static_cast<IBaseView *>(subview);
    LOG_LINE(QStringLiteral("addSubView %1").arg(subname));
    switch (viewNameToEnum(subname)) {
    case ViewNameEnumClass::MATERIALLIST: {
        m_list = dynamic_cast<MaterialListView *>(view);
        if (!m_list)
            return;
        m_list->setParent(this);
        m_list->setMinimumWidth(kListMin);
        m_list->setMaximumWidth(kListMax);
        m_list->load();
        m_list->show();
        m_list->setWindowFlags(windowFlags());
        // The AI panel gets the new ids even while it is hidden.
        connect(m_list, &MaterialListView::recordDetail, m_detail, [this](QStringList id, QString key) {
            m_detail->load(id, key);
            if (m_materialAIView)
                m_materialAIView->loadData(id, QString());
        });
        // A search ends the open state through loadList but does not hide the panel;
        // on_CloseAiView deals with a panel left visible this way.
        connect(m_list, &MaterialListView::sg_inSearch, m_detail, [this] {
            if (!m_aiOpen)
                return;
            m_detail->setHeaderHidden(false);
            m_aiButton->show();
            loadList();
        });
        connect(m_detail, &MaterialDetailControl::sg_deleteRecord, m_list, &MaterialListView::onRecordDelete);
        connect(m_detail, &MaterialDetailControl::sg_recordRefresh, m_list, &MaterialListView::onRecordRefresh);
        connect(m_detail, &MaterialDetailControl::sg_categoryChange, m_list, &MaterialListView::onCategoryChange);
        connect(m_detail, &MaterialDetailControl::sg_panelChange, this, &MaterialView::on_panelChange);
        m_list->setExternalWidgets(m_cover, m_editButton, m_saveButton);
        break;
    }
    case ViewNameEnumClass::MATERIALAI: {
        m_materialAIView = dynamic_cast<MaterialAIView *>(view);
        if (!m_materialAIView)
            return;
        m_materialAIView->setParent(this);
        m_materialAIView->setMinimumWidth(kAiMin);
        m_materialAIView->setMaximumWidth(kAiMax);
        m_materialAIView->load();
        m_materialAIView->show();
        m_materialAIView->setWindowFlags(windowFlags());
        connect(m_detail, &MaterialDetailControl::sg_recordRefresh, m_materialAIView, &MaterialAIView::onRecordRefresh);
        connect(m_materialAIView, &MaterialAIView::sg_return, this, &MaterialView::onAiReturn);
        // Without a list there is nothing to split: the panel stays hidden and no splitter is
        // made.
        if (!m_list) {
            m_materialAIView->hide();
            return;
        }

        auto *column = new QVBoxLayout(this);
        m_splitter = new QSplitter(Qt::Horizontal, this);
        column->addWidget(m_splitter);
        m_splitter->setEnabled(true);
        m_splitter->setHandleWidth(1);
        m_splitter->setStyleSheet(QStringLiteral(
            "QSplitter::handle{background-color:#e5e5e5;margin:0px; }QSplitter::handle:hover{background-color:#336df4;"
            "margin:0px;}QSplitter::handle:pressed{background-color:#336df4;margin:0px;}"));
        // Hidden explicitly beforehand, because QSplitter shows a widget it is given unless it was
        // explicitly hidden.
        m_materialAIView->hide();
        m_splitter->addWidget(m_list);
        // The detail has a maximum width and the splitter pane should not: this wrapper takes the
        // spare width and shows it as background around the detail.
        auto *background = new QWidget(m_splitter);
        background->setObjectName(QStringLiteral("detailBackgroundWidget"));
        background->setAttribute(Qt::WA_StyledBackground);
        background->setStyleSheet(QStringLiteral("QWidget#detailBackgroundWidget{background: #F9F9F9;}"));
        auto *row = new QHBoxLayout(background);
        row->addWidget(m_detail);
        m_splitter->addWidget(background);
        m_splitter->addWidget(m_materialAIView);
        // Handles 1 and 2 are the two dividers; QSplitter keeps handle 0 hidden. The hover
        // attribute lets the :hover colour follow the mouse.
        m_splitter->handle(1)->setAttribute(Qt::WA_Hover);
        m_splitter->handle(2)->setAttribute(Qt::WA_Hover);
        for (int i = 0; i < 3; ++i)
            m_splitter->setCollapsible(i, false);
        // Extra width goes to the middle pane.
        m_splitter->setStretchFactor(1, 10);
        placeOverlayButtons(width(), height());
        // The splitter was created after the buttons and would lie above them, so they are lifted
        // back to the top.
        m_editButton->raise();
        m_saveButton->raise();
        m_aiButton->raise();
        break;
    }
    default:
        break;
    }
}

// Keeps the buttons 65 px left of the page edge, or of the AI panel when that is visible. On a
// page of 1324 by 724 with a panel of 360, x is 1324 - 360 - 65 = 899, the edit button sits at y
// 659 and the other two at 607. The check for m_list also covers resizes before the page is built,
// when there is no cover or button yet.
void MaterialView::placeOverlayButtons(int width, int height)
{
    if (!m_list)
        return;
    const int a = m_materialAIView && m_materialAIView->isVisible() ? m_materialAIView->width() : 0;
    // The cover lies over the detail's header, in the detail's own coordinates.
    m_cover->setGeometry(0, 0, m_detail->width(), 88);
    m_editButton->move(width - a - 65, height - 65);
    m_saveButton->move(width - a - 65, height - 117);
    m_aiButton->move(width - a - 65, height - 117);
}

// Above kThreePanelWidth (300 + 664 + 360 = 1324) the request is 1; otherwise it is the panel's
// own width. m_aiOpen is set in loadAI, after the request, so during a fresh opening
// on_CanShowAiView still returns at once.
void MaterialView::openAi()
{
    if (!m_materialAIView)
        return;
    m_detail->setHeaderHidden(true);
    m_materialAIView->show();
    m_aiButton->hide();
    if (width() > kThreePanelWidth) {
        emit sg_addPanel(1);
    } else {
        const int asked = m_materialAIView->width();
        emit sg_addPanel(asked);
        // Set after the emit: if the request resizes the page at once, resizeEvent resets m_grewBy
        // to 0 and would wipe an earlier assignment.
        m_grewBy = asked;
    }
    loadAI();
}

// Saves the list's scroll position; loadList is the counterpart that restores it.
void MaterialView::loadAI()
{
    if (!m_materialAIView)
        return;
    m_aiOpen = true;
    m_materialAIView->loadData(m_detail->getRecordIds(), QString());
    m_list->saveVerscrollHeight();
}

// The m_aiOpen check makes sure that a position is restored once per opening, not on calls without
// one.
void MaterialView::loadList()
{
    if (!m_list || !m_aiOpen)
        return;
    m_aiOpen = false;
    m_list->restoreVerscrollHeight();
}

// If the opening asked for 360 and the page has not been resized since, -360 goes out; after a
// resize m_grewBy is 0 and -1 goes out. The buttons are placed last, when the hidden panel no
// longer counts.
void MaterialView::onAiReturn()
{
    m_detail->setHeaderHidden(false);
    m_aiButton->show();
    loadList();
    m_materialAIView->hide();
    // The window gives back what the opening asked for, no more.
    emit sg_addPanel(m_grewBy > 0 ? -m_grewBy : -1);
    placeOverlayButtons(width(), height());
}

// Reloads the list and clears m_aiOpen directly, so unlike loadList it restores no scroll
// position.
void MaterialView::loadSubView(QString name)
{
    LOG_LINE(QStringLiteral("loadSubView %1").arg(name));
    if (name != QLatin1String("MATERIALLIST") || !m_list)
        return;
    m_detail->setHeaderHidden(false);
    m_aiButton->show();
    m_list->reloadList();
    m_aiOpen = false;
}

// Measures an open AI panel against the page width: at 1323 the panel is hidden and -1 sent, at
// 1324 it is left alone and 1 sent.
void MaterialView::on_CanShowAiView()
{
    if (!m_aiOpen)
        return;
    if (width() < kThreePanelWidth) {
        m_detail->setHeaderHidden(false);
        m_aiButton->show();
        if (m_materialAIView)
            m_materialAIView->hide();
        emit sg_addPanel(-1);
    } else {
        emit sg_addPanel(1);
    }
    adjustSize();
}

void MaterialView::on_CloseAiView()
{
    if (!m_materialAIView)
        return;
    if (!m_aiOpen) {
        // Left visible by a path that ended the open state alone: hidden with the page.
        if (!m_materialAIView->isHidden()) {
            m_materialAIView->hide();
            m_aiButton->show();
        }
        return;
    }
    m_detail->setHeaderHidden(false);
    m_aiButton->show();
    m_materialAIView->hide();
    m_aiOpen = false;
    // A hidden widget keeps its last width, so the size can still be read here. The whole width is
    // given back, whatever m_grewBy holds.
    emit sg_addPanel(-m_materialAIView->width());
}

// May be called before the page is built, hence the check.
void MaterialView::on_panelChange(int type)
{
    if (m_detail)
        m_detail->setMaximumWidth(type != 0 ? kDetailWideMax : kDetailNarrowMax);
}

// With ishide set, just the AI button goes and the rest stays. Otherwise the current record is
// loaded and its type decides: 5 disables the AI button, 6 disables AI and edit. An open panel is
// closed when the record does not allow it and keeps the detail's header hidden when it does; if
// the panel is not open, it is hidden and -1 is sent.
void MaterialView::applyRecordType(bool ishide)
{
    if (ishide) {
        m_aiButton->hide();
        return;
    }
    const RecordEntity record =
        Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(m_detail->getRecordId());
    const bool aiEnabled = record.RECORDTYPE != 5 && record.RECORDTYPE != 6;
    m_aiButton->setEnabled(aiEnabled);
    m_editButton->setEnabled(record.RECORDTYPE != 6);
    if (m_aiOpen) {
        if (!aiEnabled) {
            m_aiButton->show();
            if (m_materialAIView)
                m_materialAIView->hide();
            emit sg_addPanel(-1);
            m_aiOpen = false;
            m_detail->setHeaderHidden(false);
        } else {
            m_detail->setHeaderHidden(true);
        }
        return;
    }
    m_aiButton->show();
    m_detail->setHeaderHidden(false);
    if (m_materialAIView)
        m_materialAIView->hide();
    emit sg_addPanel(-1);
}

// Reacts to "updatePanel" alone. For "loginview" the lists, the AI page and the detail are emptied
// before refreshAll, so the old content is gone when the new load starts; "settingview" needs just
// the refresh.
void MaterialView::onPresentDeliverData(QString name, QString data)
{
    LOG_LINE(QStringLiteral("onPresentDeliverData %1 %2").arg(name, data));
    if (data != QLatin1String("updatePanel") || !m_list)
        return;
    if (name == QLatin1String("loginview")) {
        m_list->clearLists();
        if (m_materialAIView)
            m_materialAIView->resetPage();
        m_detail->showEmptyPage();
        m_aiButton->hide();
        m_list->refreshAll();
    } else if (name == QLatin1String("settingview")) {
        m_list->refreshAll();
    }
}

void MaterialView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Any resize, by the user or on request, makes the remembered width obsolete, so onAiReturn
    // will not shrink the window by it.
    m_grewBy = 0;
    placeOverlayButtons(event->size().width(), event->size().height());
}

void MaterialView::hideEvent(QHideEvent *event)
{
    // The page can be hidden before initWidget has created the detail.
    if (m_detail)
        m_detail->pauseMedia();
    QWidget::hideEvent(event);
}
