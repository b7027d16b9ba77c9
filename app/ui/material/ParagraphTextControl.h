#pragma once

#include "store/entity/SentenceDisplayEntity.h"
#include "store/entity/ValueRange.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextEdit>

#include <functional>

// The read-only transcript of the detail screen: one block per paragraph (speaker label and
// sentence texts), one more for its translations. Paints the sentences being played and
// follows playback, turns clicks into seek and rename requests, paints marks and search
// hits, and opens the mark menu over a selection. The document keeps no undo history, so
// painting costs no memory. Owned by the transcript list; GUI thread only.
class ParagraphTextControl : public QTextEdit
{
    Q_OBJECT
public:
    explicit ParagraphTextControl(QWidget *parent = nullptr);

    // Rebuilds the document and every map from the paragraphs, then paints marks and the
    // hits of keyword.
    void load(QList<QList<SentenceDisplayEntity> > sdes, QString keyword);
    void initWidget();
    void setNormalFontSize(int fontsize);
    void setTransFontSize(int fontsize);
    // While true, a selection is taken as a click and opens no mark menu.
    void setRecycleMode(bool recycle);

    // The seconds-since-epoch clock of the follow delay; the system clock by default.
    void setClock(std::function<qint64()> nowSeconds);

    // Read-only views of the state, for the transcript list's tests.
    const QMap<QString, QPair<int, int> > &rangeMap() const { return m_rangeMap; }
    const QMap<short, ValueRange> &roleRangeMap() const { return m_roleRangeMap; }
    const QMap<QString, QList<ValueRange> > &markMap() const { return m_markMap; }
    const QMap<int, int> &searchMap() const { return m_searchMap; }
    const QMap<QString, ValueRange> &selectMap() const { return m_selectMap; }
    const QStringList &playIds() const { return m_playIds; }
    QTextCharFormat normalFormat() const { return m_normalFormat; }
    QTextCharFormat roleFormat() const { return m_roleFormat; }
    QTextCharFormat transFormat() const { return m_transFormat; }
    QTextCharFormat playFormat() const { return m_playFormat; }
    QTextCharFormat markFormat() const { return m_markFormat; }
    QTextCharFormat searchFormat() const { return m_searchFormat; }

public slots:
    // Moves the playing highlight to ids; nothing for no ids or the ids already playing.
    void onUpdate(QStringList ids);
    // Removes the playing highlight.
    void onStop();
    // The end of a left click: a seek or rename request, or the mark menu over a selection.
    void onCursorMove();
    void refreshMarks();
    // Removes the old hits and paints those of newkey; nothing for the key already shown.
    void refreshSearch(QString newkey);
    void onMarkClick();
    void onNoMarkClick();
    void onCopyClick();
    void onMenuHide();
    // The stored marks on success; on failure the painted sentences return to m_markMap.
    void onUpdateMarkComplete(QString id, bool ismark, bool issuccess, QMap<QString, QList<ValueRange> > map);

signals:
    void sg_playId(QString id);
    void sg_editSpeakName(short pid);
    void sg_mark(QMap<QString, QList<ValueRange> > map);
    void sg_cancelMark(QMap<QString, QList<ValueRange> > map);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void handleClick(int position);
    void handleSelection(int start, int end);
    // The parts of one selection to mark (mark true) or to unmark.
    struct MarkChange {
        QMap<QString, ValueRange> parts;
        bool mark = true;
    };
    // Paints the parts at once, as the change is chosen.
    void paintChange(const MarkChange &change);
    // The marks of every sentence with an entry in base or a part in change, after it.
    QMap<QString, QList<ValueRange> > changedMarks(const QMap<QString, QList<ValueRange> > &base,
                                                   const MarkChange &change) const;
    // The marks as asked for: the stored ones, or the change being stored and those held.
    QMap<QString, QList<ValueRange> > askedMarks() const;
    void chooseChange(bool mark);
    void sendChange(const MarkChange &change);
    static void paint(QTextCursor &cursor, int first, int last, const QTextCharFormat &format);
    void paintMarks(QTextCursor &cursor, const QString &id);
    void paintHits(QTextCursor &cursor);
    qint64 now() const;

    QMap<QString, QPair<int, int> > m_rangeMap;
    QMap<short, ValueRange> m_roleRangeMap;
    QMap<QString, QList<ValueRange> > m_markMap;
    QMap<int, int> m_searchMap;
    QMap<QString, ValueRange> m_selectMap;
    QStringList m_playIds;
    QString m_searchKey;
    // Sentences painted by a mark or unmark whose store has not answered yet.
    QSet<QString> m_pendingIds;
    // One change is handed out at a time: m_storingMarks while it waits for its answer,
    // the changes chosen meanwhile held in order.
    bool m_storing = false;
    QMap<QString, QList<ValueRange> > m_storingMarks;
    QList<MarkChange> m_heldChanges;
    qint64 m_lastTouch = 0;
    bool m_pressed = false;
    quint16 m_followDelay = 3;
    bool m_recycleMode = false;
    bool m_inited = false;
    std::function<qint64()> m_clock;

    QTextCharFormat m_normalFormat;
    QTextCharFormat m_roleFormat;
    QTextCharFormat m_transFormat;
    QTextCharFormat m_playFormat;
    QTextCharFormat m_markFormat;
    QTextCharFormat m_searchFormat;
};
