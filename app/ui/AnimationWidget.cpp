/*
 * Shows a caption and scrolls it down steadily with a timer. The setters and animation all call
 * initWidget first, so the label and the scroll area exist whichever is called first. Font size,
 * line height and colour are kept as members and written into the HTML by the next call of
 * animation, so changing them does not rewrite a text already shown. From the first animation on,
 * the timer runs until the widget is destroyed.
 */
#include "ui/AnimationWidget.h"

#include "core/log/LogLine.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimerEvent>

namespace {

// The markers are numbered by the argument order in animation, not by their place here: text,
// last, font size, line height, colour, family. They are filled by one arg call in a single pass,
// so a "%2" in spoken text stays as it is.
const char kTemplate[] = "<p style='line-height:%4px';><font style ='font-size:%3px; color:%5; font-family:%6'>%1%2</font>";

} // namespace

AnimationWidget::AnimationWidget(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
}

AnimationWidget::~AnimationWidget()
{
    if (m_timerStarted)
        killTimer(m_timerId);
}

void AnimationWidget::initWidget()
{
    // Several methods call this, and a second run would leave the members pointing to a new label
    // and scroll area beside the old ones.
    if (m_built)
        return;
    m_built = true;
    LOG_LINE(QStringLiteral("initWidget %1").arg(height()));

    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("animation-text"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setMargin(0);
    m_label->resize(width(), height());
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::RichText);
    m_label->setProperty("class", QStringLiteral("t_14"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("animation-scroll"));
    m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scrollArea->setGeometry(rect());
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{outline:0px;background: rgba(0, 0, 0, 0);}"));
    // The label was made without a parent; from here the scroll area owns and deletes it.
    m_scrollArea->setWidget(m_label);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scrollArea);
}

int AnimationWidget::setFontSize(int size)
{
    initWidget();
    if (size <= 0)
        return -1;
    m_fontSize = size;
    QFont font = m_label->font();
    font.setPixelSize(size);
    m_label->setFont(font);
    // Size 14 gives 22 and size 20 gives 28; from 21 on the font's real height decides. Until a
    // valid size is set, the member defaults apply.
    m_lineHeight = size <= 20 ? size + 8 : QFontMetrics(font).height() + 4;
    LOG_LINE(QStringLiteral("setFontSize %1 %2 %3").arg(height()).arg(m_label->height()).arg(m_lineHeight));
    return m_lineHeight;
}

void AnimationWidget::setBold(bool bold)
{
    initWidget();
    QFont font = m_label->font();
    // 75 and 50 are Bold and Normal on the Qt 5 weight scale.
    font.setWeight(bold ? 75 : 50);
    m_label->setFont(font);
    // The text class of the application style sheet sets a normal weight, which a font set in
    // code does not outweigh; the label's own sheet does.
    m_label->setStyleSheet(bold ? QStringLiteral("QLabel{font-weight: bold;}") : QStringLiteral("QLabel{font-weight: normal;}"));
}

void AnimationWidget::animation(const QString &text, const QString &last, const QString &family)
{
    if (!m_timerStarted) {
        m_timerStarted = true;
        m_timerId = startTimer(IntervalMs, Qt::CoarseTimer);
    }
    initWidget();
    // Recognised text and names are the speakers', never markup.
    m_label->setText(QString::fromLatin1(kTemplate)
                         .arg(text.toHtmlEscaped(), last.toHtmlEscaped(), QString::number(m_fontSize),
                              QString::number(m_lineHeight), m_textColor.name(), family.toHtmlEscaped()));
    LOG_LINE(QStringLiteral("animation %1 %2").arg(height()).arg(m_label->height()));
}

void AnimationWidget::timerEvent(QTimerEvent *event)
{
    // Timers other than the scroll timer belong to the base class.
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    // The bar clamps the value to its maximum, so ticks at the bottom change nothing. When longer
    // text raises the maximum, scrolling goes on by itself, 100 px in about a second.
    bar->setValue(bar->value() + StepPx);
}
