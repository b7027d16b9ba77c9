#pragma once

#include "store/entity/RecordEntity.h"
#include "store/entity/SentenceEntity.h"
#include "store/entity/ValueRange.h"
#include "sync/task/PoolTasks.h"

#include <QMap>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class ConfigModel;
class HClickLabel;
class MaterialDisplayControl;
class QLabel;
class QStackedLayout;
class RecordCategorySelectDialog;
class TitleLineEdit;
class VoicePlayControl2;

// The record panel of the library page: an empty page, the count of a multi-selection, or
// the header of the one record selected. Edit mode, content and playback join this frame.
class MaterialDetailControl : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialDetailControl(QWidget *parent = nullptr);

    QString getRecordId() const { return m_recordID; }
    QStringList getRecordIds() const { return m_recordIds; }
    // Hides the edit button (true), or shows it again when a live transcript is shown.
    void setHeaderHidden(bool hidden);
    // The library page's edit cover, edit button and save button.
    void setExternalLabels(QWidget *cover, HClickLabel *edit, HClickLabel *save);
    void showEmptyPage();
    bool isEditMode() const { return m_editMode; }
    // The content page: 0 transcript, 1 recorded only, 2 no text, 3 transcribing, 4 edit.
    int contentIndex() const;
    const QList<ValueRange> &voiceRanges() const { return m_voiceRanges; }
    MaterialDisplayControl *editView() const { return m_editView; }
    MaterialDisplayControl *transcriptView() const { return m_transcriptView; }
    VoicePlayControl2 *playBar() const { return m_wiPlay; }

    // Playback
    ~MaterialDetailControl() override;
    QString remoteId() const { return m_remoteId; }
    HClickLabel *cloudStateLabel() const { return m_cloudState; }

    // "Permanently deleted after ..." for a REMAIN_TIME in ms since the epoch; empty for 0.
    static QString formatRemainTime(const QString &deleteTime, const QDateTime &now);

signals:
    void sg_recordRefresh(RecordEntity entity);
    void sg_deleteRecord(QStringList ids);
    void sg_refreshSearch(QString newkey);
    void sg_categoryChange();
    void sg_edit(bool edit);
    void sg_externalLabelHide(bool ishide);
    void sg_panelChange(int index);
    // Cloud refresh, marks, title, speakers
    void sg_updateWebContent(QString id);
    void sg_updateWebContentFinished(QString id);
    void sg_updateTitle(QString id, QString info);
    void sg_updateMarkComplete(QString id, bool ismark, bool issuccess, QMap<QString, QList<ValueRange> > map);

    // Playback
    void sg_trans2MP3Complete(QString id, QString mp3path);
    void sg_trans2WAVComplete(QString id, QString wavpath);

