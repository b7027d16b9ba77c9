#pragma once

#include <QString>
#include <QStringList>

// The marks of recordings that were opened and not yet closed by Stop: one file per record
// in the data root's "unfinished" folder, named by the record id and holding the id of the
// user who recorded it. A mark still there at the next start is a recording the process
// lost (a crash, a kill, a power cut); completeAll() runs the record check on it before the
// record list or the upload service reads the records. GUI thread.
namespace UnfinishedRecords {

// Writes the mark of a recording being opened; false (logged) when it could not be written.
bool markOpen(const QString &recordId, const QString &userId);
// The recording of that id is open in this process (from its start until its Stop or its
// manager's end): completeAll() leaves its mark alone.
void holdOpen(const QString &recordId);
void releaseOpen(const QString &recordId);
// Removes the mark of a recording whose row was checked.
void markClosed(const QString &recordId);
// The marked record ids, in the order of their names (their start times).
QStringList ids();
// At the start-up, with the database open, and at every sign-in, before the record list or
// the upload service reads the records: completes each marked record of the signed-in user
// as Stop's check does (sizes, duration and the end time from its audio files; removed when
// they hold none) and drops its mark. Marks of another user stay for their sign-in; a
// recording open in this process is left to its Stop. A mark that cannot be read, or a
// record whose audio cannot be read or whose row the store does not take, stays as it is
// for the next start. The number of records checked.
int completeAll();

} // namespace UnfinishedRecords
