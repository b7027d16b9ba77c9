/*
 * Builds the speed row and the smart playback switch and keeps both in step with the common
 * settings. Dots and captions sit in two lists whose positions match SpeedValues, so one index
 * names a speed, its dot and its caption. A click on a dot stores the value, records the event,
 * redraws the marks from the store and then emits sg_playSpeed. The switch takes a shorter path:
 * its new state is stored and recorded, with no signal. The panel keeps no copy of the speed, so
 * the stored string decides what is marked.
 */
#include "ui/material/MaterialPlaySettingMenu.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "ui/HClickLabel.h"
#include "usage/OpcodeManager.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>

namespace {

const QString kPlaySettingDot = QStringLiteral(":/img/Resources/image/ic_play_speed_nor.png");
const QString kPlaySettingDotMarked = QStringLiteral(":/img/Resources/image/ic_play_speed_sel.png");
const QString kPlaySettingCaption = QStringLiteral("background: rgba(0, 0, 0, 0);color: #999999;");
const QString kPlaySettingCaptionMarked = QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;");

QString playSettingValue(const char *key, const char *fallback)
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(key), QLatin1String(fallback));
}

} // namespace

// Positions matter: updateSpeed works with these indexes, and NormalIndex (3) must stay on "1".
// The strings are stored as they stand.
const QStringList MaterialPlaySettingMenu::SpeedValues{
    QStringLiteral("0.25"), QStringLiteral("0.5"), QStringLiteral("0.75"), QStringLiteral("1"),
    QStringLiteral("1.25"), QStringLiteral("1.5"), QStringLiteral("2")};

MaterialPlaySettingMenu::MaterialPlaySettingMenu(QWidget *parent) : QMenu(parent)
{
    // QMenu starts out as a popup; these flags turn it into an ordinary frameless window, which no
    // longer closes the way a menu does, so eventFilter has to hide it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto *outer = new QVBoxLayout(this);
    // A graphics effect cannot paint outside its window, so the margins leave space around the
    // panel for the shadow.
    outer->setContentsMargins(10, 4, 20, 20);
    auto *effect = new QWidget(this);
    effect->setObjectName(QStringLiteral("effect"));
    effect->setStyleSheet(QStringLiteral("QWidget#effect{background: rgba(0, 0, 0, 0);}"));
    auto *shadow = new QGraphicsDropShadowEffect(effect);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(10);
    shadow->setColor(QColor(0, 0, 0, 100));
    // The effect is drawn for the widget together with its children. The widget itself is
    // transparent, so the shadow follows the rounded outline of root inside it.
    effect->setGraphicsEffect(shadow);
    outer->addWidget(effect);
    auto *effectLine = new QVBoxLayout(effect);
    effectLine->setSpacing(0);
    effectLine->setContentsMargins(0, 0, 0, 0);
    auto *root = new QWidget(effect);
    root->setObjectName(QStringLiteral("root"));
    root->setStyleSheet(QStringLiteral("QWidget#root{background: #DDDDDD;border-radius: 8px;}"));
    effectLine->addWidget(root);

    auto *column = new QVBoxLayout(root);
    column->setSpacing(16);
    column->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(tr("Playback speed"), root);
    title->setFixedHeight(22);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;"));
    column->addWidget(title);

    auto *speed = new QWidget(root);
    speed->setFixedHeight(66);
    auto *speedColumn = new QVBoxLayout(speed);
    speedColumn->setSpacing(8);
    speedColumn->setContentsMargins(0, 0, 0, 0);
    auto *track = new QWidget(speed);
    track->setObjectName(QStringLiteral("play-setting-speed"));
    track->setStyleSheet(QStringLiteral(
        "QWidget#play-setting-speed{background: #CCCCCC;border: 0.5px solid #BBBBBB;border-radius: 7px;}"));
    auto *dots = new QHBoxLayout(track);
    dots->setSpacing(0);
    dots->setContentsMargins(0, 0, 0, 0);
    auto *captions = new QHBoxLayout;
    captions->setSpacing(0);
    captions->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < SpeedValues.size(); ++i) {
        auto *dot = new HClickLabel(track);
        dot->setObjectName(QStringLiteral("speedDot%1").arg(i));
        dot->setFixedSize(40, 32);
        dot->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
        dot->setPixmap(QPixmap(kPlaySettingDot));
        dots->addWidget(dot);
        m_dots << dot;
        // The index is captured by value, so a dot keeps its own number after the loop has moved
        // on.
        connect(dot, &HClickLabel::clicked, this, [this, i] { chooseSpeed(i); });
        const QString text = i == NormalIndex ? tr("Normal") : SpeedValues.at(i) + QLatin1Char('x');
        auto *caption = new QLabel(text, speed);
        caption->setObjectName(QStringLiteral("speedCaption%1").arg(i));
        // "Normal" is wider than a dot; its neighbours give it 2 px each, so every caption
        // stays centred under its dot within a pixel.
        const int width = i == NormalIndex ? 44 : (qAbs(i - NormalIndex) == 1 ? 38 : 40);
        // The widths add up to 44 + 2 * 38 + 4 * 40 = 280, the same as seven dots of 40, so both
        // rows are equally long.
        caption->setFixedSize(width, 18);
        caption->setAlignment(Qt::AlignCenter);
        caption->setProperty("class", QStringLiteral("t_12"));
        caption->setStyleSheet(kPlaySettingCaption);
        captions->addWidget(caption);
        m_captions << caption;
    }
    speedColumn->addWidget(track);
    speedColumn->addLayout(captions);
    column->addWidget(speed);

    auto *switchColumn = new QVBoxLayout;
    switchColumn->setSpacing(8);
    switchColumn->setContentsMargins(0, 0, 0, 0);
    m_smart = new QCheckBox(tr("Smart playback"), root);
    m_smart->setObjectName(QStringLiteral("setting_music_record_sub_model"));
    m_smart->setFixedHeight(20);
    m_smart->setContentsMargins(0, 0, 0, 0);
    m_smart->setLayoutDirection(Qt::LeftToRight);
    m_smart->setProperty("class", QStringLiteral("t_14"));
    m_smart->setStyleSheet(
        QStringLiteral("QCheckBox::indicator{width: 20px;height: 20px;}QCheckBox::indicator:unchecked{image: "
                       "url(:/img/Resources/image/ic_check_nor.png);}QCheckBox::indicator:checked{image: "
                       "url(:/img/Resources/image/ic_check_sel.png);}"));
    switchColumn->addWidget(m_smart);
    auto *description =
        new QLabel(tr("This feature analyzes recorded content based on machine learning, skips noises and empty "
                      "segments, and plays only voice content."),
                   root);
    description->setObjectName(QStringLiteral("setting_language_name"));
    description->setStyleSheet(QStringLiteral("color: #333333;"));
    description->setProperty("class", QStringLiteral("t_12"));
    description->setWordWrap(true);
    description->setContentsMargins(0, 0, 0, 0);
    switchColumn->addWidget(description);
    column->addLayout(switchColumn);
    column->addStretch();

    // The stored state first, so that opening the menu stores and records nothing.
    m_smart->setChecked(playSettingValue(SettingKeys::RecordPlayAi, "0") == QLatin1String("1"));
    // toggled also fires when code calls setChecked with a different state, not just on a click,
    // so a later change from code would be stored and recorded too.
    connect(m_smart, &QCheckBox::toggled, this, &MaterialPlaySettingMenu::onSmartPlayback);

    // The panel filters its own events; without this line the activation check in eventFilter
    // would never see them.
    installEventFilter(this);
    updateSpeed();
}