public slots:
    void initWidget();
    void load(QStringList id, QString key);
    void pauseMedia();
    void updateContent(int onlyrecord, RecordEntity record, bool isNet);
    void exitEdit();
    // Cloud refresh, marks, title, speakers
    // Fetches and stores the cloud detail of record id. With updateUI false it returns only
    // once sg_updateWebContentFinished(id) was emitted, after success, refusal or time-out.
    void updateWebContent(QString id, QString remoteId, bool updateUI = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Playback
private slots:
    void loadVoicePlayLoading(QString id);
    void loadVoicePlaySpace(QString id);
    void loadVoicePlayWav(QString id);
    void updateVoicePlay(QString id, QString filepath);
    void onMediaLoad(QString id);
    void onMediaLoadFailed(QString id);
    void onPlayEnd(QString id);
    void onPositionChanged(QString id, qlonglong position);
    void onDurationChanged(QString id, qlonglong duration);
    void onPlay(QString id);
    void onPause(QString id);
    void onPlayPosChanged(QString id, qlonglong position);
    void onPlayPosSeeked(QString id, qlonglong position);
    void onPlaySetting(QPoint point);
    void onPlayID(qlonglong position);
    void setPlaySpeed();
    void trans2MP3(QString id, QString filepath, QString mp3path);
    void trans2WAV(QString id, QString filepath, QString mp3path);
    void onTrans2MP3Complete(QString id, QString mp3path);
    void onTrans2WAVComplete(QString id, QString wavpath);
    void on_lbl_cloudstate_Clicked();
    void onUploadState(int state, QString err, QString id);
    void onUploadMP3Completed(QString id, QString filepath);
    void onDownloadState(QString id, QString filepath, QString err);

private:
    void updateSelf(const RecordEntity &record);
    void onEditClicked();
    void onSaveClicked();
    void leaveEdit();
    void setEditButtonImages(bool out);

    // Playback
    void initPlayback();
    void loadPlayer(const RecordEntity &record);
    QWidget *buildCloudState(QWidget *parent);
    void showCloudState(bool isLocal);
    void onSliderPressed(bool press);

    bool m_initialised = false;
    bool m_transcriptPresent = false;
    bool m_editMode = false;
    QStackedLayout *m_outer = nullptr;
    QWidget *m_wiNoRecord = nullptr;
    QWidget *m_wiMultiRecord = nullptr;
    QWidget *m_multiActions = nullptr;
    QWidget *m_multiRecycleActions = nullptr;
    QLabel *m_count = nullptr;
    QStackedLayout *m_content = nullptr;
    VoicePlayControl2 *m_wiPlay = nullptr;
    MaterialDisplayControl *m_transcriptView = nullptr;
    MaterialDisplayControl *m_editView = nullptr;
    QWidget *m_transcribe = nullptr;
    TitleLineEdit *m_title = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_place = nullptr;
    QLabel *m_remain = nullptr;
    QWidget *m_recordActions = nullptr;
    QWidget *m_recycleActions = nullptr;
    QWidget *m_cover = nullptr;
    HClickLabel *m_edit = nullptr;
    HClickLabel *m_save = nullptr;
    QString m_recordID;
    QStringList m_recordIds;
    QString m_key;
    QString m_remoteId;
    QList<ValueRange> m_voiceRanges;
    // Cloud refresh, marks, title, speakers
    void initCloudSide();
    // Content page 3 in place of the transcript, without the edit button.
    void showTranscribing();
    HClickLabel *m_more = nullptr;
    RecordCategorySelectDialog *m_categoryDialog = nullptr;
    ConfigModel *m_config = nullptr; // not owned

private slots:
    // Cloud refresh, marks, title, speakers
    void onUpdateWebContent(QString id);
    void onMark(QMap<QString, QList<ValueRange> > map);
    void onCancelMark(QMap<QString, QList<ValueRange> > map);
    void updateCloudMark(QMap<QString, QList<ValueRange> > map, bool ismark);
    void updateDBMark(QString id, QString updatetime, QMap<QString, QString> marklistmap, bool ismark,
                      QMap<QString, QList<ValueRange> > map);
    void on_line_title_editedFinished(QString info, QString id);
    void updateDbTitle(QString id, QString title, QString remoteId, QString updatetime);
    void onEditSpeakName(SentenceEntity first);
    void onRole();
    void onChangeCategory();
    void on_btn_multi_category_clicked();
    void on_btn_more_clicked();
    void on_materialWidthChange(int type);
    void asrRecordPopup();
    void asrRecord(QString languagekey);
    void onAsrRecordComplete(QString id, bool issuccess, bool role);
    void onUpdateComplete(QString id, bool issuccess);
    void onTrans2Other();
    void onTranslateStatus(QString recordid, QString remoteid, int status);

private:
    // Playback
    qint64 m_duration = 0;
    int m_fileSize = 0;
    HClickLabel *m_cloudState = nullptr;
    // The conversions started on the global pool; the destructor waits for them.
    PoolTasks m_transcodes;
};
