/*
 * Shows one of three stacked faces for the record whose id was stored last, and turns clicks,
 * shortcut keys and slider moves into signals carrying that id. initWidget builds the faces; until
 * then the load and set calls store what they keep and leave the display alone. The load calls
 * choose the face, the set calls fill in times and speed, and setPlayerState is the one place
 * where the play state and its picture change. The slider counts in milliseconds, so its maximum
 * has to be set from the duration before positions mean anything on it.
 */
#include "ui/material/VoicePlayControl2.h"

#include "core/log/LogLine.h"
#include "ui/ClickSlider.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "usage/OpcodeManager.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QStackedLayout>
#include <QVariant>

// A macro and not a function, so that __LINE__ and __func__ are those of the place that logs.
#define PLAYBAR_LOG(message) ::logLine("voiceplaycontrol2", __LINE__, __func__, (message))

namespace {

const char kPlayBarPlayPicture[] = ":/img/Resources/image/ic_material_play_white_nor.png";
const char kPlayBarPausePicture[] = ":/img/Resources/image/ic_material_pause_white_nor.png";
const char kPlayBarText[] = "color:#111111;";
const char kPlayBarTimeText[] = "color:#555555;";
constexpr int kPlayBarJumpMs = 15000;

QLabel *playBarText(QWidget *parent, const QString &text, const char *styleClass, const char *style)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("class", QString::fromLatin1(styleClass));
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// Pads 0 to 9 with a zero and leaves other values as they are: 7 gives "07", 120 gives "120", -5
// gives "-5".
QString twoDigits(qint64 value)
{
    return value < 10 && value >= 0 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

} // namespace

VoicePlayControl2::VoicePlayControl2(QWidget *parent)
    : BackgroundWidget(parent, 8)
{
    // Lets the state travel as an argument of queued or by-name connections, which look the type
    // up by its registered name.
    qRegisterMetaType<PlayerStateEnum>("PlayerStateEnum");
}

// Both divisions cut off the rest, so a second shows once it is complete: 125999 ms is 2 minutes
// and 5999 ms, hence "02:05". 6000000 ms gives "100:00".
QString VoicePlayControl2::formatPlayTime(qint64 milliseconds)
{
    const qint64 minutes = milliseconds / 60000;
    const qint64 seconds = (milliseconds - minutes * 60000) / 1000;
    return twoDigits(minutes) + QStringLiteral(":") + twoDigits(seconds);
}

// 1572864 bytes are 1.5 MiB and give "1.50M". An empty file, like one of 5000 bytes, is raised to
// "0.01M".
QString VoicePlayControl2::formatFileSize(qint64 fileSize)
{
    const double mib = double(fileSize) / 1048576.0;
    return QString::number(mib < 0.01 ? 0.01 : mib, 'f', 2) + QStringLiteral("M");
}

// The 'g' format keeps six significant digits, which rounds away the error of the float: 0.7 times
// 100 comes out just under 70 and still gives "70". The padding then makes it "070"; 1.5 gives
// "150". A new rate needs a picture with a name of this form.
QString VoicePlayControl2::speedPixmap(float rate)
{
    const QString digits = QString::number(double(rate) * 100.0, 'g');
    return QStringLiteral(":/img/Resources/image/ic_material_set_%1_black_nor.png").arg(digits, 3, QLatin1Char('0'));
}

void VoicePlayControl2::setPicture(HClickLabel *label, const QString &path)
{
    label->setPixmaps(path, QString());
}

void VoicePlayControl2::initWidget()
{
    if (m_built)
        return;
    // The faces go in by the order of the Face enum, whose values are used as stack indexes.
    // Change one and the other has to follow.
    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);
    m_faces->addWidget(buildDownloadArea());
    m_faces->addWidget(buildPlayer());
    m_faces->addWidget(buildLoading());
    m_faces->setCurrentIndex(LoadingFace);
    // Set last, once the labels, buttons and slider exist: methods that test m_built use those
    // pointers without a further check.
    m_built = true;
    PLAYBAR_LOG(QStringLiteral("VoicePlayControl2 init"));
}

