/*
 * Routes the static questions about the recording under way to the one installed probe, held in an
 * atomic pointer, with fixed answers when there is none.
 */
#include "core/probes/RecordingProbe.h"

#include <atomic>

namespace {

std::atomic<RecordingProbe *> g_probe{nullptr}; // not owned

} // namespace

RecordingProbe::~RecordingProbe()
{
    RecordingProbe *self = this;
    // Clears the pointer only while it still names this probe, so destroying an old probe leaves
    // its replacement installed.
    g_probe.compare_exchange_strong(self, nullptr);
}

QString RecordingProbe::activeRecordId()
{
    const RecordingProbe *probe = g_probe.load();
    return probe ? probe->currentRecordId() : QString();
}

int RecordingProbe::activeRecordType()
{
    const RecordingProbe *probe = g_probe.load();
    return probe ? probe->currentRecordType() : -1;
}

void RecordingProbe::install(RecordingProbe *probe)
{
    g_probe.store(probe);
}
