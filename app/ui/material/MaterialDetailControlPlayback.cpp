// The detail screen's player, its audio conversions and the record's cloud state.

#include "ui/material/MaterialDetailControl.h"

#include "core/audio/AudioTranscoder.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/audio/AudioMediaManager.h"
#include "store/db/Dbmanager.h"
#include "sync/download/DownloadService.h"
#include "sync/upload/UploadService.h"
#include "ui/HClickLabel.h"
#include "ui/Toast.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/MaterialPlaySettingMenu.h"
#include "ui/material/VoicePlayControl2.h"
#include "usage/OpcodeManager.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {

const QString kDetailCloudNormal = QStringLiteral(":/img/Resources/image/ic_material_cloud_nor.png");
// The same resource, written as the header writes it for a record shown.
const QString kDetailCloudShown = QStringLiteral("://img/Resources/image/ic_material_cloud_nor.png");
const QString kDetailCloudWarn = QStringLiteral(":/img/Resources/image/ic_material_cloud_warn.png");
// Compared with err in onUploadState: this text picks the tooltip about full cloud space, and
// other errors get the general one.
const QString kDetailCloudSpaceFull = QStringLiteral("010217");
// Smart playback jumps over a silence only when the next sentence is further than this.
constexpr qint64 kDetailSmartJumpMs = 3000;
// A stored duration this close to the player's is kept.
constexpr qint64 kDetailDurationSlackMs = 8000;

RecordDAO detailPlaybackRecords()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

} // namespace

// m_wavConversions is pruned only when updateVoicePlay starts another conversion, so cancel() is
// also called here on conversions that have already finished.
MaterialDetailControl::~MaterialDetailControl()
{
    // Conversions report to this object only while it exists: they are stopped, not waited for.
    if (m_exportConversion)
        m_exportConversion->cancel();
    for (const std::shared_ptr<AudioConversion> &conversion : qAsConst(m_wavConversions))
        conversion->cancel();
}

// Has to run before initPlayback, which connects this label's clicked signal, and before
// showCloudState, which uses the label without a null check.
QWidget *MaterialDetailControl::buildCloudState(QWidget *parent)
{
    m_cloudState = new HClickLabel(parent);
    m_cloudState->setObjectName(QStringLiteral("lbl_cloudstate"));
    m_cloudState->setFixedSize(16, 16);
    m_cloudState->setPixmaps(kDetailCloudNormal, QString());
    return m_cloudState;
}

// Meant to run once, after the play control, both transcript views and the cloud label exist. A
// second call would double the plain connections, so each press would be handled twice; only the
// position connection is protected by Qt::UniqueConnection.
void MaterialDetailControl::initPlayback()
{
    m_wiPlay->initWidget();
    connect(m_wiPlay, &VoicePlayControl2::sg_play, this, &MaterialDetailControl::onPlay);
    connect(m_wiPlay, &VoicePlayControl2::sg_pause, this, &MaterialDetailControl::onPause);
    connect(m_wiPlay, &VoicePlayControl2::sg_posChanged, this, &MaterialDetailControl::onPlayPosChanged);
    connect(m_wiPlay, &VoicePlayControl2::sg_seekPos, this, &MaterialDetailControl::onPlayPosSeeked);
    connect(m_wiPlay, &VoicePlayControl2::sg_setting, this, &MaterialDetailControl::onPlaySetting);
    connect(m_wiPlay, &VoicePlayControl2::sg_sliderPressed, this, &MaterialDetailControl::onSliderPressed);
    // The control hands over the id of the record to fetch. The outcome comes back through
    // sg_notifyDownloadState to onDownloadState, which decides whether that record is still the
    // one shown.
    connect(m_wiPlay, &VoicePlayControl2::sg_download, this, [](QString id) {
        OpcodeManager::instance()->addEvent(UsageEvent::K0021);
        DownloadService::instance()->addTask(id);
    });
    connect(m_transcriptView, &MaterialDisplayControl::sg_playID, this, &MaterialDetailControl::onPlayID);
    connect(m_editView, &MaterialDisplayControl::sg_playID, this, &MaterialDetailControl::onPlayID);

    AudioMediaManager *media = AudioMediaManager::instance();
    // The player is one shared instance and its signals carry a record id. Slots that change what
    // this screen shows for a record compare that id with m_recordID, because a late signal may
    // belong to the record shown before.
    connect(media, &AudioMediaManager::sg_load, this, &MaterialDetailControl::onMediaLoad);
    connect(media, &AudioMediaManager::sg_loadFailed, this, &MaterialDetailControl::onMediaLoadFailed);
    connect(media, &AudioMediaManager::sg_playEnd, this, &MaterialDetailControl::onPlayEnd);
    connect(media, &AudioMediaManager::sg_audioStop, this, &MaterialDetailControl::onPlayEnd);
    connect(media, &AudioMediaManager::sg_durationChanged, this, &MaterialDetailControl::onDurationChanged);
    // onSliderPressed removes and remakes this same connection, so both places use
    // Qt::UniqueConnection to keep one position report from being handled twice.
    connect(media, &AudioMediaManager::sg_positionChanged, this, &MaterialDetailControl::onPositionChanged,
            Qt::UniqueConnection);

    // Emitted on a pool thread by trans2MP3 and trans2WAV: queued to this thread.
    connect(this, &MaterialDetailControl::sg_trans2MP3Complete, this, &MaterialDetailControl::onTrans2MP3Complete);
    connect(this, &MaterialDetailControl::sg_trans2WAVComplete, this, &MaterialDetailControl::onTrans2WAVComplete);

    connect(m_cloudState, &HClickLabel::clicked, this, &MaterialDetailControl::on_lbl_cloudstate_Clicked);
    UploadService *upload = UploadService::instance();
    connect(upload, &UploadService::sg_uploadMP3Completed, this, &MaterialDetailControl::onUploadMP3Completed);
    connect(upload, &UploadService::sg_notifyState, this, &MaterialDetailControl::onUploadState);
    connect(DownloadService::instance(), &DownloadService::sg_notifyDownloadState, this,
            &MaterialDetailControl::onDownloadState);
}

