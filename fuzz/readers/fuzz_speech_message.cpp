// Feeds arbitrary text frames to the speech stand-in's decoder of the service's messages.
//
// Byte 0: bit 0 a transcription session (speakers read) or a recognition one. The rest is
// the frame's text, decoded as UTF-8.
//
//   fuzz_speech_message -max_len=2000 -detect_leaks=0 corpus/ seeds/fuzz_speech_message/

#include "platform/speech/ServiceMessage.h"

#include <QByteArray>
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
    if (size == 0)
        return 0;
    using nerbo::speech::ServiceMessage;
    const bool transcription = data[0] & 1;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const ServiceMessage message = ServiceMessage::parse(QString::fromUtf8(text), transcription);
    if (!transcription && !message.result.speakerId.empty())
        std::abort(); // a recognition session has no speakers
    if (message.kind == ServiceMessage::Kind::Unknown && !message.result.text.empty())
        std::abort();
    return 0;
}
