/*
 * Loads the plug-in library at run time, binds its exported functions to pointers and drives them
 * for the tests, while SpeechReceiver stands at the other end and records the signals. A
 * successful load has to come before connectAll or push, because both call through pointers that
 * are null until then. The receiver's four slots append to lines and threads together, so entry i
 * of one list belongs to entry i of the other.
 */
#include "SpeechPlugin.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtMath>
#include <QtTest>

namespace {

// Writes *fn even when the lookup fails, so the pointer is then null; error is touched only on
// failure and names the symbol.
template <typename Fn>
bool resolve(QLibrary &library, const char *name, Fn *fn, QString *error)
{
    *fn = reinterpret_cast<Fn>(library.resolve(name));
    if (!*fn)
        *error = QStringLiteral("%1: %2").arg(QLatin1String(name), library.errorString());
    return *fn != nullptr;
}

} // namespace

QString SpeechPlugin::path()
{
    return QStringLiteral(NERBO_PROGRAM_DIR "/libvorx_microsoft.so");
}

bool SpeechPlugin::load(QString *error)
{
    m_library.setFileName(path());
    if (!m_library.load()) {
        *error = m_library.errorString();
        return false;
    }
    // The && chain stops at the first missing export, so error names that one and the pointers
    // after it stay unset.
    return resolve(m_library, "createInst", &createInst, error)
           && resolve(m_library, "destroyInst", &destroyInst, error) && resolve(m_library, "start", &start, error)
           && resolve(m_library, "stop", &stop, error) && resolve(m_library, "writeData", &writeData, error)
           && resolve(m_library, "connectCallback", &connectCallback, error)
           && resolve(m_library, "joinEndingSessions", &joinEndingSessions, error)
           && resolve(m_library, "setStopTimeoutForTesting", &setStopTimeout, error);
}

const QList<QPair<QString, QString>> &SpeechPlugin::callbackTexts()
{
    // The texts carry no spaces after the commas because the plug-in matches them literally; a
    // spaced text connects nothing.
    static const QList<QPair<QString, QString>> texts{
        {QStringLiteral("sg_recognizedData(QString,quint64,quint64,bool,QString,QString)"),
         QStringLiteral("slotRecognizedData(QString,quint64,quint64,bool,QString,QString)")},
        {QStringLiteral("sg_sessionStartedId(QString)"), QStringLiteral("sessionStartedId(QString)")},
        {QStringLiteral("sg_engineDisconnect()"), QStringLiteral("slotengineDisconnect()")},
        {QStringLiteral("sg_engineErrorData(QString)"), QStringLiteral("slotengineErrorData(QString)")},
    };
    return texts;
}

void SpeechPlugin::connectAll(void *instance, QObject *receiver) const
{
    for (const auto &pair : callbackTexts())
        connectCallback(instance, pair.first, receiver, pair.second);
}

void SpeechPlugin::push(void *instance, int bytes) const
{
    // 640 bytes are 320 samples, 20 ms of sound. Blocks go out without pacing, so 35200 bytes are
    // 55 calls in a row.
    constexpr int kBlock = 640;
    QByteArray block(kBlock, Qt::Uninitialized);
    // Counts on across the blocks, so the tone has no jump in phase where one block ends and the
    // next begins.
    int sample = 0;
    for (int sent = 0; sent < bytes; sent += kBlock) {
        const int size = qMin(kBlock, bytes - sent);
        for (int i = 0; i + 1 < size; i += 2, ++sample) {
            const auto value = static_cast<qint16>(8000 * qSin(2 * M_PI * 440 * sample / 16000.0));
            // Low byte first, as 16-bit PCM is little-endian here; the peak of 8000 stays well
            // inside qint16.
            block[i] = char(value & 0xff);
            block[i + 1] = char((value >> 8) & 0xff);
        }
        writeData(instance, block.constData(), size);
    }
}

bool SpeechReceiver::waitForDisconnects(int count, int timeoutMs)
{
    // QTest::qWait runs the event loop, without which signals queued to this thread would not
    // reach the slots and the count could not grow. The result is judged by the count, not the
    // clock, so a signal that arrives in the last wait still counts.
    const QDeadlineTimer deadline(timeoutMs);
    while (disconnects < count && !deadline.hasExpired())
        QTest::qWait(5);
    return disconnects >= count;
}

void SpeechReceiver::slotRecognizedData(QString info, quint64 offset, quint64 duration, bool islast,
                                        QString language, QString guest)
{
    results.append({info, offset, duration, islast, language, guest});
    lines.append(QStringLiteral("result ") + info);
    threads.append(QThread::currentThread());
}

void SpeechReceiver::sessionStartedId(QString startedId)
{
    sessionIds.append(startedId);
    lines.append(QStringLiteral("session"));
    threads.append(QThread::currentThread());
}

void SpeechReceiver::slotengineDisconnect()
{
    ++disconnects;
    lines.append(QStringLiteral("disconnect"));
    threads.append(QThread::currentThread());
}

void SpeechReceiver::slotengineErrorData(QString errorData)
{
    errors.append(errorData);
    lines.append(QStringLiteral("error ") + errorData);
    threads.append(QThread::currentThread());
}
