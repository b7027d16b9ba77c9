/*
 * Each edit method builds a JSON body for the cloud and, apart from the re-sort, a partial to-do
 * row for the store, then passes both to send, the row captured in a closure. When a reply parses
 * as accepted, send has stampRecord write the reply's update_time to the record and then runs the
 * closure, which writes the row. On a refusal or an error the closure is dropped, so the to-do
 * rows stay as they were. The callbacks capture values and never this, which lets them outlive the
 * object.
 */
#include "ai/todo/TodoEditSync.h"

#include "cloud/entity/sync/CloudRecordSyncBean.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "store/db/Dbmanager.h"
#include "usage/OpcodeManager.h"

#include <QJsonArray>

namespace {

const QString kMain = QStringLiteral("main");
const QString kCheckPath = QStringLiteral("clientbizservice/summary/v2/todo/done");
const QString kDeletePath = QStringLiteral("clientbizservice/summary/v2/todo/delete");
const QString kUpdatePath = QStringLiteral("clientbizservice/summary/v2/todo/update");
const QString kSortPath = QStringLiteral("clientbizservice/summary/v2/todo/sort");

// Gives the JSON bodies the number 1 or 0 where a bool would be written as true or false.
int flag(bool on)
{
    return on ? 1 : 0;
}

// Fetched anew for each use, so a closure waiting for its reply holds row values but no DAO.
RecordTodoDAO todoDao()
{
    return Dbmanager::instance()->recordTodoDAO(kMain, false);
}

} // namespace

void TodoEditSync::todoCheck(const QString &todoId, const QString &subId, const QString &remoteId, bool check,
                             bool parentChanged, bool parentChecked) const
{
    LOG_LINE(QStringLiteral("todoCheck id: %1 remoteId: %2").arg(todoId, remoteId));
    // Counted before the request goes out, so the event is recorded even when the cloud later
    // refuses the change.
    OpcodeManager::instance()->addEvent(UsageEvent::K0029,
                                        {{UsageEventParam::State, check ? UsageEventValue::Done : UsageEventValue::NotDone}});
    const QJsonObject body{{QStringLiteral("record_id"), remoteId},
                           {QStringLiteral("todo_id"), todoId},
                           {QStringLiteral("sub_id"), subId},
                           {QStringLiteral("check"), flag(check)}};
    RecordTodoEntity row;
    row.RECORDREMOTEID = remoteId;
    row.CHECKED = check;
    row.ID = subId.isEmpty() ? todoId : subId;
    row.PID = subId.isEmpty() ? QString() : todoId;
    send(QStringLiteral("todoCheck"), todoId, kCheckPath, body, remoteId,
         [row, parentChanged, parentChecked] { todoDao().updateChecked(row, parentChanged, parentChecked); });
}

void TodoEditSync::todoDel(const QString &parentId, const QString &id, const QString &remoteId) const
{
    LOG_LINE(QStringLiteral("todoDel id: %1 remoteId: %2").arg(id, remoteId));
    const bool topLevel = parentId.isEmpty();
    const QJsonObject body{{QStringLiteral("record_id"), remoteId},
                           {QStringLiteral("todo_id"), topLevel ? id : parentId},
                           {QStringLiteral("sub_id"), topLevel ? QString() : id}};
    RecordTodoEntity row;
    row.RECORDREMOTEID = remoteId;
    row.ID = id;
    send(QStringLiteral("todoDel"), id, kDeletePath, body, remoteId, [row, topLevel] {
        // A top-level to-do takes its sub-to-dos along, so that none is left without a parent.
        if (topLevel)
            todoDao().removeWithSubItems(row);
        else
            todoDao().remove(row);
    });
}

void TodoEditSync::todoEdit(const QString &id, const QString &remoteId, const RecordTodoEntity &todo,
                            const QString &text) const
{
    LOG_LINE(QStringLiteral("todoEdit id: %1 remoteId: %2").arg(id, remoteId));
    const QJsonObject body{{QStringLiteral("record_id"), remoteId},
                           {QStringLiteral("todo_id"), id},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("origin"), todo.TEXT}};
    // Only the record, the id and the new text are filled in; the other fields keep their
    // defaults, so this row must not be used as a full replacement of the to-do.
    RecordTodoEntity row;
    row.RECORDREMOTEID = remoteId;
    row.ID = id;
    row.TEXT = text;
    send(QStringLiteral("todoEdit"), id, kUpdatePath, body, remoteId, [row] { todoDao().updateText(row); });
}

void TodoEditSync::todoSort(const QString &id, const QString &remoteId, const RecordTodoEntity &parent) const
{
    LOG_LINE(QStringLiteral("todoSort id: %1 remoteId: %2").arg(id, remoteId));
    // Carries the children in list order, each with its own SORT value; a parent without children
    // sends an empty array.
    QJsonArray subList;
    for (const RecordTodoEntity &child : parent.children)
        subList.append(QJsonObject{{QStringLiteral("_id"), child.ID},
                                   {QStringLiteral("text"), child.TEXT},
                                   {QStringLiteral("check"), flag(child.CHECKED)},
                                   {QStringLiteral("sort"), int(child.SORT)}});
    const QJsonObject body{{QStringLiteral("record_id"), parent.RECORDREMOTEID},
                           {QStringLiteral("todo_id"), parent.ID},
                           {QStringLiteral("sub_list"), subList}};
    // The success step is empty because the order is stored below without waiting for the reply.
    // An accepted reply still stamps the record's change time.
    send(QStringLiteral("todoSort"), id, kSortPath, body, parent.RECORDREMOTEID, [] {});
    todoDao().updateSort(parent);
}

void TodoEditSync::send(const QString &operation, const QString &id, const QString &path, const QJsonObject &body,
                        const QString &remoteId, Success success) const
{
    // Built up front and copied into the error callback, since the reference parameters are gone
    // by the time it runs.
    const QString failure = operation + QStringLiteral(" id: ") + id + QStringLiteral(" err: ");
    HttpRequest request = HttpService::instance()->post(path);
    request.body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .timeout(m_timeoutMs)
        .onResponse([remoteId, success](const QByteArray &data) {
            // The parser fills this bean through the pointer in result, so both live on the stack
            // of this callback and must not be kept beyond it.
            CloudRecordSyncBean reply;
            ResponseResult result;
            result.bean = &reply;
            if (!parseResponse(data, result)) {
                LOG_LINE(QStringLiteral("fail:") + result.desc);
                return;
            }
            // Needs the update_time just parsed, so it can run only after the check above. The
            // closure runs afterwards even if no local record was found to stamp.
            stampRecord(remoteId, reply);
            success();
        })
        .onError([failure](const QString &error) { LOG_LINE(failure + error); });
    if (!request.exec())
        LOG_LINE(failure + QStringLiteral("request not sent"));
}

void TodoEditSync::stampRecord(const QString &remoteId, const CloudRecordSyncBean &reply)
{
    const RecordDAO records = Dbmanager::instance()->recordDAO(kMain, false);
    // The cloud knows the record by its remote id, but the update below goes by the local ID,
    // hence the lookup. An empty ID means that nothing was found.
    const RecordEntity record = records.loadByRemoteId(remoteId);
    if (record.ID.isEmpty()) {
        LOG_LINE(QStringLiteral("no record of remoteId: %1").arg(remoteId));
        return;
    }
    // Both columns get the same cloud time, so the local change time equals the cloud's after an
    // accepted edit.
    const QString time = QString::number(reply.update_time);
    records.update(record.ID, {{QStringLiteral("UPDATETIME"), time}, {QStringLiteral("UPDATETIMELOCAL"), time}});
}