// Expects m_recordID to be record.ID already, since the load helpers below drop other ids. Without
// a path, or with a raw .pcm, a record with a REMOTEID is offered for download and one without
// keeps the waiting state. Any other path goes to updateVoicePlay.
void MaterialDetailControl::loadPlayer(const RecordEntity &record)
{
    // Kept as the reference that onDurationChanged compares with the length the player reports.
    m_duration = record.DURATION;
    const QString &path = record.FILEPATH;
    if (path.isEmpty() || path.endsWith(QLatin1String(".pcm"))) {
        // Whatever still plays stops here: this record has nothing to play yet.
        m_wiPlay->pause(record.ID);
        if (!record.REMOTEID.isEmpty()) {
            // Set before the call below, because loadVoicePlaySpace passes m_fileSize on to the
            // control.
            m_fileSize = record.FILESIZEMP3;
            loadVoicePlaySpace(record.ID);
        } else {
            loadVoicePlayLoading(record.ID);
        }
        return;
    }
    loadVoicePlayLoading(record.ID);
    updateVoicePlay(record.ID, path);
}

void MaterialDetailControl::loadVoicePlayLoading(QString id)
{
    if (id == m_recordID)
        m_wiPlay->loadWaitLoading(id);
}

// A record whose download is already queued shows the download state instead of the offer with the
// file size. This matters when the user leaves a record and comes back to it before the download
// ends.
void MaterialDetailControl::loadVoicePlaySpace(QString id)
{
    if (id != m_recordID)
        return;
    if (DownloadService::instance()->hasTask(id))
        m_wiPlay->loadDownloading(id);
    else
        m_wiPlay->loadSpaceFile(id, m_fileSize);
}

// Reached once the player has loaded the media. The stored speed is applied again after each load,
// so the player and the control start from the same rate.
void MaterialDetailControl::loadVoicePlayWav(QString id)
{
    if (id != m_recordID)
        return;
    m_wiPlay->loadVoiceFile(id, QString());
    setPlaySpeed();
}

