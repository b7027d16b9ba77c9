#include "RecordingFixture.h"

#include "support/TestEnvironment.h"
#include "support/hid/SimDongleReadOut.h"

#include <QFile>


RecordingFixture::RecordingFixture()
    : m_manager(std::make_unique<RecordManager>(&m_controller.manager()))
{
    // The PC playback capture of a call or audio recording talks to the sound server named
    // here: a test that starts no private one gets none, never the user's own.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
    m_manager->setEnginesForTesting(&micEngine, &speakerEngine);
}

RecordingFixture::~RecordingFixture()
{
    if (m_manager && m_manager->isRecording())
        m_manager->Stop(false);
    m_manager.reset();
}

void RecordingFixture::feed(bool mic, const QList<QByteArray> &frames)
{
    for (const QByteArray &frame : frames)
        model().paraResult(SimDongleReadOut::audioReport(mic, frame));
}

QByteArray RecordingFixture::fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
