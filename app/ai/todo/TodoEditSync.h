#pragma once

#include "store/entity/RecordTodoEntity.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class CloudRecordSyncBean;

// Sends the to-do tree's edits to the cloud's to-do endpoints and makes the local store follow
// what the cloud accepted: the record's change time first, then the to-do rows. A re-sort is
// written to the store at once. Nothing is rolled back: a refusal or a failed request is only
// logged. The replies hold copies of the values they need, so they still write the store when
// this object is gone. A small value; GUI thread only, like the replies.
class TodoEditSync
{
public:
    static constexpr int DefaultTimeoutMs = 10000;

    explicit TodoEditSync(int timeoutMs = DefaultTimeoutMs) : m_timeoutMs(timeoutMs) {}

    // A done state: of the top-level to-do todoId when subId is empty, else of its sub-to-do
    // subId. parentChanged and parentChecked reach only the store, after success. Records the
    // usage event K0029 for the state sent.
    void todoCheck(const QString &todoId, const QString &subId, const QString &remoteId, bool check,
                   bool parentChanged, bool parentChecked) const;
    // A deletion: of the top-level to-do id when parentId is empty (its sub-to-dos go with it),
    // else of the sub-to-do id of parentId.
    void todoDel(const QString &parentId, const QString &id, const QString &remoteId) const;
    // A new text of to-do id; todo is the to-do as it was before the edit, whose text goes as
    // "origin".
    void todoEdit(const QString &id, const QString &remoteId, const RecordTodoEntity &todo, const QString &text) const;
    // The order of parent's sub-to-dos, as listed with their SORT; stored at once.
    void todoSort(const QString &id, const QString &remoteId, const RecordTodoEntity &parent) const;

private:
    using Success = std::function<void()>;
    // Posts body to path; on an accepted reply stamps the record's change time, then runs
    // success. Refusals and failures are logged with operation and id.
    void send(const QString &operation, const QString &id, const QString &path, const QJsonObject &body,
              const QString &remoteId, Success success) const;
    static void stampRecord(const QString &remoteId, const CloudRecordSyncBean &reply);

    int m_timeoutMs;
};
