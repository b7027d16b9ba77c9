#pragma once

#include "core/audio/AudioConversion.h"
#include "store/entity/RecordEntity.h"
#include "store/entity/SentenceEntity.h"
#include "store/entity/ValueRange.h"
#include "ui/material/ExportEntity.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ConfigModel;
class DeleteRecordPopupDialog;
class DeleteRecycleRecordDialog;
class ExportPopupDialog;
class ExportingPopupDialog;
class HClickLabel;
class QBoxLayout;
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

    // Deletion and export
    // Free bytes of the volume holding a folder; -1 when unknown.
    using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
    // Replaces the export's free-space query; an empty one restores QStorageInfo's.
    static void setFreeSpaceProbe(FreeSpaceProbe probe);
    // How long an export waits for a record's audio download.
    void setExportWaitLimit(int ms) { m_exportWaitLimit = ms; }
    // The reason the export failure dialog shows for a record's error code, and its layout kind.
    static QString exportFailReason(int code);
    static ushort exportFailKind(int code);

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
    // Deletion and export
    void sg_exportFileProgress(QString id, ushort max, ushort progress);
    void sg_exportFileComplete(QString id, QList<ExportEntity> exportentities);

    // Playback
    void sg_trans2MP3Complete(QString id, QString mp3path);
    void sg_trans2WAVComplete(QString id, QString wavpath);

public slots:
    void initWidget();
    void load(QStringList id, QString key);
    void pauseMedia();
    void updateContent(int onlyrecord, RecordEntity record, bool isNet);
    void exitEdit();
    // Keeps the list's keyword for the next content shown; paints nothing itself.
    void setSearchKeyword(QString keyword);
    // Cloud refresh, marks, title, speakers
    // Fetches and stores the cloud detail of record id. With updateUI false it returns only
    // once sg_updateWebContentFinished(id) was emitted, after success, refusal or time-out.
    void updateWebContent(QString id, QString remoteId, bool updateUI = true);

private slots:
    // Deletion and export
    void on_btn_delete_Clicked();
    void on_btn_multi_delete_clicked();
    void onDelete();
    void onRecycleDeleteClicked();
    void onRecycleDelete();
    void onRecycleRestoreClicked();
    void deleteDbRecord(QString id);
    void recycleDbRecord(QString id, bool recycle);
    void on_btn_export_Clicked();
    void onFileExport(QString dir, ushort exporttype);
    void exportFiles(QList<ExportEntity> entities);
    void onExportCancel(QString id);
    void onExportComplete(QString id, QList<ExportEntity> entities);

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
    // Ends edit mode on the transcript, or on the content that arrived meanwhile.
    void showContentAfterEdit();
    void setEditButtonImages(bool out);
    // An icon button of the record actions' row (not yet placed), and that row.
    HClickLabel *newRecordAction(const QString &name, const QString &toolTip, const QString &normal,
                                 const QString &hover);
    QBoxLayout *recordActionRow() const;
    // Deletion and export
    void initActions();
    void openDeleteDialog(bool permanent, void (MaterialDetailControl::*onConfirm)());
    QString exportText(const RecordEntity &record, const QString &name);
    void exportOne(ExportEntity &entity, const QStringList &batchNames, QStringList &usedNames, bool single);
    QString exportMp3(ExportEntity &entity, bool single);
    QString downloadExportMp3(ExportEntity &entity, bool single);
    // Converts on the pool and waits, the events running, until the conversion is done or the
    // export cancelled, which cancels it; moves the export's progress meanwhile. The
    // transcoder's result, 0 when cancelled; the screen may be gone on return.
    quint16 convertForExport(AudioConversion::Kind kind, const QString &source, const QString &target);

    // Playback
    void initPlayback();
    void loadPlayer(const RecordEntity &record);
    QWidget *buildCloudState(QWidget *parent);
    void showCloudState(bool isLocal);
    void onSliderPressed(bool press);

    bool m_initialised = false;
    bool m_transcriptPresent = false;
    bool m_editMode = false;
    bool m_refreshAfterEdit = false; // the shown record's content changed during edit mode
    // A selection of the list made while unsaved edits of the shown record wait; shown once
    // edit mode ends.
    struct HeldSelection
    {
        QStringList ids;
        QString key;
    };
    std::optional<HeldSelection> m_heldSelection;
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
    // Deletion and export
    HClickLabel *m_btnExport = nullptr;
    DeleteRecordPopupDialog *m_deleteDialog = nullptr;
    DeleteRecycleRecordDialog *m_deleteRecycleDialog = nullptr;
    ExportPopupDialog *m_exportDialog = nullptr;
    ExportingPopupDialog *m_exportingDialog = nullptr;
    int m_exportWaitLimit = 30000;
    bool m_exportCancelled = false;
    QStringList m_exportWritten;
    QString m_exportBatchFolder;
    QString m_exportWaitingFor; // the record whose cloud transcript the export waits for
    // The export's conversion under way; null when none.
    std::shared_ptr<AudioConversion> m_exportConversion;
    int m_exportTotal = 0; // records of the batch
    int m_exportDone = 0;  // records of the batch done
    // Cloud refresh, marks, title, speakers
    void initCloudSide();
    // Content page 3 in place of the transcript, without the edit button.
    void showTranscribing();
    HClickLabel *m_more = nullptr;
    RecordCategorySelectDialog *m_categoryDialog = nullptr;
    ConfigModel *m_config = nullptr; // not owned
    // Transcribe: the package is asked for first when none has come since the sign-in.
    void awaitTransferPackage(const QString &id);
    // The quota notice when the package is known to be used up, else the language dialog.
    void openTranscription(bool packageKnown);
    QPointer<QObject> m_packageWait; // while a package is awaited; a child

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
    bool m_smartJumping = false; // a smart-playback seek is under way
    HClickLabel *m_cloudState = nullptr;
    // The players' WAVs being made from their MP3s on the pool; cancelled when the screen
    // goes, which waits for none of them.
    QList<std::shared_ptr<AudioConversion>> m_wavConversions;
};
