/*
 * Shows one record as a row: title and duration, a preview line, then date, address and type icon.
 * setRecord stores the entity and the search keyword and fills the labels, while layoutTexts cuts
 * title and preview to the row's width and runs again after a resize or a font change. Title,
 * transcribed preview and known address pass through showText, which marks the keyword's first
 * match or falls back to plain text. The row's look follows the pointer until it is selected, and
 * then stays until setNormalLook.
 */
#include "ui/material/RecordListWidgetItem.h"

#include "ui/HLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

namespace {

constexpr int kRecordRowWidth = 238;
constexpr int kRecordRowHeight = 90;
// The column layout's left and right margins together, 12 and 12; it must change with them, or the
// texts are cut at the wrong width.
constexpr int kRecordRowTextMargin = 24;

// One clock shared by all rows, created on first use. While it is empty, now() reads the system
// time, so setting an empty function brings that back.
std::function<QDateTime()> &recordRowClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// A type not listed gives an empty path, and setRecord then leaves the icon that is already there.
QString recordRowTypeIcon(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral(":/img/Resources/image/ic_call_gray.png");
    case 1:
        return QStringLiteral(":/img/Resources/image/ic_spk_gray.png");
    case 3:
        return QStringLiteral(":/img/Resources/image/ic_mic_gray.png");
    case 4:
        return QStringLiteral(":/img/Resources/image/ic_tscy_gray.png");
    case 5:
        return QStringLiteral(":/img/Resources/image/ic_mdmfy_gray.png");
    case 6:
        return QStringLiteral(":/img/Resources/image/ic_thfy_gray.png");
    default:
        return QString();
    }
}

// Style rules that select on the class property are not applied again just because the property
// changed; unpolish and polish make that happen. An empty textClass leaves the label's class
// alone.
void recordRowRestyle(QLabel *label, const QString &textClass, const QString &styleSheet)
{
    if (!textClass.isEmpty())
        label->setProperty("class", textClass);
    label->setStyleSheet(styleSheet);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace

RecordListWidgetItem::RecordListWidgetItem(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(12, 10, 12, 8);

    auto *first = new QHBoxLayout;
    first->setSpacing(0);
    first->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("record_list_item_title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    m_title->setFont(titleFont);
    m_title->setProperty("class", QStringLiteral("t_16"));
    m_title->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);color: #333333;}"));
    // The elided texts decide the width, not the labels' wish for their full text.
    m_title->setMinimumWidth(1);
    m_duration = new QLabel(this);
    m_duration->setObjectName(QStringLiteral("durationLabel"));
    m_duration->setMargin(0);
    m_duration->setFixedHeight(18);
    m_duration->setProperty("class", QStringLiteral("t_12"));
    m_duration->setStyleSheet(QStringLiteral(
        "color: #333333;padding: 0px 6px;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 9px;"));
    // Title and preview are watched for font changes, because where their text has to be cut
    // depends on the font's metrics.
    m_title->installEventFilter(this);
    first->addWidget(m_title, 1);
    first->addWidget(m_duration, 0, Qt::AlignRight);

    auto *second = new QHBoxLayout;
    second->setSpacing(0);
    second->setContentsMargins(0, 0, 0, 0);
    m_content = new QLabel(this);
    m_content->setObjectName(QStringLiteral("contentLabel"));
    m_content->setProperty("class", QStringLiteral("t_14"));
    m_content->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #555555;"));
    m_content->installEventFilter(this);
    m_content->setMinimumWidth(1);
    second->addWidget(m_content);

    auto *third = new QHBoxLayout;
    third->setSpacing(0);
    third->setContentsMargins(0, 0, 0, 0);
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("dateLabel"));
    m_date->setProperty("class", QStringLiteral("t_12"));
    m_date->setStyleSheet(QStringLiteral("color: #999999;"));
    m_date->setTextFormat(Qt::PlainText);
    auto *location = new HLabel(this);
    location->setObjectName(QStringLiteral("locationIcon"));
    location->setFixedSize(16, 16);
    location->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_location_gray.png")));
    m_address = new QLabel(this);
    m_address->setObjectName(QStringLiteral("addressLabel"));
    m_address->setProperty("class", QStringLiteral("t_12"));
    m_address->setStyleSheet(QStringLiteral("color: #999999;"));
    m_address->setMinimumWidth(1);
    m_typeIcon = new HLabel(this);
    m_typeIcon->setObjectName(QStringLiteral("typeIcon"));
    m_typeIcon->setFixedSize(16, 16);
    m_typeIcon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_spk_gray.png")));
    m_typeIcon->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);}"));
    third->addWidget(m_date);
    third->addSpacing(12);
    third->addWidget(location);
    third->addWidget(m_address);
    third->addStretch();
    third->addWidget(m_typeIcon);

    column->addLayout(first);
    column->addLayout(second);
    column->addLayout(third);

    // QLabel's default format guesses whether a text is HTML. Plain text is set up front so that
    // record data is shown as it is; showText switches to rich text only for a marked keyword.
    for (QLabel *label : {m_title, m_duration, m_content, m_address})
        label->setTextFormat(Qt::PlainText);

    connect(this, &RecordListWidgetItem::sg_resize, this, &RecordListWidgetItem::layoutTexts);
    emit sg_resize();
}

