// Times the merge of the cloud record list into t_record on a real SQLite file: as many cloud
// records as local rows, half of them changed, a tenth new, a tenth of the local rows left over.
//   bench_recordmerge [records]
#include "core/paths/SystemConfig.h"
#include "store/db/Dbmanager.h"
#include "store/db/RecordDAO.h"
#include "ui/material/RecordListMerge.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    // A floating-point duration keeps the fraction of a second, so no cast is needed; the steady
    // clock ignores changes to the system time.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    // Set before init() opens the database, so that the rows go under the temporary directory,
    // which is removed when main returns.
    SystemConfig::setDataRootForTests(root.path());
    // Text that is no number gives 0, which leaves both lists empty; below 10, count / 10 is 0, so
    // there are no new records and no leftovers.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (!Dbmanager::instance()->init()) {
        std::fprintf(stderr, "the record database did not open\n");
        return 1;
    }
    const RecordDAO dao = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);

    QList<RecordEntity> local;
    for (int i = 0; i < count; ++i) {
        RecordEntity record;
        record.ID = QStringLiteral("r%1").arg(i);
        record.REMOTEID = QStringLiteral("remote-%1").arg(i);
        record.TITLE = QStringLiteral("local %1").arg(i);
        record.UPDATETIME = QStringLiteral("7");
        record.FILEURL = QStringLiteral("u");
        record.CREATETIME = QString::number(1000 + i);
        local << record;
    }
    // Started after the list is built, so the figure covers the insert alone.
    auto start = Clock::now();
    dao.insertList(local);
    std::printf("%d local rows written in %.2f s\n", count, secondsSince(start));

    QList<CloudRecordEntity> cloud;
    // The range is shifted by a tenth: with 10000, local rows are r0 to r9999 and cloud records
    // r1000 to r10999, so r0 to r999 have no cloud match and r10000 to r10999 no local one.
    for (int i = count / 10; i < count + count / 10; ++i) {
        CloudRecordEntity record;
        record.app_record_id = QStringLiteral("r%1").arg(i);
        record.record_id = QStringLiteral("remote-%1").arg(i);
        record.title = QStringLiteral("cloud %1").arg(i);
        record.url = QStringLiteral("u");
        record.create_time = 1000 + i;
        // Odd records get a newer stamp than the local "7"; even ones match it, though their
        // titles differ too.
        record.update_time = i % 2 ? 8 : 7;
        cloud << record;
    }
    start = Clock::now();
    const RecordListMerge::Counts counts = RecordListMerge::mergeRecords(dao, cloud, QStringLiteral("user"), true);
    std::printf("%d cloud records merged into %d rows in %.2f s: %d inserts, %d updates, %d leftovers, %d deleted\n",
                int(cloud.size()), count, secondsSince(start), counts.inserts, counts.updates, counts.leftovers,
                counts.deleted);
    return 0;
}
