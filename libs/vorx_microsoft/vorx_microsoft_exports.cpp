/*
 * Turns plain C calls on an opaque handle into calls on a vorx_microsoft and its worker.
 * createInst makes the instance and gives it the key and region; connectCallback ties its signals
 * to the caller's slots, start, writeData and stop drive the session, and destroyInst ends the
 * instance. Calls into the worker after creation run inside contained, which logs an exception
 * instead of passing it to the caller.
 */
#include "vorx_microsoft.h"
#include "vorx_microsoft_api.h"
#include "vorx_microsoft_imp.h"

#include "platform/speech/EndingSessions.h"
#include "platform/speech/RecognitionSession.h"

#include <QDebug>
#include <QMetaMethod>

#include <exception>

namespace {

vorx_microsoft *instance(void *handle)
{
    // The cast checks nothing, so the handle must be a pointer that createInst returned and
    // destroyInst has not yet deleted.
    return static_cast<vorx_microsoft *>(handle);
}

// Runs one export's work; nothing the stand-in throws leaves the plug-in.
template <typename Work>
void contained(const char *what, Work work)
{
    try {
        // The work is done before contained returns, so the lambdas below may capture the caller's
        // arguments by reference.
        work();
    } catch (const std::exception &error) {
        qDebug() << what << "failed:" << error.what();
    } catch (...) {
        qDebug() << what << "failed";
    }
}

} // namespace

extern "C" {

Q_DECL_EXPORT void *createInst(QString key, QString region)
{
    auto *inst = new vorx_microsoft;
    inst->worker()->setKeyAndRegion(key, region);
    return inst;
}

Q_DECL_EXPORT void destroyInst(void *handle)
{
    if (!handle)
        return;
    // The delete also waits for the worker's close job; the handle is dangling afterwards.
    contained("destroyInst", [handle] { delete instance(handle); });
}

Q_DECL_EXPORT void start(void *handle, QString languages, bool mode)
{
    if (!handle)
        return;
    contained("start", [&] { instance(handle)->worker()->start(languages, mode); });
}

Q_DECL_EXPORT void stop(void *handle)
{
    if (!handle)
        return;
    contained("stop", [handle] { instance(handle)->worker()->stop(); });
}

Q_DECL_EXPORT void writeData(void *handle, const char *data, int len)
{
    if (!handle)
        return;
    contained("writeData", [&] { instance(handle)->worker()->writeData(data, len); });
}

Q_DECL_EXPORT void connectCallback(void *handle, QString signal, QObject *receiver, QString slot)
{
    if (!handle || !receiver)
        return;
    vorx_microsoft *inst = instance(handle);
    const QMetaObject *receiverMeta = receiver->metaObject();
    // indexOfSlot gives -1 for an unknown signature and method(-1) gives an invalid QMetaMethod,
    // so a misspelt name ends in no connection, with false in the log.
    const int slotIndex = receiverMeta->indexOfSlot(slot.toLatin1().constData());
    const QMetaMethod slotMethod = receiverMeta->method(slotIndex);
    qDebug() << "slotindex" << slotIndex << "slotvaild" << slotMethod.isValid();
    const QMetaObject *instanceMeta = inst->metaObject();
    const int signalIndex = instanceMeta->indexOfSignal(signal.toLatin1().constData());
    const QMetaMethod signalMethod = instanceMeta->method(signalIndex);
    qDebug() << "signalindex" << signalIndex << "signalvaild" << signalMethod.isValid();
    // Connecting the same pair a second time adds nothing, so each emit reaches the slot once.
    if (slotMethod.isValid() && signalMethod.isValid())
        QObject::connect(inst, signalMethod, receiver, slotMethod, Qt::UniqueConnection);
}

Q_DECL_EXPORT int joinEndingSessions(int timeoutMs)
{
    int left = 0;
    contained("joinEndingSessions", [&] { left = nerbo::speech::EndingSessions::join(timeoutMs); });
    return left;
}

Q_DECL_EXPORT void setStopTimeoutForTesting(int ms)
{
    nerbo::speech::RecognitionSession::setStopTimeoutForTesting(ms);
}

} // extern "C"

// The exports must match the types callers resolve them as.
static_assert(std::is_same<decltype(&createInst), vorx_microsoft_api::CreateInst>::value, "createInst");
// Names with C linkage carry no parameter types: a changed signature would still resolve by name
// and go wrong only when called.
static_assert(std::is_same<decltype(&destroyInst), vorx_microsoft_api::DestroyInst>::value, "destroyInst");
static_assert(std::is_same<decltype(&start), vorx_microsoft_api::Start>::value, "start");
static_assert(std::is_same<decltype(&stop), vorx_microsoft_api::Stop>::value, "stop");
static_assert(std::is_same<decltype(&writeData), vorx_microsoft_api::WriteData>::value, "writeData");
static_assert(std::is_same<decltype(&connectCallback), vorx_microsoft_api::ConnectCallback>::value,
              "connectCallback");
static_assert(std::is_same<decltype(&joinEndingSessions), vorx_microsoft_api::JoinEndingSessions>::value,
              "joinEndingSessions");
static_assert(std::is_same<decltype(&setStopTimeoutForTesting), vorx_microsoft_api::SetStopTimeoutForTesting>::value,
              "setStopTimeoutForTesting");
