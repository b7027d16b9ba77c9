// Feeds arbitrary bytes to the AI event-stream reader, as a summary or a to-do stream.
//
// Byte 0: bit 0 picks the bean (summary or to-do); bits 1-6 the size of each read (0: the
// whole at once). The rest is the reply body. The same body is also read in one piece: both
// readings must end with the same text, code and end flag, and no read after the end event
// may read an event.
//
//   fuzz_ai_stream_reader -max_len=4000 -detect_leaks=0 corpus/ seeds/fuzz_ai_stream_reader/

#include "ai/stream/AiStreamReader.h"
#include "cloud/entity/ai/SummaryBean.h"
#include "cloud/entity/ai/TodoBean.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

StreamTaskEntity readAll(AiStreamReader::Parser parser, const QByteArray &body, int step)
{
    AiStreamReader reader(parser);
    const auto each = [](const AiStreamPiece &) { return true; };
    for (int at = 0; at < body.size(); at += step) {
        const bool ended = reader.entity().isEnd;
        const int read = reader.read(body.mid(at, step), each);
        if (ended && read != 0)
            std::abort(); // an event read after the end
        if (reader.pending() < 0 || reader.pending() > body.size())
            std::abort();
    }
    reader.finish(each);
    return reader.entity();
}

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
    const AiStreamReader::Parser parser =
        (data[0] & 1) ? &AiStreamPiece::read<TodoBean> : &AiStreamPiece::read<SummaryBean>;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const int step = (data[0] >> 1) & 0x3F;
    const StreamTaskEntity whole = readAll(parser, body, qMax(1, body.size()));
    if (step == 0)
        return 0;
    const StreamTaskEntity pieces = readAll(parser, body, step);
    if (pieces.info != whole.info || pieces.err != whole.err || pieces.isEnd != whole.isEnd)
        std::abort(); // the cut of the reads changed what was read
    return 0;
}
