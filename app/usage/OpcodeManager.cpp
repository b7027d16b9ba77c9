/*
 * Stores usage events as database rows and reports them in batches. An event goes through
 * eventValue into eventToDB, which inserts it first and then decides whether to call httpUpload
 * with the waiting rows. Rows are deleted after an answer that parses as a success, so a failed
 * upload leaves them for a later attempt. The m_uploading flag spans the time from sending to the
 * answer and keeps uploads from overlapping.
 */
#include "usage/OpcodeManager.h"

#include "cloud/http/HttpRequest.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "usage/UsageUploadGate.h"
#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/util/Singleton.h"
#include "store/db/Dbmanager.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace {

const QString kConnection = QStringLiteral("main");
const QString kUploadPath = QStringLiteral("clientbizservice/user/log/upload");

std::atomic<UsageUploadGate *> g_gate{nullptr};

// The pointer is loaded once, so the null test and the dereference see the same gate even if
// setUploadGate runs in between.
const UsageUploadGate &gate()
{
    static const UsageUploadGate fallback;
    const UsageUploadGate *installed = g_gate.load();
    return installed ? *installed : fallback;
}

} // namespace

OpcodeManager *OpcodeManager::instance()
{
    return Singleton<OpcodeManager>::instance();
}

// eventToDB calls the gate through this raw pointer, so a gate must be replaced or set to null
// before it is destroyed.
void OpcodeManager::setUploadGate(UsageUploadGate *gate)
{
    g_gate.store(gate);
}

QString OpcodeManager::eventValue(const QMap<QString, QString> &params)
{
    if (params.isEmpty())
        return QString();
    // Values stay JSON strings, numbers included: count = 3 becomes {"count":"3"}.
    QJsonObject object;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        object.insert(it.key(), it.value());
    // QJsonObject keeps its keys sorted, which is the order the value text needs.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void OpcodeManager::addEvent(const QString &eventId)
{
    eventToDB(eventId, QString());
}

void OpcodeManager::addEvent(const QString &eventId, const QMap<QString, QString> &params)
{
    eventToDB(eventId, eventValue(params));
}

void OpcodeManager::eventToDB(const QString &eventId, const QString &value)
{
    LOG_LINE(QStringLiteral("eventToDB %1: %2").arg(eventId, value));
    OpCodeEntity event;
    event.EVENTID = eventId;
    event.EVENTVALUE = value;
    event.EVENTTS = QString::number(QDateTime::currentMSecsSinceEpoch());
    event.USERID = UserManager::instance()->userId();
    const OpCodeDAO dao = Dbmanager::instance()->opCodeDAO(kConnection, false);
    dao.insert(event);

    const UsageUploadGate &g = gate();
    // The event is already stored, so a busy gate merely postpones sending. No timer retries; the
    // next event asks again.
    if (g.recordType() != -1 || g.listUpdating() || !g.uploadIdle())
        return;
    // The row just inserted counts too: with nine waiting before it, this event is the tenth and
    // starts the upload.
    const QList<OpCodeEntity> waiting = dao.loadAll();
    if (waiting.size() >= UploadThreshold)
        httpUpload(waiting);
}

void OpcodeManager::httpUpload(const QList<OpCodeEntity> &events)
{
    LOG_LINE(QStringLiteral("httpUpload %1").arg(events.size()));
    // Rows of a running upload are still in the table and are loaded again by later events;
    // without this check they would be reported twice.
    if (m_uploading)
        return;
    m_uploading = true;

    QJsonArray logData;
    // Row IDs are collected alongside the payload and captured by value, because the callback runs
    // after this function has returned and must delete exactly the rows it reported.
    QList<qint64> sent;
    for (const OpCodeEntity &event : events) {
        sent.append(event.ID);
        logData.append(QJsonObject{{QStringLiteral("event_id"), event.EVENTID},
                                   {QStringLiteral("event_value"), event.EVENTVALUE},
                                   {QStringLiteral("event_ts"), event.EVENTTS}});
    }
    HttpResponse *response = HttpService::instance()
                                 ->post(kUploadPath, QString(), false)
                                 .body(QJsonObject{{QStringLiteral("log_data"), logData}})
                                 .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
                                 .onResponse([this, sent](QByteArray data) {
                                     ResponseResult result;
                                     const bool ok = parseResponse(data, result);
                                     // Cleared whether or not the answer parsed as a success; a
                                     // refused batch keeps its rows and can be sent again.
                                     m_uploading = false;
                                     // Only what was reported: events stored meanwhile wait for the next upload.
                                     if (ok)
                                         Dbmanager::instance()->opCodeDAO(kConnection, false).remove(sent);
                                 })
                                 // A lost request must not hold back every later upload.
                                 .onError([this](QString error) {
                                     LOG_LINE(QStringLiteral("httpUpload failed: %1").arg(error));
                                     m_uploading = false;
                                 })
                                 .exec();
    // Without a request nothing will ever answer; let the next event try again.
    if (!response)
        m_uploading = false;
}
