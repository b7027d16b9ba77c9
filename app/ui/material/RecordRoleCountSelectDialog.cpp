/*
 * Shows the stored speaker count in a selector, opens a menu of counts below it and announces the
 * choice on OK. The setting itself carries the choice between the steps: onCountSelected() writes
 * it, while openCountMenu() and confirm() read it afresh, so no member holds a pending count. The
 * option objects are created once with the view and lent to each menu. The selector switches to
 * its open look with the menu and back when the menu hides.
 */
#include "ui/material/RecordRoleCountSelectDialog.h"

#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/entity/RoleCountEntity.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/NormalComboxListMenu.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>

#include <memory>

namespace {

// Shared by getView() and setClosedLook(), so that a selector whose menu has closed looks just
// like a freshly built one.
const char kRoleCountSelectorStyle[] =
    "ClickWidget{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 4px;}ClickWidget:hover{"
    "background: #CCCCCC;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 4px;}";
const char kRoleCountTextStyle[] = "background: rgba(0, 0, 0, 0);color: #111111;";

// Reads the setting on each call, with the default for a count not stored yet; callers therefore
// see a pick made a moment ago.
QString roleCountStored()
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::RecordRoleCount),
                                                   QLatin1String(SettingKeys::RecordRoleCountDefault));
}

} // namespace

RecordRoleCountSelectDialog::RecordRoleCountSelectDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("RecordRoleCountSelectDialog"));
}

RecordRoleCountSelectDialog::~RecordRoleCountSelectDialog()
{
    // The menu keeps pointers to the options; it goes first.
    delete m_menu;
    // The dialog owns the options from getView() on; they are plain pointers in a list, so nothing
    // else here frees them.
    qDeleteAll(m_options);
}

