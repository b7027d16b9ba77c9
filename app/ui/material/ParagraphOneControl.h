#pragma once

#include "store/entity/SentenceDisplayEntity.h"
#include "store/entity/ValueRange.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPair>
#include <QTextCharFormat>
#include <QTextEdit>

// The editor of one transcript paragraph in the detail screen's edit mode: the speaker
// label, which cannot be edited, then the sentence texts as one run of plain text. Every
// edit is mapped back to the sentences it touches, so each sentence's current text can be
// saved under its id. Sentences are kept in the order the paragraph lists them, whatever
// their ids. Owned by the transcript list's row; GUI thread only.
class ParagraphOneControl : public QTextEdit
{
    Q_OBJECT
public:
    ParagraphOneControl(short pid, QWidget *parent = nullptr);

    // Shows the paragraph; the label only with hasrole and a non-empty first label.
    // keyword is not used. Edits are tracked from here on (none for an empty list).
    void load(QList<SentenceDisplayEntity> ses, QString keyword, bool hasrole);
    // -1 when the paragraph was emptied (one sentence left, with no text); else the id.
    short getId() const;
    // The sentences still in the paragraph, id to current text.
    QMap<QString, QString> getSentences() const;
    bool isEdited() const { return m_edited; }
    // Fits the editor to width w, wrapping there; returns its height.
    int rejustSize(int w);
    void initWidget();

    // The sentences in text order with their document ranges, for tests.
    QList<QPair<QString, ValueRange> > ranges() const { return m_rangeList; }
    ValueRange roleRange() const { return m_roleRange; }

public slots:
    void onContentsChange(int from, int charsRemoved, int charsAdded);
    void onContentsChanged();
    void onCursorPositionChanged();
    void onCursorMove();

signals:
    void sg_playId(QString id);
    void sg_resizeHeight();
    void sg_contentChange();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int labelLength() const;
    void undoEdit();
    void removal(int p, int p0, int d, int charsAdded);
    void insertion(int p, int p0, int d, int charsAdded);
    QString documentText(const ValueRange &range) const;
    void reformat(const ValueRange &range);
    void disconnectEdits();

    short m_pid;
    ValueRange m_roleRange;
    // Sentence id and document range, in text order.
    QList<QPair<QString, ValueRange> > m_rangeList;
    QMap<QString, QString> m_sentenceMap;
    bool m_edited = false;
    bool m_inited = false;
    // Set while a refused edit is undone: the undo restores the text the ranges describe.
    bool m_undoing = false;
    QTextCharFormat m_normalFormat;
    QTextCharFormat m_roleFormat;
    QList<QMetaObject::Connection> m_connections;
};