// Three ways out: an existing file goes straight to the player, a missing one is rebuilt from the
// record's mp3 and loaded by onTrans2WAVComplete, and with no mp3 either an empty path is
// reported. filepath is thus both the file looked for and the target of the conversion.
void MaterialDetailControl::updateVoicePlay(QString id, QString filepath)
{
    if (id != m_recordID)
        return;
    if (QFileInfo(filepath).isFile()) {
        AudioMediaManager::instance()->loadMedia(id, filepath);
        return;
    }
    LOG_LINE(QStringLiteral("%1 has no audio at %2: made from its mp3").arg(id, filepath));
    const QString mp3 = SystemConfig::mp3FilePath(id);
    if (!QFileInfo::exists(mp3)) {
        LOG_LINE(QStringLiteral("%1: no mp3 at %2 to make its wav").arg(id, mp3));
        // An empty path stands for failure; onTrans2WAVComplete returns on it and leaves the
        // record's row as it is.
        emit sg_trans2WAVComplete(id, QString());
        return;
    }
    // On the pool; the result comes back queued, to this screen only while it is there.
    m_wavConversions.erase(std::remove_if(m_wavConversions.begin(), m_wavConversions.end(),
                                          [](const std::shared_ptr<AudioConversion> &c) { return c->isFinished(); }),
                           m_wavConversions.end());
    // id, filepath and mp3 are captured by value because the screen may show another record by the
    // time the conversion ends. onTrans2WAVComplete then compares the id and drops a result that
    // is no longer wanted.
    m_wavConversions << AudioConversion::start(AudioConversion::Kind::Mp3ToWav, mp3, filepath, this,
                                               [this, id, filepath, mp3](quint16 converted) {
                                                   // Results below 2 count as failure, the same limit
                                                   // that trans2MP3 and trans2WAV use.
                                                   if (converted < 2)
                                                       LOG_LINE(QStringLiteral("%1: %2 not converted to wav (%3)")
                                                                    .arg(id, mp3)
                                                                    .arg(converted));
                                                   emit sg_trans2WAVComplete(id, converted < 2 ? QString() : filepath);
                                               });
}

void MaterialDetailControl::onMediaLoad(QString id)
{
    loadVoicePlayWav(id);
}

void MaterialDetailControl::onMediaLoadFailed(QString id)
{
    if (id == m_recordID)
        m_wiPlay->clearPainter();
}

void MaterialDetailControl::onPlayEnd(QString id)
{
    m_transcriptView->stop();
    m_wiPlay->stop(id);
}

// Moves the transcript and the slider first, then handles smart playback. With sentences at
// 1000-2000 and 9000-12000, position 2500 lies in a gap and 2500 + 3000 is below 9000, so the
// player is moved on by 6500. At 6000 the sum reaches 9000 and the rest of the silence is played.
void MaterialDetailControl::onPositionChanged(QString id, qlonglong position)
{
    if (id != m_recordID)
        return;
    m_transcriptView->onPosChanged(position);
    m_wiPlay->setPos(id, position);
    // Read at each position report, so switching the setting takes effect during playback.
    const QString smart = VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::RecordPlayAi),
                                                                  QLatin1String(SettingKeys::RecordPlayAiDefault));
    if (smart == QLatin1String("0"))
        return;
    // The ranges are sorted by start: those before next have begun at the position.
    const auto next = std::find_if(m_voiceRanges.cbegin(), m_voiceRanges.cend(),
                                   [position](const ValueRange &range) { return range.start() > position; });
    // All sentences that have begun are checked, not just the last, because an earlier one may
    // outlast it: with 1000-9000 and 2000-3000, position 5000 is still inside the first. The end
    // itself counts as inside.
    if (std::any_of(m_voiceRanges.cbegin(), next, [position](const ValueRange &range) { return position <= range.end(); }))
        return;
    // A sentence stored without an end time runs until the next one starts.
    if (next != m_voiceRanges.cbegin() && std::prev(next)->end() < std::prev(next)->start())
        return;
    // The player reports the new position from inside the seek; a sentence the audio does
    // not reach would send it on from its end again and again.
    if (next == m_voiceRanges.cend() || position + kDetailSmartJumpMs >= next->start() || m_smartJumping)
        return;
    // Has to be set before the seek and cleared after it, since onPositionChanged is entered again
    // while seekBy is still running.
    m_smartJumping = true;
    AudioMediaManager::instance()->seekBy(id, next->start() - position);
    m_smartJumping = false;
}