// Makes a stack within the stack: page 0 is the prompt with the file size, page 1 the animation.
// The load calls and the download click switch between these pages by number.
QWidget *VoicePlayControl2::buildDownloadArea()
{
    auto *area = new QWidget(this);
    area->resize(size());
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_downloadStack = new QStackedLayout(area);
    m_downloadStack->setContentsMargins(0, 0, 0, 0);

    auto *prompt = new ClickWidget(area);
    auto *promptRow = new QHBoxLayout(prompt);
    promptRow->setContentsMargins(0, 14, 0, 14);
    promptRow->setSpacing(12);
    promptRow->addStretch();
    auto *icon = new HClickLabel(prompt);
    icon->setFixedSize(16, 16);
    setPicture(icon, QStringLiteral(":/img/Resources/image/ic_material_download_white_nor.png"));
    promptRow->addWidget(icon);
    promptRow->addWidget(playBarText(prompt, tr("Download audio"), "t_14", kPlayBarText));
    m_sizeLabel = playBarText(prompt, QStringLiteral("0.00M"), "t_14", kPlayBarText);
    promptRow->addWidget(m_sizeLabel);
    promptRow->addStretch();
    // The row and the icon on it are separate click widgets, so both are connected to the same
    // slot.
    connect(prompt, &ClickWidget::clicked, this, &VoicePlayControl2::on_btn_Download_Clicked);
    connect(icon, &HClickLabel::clicked, this, &VoicePlayControl2::on_btn_Download_Clicked);
    m_downloadStack->addWidget(prompt);

    auto *downloading = new QWidget(area);
    auto *downloadingRow = new QHBoxLayout(downloading);
    downloadingRow->setContentsMargins(0, 8, 0, 8);
    downloadingRow->setSpacing(12);
    downloadingRow->addStretch();
    auto *spinner = new QLabel(downloading);
    spinner->setFixedSize(32, 32);
    spinner->setScaledContents(true);
    m_movie = new QMovie(QStringLiteral(":/img/Resources/image/ic_material_downloading_white_nor.gif"), QByteArray(), this);
    m_movie->setCacheMode(QMovie::CacheAll);
    // Each frame is handed to the label as a pixmap, which its scaled contents fit to 32 x 32. The
    // spinner is the context object, so the connection ends with it.
    connect(m_movie, &QMovie::frameChanged, spinner, [this, spinner] { spinner->setPixmap(m_movie->currentPixmap()); });
    m_movie->start();
    downloadingRow->addWidget(spinner);
    auto *downloadingText = playBarText(downloading, tr("Downloading audio..."), "t_14", kPlayBarText);
    downloadingText->setMinimumWidth(82);
    downloadingText->setFixedHeight(20);
    downloadingRow->addWidget(downloadingText);
    downloadingRow->addStretch();
    m_downloadStack->addWidget(downloading);
    m_downloadStack->setCurrentIndex(0);
    return area;
}

// Ties a key to the slot that the button's click uses, so both ways act alike. The
// application-wide context makes the key work whichever child has the focus. The action hangs on
// the button, so the key is tied to the button being visible and enabled, as it is while the
// player face shows.
void VoicePlayControl2::addShortcut(HClickLabel *button, int key, void (VoicePlayControl2::*slot)())
{
    auto *action = new QAction(button);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setVisible(true);
    button->addAction(action);
    connect(action, &QAction::triggered, this, slot);
}

