// Feeds arbitrary text to the live-share reply parser and its translation reader, as the
// websocket hands them over: the text of one message, decoded as UTF-8.
//
//   fuzz_living_reply -max_len=2000 -detect_leaks=0 corpus/ seeds/fuzz_living_reply/

#include "recording/living/LivingReply.h"

#include <QJsonDocument>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QByteArray bytes = text.toUtf8(); // invalid sequences replaced, as the socket does
    const LivingReply reply = LivingReply::parse(text);
    // A reply that is no JSON object holds the empty values.
    if (!QJsonDocument::fromJson(bytes).isObject() && (reply.code != -1 || reply.logicId != 0 || !reply.data.isEmpty()))
        std::abort();
    const LivingTranslation translation = LivingTranslation::fromData(reply.data);
    volatile bool final = translation.isFinal() && reply.is(3, 200);
    (void)final;
    LivingTranslation::fromData(QJsonDocument::fromJson(bytes).object());
    return 0;
}