// Corrects the stored duration only when it is clearly off. With 60000 stored, a reported 65000 is
// within the slack and changes nothing, while 70000 is written to the record. A duration of 0 is
// never stored, but the control still receives it.
void MaterialDetailControl::onDurationChanged(QString id, qlonglong duration)
{
    if (id != m_recordID)
        return;
    if (duration > 0 && qAbs(m_duration - duration) > kDetailDurationSlackMs)
        detailPlaybackRecords().update(id, {{QStringLiteral("DURATION"), QString::number(duration)}});
    m_wiPlay->setDuration(id, duration);
}

void MaterialDetailControl::onPlay(QString id)
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0023);
    AudioMediaManager::instance()->play(id);
}

// The player's pause() takes no record, so the id is of no use here.
void MaterialDetailControl::onPause(QString id)
{
    Q_UNUSED(id)
    AudioMediaManager::instance()->pause();
}

// Sets an absolute position, whereas onPlayPosSeeked passes its value to seekBy, which moves by a
// distance from the current position.
void MaterialDetailControl::onPlayPosChanged(QString id, qlonglong position)
{
    if (id == m_recordID)
        AudioMediaManager::instance()->setPosition(id, position);
}

void MaterialDetailControl::onPlayPosSeeked(QString id, qlonglong position)
{
    if (id == m_recordID)
        AudioMediaManager::instance()->seekBy(id, position);
}

// The menu is shown without blocking, so it cannot live on the stack. It deletes itself through
// deleteLater, because aboutToHide is emitted while the menu's own hide code is still running.
void MaterialDetailControl::onPlaySetting(QPoint point)
{
    auto *menu = new MaterialPlaySettingMenu(this);
    menu->setObjectName(QStringLiteral("category"));
    menu->setFixedSize(344, 252);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setStyleSheet(QStringLiteral("QMenu#category{background: rgba(0, 0, 0, 0);}"));
    // A new panel for every press; the one before goes once it has hidden.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // setPlaySpeed takes no value and reads the setting, so the chosen speed must be stored before
    // sg_playSpeed is emitted.
    connect(menu, &MaterialPlaySettingMenu::sg_playSpeed, this, &MaterialDetailControl::setPlaySpeed);
    // With a width of 344, moving left by 324 puts the right edge 20 pixels past the point: for x
    // = 500 the panel spans 176 to 520.
    menu->move(point.x() - 324, point.y());
    menu->show();
}

// Serves both the transcript and the edit view. The start time of the chosen sentence goes through
// the play control instead of straight to the player.
void MaterialDetailControl::onPlayID(qlonglong position)
{
    m_wiPlay->onSetPlayingPostion(position);
}

void MaterialDetailControl::setPlaySpeed()
{
    const float rate = VorxSetting::instance()
                           ->getCommonValue(QLatin1String(SettingKeys::RecordPlaySpeed),
                                            QLatin1String(SettingKeys::RecordPlaySpeedDefault))
                           .toFloat();
    AudioMediaManager::instance()->setPlaybackRate(m_recordID, rate);
    m_wiPlay->setPlaySpeed(rate);
}

// While the connection is off, transcript highlighting and smart jumps pause too, since both are
// driven by onPositionChanged. Two releases in a row still leave one connection.
void MaterialDetailControl::onSliderPressed(bool press)
{
    AudioMediaManager *media = AudioMediaManager::instance();
    // While the user holds the slider, the player's positions would pull it back.
    if (press)
        disconnect(media, &AudioMediaManager::sg_positionChanged, this, &MaterialDetailControl::onPositionChanged);
    else
        connect(media, &AudioMediaManager::sg_positionChanged, this, &MaterialDetailControl::onPositionChanged,
                Qt::UniqueConnection);
}

// Runs on a pool thread, so it works on its arguments alone and reports by signal instead of
// touching widgets or the record. A file that is neither .pcm nor .wav is not converted: converted
// keeps its 2 and mp3path is reported as given.
void MaterialDetailControl::trans2MP3(QString id, QString filepath, QString mp3path)
{
    QString result = mp3path;
    quint16 converted = 2;
    if (filepath.endsWith(QLatin1String(".pcm")))
        converted = AudioTranscoder::instance()->pcmToMp3(filepath, mp3path);
    else if (filepath.endsWith(QLatin1String(".wav")))
        converted = AudioTranscoder::instance()->wavToMp3(filepath, mp3path);
    if (converted < 2) {
        LOG_LINE(QStringLiteral("%1: %2 not converted to mp3 (%3)").arg(id, filepath).arg(converted));
        result.clear();
    }
    emit sg_trans2MP3Complete(id, result);
}

