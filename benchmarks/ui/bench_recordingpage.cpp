// What each surface that moves during a recording costs the GUI thread, at the pace of a real
// recording, on the recording manager of a live scene recording (no device):
//   idle        the page with transcription, nothing moving but what runs by itself;
//   waveform    the page without transcription (waveform 188 px tall) fed a frame a side every 20 ms;
//   transcript  the page with transcription: interim results five times a second a side, a final
//               every three seconds, over a transcript already half an hour long;
//   clock       the page's elapsed time as the audio counts it, nothing else moving;
//   captions    the floating caption window instead of the page, fed the same results;
//   warnings    the network warning shown and cleared every second;
//   all         the page with everything above but the caption window;
//   hidden      the same with the page hidden (the caption window's spell, or a minimised window
//               whose paints the window system drops).
// Each prints the GUI thread's CPU time per second of recording, the paints per second and the
// longest a 5 ms probe timer waited past its time (its own wake-ups cost the same in every
// run: compare with idle). Offscreen by default. The surfaces' instructions alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='QCoreApplication::exec()' bench_recordingpage 5 transcript
//   bench_recordingpage [seconds per surface] [surface...]
#include "config/ConfigModel.h"
#include "core/paths/SystemConfig.h"
#include "recording/RecordManager.h"
#include "store/db/Dbmanager.h"
#include "ui/recording/RecordingView.h"
#include "ui/suspend/SuspendView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QByteArray toneBlock(int index)
{
    QByteArray block(640, '\0');
    for (int i = 0; i < 320; ++i) {
        const qint16 v = qint16(((index * 320 + i) / 20) % 2 ? -8000 - index % 50 * 300 : 8000 + index % 70 * 300);
        block[2 * i] = char(quint16(v) & 0xff);
        block[2 * i + 1] = char(quint16(v) >> 8);
    }
    return block;
}

class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// The recogniser of one side: a sentence grows by a word per interim result and ends after
// fifteen words.
struct Speaker
{
    bool mic = true;
    int words = 0;
    int sentence = 0;
    qulonglong offset = 0;

    void next(RecordManager *manager)
    {
        ++words;
        const bool last = words == 15;
        QString text;
        for (int w = 0; w < words; ++w)
            text += QStringLiteral("word%1 ").arg((sentence * 7 + w) % 23);
        if (last)
            text += QStringLiteral("end.");
        offset += 2000000;
        if (mic)
            manager->onMicrosoftResultMic(text, offset, 2000000, last, QStringLiteral("en-US"), QString());
        else
            manager->onMicrosoftResultSpeaker(text, offset, 2000000, last, QStringLiteral("en-US"), QStringLiteral("Guest-1"));
        if (last) {
            words = 0;
            ++sentence;
        }
    }
};

