#include "RecordingFixture.h"

#include "support/hid/SimDongleReadOut.h"

#include <QFile>


RecordingFixture::RecordingFixture()
    : m_manager(std::make_unique<RecordManager>(&m_controller.manager()))
{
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
