/*
 * Builds the whole row once in the constructor: icon, line edit and clear button, parented to the
 * box and laid out left to right. No signal is connected here, so typing and clearing take effect
 * only through what the holder of field() and clearButton() connects.
 */
#include "ui/LanguageSearchBox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

LanguageSearchBox::LanguageSearchBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("serach"));
    // A QWidget subclass without its own painting draws the background and border of a style sheet
    // only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(32);
    // The frame rule selects by object name, so the border stays off the children; the second rule
    // keeps direct children see-through over the grey.
    setStyleSheet(QStringLiteral("QWidget#serach{border: 2px solid rgb(187, 187, 187); border-radius: 6px; "
                                 "background: rgb(238, 238, 238);}QWidget#serach > *{background: transparent;}"));
    auto *row = new QHBoxLayout(this);
    // 32 high less 8 above and 8 below leaves 16, the height of the icon and the clear button.
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setFixedSize(16, 16);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_SerchLanguage.png"))
                            .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->setStyleSheet(QStringLiteral("QLineEdit{background: transparent; border: none; font-size: 13px;}"));
    m_field->setPlaceholderText(tr("Search"));
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setFixedSize(16, 16);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(QIcon(QStringLiteral(":/img/Resources/image/ic_Searchclose.png")));
    m_clear->setIconSize(QSize(16, 16));
    m_clear->setStyleSheet(QStringLiteral("QPushButton{border: none; background: transparent;}"));
    row->addWidget(icon);
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);
}
