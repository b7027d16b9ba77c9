#include "ui/RecordingStartWidget.h"

#include "ui/ClickLabel.h"

#include <QHBoxLayout>
#include <QLabel>

RecordingStartWidget::RecordingStartWidget(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RecordingStartWidget::onTick);
    connect(this, &RecordingStartWidget::sg_reset, this, &RecordingStartWidget::onReset);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);

    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 4, 0, 4);
    m_message = new QLabel(tr("Once recording starts, the other side will hear \"Recording Start\""), this);
    m_message->setObjectName(QStringLiteral("countdown-message"));
    m_message->setProperty("class", QStringLiteral("t_16"));
    m_message->setStyleSheet(QStringLiteral("QLabel{color: #EEEEEE;}"));
    // The sentence is wider than what the caption window leaves beside the buttons: it wraps.
    m_message->setWordWrap(true);
    messageRow->addWidget(m_message);
    layout->addLayout(messageRow, 1);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_stop = new ClickLabel(this);
    m_stop->setObjectName(QStringLiteral("countdown-stop"));
    m_stop->setText(QStringLiteral("Stop"));
    m_stop->setFixedSize(50, 32);
    m_stop->setAlignment(Qt::AlignCenter);
    m_stop->setProperty("class", QStringLiteral("t_13"));
    m_stop->setStyleSheet(QStringLiteral(
        "ClickLabel{color: #F4F4F4;background: #DF3B3B;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #F26D6D;border: 0.5px solid rgba(0, 0, "
        "0, 0.08);border-radius: 6px;border-style:outset;}"));
    m_start = new ClickLabel(this);
    m_start->setObjectName(QStringLiteral("countdown-start"));
    // 117 px cannot hold the countdown's text inside its padding: the button grows with it.
    m_start->setMinimumWidth(117);
    m_start->setFixedHeight(32);
    m_start->setAlignment(Qt::AlignCenter);
    m_start->setProperty("class", QStringLiteral("t_13"));
    m_start->setStyleSheet(QStringLiteral(
        "ClickLabel{padding: 7px 12px;background: #086DE6;color:#EEEEEE;border: 0.5px solid rgba(0, 0, 0, "
        "0.08);border-radius: 6px;}ClickLabel:hover{background: #114A90;border: 0.5px solid rgba(0, 0, 0, "
        "0.08);border-radius: 6px; }ClickLabel:pressed{background: #114A90;border: 0.5px solid rgba(0, 0, 0, "
        "0.08);border-radius: 6px; }"));
    buttons->addWidget(m_stop);
    buttons->addWidget(m_start);
    layout->addLayout(buttons);

    connect(m_stop, &ClickLabel::clicked, this, [this] { finish(false); });
    connect(m_start, &ClickLabel::clicked, this, [this] { finish(true); });
    onReset();
}

void RecordingStartWidget::restartCountdown()
{
    emit sg_reset();
    m_timer.stop();
    m_timer.start();
}

void RecordingStartWidget::onReset()
{
    m_countdown = Seconds;
    m_start->setText(tr("start recording (%1)s").arg(m_countdown));
}

void RecordingStartWidget::onTick()
{
    if (m_countdown == 0) {
        m_start->setText(tr("start recording"));
        finish(true);
        return;
    }
    --m_countdown;
    m_start->setText(tr("start recording (%1)s").arg(m_countdown));
}

void RecordingStartWidget::finish(bool start)
{
    emit sg_reset();
    emit sg_clicked(start);
    m_timer.stop();
}