// The reverse direction: mp3path is the source and filepath the wav to write. Like trans2MP3, it
// reports an empty path on failure and leaves storing and loading to the slot.
void MaterialDetailControl::trans2WAV(QString id, QString filepath, QString mp3path)
{
    QString result = filepath;
    if (!QFileInfo::exists(mp3path)) {
        LOG_LINE(QStringLiteral("%1: no mp3 at %2 to make its wav").arg(id, mp3path));
        result.clear();
    } else {
        const quint16 converted = AudioTranscoder::instance()->mp3ToWav(mp3path, filepath);
        if (converted < 2) {
            LOG_LINE(QStringLiteral("%1: %2 not converted to wav (%3)").arg(id, mp3path).arg(converted));
            result.clear();
        }
    }
    emit sg_trans2WAVComplete(id, result);
}

// The record and the player are updated only if the converted record is still shown.
void MaterialDetailControl::onTrans2MP3Complete(QString id, QString mp3path)
{
    if (id != m_recordID || mp3path.isEmpty())
        return;
    detailPlaybackRecords().update(id, {{QStringLiteral("FILEPATHMP3"), mp3path},
                                        {QStringLiteral("FILESIZEMP3"), QString::number(QFileInfo(mp3path).size())}});
    AudioMediaManager::instance()->loadMedia(id, mp3path);
}

// Once FILEPATH holds the wav, the next loadPlayer for this record finds the file and needs no
// conversion.
void MaterialDetailControl::onTrans2WAVComplete(QString id, QString wavpath)
{
    if (id != m_recordID || wavpath.isEmpty())
        return;
    detailPlaybackRecords().update(id, {{QStringLiteral("FILEPATH"), wavpath},
                                        {QStringLiteral("FILESIZE"), QString::number(QFileInfo(wavpath).size())}});
    AudioMediaManager::instance()->loadMedia(id, wavpath);
}

// Resets icon and tooltip, so that a failed upload of the record shown before does not leave its
// warning on this one.
void MaterialDetailControl::showCloudState(bool isLocal)
{
    m_cloudState->setVisible(isLocal);
    if (!isLocal)
        return;
    m_cloudState->setPixmaps(kDetailCloudShown, QString());
    m_cloudState->setToolTip(QString());
}

// Clears an earlier failure before queueing the upload again; onUploadState puts the warning back
// if this attempt fails too.
void MaterialDetailControl::on_lbl_cloudstate_Clicked()
{
    m_cloudState->setPixmaps(kDetailCloudNormal, QString());
    m_cloudState->setToolTip(QString());
    UploadService::instance()->addTask(m_recordID);
}

// State 2 ends the upload and hides the icon, state 0 shows the warning with its reason. Other
// states leave the icon unchanged.
void MaterialDetailControl::onUploadState(int state, QString err, QString id)
{
    if (id != m_recordID)
        return;
    if (state == 2) {
        // The signal does not carry the remote id, so it is read from the stored record, which
        // must have been updated before state 2 is announced.
        m_remoteId = detailPlaybackRecords().load(id).REMOTEID;
        m_cloudState->hide();
    } else if (state == 0) {
        m_cloudState->setPixmaps(kDetailCloudWarn, QString());
        m_cloudState->setToolTip(err == kDetailCloudSpaceFull
                                     ? tr("Upload failed because the cloud space is fully occupied. Scale out the "
                                          "cloud space in the nerbo app on your phone")
                                     : tr("Upload failed. Try again later"));
    }
}

// Ends the waiting state that loadPlayer sets for a record with neither a playable file nor a
// REMOTEID.
void MaterialDetailControl::onUploadMP3Completed(QString id, QString filepath)
{
    if (id == m_recordID)
        updateVoicePlay(id, filepath);
}

void MaterialDetailControl::onDownloadState(QString id, QString filepath, QString err)
{
    if (id != m_recordID)
        return;
    if (!err.isEmpty()) {
        // loadVoicePlaySpace asks the service whether the task still exists, so the offer to
        // download returns only if the failed task is gone by the time this signal arrives.
        loadVoicePlaySpace(id);
        Toast::instance()->show(2, tr("Download failed"));
        return;
    }
    updateVoicePlay(id, filepath);
    Toast::instance()->show(1, tr("Downloaded"));
}
