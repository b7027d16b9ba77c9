// Feeds arbitrary messages to the transcription service's result decoder.
//
// Byte 0: bit 0 the side (microphone or speaker), bits 1-2 the recording's languages ("en",
// "zh", "en,zh", none). The rest holds messages, one a line, decoded in order by one parser,
// so the paragraph counters run across them.
//
//   fuzz_qv_result -max_len=4000 -detect_leaks=0 corpus/ seeds/fuzz_qv_result/

#include "recording/qv/QVResultParser.h"

#include <QByteArray>
#include <QList>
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
    static const char *const languages[] = {"en", "zh", "en,zh", ""};
    const bool isMic = data[0] & 1;
    const QString language = QString::fromLatin1(languages[(data[0] >> 1) & 3]);
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    QVResultParser parser;
    QString roleId;
    for (const QByteArray &line : rest.split('\n')) {
        QVParseRecord record;
        const int result = parser.QVParseResult(isMic, language, QString::fromUtf8(line), &record, &roleId);
        if (result != 0 && result != -1 && result != -2)
            std::abort();
        if (parser.paragraphCount(true) < 0 || parser.paragraphCount(false) < 0)
            std::abort();
        QString mark;
        QString after;
        QVResultParser::takeLeadingMark(record.text, &mark, &after);
        QVResultParser::takeLeadingMark(QString::fromUtf8(line), &mark, &after);
    }
    return 0;
}