void RecordRoleCountSelectDialog::getView()
{
    // Building twice would append every option a second time and stack a second layout on the
    // root.
    if (m_selector)
        return;
    root->setFixedSize(416, 220);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Distinguish speaker"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(16);
    auto *hint = new QLabel(tr("Select the number of speakers"), root);
    hint->setProperty("class", QStringLiteral("t_14"));
    hint->setStyleSheet(QStringLiteral("color: #555555;"));
    column->addWidget(hint);
    column->addSpacing(8);

    // The list is typed by the base class because the menu takes it that way. Only role counts go
    // in, which is what makes the casts back to RoleCountEntity valid later.
    for (RoleCountEntity *option : RoleCountEntity::options())
        m_options.append(option);
    // A temporary entity made from the stored text, needed just for its name; it is freed when
    // this method returns.
    const std::unique_ptr<RoleCountEntity> current(RoleCountEntity::fromValue(roleCountStored()));

    m_selector = new ClickWidget(root);
    m_selector->setObjectName(QStringLiteral("selector"));
    m_selector->setFixedSize(200, 32);
    m_selector->setStyleSheet(QLatin1String(kRoleCountSelectorStyle));
    auto *selectorLine = new QHBoxLayout(m_selector);
    selectorLine->setSpacing(0);
    selectorLine->setContentsMargins(12, 3, 6, 3);
    m_selectorText = new QLabel(current->name, m_selector);
    m_selectorText->setObjectName(QStringLiteral("selectorText"));
    m_selectorText->setProperty("class", QStringLiteral("t_13"));
    m_selectorText->setStyleSheet(QLatin1String(kRoleCountTextStyle));
    m_selectorArrow = new HLabel(m_selector);
    m_selectorArrow->setObjectName(QStringLiteral("selectorArrow"));
    m_selectorArrow->setFixedSize(16, 16);
    m_selectorArrow->setScaledContents(true);
    m_selectorArrow->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    m_selectorArrow->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_arrow_down_nor_16.png")));
    selectorLine->addWidget(m_selectorText);
    selectorLine->addStretch();
    selectorLine->addWidget(m_selectorArrow);
    column->addWidget(m_selector);
    column->addSpacing(32);

    // Created without a parent; addLayout() below hands it to the column, which then owns it.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new ClickLabel(root);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("class", QStringLiteral("t_13"));
    cancel->setAlignment(Qt::AlignCenter);
    cancel->setText(tr("Cancel"));
    cancel->setMinimumSize(50, 32);
    cancel->setStyleSheet(QStringLiteral(
        "ClickLabel{color: #111111;background: #F9F9F9;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;padding: 7px 12px;}ClickLabel:hover{color: #111111;background: #CCCCCC;border: "
        "0.5px solid rgba(0, 0, 0, 0.08);border-radius: 6px;border-style:outset;}"));
    auto *ok = new ClickLabel(root);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setProperty("class", QStringLiteral("t_13"));
    ok->setAlignment(Qt::AlignCenter);
    ok->setText(tr("OK"));
    ok->setFixedSize(50, 32);
    ok->setStyleSheet(QStringLiteral(
        "ClickLabel{color: #F4F4F4;background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #4F9AF6;border: 0.5px solid rgba(0, "
        "0, 0, 0.08);border-radius: 6px;border-style:outset;}"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    connect(m_selector, &ClickWidget::clicked, this, &RecordRoleCountSelectDialog::openCountMenu);
    connect(cancel, &ClickLabel::clicked, this, &RecordRoleCountSelectDialog::closePop);
    // Chains one signal to another: a confirmation from the base dialog fires the OK label's
    // clicked signal and so runs confirm() just as a mouse click does.
    connect(this, &RecordRoleCountSelectDialog::sg_confirmBase, ok, &ClickLabel::clicked);
    connect(ok, &ClickLabel::clicked, this, &RecordRoleCountSelectDialog::confirm);
}

void RecordRoleCountSelectDialog::openCountMenu()
{
    // The method is public and can be called before getView(), when there is no selector to open
    // from.
    if (!m_selector)
        return;
    m_selector->setStyleSheet(QStringLiteral(
        "ClickWidget{background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 4px;}"));
    m_selectorText->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #EEEEEE;"));
    m_selectorArrow->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_arrow_down_sel_16.png")));
    // The menu is a window of its own, so it is placed in screen coordinates, not in those of the
    // dialog.
    const QPoint corner = m_selector->mapToGlobal(QPoint(0, 0));
    LOG_LINE(QStringLiteral("title click: %1,%2").arg(corner.x()).arg(corner.y()));

    // At most one menu exists at a time. The previous one stays alive after hiding, until the next
    // opening or the destructor; deleting null on the first opening does nothing.
    delete m_menu;
    m_menu = new NormalComboxListMenu(this);
    const std::unique_ptr<RoleCountEntity> stored(RoleCountEntity::fromValue(roleCountStored()));
    const ComboxBaseEntity *current = nullptr;
    // The stored entity is a separate object from the options, so they are matched by count and
    // not by pointer. The match must be the list's own object; with no match, null is passed on as
    // the current option.
    for (ComboxBaseEntity *option : m_options)
        if (static_cast<RoleCountEntity *>(option)->count == stored->count)
            current = option;
    m_menu->initWidget(m_options, current);
    m_menu->setObjectName(QStringLiteral("role-count"));
    // 50 pixels wider than the selector: 200 + 50 gives 250.
    m_menu->setFixedSize(m_selector->width() + 50, 220);
    m_menu->setStyleSheet(QStringLiteral("QMenu#role-count{background: #DDDDDD;border: 0.5px solid #EBEBEB;border-radius: 8px;}"));
    connect(m_menu, &NormalComboxListMenu::normalComboxListItemSelected, this, &RecordRoleCountSelectDialog::onCountSelected);
    // The menu hides after a pick as well as when dismissed, so this one connection restores the
    // closed look in both cases.
    connect(m_menu, &QMenu::aboutToHide, this, &RecordRoleCountSelectDialog::setClosedLook);
    // Leaves a gap of 4 pixels below the selector: with its corner at (300, 400) and a height of
    // 32, the menu opens at (300, 436).
    m_menu->move(corner.x(), corner.y() + m_selector->height() + 4);
    m_menu->show();
}

void RecordRoleCountSelectDialog::onCountSelected(int index)
{
    // The menu reports a row; one outside the options changes nothing.
    if (index < 0 || index >= m_options.size())
        return;
    const auto *option = static_cast<const RoleCountEntity *>(m_options.at(index));
    m_selectorText->setText(option->name);
    m_selectorText->adjustSize();
    // Stored as decimal text, the form confirm() parses: a count of 3 becomes "3".
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordRoleCount), QString::number(option->count));
}

void RecordRoleCountSelectDialog::setClosedLook()
{
    m_selector->setStyleSheet(QLatin1String(kRoleCountSelectorStyle));
    m_selectorText->setStyleSheet(QLatin1String(kRoleCountTextStyle));
    m_selectorArrow->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_arrow_down_nor_16.png")));
}

void RecordRoleCountSelectDialog::confirm()
{
    closePop();
    // Stored text that is no integer is announced as 0: "4" emits 4, "abc" emits 0.
    bool ok = false;
    const int count = roleCountStored().toInt(&ok);
    emit sg_roleCount(ok ? count : 0);
}
