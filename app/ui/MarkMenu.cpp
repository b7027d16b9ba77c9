/*
 * Builds a bar of up to two entries whose state is fixed at construction: canMark chooses the
 * first entry's icon, text and signal, showMark whether it is seen at all. Clicks leave as
 * signals, and the copy entry and the copy shortcut share one of them. The size is fixed last,
 * because it depends on the texts and on which entries are visible.
 */
#include "ui/MarkMenu.h"

#include "ui/ClickWidget.h"
#include "ui/HLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// An entry's text: light on the dark bar.
QLabel *markMenuText(QWidget *parent)
{
    auto *text = new QLabel(parent);
    text->setProperty("class", QStringLiteral("t_14"));
    // The bar's own sheet has no selector and would reach the labels too, so each one sets its
    // background to transparent.
    text->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);color: #EEEEEE;}"));
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return text;
}

// An entry: a 16 x 16 glyph and its text.
ClickWidget *markMenuEntry(QWidget *parent, const QString &name, HLabel **icon, QLabel **text)
{
    auto *entry = new ClickWidget(parent);
    entry->setObjectName(name);
    // Each %1 becomes the entry's name, so "menu-left" yields "QWidget#menu-left{...}" and a hover
    // rule that matches this entry alone.
    entry->setStyleSheet(QStringLiteral("QWidget#%1{background: rgba(0, 0, 0, 0);border-radius: 6px;}QWidget#%1::hover{background: #555555;}").arg(name));
    entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 6, 16, 6);
    row->setSpacing(8);
    *icon = new HLabel(entry);
    (*icon)->setFixedSize(16, 16);
    (*icon)->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    row->addWidget(*icon);
    *text = markMenuText(entry);
    row->addWidget(*text, 1);
    return entry;
}

} // namespace

MarkMenu::MarkMenu(bool canMark, bool showMark, QWidget *parent) : QMenu(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // The menu deletes itself on closing, so it has to be created with new, and pointers to it are
    // invalid after that.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("container"));
    m_container->setAttribute(Qt::WA_StyledBackground);
    m_container->setStyleSheet(QStringLiteral("background: #333333;border-radius: 8px;"));
    m_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_container, 1);
    auto *row = new QHBoxLayout(m_container);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);

    auto *copyKey = new QAction(m_container);
    copyKey->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_C));
    // Application scope lets the keys work whichever widget of the program has the focus.
    copyKey->setShortcutContext(Qt::ApplicationShortcut);
    copyKey->setVisible(true);
    // Added to the container, not to the menu: the shortcut becomes active without QMenu creating
    // a row of its own for the action.
    m_container->addAction(copyKey);
    connect(copyKey, &QAction::triggered, this, &MarkMenu::sg_copyClick);

    m_mark = markMenuEntry(m_container, QStringLiteral("menu-left"), &m_markIcon, &m_markText);
    row->addWidget(m_mark, 1);
    // Without showMark the entry is still built, so the member pointers stay valid, but its icon
    // and text are left empty and it is hidden below.
    if (showMark) {
        m_markIcon->setPixmap(QPixmap(canMark ? QStringLiteral(":/img/Resources/image/ic_mark_nor.png")
                                              : QStringLiteral(":/img/Resources/image/ic_mark_dis.png")));
        m_markText->setText(canMark ? tr("Mark") : tr("Cancel mark"));
    }
    // canMark is captured by value: a bar that is already open keeps its signal even if the text's
    // mark changes meanwhile.
    connect(m_mark, &ClickWidget::clicked, this, [this, canMark] {
        if (canMark)
            emit sg_markClick();
        else
            emit sg_noMarkClick();
    });

    m_separator = new QLabel(m_container);
    m_separator->setFixedSize(1, 12);
    m_separator->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.08);"));
    row->addWidget(m_separator);

    HLabel *copyIcon = nullptr;
    QLabel *copyText = nullptr;
    ClickWidget *copy = markMenuEntry(m_container, QStringLiteral("menu-right"), &copyIcon, &copyText);
    copyIcon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_copy.png")));
    copyText->setText(tr("Copy"));
    row->addWidget(copy, 1);
    connect(copy, &ClickWidget::clicked, this, &MarkMenu::sg_copyClick);

    // Has to come before the size is fixed: a layout leaves hidden widgets out, so a bar with
    // "Copy" alone comes out narrower.
    m_separator->setVisible(showMark);
    m_mark->setVisible(showMark);

    // minimumSizeHint() asks the layout, whereas QMenu's sizeHint() is worked out from menu
    // actions, and this menu has none. Of the 36 pixels, margins of 2 and then 6 on each side
    // leave 20 for the text.
    setFixedSize(minimumSizeHint().width(), 36);
}