QWidget *VoicePlayControl2::buildPlayer()
{
    auto *player = new QWidget(this);
    auto *row = new QHBoxLayout(player);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_backButton = new HClickLabel(player);
    m_backButton->setObjectName(QStringLiteral("play-back-15"));
    m_backButton->setFixedSize(28, 28);
    setPicture(m_backButton, QStringLiteral(":/img/Resources/image/ic_material_back_15_white_nor.png"));
    m_backButton->setStyleSheet(QStringLiteral(
            "HClickLabel#play-back-15{background:rgba(0, 0, 0, 0);}HClickLabel#play-back-15::hover{background: rgba(0, 0, 0, 0.08); border-radius: 4px;}"));
    m_playButton = new HClickLabel(player);
    m_playButton->setObjectName(QStringLiteral("play"));
    m_playButton->setFixedSize(28, 28);
    setPicture(m_playButton, QString::fromLatin1(kPlayBarPlayPicture));
    m_frontButton = new HClickLabel(player);
    m_frontButton->setObjectName(QStringLiteral("play-front-15"));
    m_frontButton->setFixedSize(28, 28);
    setPicture(m_frontButton, QStringLiteral(":/img/Resources/image/ic_material_front_15_white_nor.png"));
    m_frontButton->setStyleSheet(QStringLiteral(
            "HClickLabel#play-front-15{background:rgba(0, 0, 0, 0);}HClickLabel#play-front-15::hover{background: rgba(0, 0, 0, 0.08); border-radius: 4px;}"));
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_playButton);
    buttons->addWidget(m_frontButton);
    row->addLayout(buttons);
    connect(m_backButton, &HClickLabel::clicked, this, &VoicePlayControl2::onPlayBack15);
    connect(m_playButton, &HClickLabel::clicked, this, &VoicePlayControl2::on_btn_Play_Clicked);
    connect(m_frontButton, &HClickLabel::clicked, this, &VoicePlayControl2::onPlayFront15);
    addShortcut(m_backButton, Qt::Key_Left, &VoicePlayControl2::onPlayBack15);
    addShortcut(m_playButton, Qt::Key_Space, &VoicePlayControl2::on_btn_Play_Clicked);
    addShortcut(m_frontButton, Qt::Key_Right, &VoicePlayControl2::onPlayFront15);

    auto *timeLine = new QHBoxLayout;
    timeLine->setContentsMargins(8, 5, 8, 5);
    timeLine->setSpacing(8);
    m_elapsedLabel = playBarText(player, QStringLiteral("00:00"), "t_12", kPlayBarTimeText);
    m_elapsedLabel->setObjectName(QStringLiteral("elapsed"));
    // The fixed width keeps the slider from shifting as the digits change.
    m_elapsedLabel->setFixedSize(40, 20);
    m_totalLabel = playBarText(player, QStringLiteral("00:00"), "t_12", kPlayBarTimeText);
    m_totalLabel->setObjectName(QStringLiteral("total"));
    m_totalLabel->setFixedSize(40, 20);
    m_slider = new ClickSlider(player);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_slider->setMinimumSize(200, 10);
    m_slider->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Without tracking, value() keeps the old position during a drag and takes the new one when
    // the handle is let go. onSliderPressed reads value() on release.
    m_slider->setTracking(false);
    m_slider->wheelEnabled = false;
    m_slider->keysEnabled = false;
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setValue(0);
    m_slider->setStyleSheet(QStringLiteral(
            "QSlider#slider::groove:horizontal{border: 0px solid #3a6f2b;height: 4px;}"
            "QSlider#slider::add-page:horizontal {border: 0px solid #5c005c;height: 4px;border-radius: 2px;background-color: #EEEEEE}"
            "QSlider#slider::sub-page:horizontal {border: 0px solid #5c005c;height: 4px;border-radius: 2px;background-color: #555555}"
            "QSlider#slider::handle:horizontal {border: 0px solid #5c005c;width: 14px;height: 14px;margin: -5px 0px -5px 0px; "
            "border-radius: 7px; background:qradialgradient(spread: pad, cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, "
            "stop: 0.6 #000000, stop: 0.98409 rgba(255, 255, 255, 255))}"));
    connect(m_slider, &ClickSlider::sg_pressed, this, &VoicePlayControl2::onSliderPressed);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(0, 4, 0, 4);
    sliderRow->addWidget(m_slider);
    timeLine->addWidget(m_elapsedLabel);
    timeLine->addLayout(sliderRow);
    timeLine->addWidget(m_totalLabel);
    row->addLayout(timeLine);

    m_speedButton = new HClickLabel(player);
    m_speedButton->setObjectName(QStringLiteral("play-setting"));
    m_speedButton->setFixedSize(28, 28);
    // The picture for rate 1.0, shown until setPlaySpeed brings another.
    setPicture(m_speedButton, QStringLiteral(":/img/Resources/image/ic_material_set_100_black_nor.png"));
    m_speedButton->setStyleSheet(QStringLiteral(
            "HClickLabel#play-setting{background:rgba(0, 0, 0, 0);}HClickLabel#play-setting::hover{background: rgba(0, 0, 0, 0.08); border-radius: 4px;}"));
    connect(m_speedButton, &HClickLabel::clicked, this, &VoicePlayControl2::onPlaySetting);
    row->addWidget(m_speedButton);
    return player;
}

