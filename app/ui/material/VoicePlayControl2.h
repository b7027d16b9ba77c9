#pragma once

#include "ui/BackgroundWidget.h"
#include "ui/material/PlayerStateEnum.h"

#include <QPoint>
#include <QString>

class ClickSlider;
class HClickLabel;
class QLabel;
class QMovie;
class QStackedLayout;

// The strip at the foot of the detail screen: a download prompt, a downloading animation,
// the player (jumps, play/pause, times, slider, speed) or a loading notice. It plays nothing:
// every action leaves as a signal naming the record, and the screen feeds the playback
// manager's announcements back through the operations below. GUI thread only.
class VoicePlayControl2 : public BackgroundWidget
{
    Q_OBJECT
public:
    explicit VoicePlayControl2(QWidget *parent = nullptr);

    // Builds the faces once and shows the loading notice.
    void initWidget();

    void loadWaitLoading(QString id);
    void loadDownloading(QString id);
    void loadSpaceFile(QString id, int fileSize);
    void loadVoiceFile(QString id, QString path);

    void clearPainter();
    void stop(QString id);
    // Pauses and reports the stored record, whatever id says.
    void pause(QString id);
    void setDuration(QString id, qint64 duration);
    void setPos(QString id, qint64 pos);
    void onSetPlayingPostion(qint64 position);
    void setPlaySpeed(float rate);

    // "mm:ss", minutes uncapped.
    static QString formatPlayTime(qint64 milliseconds);
    // fileSize in MiB with two decimals and "M", never below "0.01M".
    static QString formatFileSize(qint64 fileSize);
    // The speed pixmap of a rate: rate x 100 padded to three digits.
    static QString speedPixmap(float rate);

    PlayerStateEnum playerState() const { return m_state; }
    QString recordId() const { return m_id; }
    qint64 duration() const { return m_duration; }

    // The faces, for the screen and tests.
    enum Face { DownloadFace = 0, PlayerFace = 1, LoadingFace = 2 };
    int currentFace() const;
    // 0 the download prompt, 1 the downloading animation.
    int currentDownloadPage() const;
    QLabel *sizeLabel() const { return m_sizeLabel; }
    QLabel *elapsedLabel() const { return m_elapsedLabel; }
    QLabel *totalLabel() const { return m_totalLabel; }
    ClickSlider *slider() const { return m_slider; }
    HClickLabel *playButton() const { return m_playButton; }
    HClickLabel *backButton() const { return m_backButton; }
    HClickLabel *frontButton() const { return m_frontButton; }
    HClickLabel *speedButton() const { return m_speedButton; }

signals:
    void sg_play(QString id);
    void sg_pause(QString id);
    void sg_posChanged(QString id, qlonglong pos);
    void sg_download(QString id);
    void sg_seekPos(QString id, qlonglong pos);
    void sg_setting(QPoint point);
    void sg_sliderPressed(bool press);

private slots:
    void on_btn_Play_Clicked();
    void onPlayBack15();
    void onPlayFront15();
    void onPlaySetting();
    void on_btn_Download_Clicked();
    void setPlayerState(PlayerStateEnum state);

private:
    QWidget *buildDownloadArea();
    QWidget *buildPlayer();
    QWidget *buildLoading();
    void addShortcut(HClickLabel *button, int key, void (VoicePlayControl2::*slot)());
    void setPicture(HClickLabel *label, const QString &path);
    void onSliderPressed(bool press);

    QStackedLayout *m_faces = nullptr;
    QStackedLayout *m_downloadStack = nullptr;
    QLabel *m_sizeLabel = nullptr;
    HClickLabel *m_playButton = nullptr;
    HClickLabel *m_backButton = nullptr;
    HClickLabel *m_frontButton = nullptr;
    HClickLabel *m_speedButton = nullptr;
    QLabel *m_elapsedLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
    ClickSlider *m_slider = nullptr;
    bool m_built = false;
    PlayerStateEnum m_state = STOP;
    qint64 m_duration = 0;
    QString m_id;
    QMovie *m_movie = nullptr; // owned by this widget
};
