#pragma once

#include "core/types/MarkIndex.h"
#include "store/entity/RowMap.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One row of t_sentence: a transcript sentence of a record with its marks.
class SentenceEntity
{
public:
    void fromRow(const RowMap &row);
    // Where each stored column stands among a result's columns (-1: not among them).
    struct ColumnPositions
    {
        int at[17];
    };
    static ColumnPositions positionsIn(const QStringList &names);
    // From one result row's values, ordered as the names positionsIn was given.
    void fromValues(const ColumnPositions &positions, const QString *values);
    // All 17 columns; ID is always RECORDID + "_" + SENTENCEID.
    void toColumnMap(RowMap &map) const;
    // The columns an edit saves over the stored row; the role only when one is set.
    void toEditColumnMap(RowMap &map) const;

    // MARKLIST text: empty for no marks, else a compact JSON array of
    // {"begin_index":B,"end_index":E} objects.
    static QString markListText(const QList<MarkIndex> &marks);
    static QList<MarkIndex> parseMarkList(const QString &text);

    QString ID;
    QString SENTENCEID;
    QString RECORDID;
    QString PARAGRAPHID;
    QString STARTTIME;
    QString ENDTIME;
    QString ROLEID;
    QString ROLENAME;
    QString CONTENT;
    QString WP;
    bool SUMMARY = false;
    QString SOURCE;
    QString SESSIONID;
    QString SRCLANGUAGE;
    QString TARLANGUAGE;
    QString TRANSLATION;
    // Live recognition only; neither stored nor sent.
    int paragraphLength = 0; // running length of the side's final texts
    int translationFinal = 0;
    QList<MarkIndex> marks;

private:
    // Fills the fields from value(column) for the columns in the order of positionsIn.
    template <typename Value>
    void fill(const Value &value);
};

Q_DECLARE_METATYPE(SentenceEntity *)
