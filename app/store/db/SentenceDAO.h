#pragma once

#include "store/db/BaseDAO.h"
#include "store/entity/SentenceEntity.h"

#include <QList>

// Reads and writes t_sentence, whose rows are keyed by record id + "_" + sentence id.
class SentenceDAO : public BaseDAO
{
public:
    using BaseDAO::BaseDAO;

    void insertList(const QList<SentenceEntity> &sentences) const;
    // Updates the stored row with the edit columns, or inserts the whole sentence.
    bool save(const SentenceEntity &sentence) const;
    bool update(const QString &id, const RowMap &columns) const;
    void removeByRecord(const QString &recordId) const;
    // The record's sentences become exactly these, in one transaction: all or nothing.
    bool replaceByRecord(const QString &recordId, const QList<SentenceEntity> &sentences) const;
    // Sentence ids are unique only within their record.
    bool removeBySentenceId(const QString &recordId, const QString &sentenceId) const;
    SentenceEntity load(const QString &id) const;
    // Ordered by the numeric value of STARTTIME.
    QList<SentenceEntity> loadByRecord(const QString &recordId) const;
    void updateSpeakerRoleName(const QString &recordId, const QString &roleName) const;
    void updateRoleName(const QString &recordId, const QString &roleId, const QString &roleName) const;
};
