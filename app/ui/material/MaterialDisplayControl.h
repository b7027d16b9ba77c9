#pragma once

#include "store/entity/SentenceDisplayEntity.h"
#include "store/entity/SentenceEntity.h"
#include "store/entity/ValueRange.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QWidget>

class ParagraphOneControl;
class ParagraphTextControl;
class QListWidget;
class QVBoxLayout;

// A record's transcript as paragraphs, grouped by the sentences' paragraph numbers. In
// reading mode one ParagraphTextControl shows them all and follows playback; in editing
// mode a list holds one ParagraphOneControl per paragraph, added 50 at a time as the user
// scrolls down, and the edits are collected from them. The mode is fixed by the first
// initWidget. GUI thread only.
class MaterialDisplayControl : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialDisplayControl(QWidget *parent = nullptr);

    void initWidget(bool textMode);
    void showSentences(QList<SentenceEntity> sentences, QString keyword, int recordType, bool textMode);
    // While set, a selection in the reading view opens no mark menu.
    void setMarkMenuDisabled(bool disabled);

    // Read-only views, for the detail screen's tests.
    ParagraphTextControl *textControl() const { return m_textControl; }
    QListWidget *listWidget() const { return m_listWidget; }
    const QList<ParagraphOneControl *> &paragraphWidgets() const { return m_paragraphWidgets; }
    const QMap<quint16, QList<SentenceDisplayEntity> > &paragraphs() const { return m_paragraphs; }

public slots:
    void onPosChanged(qlonglong pos);
    void onPlayId(QString id);
    void stop();
    void onRefreshSearch(QString newkey);
    int getVerScrollbarValue();
    void setVerScrollbarValue(int value);
    // One list per paragraph: the shown ones as edited, then the others unchanged. Consumes
    // the shown paragraphs' stored sentences.
    QList<QList<SentenceEntity> > getEditedSentences();
    bool isEdited();

signals:
    void sg_updataParagraphText(QStringList ids);
    void sg_playID(qlonglong pos);
    void sg_mark(QMap<QString, QList<ValueRange> > map);
    void sg_cancelMark(QMap<QString, QList<ValueRange> > map);
    void sg_updateMarkComplete(QString id, bool ismark, bool issuccess, QMap<QString, QList<ValueRange> > map);
    void sg_stop();
    void sg_refreshSearch(QString newkey);
    void sg_editSpeakName(SentenceEntity first);
    void sg_contentChange();
    void sg_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void createListWidget();
    void clearListWidget();
    void loopListWidget();
    void dis(QList<SentenceEntity> sentences, QString keyword, int recordType);
    void disone(QList<SentenceEntity> sentences, QString keyword, int recordType);
    void onEditSpeakName(short pid);

private:
    void groupSentences(const QList<SentenceEntity> &sentences, int recordType, bool editing);
    // Loads batches while the list shows no scroll bar and paragraphs remain.
    void fillWithoutScrollBar();
    static QString translationFamily(const QList<SentenceDisplayEntity> &entities);

    bool m_widgetReady = false;
    QVBoxLayout *m_mainLayout = nullptr;
    QListWidget *m_listWidget = nullptr;
    ParagraphTextControl *m_textControl = nullptr;
    QMap<QString, QPair<qint64, qint64> > m_sentenceTimes;
    QMap<quint16, QList<SentenceDisplayEntity> > m_paragraphs;
    QMap<quint16, QString> m_paragraphTranslations;
    QMap<quint16, QList<SentenceEntity> > m_paragraphSentences;
    QList<ParagraphOneControl *> m_paragraphWidgets;
    qint16 m_currentParagraph = -1;
    bool m_filling = false;
};
