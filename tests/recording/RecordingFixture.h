#pragma once

#include "device/controller/ControllerFixture.h"
#include "recording/RecordManager.h"
#include "support/recording/RecordingEngine.h"
#include "support/recording/ToneFrames.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

// A recording manager on a controller of the fake HID bus, audio reports fed through
// the dongle model's parser as the device link feeds them, and what it records.
class RecordingFixture
{
public:
    RecordingFixture();
    ~RecordingFixture();

    RecordManager &manager() { return *m_manager; }
    VorxModel &model() { return m_controller.model(); }
    ControllerFixture &controller() { return m_controller; }

    // One audio report per frame through VorxModel::paraResult.
    void feed(bool mic, const QList<QByteArray> &frames);
    static QByteArray fileBytes(const QString &name);

    RecordingEngine micEngine;
    RecordingEngine speakerEngine;

private:
    ControllerFixture m_controller;
    std::unique_ptr<RecordManager> m_manager;
};