QSize RecordListWidgetItem::sizeHint() const
{
    return QSize(kRecordRowWidth, kRecordRowHeight);
}

void RecordListWidgetItem::setClock(std::function<QDateTime()> now)
{
    recordRowClock() = std::move(now);
}

QDateTime RecordListWidgetItem::now()
{
    const std::function<QDateTime()> &clock = recordRowClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

// Seconds are dropped, and less than a minute, zero included, reads as one minute. For example,
// 5430000 ms is 1 hour and 30 minutes with 30 seconds left out, and an exact hour names no
// minutes.
QString RecordListWidgetItem::durationText(qint64 durationMs)
{
    const qint64 hours = durationMs / 3600000;
    const qint64 minutes = (durationMs % 3600000) / 60000;
    if (hours <= 0 && minutes <= 0)
        return tr("1 minute");
    QString text;
    if (hours > 0)
        text += QString::number(hours) + tr(" hour");
    if (minutes > 0)
        text += QString::number(minutes) + tr(" minute");
    return text;
}

// Counts calendar days in local time, not spans of 24 hours: a record made at 23:50 reads as
// Yesterday at 00:10. Older records show their date, and so does one dated on a later day than
// now.
QString RecordListWidgetItem::dayText(qint64 createMs, const QDateTime &now)
{
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(createMs).toLocalTime();
    const qint64 days = created.daysTo(now.toLocalTime());
    if (days == 0)
        return tr("Today");
    if (days == 1)
        return tr("Yesterday");
    return created.toString(QStringLiteral("yyyy/MM/dd"));
}

// Returns an empty string when there is nothing to mark, which showText takes as the sign to use
// plain text. Only the first match is marked, and case counts: "ab" is found in "cab" at index 1
// but not in "CAB".
QString RecordListWidgetItem::highlighted(const QString &text, const QString &keyword)
{
    if (keyword.isEmpty())
        return QString();
    const int at = text.indexOf(keyword, 0, Qt::CaseSensitive);
    if (at < 0)
        return QString();
    // The three parts are escaped separately, so the span is the only markup in the result.
    // Unescaped, an angle bracket or ampersand in a title would be read as HTML.
    return text.left(at).toHtmlEscaped() + QStringLiteral("<span style='color:#F4F4F4;background:#1B7AEC;'>")
           + keyword.toHtmlEscaped() + QStringLiteral("</span>") + text.mid(at + keyword.size()).toHtmlEscaped();
}

void RecordListWidgetItem::showText(QLabel *label, const QString &text, const QString &keyword)
{
    const QString rich = highlighted(text, keyword);
    if (rich.isEmpty()) {
        // The format is set on both branches because the label may still be in the other one from
        // an earlier text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else {
        label->setTextFormat(Qt::RichText);
        label->setText(rich);
    }
}

void RecordListWidgetItem::setRecord(RecordEntity entity, QString keyword)
{
    m_record = std::move(entity);
    m_keyword = std::move(keyword);
    if (m_record.LANGUAGE == QLatin1String("el")) {
        QFont font = m_content->font();
        font.setFamily(QStringLiteral("Arial"));
        m_content->setFont(font);
    }
    // The duration first: the title leaves room for it as it reads now.
    m_duration->setText(durationText(m_record.DURATION));
    // layoutTexts reads this label's width straight away, before a layout pass would have brought
    // it up to date.
    m_duration->adjustSize();
    m_hasRecord = true;
    layoutTexts();

    const QString icon = recordRowTypeIcon(m_record.RECORDTYPE);
    if (!icon.isEmpty())
        m_typeIcon->setPixmap(QPixmap(icon));

    // A CREATETIME that is not a number converts to 0 and shows the date of the epoch.
    m_date->setText(dayText(m_record.CREATETIME.toLongLong(), now()));

    if (m_record.ADDRESS.isEmpty()) {
        m_address->setTextFormat(Qt::PlainText);
        m_address->setText(tr("Unknown"));
    } else {
        showText(m_address, m_record.ADDRESS, m_keyword);
    }
}

void RecordListWidgetItem::layoutTexts()
{
    // A new row lays out nothing until it has a record.
    if (!m_hasRecord)
        return;
    // Such a row gets a fixed line chosen by RECORDTYPE, even when it has a SUBTITLE.
    if (m_record.ONLYRECORD != 0) {
        m_content->setTextFormat(Qt::PlainText);
        switch (m_record.RECORDTYPE) {
        case 0:
            m_content->setText(tr("Call recorded"));
            break;
        case 1:
            m_content->setText(tr("Sound in the audio/video recorded"));
            break;
        case 3:
            m_content->setText(tr("Mic has recorded sound"));
            break;
        default:
            m_content->setText(tr("Sound recorded"));
            break;
        }
    } else if (!m_record.SUBTITLE.isEmpty()) {
        // Cut first, marked second: cutting text that already holds markup could split a tag. A
        // keyword lost in the cut part is simply not marked.
        const QString elided = m_content->fontMetrics().elidedText(m_record.SUBTITLE, Qt::ElideRight,
                                                                   width() - kRecordRowTextMargin, Qt::TextShowMnemonic);
        showText(m_content, elided, m_keyword);
    } else {
        m_content->setTextFormat(Qt::PlainText);
        m_content->setText(tr("No text transcribed"));
    }

    // The title gets what the duration and the margins leave: in a row 238 wide with a duration
    // label of 70, that is 238 - 70 - 24 = 144 pixels.
    const QString title = m_title->fontMetrics().elidedText(
        m_record.TITLE, Qt::ElideRight, width() - m_duration->width() - kRecordRowTextMargin, Qt::TextShowMnemonic);
    showText(m_title, title, m_keyword);
    m_title->adjustSize();
}

// m_selected makes event() ignore the pointer, so leaving the row does not undo this look.
void RecordListWidgetItem::setSelectedLook()
{
    m_selected = true;
    applyLook(Look::Selected);
}

// Goes to the normal look even with the pointer over the row; the hover look returns with the next
// Enter event.
void RecordListWidgetItem::setNormalLook()
{
    m_selected = false;
    applyLook(Look::Normal);
}

void RecordListWidgetItem::applyLook(Look look)
{
    // A selection walks every row of the list: rows that keep their look are not restyled.
    if (look == m_look)
        return;
    m_look = look;
    // Hover and Selected are styled the same. What tells them apart is m_selected, which decides
    // whether the pointer leaving resets the row.
    const bool strong = look != Look::Normal;
    // A new text class can change the title's font; the FontChange event then reaches eventFilter,
    // which cuts the title again to fit.
    recordRowRestyle(m_title, strong ? QStringLiteral("t_16_m") : QStringLiteral("t_16"),
                     strong ? QStringLiteral("QLabel{color: #111111;}") : QStringLiteral("QLabel{color: #333333;}"));
    recordRowRestyle(m_content, QString(), strong ? QStringLiteral("color: #333333;") : QStringLiteral("color: #555555;"));
    const QString small = strong ? QStringLiteral("color: #555555;") : QStringLiteral("color: #999999;");
    recordRowRestyle(m_date, QString(), small);
    recordRowRestyle(m_address, QString(), small);
    // The bolder title takes its room at once, not with the next layout pass.
    layout()->activate();
}

bool RecordListWidgetItem::event(QEvent *event)
{
    if (!m_selected) {
        if (event->type() == QEvent::Enter)
            applyLook(Look::Hover);
        else if (event->type() == QEvent::Leave)
            applyLook(Look::Normal);
    }
    return QWidget::event(event);
}

// Only observes: the event goes on to the label, whose font is already the new one when
// layoutTexts measures it.
bool RecordListWidgetItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FontChange && (watched == m_title || watched == m_content))
        layoutTexts();
    return QWidget::eventFilter(watched, event);
}

void RecordListWidgetItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs layoutTexts through the connection made in the constructor, so the texts are cut to the
    // new width.
    emit sg_resize();
}
