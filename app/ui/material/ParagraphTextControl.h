#pragma once

#include "store/entity/SentenceDisplayEntity.h"
#include "store/entity/ValueRange.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>

// The read-only transcript of the detail screen: one block per paragraph (speaker label and
// sentence texts), one more for its translations. Paints the sentences being played and
// follows playback, turns clicks into seek and rename requests, paints marks and search
// hits, and opens the mark menu over a selection. The document keeps no undo history, so
// painting costs no memory. A long transcript is written and painted in steps: load writes
// the first part at once and the rest over the next turns of the event loop, and a paint
// over the whole of it (marks, search hits) reaches the part in view at once and the rest
// in the same steps; every paint lands in the order it was asked for, so the document ends
// as if it had all been done at once. Owned by the transcript list; GUI thread only.
class QTimer;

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
    // Transcripts of more characters than this are written and painted in steps.
    void setStepsFrom(int characters);
    // True while part of the transcript is still to be written or painted.
    bool isSettling() const;

    static constexpr int StepsFrom = 24000;
    // About how many characters one step writes, and the most one step works (ms).
    static constexpr int SegmentChars = 3000;
    static constexpr int StepMs = 5;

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
    // What load writes of one paragraph: its block, its translation block when it has one.
    struct Paragraph
    {
        QString label;
        QString text;
        QString translation;
        QTextBlockFormat block;
        QTextCharFormat textFormat;
        QTextCharFormat transFormat;
    };
    // Consecutive paragraphs written in one step; start and end are document positions,
    // planned until written, then as written.
    struct Segment
    {
        int firstParagraph = 0;
        int endParagraph = 0;
        int start = 0;
        int end = 0;
        bool written = false;
        bool dirty = false;
        int applied = 0; // the paints of m_paints this segment has had
    };
    // A format merged over the document positions first to last.
    struct Paint
    {
        int first;
        int last;
        QTextCharFormat format;
    };
    // Urgent: the paint reaches every written part now; else the part in view now and the
    // rest in the steps.
    enum class Reach { Now, InView };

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
    // Merges format over first to last; returns where a cursor making that selection ends.
    int paint(int first, int last, const QTextCharFormat &format, Reach reach = Reach::Now);
    // The marks of sentence id; returns the end of the last one painted, or -1.
    int paintMarks(const QString &id, Reach reach = Reach::Now);
    // The hits painted again where a paint since the last time has touched them.
    void paintHits();
    void markHitsTouched(int first, int last, const QTextCharFormat &format);
    qint64 now() const;

    void beginBatch();
    void endBatch();
    void writeSegment(int index);
    // The paints segment index has not had, as far as they lie in it.
    void catchUp(int index);
    bool inView(const Segment &segment) const;
    int segmentAt(int position) const;
    void step();
    void scheduleStep();
    // Gives the view a cursor at position, once that part is written.
    void placeCursor(int position, bool toEndInLastBlocks);
    void applyPendingCursor();
    // The document's plain text; the planned one while the document is being written.
    QString plainText() const;
    // Start of the block after the one holding position (position itself in the last block).
    int nextBlockStart(int position) const;
    bool written() const { return m_writtenParagraphs == m_plan.size(); }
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

    int m_stepsFrom = StepsFrom;
    QList<Paragraph> m_plan;
    QList<Segment> m_segments;
    QList<Paint> m_paints;
    int m_writtenParagraphs = 0;
    QString m_plannedText;
    QList<int> m_plannedBlockStarts;
    // The cursor the view gets once its part is written; -1 for none.
    int m_pendingCursor = -1;
    bool m_pendingToEnd = false;
    // Hit starts whose painting a later paint has touched.
    QSet<int> m_touchedHits;
    // Open while one operation paints: its paints share one edit block.
    QTextCursor m_batch;
    int m_batchDepth = 0;
    // The document positions in view, found once a batch; -1 until then.
    mutable int m_viewFirst = -1;
    mutable int m_viewLast = -1;
    QTextCharFormat m_planRoleFormat;
    QTimer *m_steps = nullptr;

    QTextCharFormat m_normalFormat;
    QTextCharFormat m_roleFormat;
    QTextCharFormat m_transFormat;
    QTextCharFormat m_playFormat;
    QTextCharFormat m_markFormat;
    QTextCharFormat m_searchFormat;
};