// Nothing on this face changes later, so no pointer to its parts is kept.
QWidget *VoicePlayControl2::buildLoading()
{
    auto *loading = new QWidget(this);
    auto *row = new QHBoxLayout(loading);
    row->setContentsMargins(0, 14, 0, 14);
    row->setSpacing(12);
    row->addStretch();
    auto *icon = new QLabel(loading);
    icon->setFixedSize(16, 16);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_material_waitcreate_white_nor.png")));
    row->addWidget(icon);
    row->addWidget(playBarText(loading, tr("Loading audio..."), "t_14", kPlayBarText));
    row->addStretch();
    return loading;
}

// -1 stands for faces not built yet; otherwise the result is a value of Face.
int VoicePlayControl2::currentFace() const
{
    return m_faces ? m_faces->currentIndex() : -1;
}

int VoicePlayControl2::currentDownloadPage() const
{
    return m_downloadStack ? m_downloadStack->currentIndex() : -1;
}

// The id is stored even before initWidget, but the wish for a face is not: initWidget starts on
// the loading face in any case.
void VoicePlayControl2::loadWaitLoading(QString id)
{
    m_id = id;
    if (m_faces)
        m_faces->setCurrentIndex(LoadingFace);
}

void VoicePlayControl2::loadDownloading(QString id)
{
    m_id = id;
    // m_faces also vouches for m_downloadStack and m_sizeLabel, since initWidget makes them
    // together.
    if (!m_faces)
        return;
    m_downloadStack->setCurrentIndex(1);
    m_faces->setCurrentIndex(DownloadFace);
}

void VoicePlayControl2::loadSpaceFile(QString id, int fileSize)
{
    m_id = id;
    if (!m_faces)
        return;
    m_sizeLabel->setText(formatFileSize(fileSize));
    // Back to the prompt: an earlier download may have left the animation page in front.
    m_downloadStack->setCurrentIndex(0);
    m_faces->setCurrentIndex(DownloadFace);
}

// path is logged and not opened. State, duration and position are left as they are; a caller that
// wants them reset for a new record calls stop or clearPainter and then setDuration.
void VoicePlayControl2::loadVoiceFile(QString id, QString path)
{
    m_id = id;
    PLAYBAR_LOG(QStringLiteral("loadVoiceFile id=%1 path=%2").arg(id, path));
    if (m_faces)
        m_faces->setCurrentIndex(PlayerFace);
}

void VoicePlayControl2::clearPainter()
{
    setPlayerState(STOP);
}

// Resets the display whatever id says, and emits nothing.
void VoicePlayControl2::stop(QString id)
{
    PLAYBAR_LOG(QStringLiteral("stop id=%1").arg(id));
    setPlayerState(STOP);
}

void VoicePlayControl2::pause(QString id)
{
    PLAYBAR_LOG(QStringLiteral("pause id=%1").arg(id));
    setPlayerState(PAUSE);
    // Sent even when the bar was paused already. A directly connected handler must therefore not
    // call pause again, or the two would call each other without end.
    emit sg_pause(m_id);
}

void VoicePlayControl2::setDuration(QString id, qint64 duration)
{
    if (id != m_id)
        return;
    // A length under one second counts as a full one: 400 ms becomes 1000, so the label shows
    // "00:01" and the slider has a range to move in.
    m_duration = duration >= 0 && duration < 1000 ? 1000 : duration;
    if (!m_built)
        return;
    m_totalLabel->setText(formatPlayTime(m_duration));
    // The slider takes an int, which holds about 24 days of milliseconds.
    m_slider->setMaximum(int(m_duration));
}

