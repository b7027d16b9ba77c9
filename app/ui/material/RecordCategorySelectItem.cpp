/*
 * Lays out one row, a check mark in a fixed slot followed by the group's name, and shows the mark
 * when the group's id equals the marked one.
 */
#include "ui/material/RecordCategorySelectItem.h"

#include "ui/PixmapPainting.h"

#include <QBoxLayout>
#include <QLabel>

RecordCategorySelectItem::RecordCategorySelectItem(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(2, 10, 0, 10);
    // The holder keeps its 20 by 20 place in the layout while the check inside it is hidden, so
    // names line up in marked and unmarked rows.
    auto *holder = new QWidget(this);
    holder->setFixedSize(20, 20);
    m_check = new QLabel(holder);
    m_check->setObjectName(QStringLiteral("categoryCheck"));
    m_check->setFixedSize(20, 20);
    m_check->setPixmap(scaledPicture(QStringLiteral(":/img/Resources/image/ic_check.png"), QSize(16, 16)));
    m_check->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);}"));
    row->addWidget(holder);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("record_list_item_title"));
    // Plain text keeps a name with angle brackets from being taken for markup.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setProperty("class", QStringLiteral("t_14"));
    m_name->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);color: #111111;}"));
    row->addWidget(m_name, 1);
}

void RecordCategorySelectItem::setCategory(const RecordCategoryEntity &category, const QString &markedId)
{
    m_id = category.CATEGORY_ID;
    m_name->setText(category.CATEGORY_NAME);
    setChecked(m_id == markedId);
}

void RecordCategorySelectItem::setChecked(bool checked)
{
    m_check->setVisible(checked);
}
