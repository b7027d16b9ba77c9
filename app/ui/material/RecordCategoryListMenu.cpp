/*
 * Builds and runs the drop-down that lists the groups. setCurrentCategory stores the marked group
 * and calls initWidget, which loads the groups, makes one row for each and adds the two buttons
 * below. The list rows and m_categories share the same order, so a row number is also the index of
 * its group. Both ways of closing, a chosen row and a lost activation, emit categoryClose; a
 * chosen row then also emits categorySelected.
 */
#include "ui/material/RecordCategoryListMenu.h"

#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/Toast.h"
#include "ui/material/RecordCategoryDisplayList.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kCategoryMenuRowHeight = 32;
// Used for the list's height; it is 4 more than the row height, which leaves room for the spacing
// between rows.
constexpr int kCategoryMenuRowPitch = 36;

} // namespace

RecordCategoryListMenu::RecordCategoryListMenu(QWidget *parent) : QMenu(parent)
{
    // Replaces QMenu's popup window type with that of a normal window. The closing on an outside
    // click that comes with a popup is lost by this, and eventFilter takes over that part.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    installEventFilter(this);
}

void RecordCategoryListMenu::setCurrentCategory(RecordCategoryEntity *current)
{
    if (current)
        m_current = *current;
    else
        m_current.reset();
    // Comes after the copy, because createItem reads m_current to place the check. It is meant to
    // run once per menu, since it creates the layout and the list anew.
    initWidget();
}

void RecordCategoryListMenu::initWidget()
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(2, 2, 2, 2);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("categoryList"));
    m_list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(2);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget{background: rgba(0, 0, 0, 0);outline:0px;}QListWidget::item{background: rgba(0, 0, 0, "
        "0);}QListWidget::item:hover{background:#BBBBBB;border-radius: 6px;}QListWidget::item:selected{background:#"
        "BBBBBB;border-radius: 6px;}"));
    connect(m_list, &QListWidget::itemClicked, this, &RecordCategoryListMenu::onItemClick);

    m_categories = RecordCategoryDisplayList::load();
    for (const RecordCategoryEntity &category : qAsConst(m_categories)) {
        QWidget *row = createItem(category);
        auto *item = new QListWidgetItem(m_list);
        m_list->setItemWidget(item, row);
        item->setSizeHint(QSize(row->sizeHint().width(), kCategoryMenuRowHeight));
    }
    // Room for two to six rows: one entry gives 72, four give 144, and ten give 216 with the rest
    // reached by scrolling, as the scroll bars are hidden.
    m_list->setFixedHeight(kCategoryMenuRowPitch * std::clamp(int(m_categories.size()), 2, 6));

    column->addWidget(m_list, 1);
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(2, 2, 2, 2);
    ClickWidget *add = createButton(QStringLiteral("addCategory"), QStringLiteral(":/img/Resources/image/ic_add_floder.png"),
                                    tr("Add group"));
    ClickWidget *manage = createButton(QStringLiteral("manageCategory"),
                                       QStringLiteral(":/img/Resources/image/ic_manage_floader.png"), tr("Manage group"));
    buttons->addWidget(add);
    buttons->addSpacing(8);
    buttons->addWidget(manage);
    column->addLayout(buttons);

    connect(add, &ClickWidget::clicked, this, [this] {
        if (m_categories.size() < MaxGroups)
            emit categoryAdd();
        else
            Toast::instance()->show(2, tr("You can create up to 30 groups"));
    });
    connect(manage, &ClickWidget::clicked, this, &RecordCategoryListMenu::categoryManage);
}

QWidget *RecordCategoryListMenu::createItem(const RecordCategoryEntity &category)
{
    // Created without a parent; setItemWidget in initWidget hands it over to the list.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(8);
    auto *check = new HLabel(row);
    check->setObjectName(QStringLiteral("categoryCheck"));
    check->setFixedSize(16, 16);
    check->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    // With no current group the id is empty, which equals the id of All records, so the check
    // lands on that row.
    const QString marked = m_current ? m_current->CATEGORY_ID : QString();
    if (category.CATEGORY_ID == marked)
        check->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_right.png")));
    auto *name = new QLabel(row);
    name->setObjectName(QStringLiteral("categoryName"));
    name->setFixedHeight(20);
    name->setMargin(0);
    // Names are typed by the user; plain text keeps a name such as <b>x</b> from being rendered as
    // markup.
    name->setTextFormat(Qt::PlainText);
    name->setText(category.CATEGORY_NAME);
    name->setProperty("class", QStringLiteral("t_14"));
    name->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;line-height: 20px;"));
    line->addWidget(check);
    line->addWidget(name);
    return row;
}

ClickWidget *RecordCategoryListMenu::createButton(const QString &objectName, const QString &icon, const QString &text)
{
    auto *button = new ClickWidget(this);
    button->setObjectName(objectName);
    auto *line = new QHBoxLayout(button);
    line->setSpacing(0);
    line->setContentsMargins(14, 4, 14, 4);
    auto *picture = new QLabel(button);
    picture->setFixedSize(16, 16);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(icon));
    picture->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    auto *label = new QLabel(text, button);
    label->setProperty("class", QStringLiteral("t_12"));
    label->setStyleSheet(QStringLiteral("color: #111111;"));
    line->addWidget(picture);
    line->addSpacing(4);
    line->addWidget(label);
    line->addStretch();
    button->setStyleSheet(QStringLiteral(
        "ClickWidget{border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 4px;}ClickWidget:hover{background: "
        "#BBBBBB;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 4px;}"));
    return button;
}

void RecordCategoryListMenu::onItemClick(QListWidgetItem *)
{
    // currentRow is -1 when no row is current, which the range test below turns away before the
    // index is used.
    const int row = m_list->currentRow();
    if (m_categories.isEmpty() || row < 0 || row >= m_categories.size())
        return;
    // The menu is closed before the choice is reported, so a receiver may open another window
    // straight away. The menu is still used after categoryClose, so a receiver of that signal must
    // not delete it directly. Closing can also change the activation and bring in eventFilter, so
    // receivers should accept categoryClose more than once.
    close();
    emit categoryClose();
    emit categorySelected(&m_categories[row]);
}

bool RecordCategoryListMenu::eventFilter(QObject *watched, QEvent *event)
{
    // ActivationChange arrives on gaining the activation as well as on losing it. The comparison
    // with the active window tells them apart, otherwise the menu would close as soon as it was
    // opened.
    if (watched == this && event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this) {
        close();
        emit categoryClose();
    }
    // The base returns false, so the event is watched here but still reaches the menu.
    return QObject::eventFilter(watched, event);
}

void RecordCategoryListMenu::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void RecordCategoryListMenu::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}