// Unlike setDuration, this takes the position for any id, so the caller passes on those of the
// shown record. The slider limits the value to its maximum, hence setDuration comes first. Moving
// the slider here sends no signal out, because this class listens to presses and not to value
// changes.
void VoicePlayControl2::setPos(QString id, qint64 pos)
{
    Q_UNUSED(id)
    if (!m_built)
        return;
    m_elapsedLabel->setText(formatPlayTime(pos));
    m_slider->setValue(int(pos));
}

// For a position chosen on this bar, as opposed to setPos, which shows one reported from outside.
// The slider is not touched, as the value comes from it when onSliderPressed calls.
void VoicePlayControl2::onSetPlayingPostion(qint64 position)
{
    if (m_built)
        m_elapsedLabel->setText(formatPlayTime(position));
    emit sg_posChanged(m_id, position);
}

void VoicePlayControl2::setPlaySpeed(float rate)
{
    if (m_built)
        setPicture(m_speedButton, speedPixmap(rate));
}

// STOP and PAUSE both lead to PLAYING. The state and picture change before the signal goes out,
// without waiting for playback to confirm, so a handler that asks playerState() gets the new
// state.
void VoicePlayControl2::on_btn_Play_Clicked()
{
    if (m_state == PLAYING) {
        setPlayerState(PAUSE);
        emit sg_pause(m_id);
    } else {
        setPlayerState(PLAYING);
        emit sg_play(m_id);
    }
}

void VoicePlayControl2::onPlayBack15()
{
    OpcodeManager::instance()->addEvent(QStringLiteral("K0024"), {{QStringLiteral("choice"), QStringLiteral("后")}});
    // The number is an offset from the current position, here -15000 ms, and not a place in the
    // recording. It is not limited to the recording's range here, and the labels wait for setPos.
    emit sg_seekPos(m_id, -kPlayBarJumpMs);
}

void VoicePlayControl2::onPlayFront15()
{
    // Both jumps report the same event code; the choice value tells them apart.
    OpcodeManager::instance()->addEvent(QStringLiteral("K0024"), {{QStringLiteral("choice"), QStringLiteral("前")}});
    emit sg_seekPos(m_id, kPlayBarJumpMs);
}

void VoicePlayControl2::onPlaySetting()
{
    // The button's lower right corner in screen coordinates: with its top left at (500, 300) and a
    // size of 28 x 28, the signal carries (528, 328).
    const QPoint corner = m_speedButton->mapToGlobal(QPoint(0, 0)) + QPoint(m_speedButton->width(), m_speedButton->height());
    emit sg_setting(corner);
}

void VoicePlayControl2::on_btn_Download_Clicked()
{
    PLAYBAR_LOG(QStringLiteral("download id=%1").arg(m_id));
    // Switches to the animation before the signal, so that a handler which calls loadSpaceFile at
    // once has the last word on the page.
    m_downloadStack->setCurrentIndex(1);
    emit sg_download(m_id);
}

// The picture shows what a click would do, so STOP and PAUSE share the play picture. STOP also
// takes the elapsed time and the slider back to zero but keeps m_duration, so the total stays
// readable. PAUSE and PLAYING leave times and slider alone. No signal is sent from here; callers
// that need one emit it themselves.
void VoicePlayControl2::setPlayerState(PlayerStateEnum state)
{
    m_state = state;
    if (!m_built)
        return;
    switch (state) {
    case STOP:
        setPicture(m_playButton, QString::fromLatin1(kPlayBarPlayPicture));
        m_elapsedLabel->setText(QStringLiteral("00:00"));
        m_totalLabel->setText(formatPlayTime(m_duration));
        m_slider->setValue(0);
        break;
    case PAUSE:
        setPicture(m_playButton, QString::fromLatin1(kPlayBarPlayPicture));
        break;
    case PLAYING:
        setPicture(m_playButton, QString::fromLatin1(kPlayBarPausePicture));
        break;
    }
}

void VoicePlayControl2::onSliderPressed(bool press)
{
    // Press and release are both announced, and the release goes out before the new position. A
    // listener can use this to hold back setPos during a drag, which would otherwise move the
    // handle under the mouse. Letting go at 90000 shows "01:30" and emits sg_posChanged with
    // 90000.
    emit sg_sliderPressed(press);
    if (!press)
        onSetPlayingPostion(m_slider->value());
}
