/*
 * Keeps one row widget per language and marks rows on request. Rows send their clicks on through
 * sendbtninfo but change no marks here; the owner answers with selectLanguage or btnCanel. Rows
 * are matched by lang, and rows with the same p_lang form a group.
 */
#include "ui/RecordAllView.h"

#include "ui/BaseAllLanguageBtn.h"

#include <QLabel>
#include <QVBoxLayout>

RecordAllView::RecordAllView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allLanguages"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    auto *title = new QLabel(tr("All languages"), this);
    title->setObjectName(QStringLiteral("allLanguagesTitle"));
    title->setStyleSheet(QStringLiteral("QLabel{color: rgb(85,85,85); font-size: 14px; border: none;}"));
    outer->addWidget(title);
    m_rowLayout = new QVBoxLayout;
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(4);
    outer->addLayout(m_rowLayout);
}

void RecordAllView::addLanguageButtons(const QList<MoreLanguageInfo> &languages)
{
    // The old rows are deleted at once, not later, so this must not be called from a slot that a
    // row's click has set off.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->disconnect();
            widget->setParent(nullptr);
            delete widget;
        }
        delete item;
    }
    m_rows.clear();
    for (const MoreLanguageInfo &entry : languages) {
        auto *row = new BaseAllLanguageBtn(entry.name, entry.local, this);
        row->setInfo(entry);
        m_rowLayout->addWidget(row);
        m_rows.append(row);
        // The entry is captured by value, so the row can report it after the caller's list is
        // gone.
        connect(row, &BaseAllLanguageBtn::sendbtninfo, this, [this, entry] { emit sendbtninfo(entry); });
    }
}

void RecordAllView::btnCanel(const MoreLanguageInfo &entry)
{
    for (BaseAllLanguageBtn *row : qAsConst(m_rows)) {
        if (row->info().lang == entry.lang)
            row->setChecked(false);
        else if (row->info().p_lang == entry.p_lang)
            row->setIncompatible(false);
    }
}

void RecordAllView::selectLanguage(const MoreLanguageInfo &entry, bool keepOthers)
{
    // lang is tested first because the entry's own row also shares its p_lang and would be dimmed
    // otherwise. Rows of the same group are dimmed even with keepOthers.
    for (BaseAllLanguageBtn *row : qAsConst(m_rows)) {
        if (row->info().lang == entry.lang)
            row->setChecked(true);
        else if (row->info().p_lang == entry.p_lang)
            row->setIncompatible(true);
        else if (!keepOthers)
            row->setChecked(false);
    }
}

void RecordAllView::clearChecks()
{
    for (BaseAllLanguageBtn *row : qAsConst(m_rows))
        row->setChecked(false);
}
