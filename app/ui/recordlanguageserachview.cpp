/*
 * Builds one row per language and filters the rows in place: addLanguageButtons replaces them,
 * search hides or shows them and rewrites their captions, and the height is fitted again after
 * each search. m_rows mirrors the row layout, so the two are emptied and refilled together. A
 * row's click goes out as sendbtninfo and marks nothing here; the marks come back in through
 * selectLanguage, btnCanel and clearChecks, which compare lang and p_lang.
 */
#include "ui/recordlanguageserachview.h"

#include "core/log/LogLine.h"
#include "ui/BaseAllLanguageBtn.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSearchViewMaxHeight = 264;

} // namespace

recordlanguageserachview::recordlanguageserachview(QWidget *parent) : QFrame(parent)
{
    // The frame watches itself, so eventFilter sees its mouse presses before the normal handlers
    // do.
    installEventFilter(this);
    setObjectName(QStringLiteral("rootview"));
    setMinimumWidth(304);
    setMaximumHeight(kSearchViewMaxHeight);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    // The id selector keeps the border off the children: QLabel and QScrollArea are QFrames too.
    setStyleSheet(QStringLiteral("QFrame#rootview{background: rgb(249,249,249); border-radius: 8px; border: 1px solid "
                                 "rgba(0,0,0,0.08);}"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(16, 10, 16, 8);
    m_outer->setSpacing(8);
    m_title = new QLabel(tr("Search Results"), this);
    m_title->setObjectName(QStringLiteral("searchTitle"));
    m_title->setMinimumHeight(20);
    m_title->setStyleSheet(QStringLiteral("QLabel{color: rgb(85,85,85); font-size: 14px; font-weight: bold; border: none;}"));
    m_outer->addWidget(m_title);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("searchScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With both bars off, a list taller than 212 pixels can still be scrolled with the wheel.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(212);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background: transparent; border: none;}"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("scrollWidget"));
    m_content->setStyleSheet(QStringLiteral("QWidget#scrollWidget{background: transparent;}"));
    m_rowLayout = new QVBoxLayout(m_content);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(4);
    // The area takes ownership of m_content, which was created without a parent.
    m_scroll->setWidget(m_content);
    m_outer->addWidget(m_scroll);
    fitHeight(0);
}

// Hidden rows take no room in the layout's size hint, so the height follows the matches: two
// visible rows give 50 + 4 + 50 = 104 for the content. The outer spacing of 8 is not in the sum;
// extra can cover it.
void recordlanguageserachview::fitHeight(int extra)
{
    const QMargins margins = m_outer->contentsMargins();
    const int wanted = m_content->sizeHint().height() + m_title->sizeHint().height() + margins.top() + margins.bottom() + extra;
    setFixedHeight(std::min(kSearchViewMaxHeight, wanted));
}

void recordlanguageserachview::addLanguageButtons(const QList<MoreLanguageInfo> &languages)
{
    // takeAt hands over the layout item but leaves its widget alive, so both are deleted.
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
        // addWidget moves the row from this frame to m_content, the owner of the row layout.
        auto *row = new BaseAllLanguageBtn(entry.name, entry.local, this);
        row->setMinimumWidth(270);
        row->setFixedHeight(50);
        row->setInfo(entry);
        m_rowLayout->addWidget(row);
        m_rows.append(row);
        // The lambda holds its own copy of entry, so it outlives the languages list.
        connect(row, &BaseAllLanguageBtn::sendbtninfo, this, [this, entry] { emit sendbtninfo(entry); });
        LOG_LINE(QStringLiteral("alllang %1").arg(entry.lang));
    }
}

QString recordlanguageserachview::highlighted(const QString &text, const QString &keyword)
{
    if (keyword.isEmpty())
        return QString();
    // The match is sought in the raw text and the three pieces are escaped separately, so the span
    // cannot split an entity such as &amp;. "English" with "GL" matches at 2 and gives "En", a
    // highlighted "gl" and "ish".
    const int at = text.indexOf(keyword, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    return text.left(at).toHtmlEscaped() + QStringLiteral("<span style=\"color:#1155A7; font-weight:bold;\">") +
           text.mid(at, keyword.size()).toHtmlEscaped() + QStringLiteral("</span>") +
           text.mid(at + keyword.size()).toHtmlEscaped();
}

void recordlanguageserachview::search(const QString &keyword)
{
    for (BaseAllLanguageBtn *row : qAsConst(m_rows)) {
        const QString name = row->info().name;
        const QString local = row->info().local;
        const QString nameMatch = highlighted(name, keyword);
        const QString localMatch = highlighted(local, keyword);
        if (nameMatch.isEmpty() && localMatch.isEmpty()) {
            row->hide();
            row->setNameText(name.toHtmlEscaped());
            row->setLocalText(local.toHtmlEscaped());
            continue;
        }
        row->show();
        // One matching caption is enough to show the row; the other falls back to its escaped
        // text.
        row->setNameText(nameMatch.isEmpty() ? name.toHtmlEscaped() : nameMatch);
        row->setLocalText(localMatch.isEmpty() ? local.toHtmlEscaped() : localMatch);
    }
    fitHeight(10);
}

// Reverses selectLanguage for one entry: its row is unchecked and rows sharing its p_lang lose the
// incompatible mark.
void recordlanguageserachview::btnCanel(const MoreLanguageInfo &entry)
{
    for (BaseAllLanguageBtn *row : qAsConst(m_rows)) {
        if (row->info().lang == entry.lang)
            row->setChecked(false);
        else if (row->info().p_lang == entry.p_lang)
            row->setIncompatible(false);
    }
}

// The tests run in order, so the entry's own row is checked and not marked incompatible with
// itself. Rows of another p_lang are unchecked unless keepOthers is set.
void recordlanguageserachview::selectLanguage(const MoreLanguageInfo &entry, bool keepOthers)
{
    for (BaseAllLanguageBtn *row : qAsConst(m_rows)) {
        if (row->info().lang == entry.lang)
            row->setChecked(true);
        else if (row->info().p_lang == entry.p_lang)
            row->setIncompatible(true);
        else if (!keepOthers)
            row->setChecked(false);
    }
}

void recordlanguageserachview::clearChecks()
{
    for (BaseAllLanguageBtn *row : qAsConst(m_rows))
        row->setChecked(false);
}

bool recordlanguageserachview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress) {
        // Returning true ends the press here, so it does not travel on to the parent dialog.
        show();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void recordlanguageserachview::showEvent(QShowEvent *event)
{
    adjustSize();
    QFrame::showEvent(event);
}
