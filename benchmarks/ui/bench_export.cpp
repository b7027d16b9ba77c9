// Times the detail screen's audio export of a long record (240 minutes by default) on a real
// store, shown offscreen, with a 10 ms GUI timer running: the longest time between two of its
// ticks while the record's WAV is converted to MP3 for the export, the same while its MP3 is
// downloaded from a local server and converted to WAV; the delay from a Cancel 1.5 s into a
// conversion to the end of the export, and what it leaves behind; and how long closing the
// detail screen takes while the player's WAV is being made from the MP3.
//   bench_export [minutes] [rounds]
#include "BenchLibrary.h"

#include "core/audio/AudioTranscoder.h"
#include "ui/material/ExportingPopupDialog.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtMath>

#include <cstdlib>
#include <memory>

using namespace BenchLibrary;

namespace {

// minutes of 16 kHz 16-bit mono speech-like noise and tone, as a WAV file.
bool writeWav(const QString &path, int minutes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Two bytes a sample: 240 minutes make 460,800,000 bytes. The 32-bit size holds up to 2,236
    // minutes; beyond that it would wrap.
    const quint32 dataBytes = quint32(minutes) * 60u * 16000u * 2u;
    QByteArray header(44, '\0');
    // Both write the low byte first, as WAV requires, whatever the machine's own order: 16000, or
    // 0x3E80, becomes 80 3E 00 00.
    auto put32 = [&](int at, quint32 v) { for (int i = 0; i < 4; ++i) header[at + i] = char((v >> (8 * i)) & 0xff); };
    auto put16 = [&](int at, quint16 v) { header[at] = char(v & 0xff); header[at + 1] = char(v >> 8); };
    header.replace(0, 4, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: the other 36 of the header plus the
    // samples.
    put32(4, 36 + dataBytes);
    header.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 16000);
    // Bytes per second, 16000 samples of 2 bytes; it has to change together with the rate, the
    // channels and the sample width.
    put32(28, 32000);
    put16(32, 2);
    put16(34, 16);
    header.replace(36, 4, "data");
    put32(40, dataBytes);
    file.write(header);
    // One second of samples, refilled for each second written, so memory use does not grow with
    // the length.
    QByteArray second(32000, '\0');
    quint32 noise = 1;
    for (int m = 0; m < minutes * 60; ++m) {
        auto *samples = reinterpret_cast<qint16 *>(second.data());
        for (int i = 0; i < 16000; ++i) {
            // Unsigned arithmetic wraps, and the fixed seed makes the same samples on every run.
            noise = noise * 1664525u + 1013904223u;
            // The top 12 bits of noise give -2048 to 2047 and the tone adds up to 3000 either way,
            // so a sample stays within -5048 to 5047 and fits 16 bits. The tone steps from 200 to
            // 500 Hz, a new pitch each second.
            samples[i] = qint16(3000 * qSin(2 * M_PI * (200 + m % 7 * 50) * i / 16000.0) + int(noise >> 20) - 2048);
        }
        if (file.write(second) != second.size())
            return false;
    }
    return true;
}

// Serves one file to every GET, whatever the path.
class FileServer : public QTcpServer
{
public:
    // Opened anew for each request, so it must be set before the first one arrives.
    QString path;

protected:
    // Takes the connection over directly, so nothing enters the server's pending queue. The socket
    // is the server's child and goes at its disconnection, or with the server at the latest.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            // Shared with the send function below, whose copy in the bytesWritten connection keeps
            // the file open until the socket is destroyed.
            auto file = std::make_shared<QFile>(path);
            file->open(QIODevice::ReadOnly);
            socket->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\nContent-Length: ")
                          + QByteArray::number(file->size()) + "\r\n\r\n");
            // Sends the next 1 MiB only when at most 1 MiB is still queued, so no more than about
            // 2 MiB of the file waits in memory. The server runs on the GUI thread, where one
            // large read would itself show up as a stall.
            auto send = [socket, file] {
                if (socket->bytesToWrite() > (1 << 20))
                    return;
                const QByteArray chunk = file->read(1 << 20);
                // An empty read is the end of the file; disconnectFromHost still sends what is
                // queued before it closes.
                if (chunk.isEmpty())
                    socket->disconnectFromHost();
                else
                    socket->write(chunk);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, send);
            // The first piece has to be sent by hand; from then on bytesWritten calls for the
            // next.
            send();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// In the audio folder only names with ".part" count, since finished files may stay there; in the
// folder ending in "out" every file counts, as a cancelled export should leave none.
QStringList leftovers(const QStringList &folders)
{
    QStringList found;
    for (const QString &folder : folders)
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            if (name.contains(QLatin1String(".part")) || folder.endsWith(QLatin1String("out")))
                found << name;
    return found;
}

// The page owns detail, so that pointer dangles once page is reset.
struct Library
{
    std::unique_ptr<MaterialView> page;
    MaterialDetailControl *detail = nullptr;
    Library()
    {
        page = std::make_unique<MaterialView>();
        page->load();
        page->addSubView(static_cast<IBaseView *>(new MaterialListView), QStringLiteral("MATERIALLIST"));
        page->resize(1200, 724);
        page->show();
        detail = page->detailControl();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    Bench bench(argc, argv);
    if (!bench.ok)
        return 1;
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 240;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const QString audio = SystemConfig::audioPath();
    QDir().mkpath(audio);
    // Kept apart from the audio and out folders, which reset() empties before each export.
    const QString sources = bench.root.path() + QStringLiteral("/sources");
    const QString out = bench.root.path() + QStringLiteral("/out");
    QDir().mkpath(sources);
    QDir().mkpath(out);
    const QString wav = sources + QStringLiteral("/long.wav");
    const QString mp3 = sources + QStringLiteral("/long.mp3");
    auto start = Clock::now();
    // The MP3 is made from the WAV, so the order matters; 2 is the result taken as success.
    if (!writeWav(wav, minutes) || AudioTranscoder::instance()->wavToMp3(wav, mp3) != 2) {
        std::fprintf(stderr, "the sources were not made\n");
        return 1;
    }
    std::printf("%d minutes: WAV %lld bytes, MP3 %lld bytes, made in %.1f s\n", minutes, QFileInfo(wav).size(),
                QFileInfo(mp3).size(), msSince(start) / 1000);
    FileServer server;
    server.path = mp3;
    // No port is given, so the system picks a free one; the record's URL below can be built only
    // after this call.
    server.listen(QHostAddress::LocalHost);

    // Three starting points: encoded has its WAV but no MP3 file yet, fetched has only a URL, and
    // played names a WAV that does not exist and gets its MP3 later in each round.
    RecordEntity encoded = cloudRecord(QStringLiteral("enc"), 1700000000000, QStringLiteral("Encoded"));
    encoded.FILEPATH = wav;
    encoded.FILEPATHMP3 = audio + QStringLiteral("enc.mp3");
    RecordEntity fetched = cloudRecord(QStringLiteral("dl"), 1700000100000, QStringLiteral("Fetched"));
    fetched.FILEPATHMP3 = audio + QStringLiteral("dl.mp3");
    fetched.FILEURL = QStringLiteral("http://127.0.0.1:%1/dl.mp3").arg(server.serverPort());
    RecordEntity played = cloudRecord(QStringLiteral("play"), 1700000200000, QStringLiteral("Played"));
    played.FILEPATH = audio + QStringLiteral("play.wav");
    records().insertList({encoded, fetched, played});

    // Without this, files and stored paths from an earlier export could spare the next one the
    // work being timed.
    const auto reset = [&] {
        for (const QString &folder : {audio, out})
            for (const QString &name : QDir(folder).entryList(QDir::Files))
                QFile::remove(folder + QLatin1Char('/') + name);
        records().update(encoded.ID, {{QStringLiteral("FILEPATHMP3"), encoded.FILEPATHMP3}});
        records().update(fetched.ID, {{QStringLiteral("FILEPATHMP3"), fetched.FILEPATHMP3}, {QStringLiteral("FILEPATH"), QString()}});
        records().update(played.ID, {{QStringLiteral("FILEPATH"), played.FILEPATH}});
    };

    Ticker ticker;
    std::vector<double> encodeStalls, encodeTotals, fetchStalls, fetchTotals, cancelDelays, closings;
    QStringList left;
    for (int round = 0; round < rounds; ++round) {
        Library library;
        runFor(300);
        bool done = false;
        // done is captured by reference; the page, and detail with it, is destroyed before the
        // round ends, so no signal can reach a dead variable.
        QObject::connect(library.detail, &MaterialDetailControl::sg_exportFileComplete, library.detail,
                         [&] { done = true; });
        const auto exportOne = [&](const QString &id, bool cancel) {
            reset();
            library.detail->load({id}, QString());
            runFor(300);
            done = false;
            ticker.reset();
            const auto started = Clock::now();
            // Posted, so the export starts inside runUntil's event loop; a direct call would have
            // to return before the Cancel timer below was armed. The slot is found by name at run
            // time, so its name and argument types must match exactly.
            QTimer::singleShot(0, library.detail, [&] {
                QMetaObject::invokeMethod(library.detail, "onFileExport", Q_ARG(QString, out), Q_ARG(ushort, 1));
            });
            Clock::time_point cancelAt;
            if (cancel) {
                QTimer::singleShot(1500, library.detail, [&] {
                    if (auto *dialog = library.detail->findChild<ExportingPopupDialog *>())
                        dialog->closePop();
                });
                // An export over before the Cancel shows as a negative delay: done after 900 ms
                // gives about -600, a sign that the record is too short.
                cancelAt = started + std::chrono::milliseconds(1500);
            }
            // The result is not checked: a total near 600,000 ms means the completion signal never
            // came.
            runUntil([&] { return done; }, 600000);
            const double total = msSince(started);
            const double stall = ticker.longestMs();
            if (cancel) {
                cancelDelays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - cancelAt).count());
                // Files removed shortly after the completion signal are not counted as left
                // behind.
                runFor(200);
                left = leftovers({audio, out});
            }
            return std::make_pair(stall, total);
        };
        auto figures = exportOne(encoded.ID, false);
        encodeStalls.push_back(figures.first);
        encodeTotals.push_back(figures.second);
        figures = exportOne(fetched.ID, false);
        fetchStalls.push_back(figures.first);
        fetchTotals.push_back(figures.second);
        // The returned pair is dropped; the delay and the leftovers were stored inside the call.
        exportOne(encoded.ID, true);
        std::printf("round %d: encode %.0f ms, download and decode %.0f ms, cancel after %.0f ms, left %s\n", round,
                    encodeTotals.back(), fetchTotals.back(), cancelDelays.back(),
                    left.isEmpty() ? "nothing" : qPrintable(left.join(QLatin1Char(' '))));

        // The player's WAV is made from the MP3 while the screen closes.
        reset();
        QFile::copy(mp3, SystemConfig::mp3FilePath(played.ID));
        library.detail->load({played.ID}, QString());
        runFor(300);
        const auto closing = Clock::now();
        // Destroys the page and detail at once, so the figure is the time their destructors hold
        // the GUI thread. library.detail must not be used after this.
        library.page.reset();
        closings.push_back(msSince(closing));
        // Work still in the global pool must end before the next round's reset() deletes the files
        // it may be using.
        QThreadPool::globalInstance()->waitForDone();
        runFor(100);
    }
    std::printf("WAV to MP3 export: longest GUI stall %s, export done after %s\n", qPrintable(summary(encodeStalls)),
                qPrintable(summary(encodeTotals)));
    std::printf("download and MP3 to WAV export: longest GUI stall %s, export done after %s\n",
                qPrintable(summary(fetchStalls)), qPrintable(summary(fetchTotals)));
    std::printf("Cancel 1.5 s into the conversion to the export's end: %s\n", qPrintable(summary(cancelDelays)));
    std::printf("closing the detail screen while the player's WAV is made: %s\n", qPrintable(summary(closings)));
    return 0;
}
