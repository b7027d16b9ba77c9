// Reads an AI to-do stream of about 1 MB (text events with Chinese text, quotes and line
// breaks) through the stream reader once in reads of one byte and once in a single read,
// and prints the time of each and their ratio. The log output of the bean is discarded, so
// that both runs measure the reading alone.
#include "ai/stream/AiStreamReader.h"
#include "cloud/entity/ai/TodoBean.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

void discard(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray event(const QString &text)
{
    const QJsonObject envelope{{QStringLiteral("desc"), QStringLiteral("ok")},
                               {QStringLiteral("error_code"), QStringLiteral("000000")},
                               {QStringLiteral("status"), QStringLiteral("1")},
                               {QStringLiteral("result"), QJsonObject{{QStringLiteral("text"), text}}}};
    const QString json = QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    QByteArray quoted = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return "data:" + quoted.mid(1, quoted.size() - 2) + "\n\n";
}

// Reads the stream in reads of pieceSize bytes; returns the milliseconds taken.
double readStream(const QByteArray &stream, int pieceSize, int *textLength)
{
    AiStreamReader reader(&AiStreamPiece::read<TodoBean>);
    const auto each = [](const AiStreamPiece &) { return true; };
    QElapsedTimer clock;
    clock.start();
    for (int at = 0; at < stream.size(); at += pieceSize)
        reader.read(QByteArray::fromRawData(stream.constData() + at, qMin(pieceSize, stream.size() - at)), each);
    reader.finish(each);
    const double ms = clock.nsecsElapsed() / 1e6;
    *textLength = reader.entity().info.size();
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(discard);
    const int megabytes = argc > 1 ? qMax(1, atoi(argv[1])) : 1;

    QByteArray stream;
    for (int i = 0; stream.size() < megabytes * 1024 * 1024; ++i)
        stream += event(QStringLiteral("第%1条：他说 \"好的\" \\ 然后\n换行。").arg(i));

    int oneReadText = 0;
    int byteReadText = 0;
    const double oneRead = readStream(stream, stream.size(), &oneReadText);
    const double byteReads = readStream(stream, 1, &byteReadText);
    std::printf("stream: %d bytes\n", int(stream.size()));
    std::printf("one read:      %9.1f ms (text %d characters)\n", oneRead, oneReadText);
    std::printf("1-byte reads:  %9.1f ms (text %d characters)\n", byteReads, byteReadText);
    std::printf("ratio:         %9.2f\n", byteReads / oneRead);
    return oneReadText == byteReadText ? 0 : 1;
}