// Clears all marks first and then sets one, so the result does not depend on what was marked
// before. Nothing is stored here.
void MaterialPlaySettingMenu::updateSpeed()
{
    const double speed = playSettingValue(SettingKeys::RecordPlaySpeed, "1").toDouble();
    for (int i = 0; i < m_dots.size(); ++i) {
        m_dots.at(i)->setPixmap(QPixmap(kPlaySettingDot));
        m_captions.at(i)->setStyleSheet(kPlaySettingCaption);
    }
    int marked = NormalIndex;
    // NormalIndex is left out because it is the starting value. A stored "1.50" parses to 1.5 and
    // marks index 5; text that is no number parses to 0, matches nothing and leaves "Normal"
    // marked.
    for (int i : {0, 1, 2, 4, 5, 6}) {
        if (speed == SpeedValues.at(i).toDouble()) {
            marked = i;
            break;
        }
    }
    m_dots.at(marked)->setPixmap(QPixmap(kPlaySettingDotMarked));
    m_captions.at(marked)->setStyleSheet(kPlaySettingCaptionMarked);
}

// The order counts: updateSpeed reads the setting back, so it has to be stored before, and
// sg_playSpeed carries no value, so a receiver that reads the setting must find the new one. The
// index must lie within SpeedValues. Choosing the marked speed again stores, records and signals
// once more.
void MaterialPlaySettingMenu::chooseSpeed(int index)
{
    const QString value = SpeedValues.at(index);
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordPlaySpeed), value);
    OpcodeManager::instance()->addEvent(QStringLiteral("K0025"), {{QStringLiteral("speed"), value}});
    updateSpeed();
    emit sg_playSpeed();
}

// Writes the same "1" and "0" that the constructor compares with when it restores the switch.
void MaterialPlaySettingMenu::onSmartPlayback(bool checked)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordPlayAi),
                                            checked ? QStringLiteral("1") : QStringLiteral("0"));
    OpcodeManager::instance()->addEvent(
        QStringLiteral("K0026"),
        {{QStringLiteral("state"), checked ? QStringLiteral("开启") : QStringLiteral("关闭")}});
}

// ActivationChange comes both when the window gains and when it loses activation; the comparison
// with the active window tells the two apart. With no active window in the application the pointer
// is null, which hides the panel as well. The event itself is passed on.
bool MaterialPlaySettingMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this)
        hide();
    return QMenu::eventFilter(watched, event);
}