MoreLanguageInfo english()
{
    MoreLanguageInfo info;
    info.name = QStringLiteral("English");
    return info;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QTemporaryDir root;
    SystemConfig::setDataRootForTests(root.path());
    if (!Dbmanager::instance()->init()) {
        std::printf("no database\n");
        return 1;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    QStringList surfaces;
    for (int i = 2; i < argc; ++i)
        surfaces << QString::fromLatin1(argv[i]);
    if (surfaces.isEmpty())
        surfaces = QStringList{QStringLiteral("idle"), QStringLiteral("waveform"), QStringLiteral("transcript"), QStringLiteral("clock"),
                    QStringLiteral("captions"), QStringLiteral("warnings"), QStringLiteral("all"), QStringLiteral("hidden")};

    RecordManager *manager = RecordManager::instance();
    PaintCounter counter;
    app.installEventFilter(&counter);

    for (const QString &surface : qAsConst(surfaces)) {
        const bool transcript = surface != QLatin1String("waveform");
        ConfigModel::instance()->setRecordLanguages(transcript ? QList<MoreLanguageInfo>{english()} : QList<MoreLanguageInfo>{});
        manager->start(3);
        Speaker mic;
        Speaker far;
        far.mic = false;
        // Half an hour of finals before the clock starts.
        if (surface == QLatin1String("transcript") || surface == QLatin1String("captions") || surface == QLatin1String("all")
            || surface == QLatin1String("hidden"))
            for (int i = 0; i < 30 * 60 / 3 * 15; ++i)
                (i % 2 ? far : mic).next(manager);

        QPointer<RecordingView> view = new RecordingView;
        view->load();
        QPointer<SuspendView> captions;
        if (surface == QLatin1String("captions")) {
            captions = new SuspendView;
            captions->load();
        } else if (surface != QLatin1String("hidden")) {
            view->resize(1028, 724);
            view->show();
        }
        if (surface == QLatin1String("clock"))
            QObject::disconnect(manager, &RecordManager::recordAudio, view, nullptr);
        // Shown, laid out and painted once before the clock starts (outside exec(), which
        // callgrind --toggle-collect='QCoreApplication::exec()' then measures alone).
        // A first result fits the rows the page has never fitted (its first update); the
        // measure is of the updates that follow.
        if (transcript && surface != QLatin1String("clock") && surface != QLatin1String("warnings")
            && surface != QLatin1String("idle"))
            mic.next(manager);
        for (QElapsedTimer warm; !warm.isValid() || warm.elapsed() < 1000;) {
            if (!warm.isValid())
                warm.start();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }

        const bool audio = surface == QLatin1String("waveform") || surface == QLatin1String("clock")
                           || surface == QLatin1String("all") || surface == QLatin1String("hidden");
        const bool results = transcript && surface != QLatin1String("clock") && surface != QLatin1String("warnings")
                             && surface != QLatin1String("idle");
        const bool warnings = surface == QLatin1String("warnings") || surface == QLatin1String("all")
                              || surface == QLatin1String("hidden");
        int sent = 0;
        const int due = int(seconds * 50);
        QElapsedTimer clock;
        QTimer dongle;
        dongle.setTimerType(Qt::PreciseTimer);
        QObject::connect(&dongle, &QTimer::timeout, [&] {
            // A late tick does what fell due meanwhile.
            for (const qint64 now = qMin<qint64>(due, clock.elapsed() / 20 + 1); sent < now; ++sent) {
                if (audio) {
                    manager->onMicAudio(toneBlock(sent));
                    manager->onSpeakAudio(toneBlock(sent + 7));
                }
                if (results && sent % 10 == 0)
                    mic.next(manager);
                if (results && sent % 10 == 5)
                    far.next(manager);
                if (warnings && sent % 50 == 0)
                    view->onEngineState(RecordManager::REC_ERR_NETWORK,
                                        sent % 100 ? QString() : QStringLiteral("Poor network environment. Transcription will be affected"));
            }
            if (sent >= due)
                QApplication::exit();
        });
        QElapsedTimer probeClock;
        qint64 probeDue = 0;
        qint64 worstLate = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            worstLate = qMax(worstLate, probeClock.elapsed() - probeDue);
            probeDue = probeClock.elapsed() + 5;
        });
        counter.paints = 0;
        const double cpuStart = threadCpuMs();
        clock.start();
        probeClock.start();
        probeDue = 5;
        dongle.start(20);
        probe.start(5);
        QApplication::exec();
        const double cpu = threadCpuMs() - cpuStart;
        const double span = clock.elapsed() / 1000.0;
        std::printf("%-10s %7.1f ms CPU per s, %6.1f paints per s, probe late by %4lld ms at worst (%s)\n",
                    qPrintable(surface), cpu / span, counter.paints / span, worstLate, qPrintable(view->timeLabel()->text()));
        std::fflush(stdout);
        probe.stop();
        dongle.stop();
        manager->Stop(false);
        QApplication::processEvents();
        delete captions.data(); // the end closes both, and they delete themselves
        delete view.data();
        QApplication::processEvents();
    }
    manager->endWriter();
    Dbmanager::instance()->uninit();
    return 0;
}
