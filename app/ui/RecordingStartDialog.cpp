/*
 * Asks whether to start a recording and takes silence as a yes. getView builds the widgets on its
 * first call, resets the count and starts a timer that onTick serves once a second. A click, the
 * end of the count and closing while the question is open all go through finish, which hides the
 * dialog by way of sg_reset and reports the decision with sg_clicked.
 */
#include "ui/RecordingStartDialog.h"

#include "ui/ClickLabel.h"
#include "ui/HLabel.h"

#include <QLabel>
#include <QVBoxLayout>

RecordingStartDialog::RecordingStartDialog(QWidget *parent) : BasePopupDialog(false, parent)
{
    countdownTimer.setObjectName(QStringLiteral("countdownTimer"));
    countdownTimer.setInterval(1000);
    // Qt's default coarse timer may be off by 5 percent, or 50 ms in each second.
    countdownTimer.setTimerType(Qt::PreciseTimer);
    connect(&countdownTimer, &QTimer::timeout, this, &RecordingStartDialog::onTick);
    // Sender and receiver are the same object, so onReset has finished by the time an emit of
    // sg_reset returns.
    connect(this, &RecordingStartDialog::sg_reset, this, &RecordingStartDialog::onReset);
}

bool RecordingStartDialog::hasCloseButton()
{
    return false;
}

// Runs once, from the first getView. Until then m_start is null, which is why onReset checks it.
void RecordingStartDialog::build()
{
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(32);

    auto *iconRow = new QHBoxLayout;
    // The icon and its margins, 108 + 136 + 108, come to 352 px, as do the line and the two
    // buttons, 172 + 8 + 172.
    iconRow->setContentsMargins(108, 0, 108, 0);
    auto *icon = new HLabel(root);
    icon->setObjectName(QStringLiteral("countdown-icon"));
    icon->setFixedSize(136, 136);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/record_start.png")));
    iconRow->addWidget(icon);
    column->addLayout(iconRow);

    auto *group = new QVBoxLayout;
    group->setSpacing(16);
    auto *messages = new QVBoxLayout;
    messages->setSpacing(8);
    const QString messageStyle = QStringLiteral("QLabel{color: #111111;}");
    auto *first = new QLabel(tr("Once recording starts, the other side will hear"), root);
    first->setObjectName(QStringLiteral("countdown-message"));
    auto *second = new QLabel(QStringLiteral("\"Recording Start\""), root);
    second->setObjectName(QStringLiteral("countdown-announcement"));
    for (QLabel *label : {first, second}) {
        label->setProperty("class", QStringLiteral("t_16_m"));
        label->setStyleSheet(messageStyle);
        messages->addWidget(label, 0, Qt::AlignHCenter);
    }
    group->addLayout(messages);

    auto *line = new QLabel(root);
    line->setFixedSize(352, 2);
    line->setScaledContents(true);
    line->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/split_Line.png")));
    group->addWidget(line);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_stop = new ClickLabel(root);
    m_stop->setObjectName(QStringLiteral("countdown-stop"));
    m_stop->setText(QStringLiteral("Stop"));
    m_stop->setStyleSheet(QStringLiteral(
        "ClickLabel{color: #111111;background: #F9F9F9;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #111111;background: #CCCCCC;border: 0.5px solid rgba(0, 0, "
        "0, 0.08);border-radius: 6px;border-style:outset;}"));
    m_start = new ClickLabel(root);
    m_start->setObjectName(QStringLiteral("countdown-start"));
    m_start->setStyleSheet(QStringLiteral(
        "ClickLabel{color: #F4F4F4;background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #4F9AF6;border: 0.5px solid rgba(0, 0, "
        "0, 0.08);border-radius: 6px;border-style:outset;}"));
    for (ClickLabel *button : {m_stop, m_start}) {
        button->setFixedSize(172, 40);
        button->setAlignment(Qt::AlignCenter);
        button->setProperty("class", QStringLiteral("t_14"));
        buttons->addWidget(button);
    }
    group->addLayout(buttons);
    column->addLayout(group);

    connect(m_stop, &ClickLabel::clicked, this, [this] { finish(false); });
    connect(m_start, &ClickLabel::clicked, this, [this] { finish(true); });
    m_built = true;
}

void RecordingStartDialog::getView()
{
    if (!m_built)
        build();
    // The timer must be started after this, since the reset stops it through hidePop.
    emit sg_reset();
    countdownTimer.stop();
    countdownTimer.start();
}

void RecordingStartDialog::onReset()
{
    m_countdown = Seconds;
    if (m_start)
        m_start->setText(tr("start recording (%1)s").arg(m_countdown));
    hidePop();
}

// Zero stays visible for a second: counting from 3, the ticks show 2, 1 and 0, and the fourth one
// starts the recording.
void RecordingStartDialog::onTick()
{
    if (m_countdown == 0) {
        m_start->setText(tr("start recording"));
        finish(true);
        return;
    }
    --m_countdown;
    m_start->setText(tr("start recording (%1)s").arg(m_countdown));
}

// When sg_clicked goes out, the dialog is already hidden and the count is back at its start value.
void RecordingStartDialog::finish(bool start)
{
    emit sg_reset();
    emit sg_clicked(start);
    countdownTimer.stop();
}

void RecordingStartDialog::closePop()
{
    // Escape while the question is open: the owner must hear a decision.
    if (countdownTimer.isActive() && isVisible()) {
        finish(false);
        return;
    }
    // With no question open there is nothing to decide, so sg_clicked is not sent.
    hidePop();
}

void RecordingStartDialog::hidePop()
{
    // A timer left running would reach zero behind the hidden dialog and start a recording.
    countdownTimer.stop();
    hide();
}
