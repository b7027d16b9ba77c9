#pragma once

#include "store/entity/RecordEntity.h"

#include <QStringList>
#include <QWidget>

class HClickLabel;
class QLabel;
class QStackedLayout;
class TitleLineEdit;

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

public slots:
    void initWidget();
    void load(QStringList id, QString key);
    void pauseMedia();

private:
    void updateSelf(const RecordEntity &record);

    bool m_initialised = false;
    bool m_transcriptPresent = false;
    bool m_editMode = false;
    QStackedLayout *m_outer = nullptr;
    QWidget *m_wiNoRecord = nullptr;
    QWidget *m_wiMultiRecord = nullptr;
    QWidget *m_multiActions = nullptr;
    QWidget *m_multiRecycleActions = nullptr;
    QLabel *m_count = nullptr;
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
};
