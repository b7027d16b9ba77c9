/*
 * Shows a growing text in a read-only browser and offers to copy it or to ask for it anew.
 * setContent keeps the whole text in m_summary, render brings the browser up to it, and m_rendered
 * remembers what the browser already holds, so that a stream costs only its new end. The scroll
 * bar's last value, kept by a signal, decides whether the view must move to the end. The two
 * buttons ask the summary service about m_recordRemoteId at the click, so that id must be set by
 * then.
 */
#include "ui/material/MaterialAISummaryResultView.h"

#include "ui/ThinScrollBar.h"

#include "ai/service/SummaryService.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/Toast.h"
#include "usage/OpcodeManager.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

MaterialAISummaryResultView::MaterialAISummaryResultView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialAISummaryResultView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("container"));
    container->setStyleSheet(QStringLiteral("border:0px;background: rgba(0, 0, 0, 0);"));
    outer->addWidget(container);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);

    m_browser = new QTextBrowser(container);
    m_browser->setObjectName(QStringLiteral("result"));
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setContentsMargins(0, 0, 0, 0);
    m_browser->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_browser->setProperty("class", QStringLiteral("t_15"));
    m_browser->setStyleSheet(
        QStringLiteral("QTextBrowser#result{padding:0px 8px 0px 8px; color: #111111;background: rgba(0, 0, 0, 0);}"));
    m_bar = m_browser->verticalScrollBar();
    const QString barStyle = thinScrollBarStyleSheet();
    if (!barStyle.isEmpty())
        m_bar->setStyleSheet(barStyle);
    // Moves made by code arrive here too, so once setContent has scrolled to the end the next call
    // compares with that new position.
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) { m_lastBarValue = value; });
    column->addWidget(m_browser);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 12);
    row->setSpacing(8);
    m_retry = actionButton(QStringLiteral("retryButton"), tr("Extract again"),
                           QStringLiteral(":/img/Resources/image/ic_ai_retry.png"));
    m_copy = actionButton(QStringLiteral("copyButton"), tr("Copy all"), QStringLiteral(":/img/Resources/image/ic_ai_copy.png"));
    row->addWidget(m_retry);
    row->addWidget(m_copy);
    row->addStretch();
    column->addLayout(row);

    connect(m_retry, &ClickWidget::clicked, this, &MaterialAISummaryResultView::onRetry);
    connect(m_copy, &ClickWidget::clicked, this, &MaterialAISummaryResultView::onCopy);
}

// The button starts as a child of the page; adding the button row to the container's layout moves
// it below the container.
ClickWidget *MaterialAISummaryResultView::actionButton(const QString &objectName, const QString &toolTip,
                                                       const QString &icon)
{
    auto *button = new ClickWidget(this);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "ClickWidget{border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 4px;}"
        "ClickWidget:hover{background: #BBBBBB;border: 0.5px solid #DBDBDB;border-radius: 4px;}"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *glyph = new HLabel(button);
    glyph->setFixedSize(16, 16);
    glyph->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    glyph->setPixmap(QPixmap(icon));
    layout->addWidget(glyph);
    return button;
}

void MaterialAISummaryResultView::setRecordRemoteId(const QString &remoteId)
{
    m_recordRemoteId = remoteId;
}

// text is the whole summary so far, not an addition. If the bar last stood at 120 and the maximum
// has grown to 150, it is moved to 150; a reader who scrolled up to 40 is brought to the end as
// well.
void MaterialAISummaryResultView::setContent(const QString &title, const QString &text)
{
    if (!title.isEmpty())
        m_title = title;
    m_summary = text;
    render();
    if (m_bar->maximum() != m_lastBarValue)
        m_bar->setValue(m_bar->maximum());
}

void MaterialAISummaryResultView::render()
{
    QTextCursor cursor(m_browser->document());
    QString added = m_summary;
    // The streamed text only grew: the same document comes from adding the new end, unless
    // the shown text ends in the carriage return of a "\r\n", which makes one break, not two.
    if (!m_rendered.isEmpty() && m_summary.startsWith(m_rendered) && !m_rendered.endsWith(QLatin1Char('\r'))) {
        // With "Plan" shown and "Plan A" given, only " A" is inserted, and blocks made by line
        // breaks in it take over the format of the last block.
        added = m_summary.mid(m_rendered.size());
        cursor.movePosition(QTextCursor::End);
    } else {
        // The first text, or one that does not continue the shown one, starts from an empty
        // document. The format set on its single block is inherited by the blocks that insertText
        // makes, so it is set only here.
        m_browser->clear();
        cursor = QTextCursor(m_browser->document());
        QTextBlockFormat block = cursor.blockFormat();
        block.setTopMargin(8.0);
        block.setBottomMargin(8.0);
        block.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(block);
    }
    cursor.insertText(added);
    m_rendered = m_summary;
}

void MaterialAISummaryResultView::clearContent()
{
    m_browser->clear();
    // Forgetting the shown text forces a full rebuild; otherwise "abc" kept here and "abcd" given
    // next would put a lone "d" into the empty browser.
    m_rendered.clear();
}

void MaterialAISummaryResultView::showActions()
{
    m_retry->show();
    m_copy->show();
}

void MaterialAISummaryResultView::hideActions()
{
    m_retry->hide();
    m_copy->hide();
}

void MaterialAISummaryResultView::onRetry()
{
    const bool generating = SummaryService::instance()->hasTask(m_recordRemoteId);
    LOG_LINE(QStringLiteral("extract again remoteId=%1 hasTask=%2").arg(m_recordRemoteId).arg(generating));
    if (generating) {
        Toast::instance()->show(2, tr("Extracting... Try again later"));
        return;
    }
    emit sg_retryAI();
}

void MaterialAISummaryResultView::onCopy()
{
    if (SummaryService::instance()->hasTask(m_recordRemoteId)) {
        Toast::instance()->show(2, tr("Extracting... Try again later"));
        return;
    }
    OpcodeManager::instance()->addEvent(UsageEvent::K0037);
    // Taken from m_summary, not from the browser. The summary is joined after arg has run, so a
    // "%1" inside it stays untouched.
    const QString text = tr("# \"%1\"summary\n").arg(m_title) + QStringLiteral("- ") + m_summary;
    QGuiApplication::clipboard()->setText(text);
    Toast::instance()->show(1, tr("Copied"));
}
