// Times the record store the way the program uses it against the same SQL through the
// sqlite3 C API, on the same database file in the same run: inserting records of many
// sentences (one transaction per record), loading one record's sentences and the keyword
// search. The Qt side logs as the program does, its log files encrypted on the appender's
// writer thread (--no-log-files: the debug stream only); the debug stream goes to
// /dev/null unless --stderr is given, through the program's message handler
// (--qt-message-handler: Qt's default one).
#include "core/log/LogLine.h"
#include "core/log/LogMessageHandler.h"
#include "core/log/XLogImp.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the calling thread: on a busy machine it leaves out the time other
// processes, and the log appender's writer thread, take from it.
double threadSeconds()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

const char *const kWords[] = {"meeting", "budget", "plan",  "review", "client", "report", "schedule",
                              "design",  "launch", "price", "team",   "market", "follow", "update"};

// Eight draws from the caller's generator, so a fixed seed and a fixed order of calls give the
// same texts in each run. No word of the list contains the keyword that main searches for later.
QString sentenceText(std::mt19937 &random)
{
    QStringList words;
    for (int i = 0; i < 8; ++i)
        words << QLatin1String(kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))]);
    return words.join(QLatin1Char(' '));
}

// The user id has to match the one main stores in the settings and binds in the C search. Records
// differ only in id, title and file path; the creation time is the same for all.
RecordEntity makeRecord(const QString &id)
{
    RecordEntity r;
    r.ID = id;
    r.TITLE = QStringLiteral("Weekly meeting ") + id;
    r.CREATETIME = QString::number(1700000000000LL);
    r.USERID = QStringLiteral("bench");
    r.LANGUAGE = QStringLiteral("en-US");
    r.FILEPATH = QStringLiteral("/data/records/") + id + QStringLiteral(".wav");
    return r;
}

// Ids join record and position, so they stay unique as long as record ids do. Sentence 12 of
// record q3 becomes q3_12 in paragraph 1, runs from 36000 to 38500, and has role 0 and source mic.
QList<SentenceEntity> makeSentences(const QString &recordId, int count, std::mt19937 &random)
{
    QList<SentenceEntity> sentences;
    for (int n = 0; n < count; ++n) {
        SentenceEntity s;
        s.RECORDID = recordId;
        s.SENTENCEID = QString::number(n);
        s.ID = recordId + QLatin1Char('_') + s.SENTENCEID;
        s.PARAGRAPHID = QString::number(n / 10);
        s.CONTENT = sentenceText(random);
        s.STARTTIME = QString::number(n * 3000);
        s.ENDTIME = QString::number(n * 3000 + 2500);
        s.ROLEID = QString::number(n % 2);
        s.SOURCE = n % 2 ? QStringLiteral("speaker") : QStringLiteral("mic");
        s.SESSIONID = QStringLiteral("session-") + recordId;
        s.SRCLANGUAGE = QStringLiteral("en-US");
        sentences.append(s);
    }
    return sentences;
}

// The statement SqlUtil::insert builds for this column map, and its values in order.
struct Insert
{
    std::string sql;
    std::vector<std::string> values;
};

// One pass over the map fills names, marks and values together, so the nth question mark belongs
// to the nth value. Columns A and B of table t give "INSERT INTO t (A, B) VALUES (?, ?)". Names go
// into the text because SQL can't bind them. Equal column sets give equal text, which is what lets
// Plain::statement reuse one prepared statement for all rows of a table.
Insert insertOf(const QString &table, const RowMap &columns)
{
    QStringList names, marks;
    Insert insert;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        insert.values.push_back(it.value().toStdString());
    }
    insert.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                     .toStdString();
    return insert;
}

// The C side: one connection with the program's pragmas, statements prepared once.
class Plain
{
public:
    explicit Plain(const QString &file)
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error, so the database has to exist
        // before this object is built; main runs manager.init() first.
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        // Apart from the WAL mode, which the file itself remembers, these settings hold for one
        // connection only and have to be made again here. The negative cache size counts KiB, not
        // pages.
        for (const char *pragma : {"PRAGMA journal_mode = WAL;", "PRAGMA synchronous = NORMAL;",
                                   "PRAGMA temp_store = MEMORY;", "PRAGMA cache_size = -2000;",
                                   "PRAGMA wal_autocheckpoint = 300;"})
            exec(pragma);
    }
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    ~Plain()
    {
        for (auto &entry : m_statements)
            sqlite3_finalize(entry.second);
        sqlite3_close(m_db);
    }

    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }

    // Returns the prepared statement for this exact text, preparing it on first use. A linear
    // search is enough for the handful of different texts main uses. The handle stays owned by
    // this object: callers reset it after use and must not finalize it.
    sqlite3_stmt *statement(const std::string &sql)
    {
        for (auto &entry : m_statements) {
            if (entry.first == sql)
                return entry.second;
        }
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            fail(sql.c_str());
        m_statements.emplace_back(sql, stmt);
        return stmt;
    }

    void run(const Insert &insert)
    {
        // Parameters count from 1, hence i + 1. SQLITE_STATIC makes SQLite keep the pointer
        // instead of copying, so the strings must stay alive and unchanged through the step. Later
        // calls bind each parameter anew before they step, so old pointers are not read.
        sqlite3_stmt *stmt = statement(insert.sql);
        for (size_t i = 0; i < insert.values.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), insert.values[i].data(), int(insert.values[i].size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            fail(insert.sql.c_str());
        // Without the reset the next bind on this cached statement would be refused.
        sqlite3_reset(stmt);
    }

    // Runs a select with text values and reads every column of every row; returns the rows.
    int select(const std::string &sql, const std::vector<std::string> &values)
    {
        sqlite3_stmt *stmt = statement(sql);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_STATIC);
        int rows = 0;
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char *text = sqlite3_column_text(stmt, c);
                // A NULL column comes back as a null pointer and counts as no bytes.
                bytes += text ? std::strlen(reinterpret_cast<const char *>(text)) : 0;
            }
        }
        sqlite3_reset(stmt);
        // Using the byte sum in the result keeps the compiler from dropping the reads above as
        // dead code. As a consequence, rows holding nothing but NULLs or empty text count as 0.
        return bytes > 0 ? rows : 0;
    }

private:
    // Reports on stdout, because main points stderr at /dev/null by default. The message is that
    // of the connection's latest call, so no other SQLite call may come between the failure and
    // this one.
    void fail(const char *what)
    {
        std::fprintf(stdout, "sqlite3 failed: %s: %s\n", what, sqlite3_errmsg(m_db));
        std::exit(1);
    }

    sqlite3 *m_db = nullptr;
    std::vector<std::pair<std::string, sqlite3_stmt *>> m_statements;
};

// The last column is record store time over C time: 6 against 4 prints 1.50x, so values above 1
// mean the store is slower. Callers scale both figures to the unit they pass.
void row(const char *what, double qt, double plain, const char *unit)
{
    std::printf("%-44s %10.3f %10.3f %s   %5.2fx\n", what, qt, plain, unit, qt / plain);
}

} // namespace

int main(int argc, char **argv)
{
    bool showStderr = false;
    bool logFiles = true;
    bool qtHandler = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stderr") == 0)
            showStderr = true;
        else if (std::strcmp(argv[i], "--no-log-files") == 0)
            logFiles = false;
        else if (std::strcmp(argv[i], "--qt-message-handler") == 0)
            qtHandler = true;
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    // Arguments that are not one of the three switches are numbers: the first is the record count,
    // the second the sentences per record.
    const int records = numbers.size() > 0 ? numbers[0] : 1000;
    const int perRecord = numbers.size() > 1 ? numbers[1] : 200;
    if (!showStderr) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }

    // Installed before the application object, so that messages from its construction take the
    // same way as later ones.
    if (!qtHandler)
        LogMessageHandler::install();
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    // Has to come before the log, the settings and the database are set up, as the database path
    // below is asked from SystemConfig. With the temporary root each run starts on an empty store.
    SystemConfig::setDataRootForTests(root.path());
    if (logFiles)
        XLogImp::instance()->init(root.path() + QStringLiteral("/cache"), root.path() + QStringLiteral("/logs"));
    VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), QStringLiteral("bench"));
    Dbmanager manager;
    manager.init();
    const QString file = SystemConfig::dbPath() + QStringLiteral("vorxdb.db");
    const RecordDAO recordDao = manager.recordDAO(QStringLiteral("main"), false);
    const SentenceDAO sentenceDao = manager.sentenceDAO(QStringLiteral("main"), false);
    Plain plain(file);

    std::printf("%d records x %d sentences, one transaction per record; file %s\n", records, perRecord,
                qPrintable(file));
    std::printf("%-44s %10s %10s\n", "", "record store", "sqlite3 C");

    // Insert, the two sides taking turns record by record so both meet the same file.
    std::mt19937 random(7);
    double qtInsert = 0;
    double plainInsert = 0;
    double qtCpu = 0;
    double plainCpu = 0;
    for (int i = 0; i < records; ++i) {
        // The prefixes q and c keep the two sides' ids from colliding in the shared tables and let
        // the DELETE statements further down pick out the C side's rows.
        const QString qtId = QStringLiteral("q%1").arg(i);
        const RecordEntity qtRecord = makeRecord(qtId);
        const QList<SentenceEntity> qtSentences = makeSentences(qtId, perRecord, random);

        const QString plainId = QStringLiteral("c%1").arg(i);
        RowMap columns;
        makeRecord(plainId).toColumnMap(columns);
        const Insert plainRecord = insertOf(QStringLiteral("t_record"), columns);
        std::vector<Insert> plainSentences;
        // The C side's SQL text and values are finished before the clock starts, so its time
        // covers statement lookup, binding, stepping and commits, but no building of strings.
        for (const SentenceEntity &s : makeSentences(plainId, perRecord, random)) {
            RowMap sentenceColumns;
            s.toColumnMap(sentenceColumns);
            plainSentences.push_back(insertOf(QStringLiteral("t_sentence"), sentenceColumns));
        }

        auto start = Clock::now();
        double cpu = threadSeconds();
        recordDao.insert(qtRecord);
        sentenceDao.insertList(qtSentences);
        qtInsert += secondsSince(start);
        qtCpu += threadSeconds() - cpu;

        start = Clock::now();
        cpu = threadSeconds();
        // Runs outside BEGIN, so SQLite commits this row by itself; the sentences after it share
        // one transaction.
        plain.run(plainRecord);
        plain.exec("BEGIN");
        for (const Insert &insert : plainSentences)
            plain.run(insert);
        plain.exec("COMMIT");
        plainInsert += secondsSince(start);
        plainCpu += threadSeconds() - cpu;
    }
    // The cast comes before the multiplication, so large counts can't overflow an int. With the
    // defaults it is 200000, and a total of 2 s would print as 10 us per sentence.
    const double sentences = double(records) * perRecord;
    row("insert, total", qtInsert, plainInsert, "s ");
    row("insert, per sentence", qtInsert * 1e6 / sentences, plainInsert * 1e6 / sentences, "us");
    row("insert, per sentence, CPU of the calling thread", qtCpu * 1e6 / sentences, plainCpu * 1e6 / sentences, "us");

    // The C side's rows go, so the loads meet the store of one side's size.
    plain.exec("DELETE FROM t_sentence WHERE RECORDID LIKE 'c%'");
    plain.exec("DELETE FROM t_record WHERE ID LIKE 'c%'");
    std::printf("loads on %d records, %.0f sentences\n", records, sentences);

    // The times are written as strings; multiplying by 1 makes SQLite order them as numbers, where
    // text order would put 27000 before 3000.
    const std::string byRecord = "SELECT * FROM t_sentence WHERE RECORDID = ? order by STARTTIME * 1 asc";
    // Loads the same randomly picked record through both sides in each round and prints the mean
    // per load. It is called a second time after the index is dropped, so it must not depend on
    // anything the first call leaves behind.
    const auto loads = [&](const char *what, int rounds) {
        // Seeded anew in each call, so the 20 loads without the index ask for the same records as
        // the first 20 of the 200 with it.
        std::mt19937 pick(11);
        double qt = 0, c = 0, qtCpu = 0, cCpu = 0;
        for (int n = 0; n < rounds; ++n) {
            const QString id = QStringLiteral("q%1").arg(pick() % records);
            auto start = Clock::now();
            double cpu = threadSeconds();
            const int got = sentenceDao.loadByRecord(id).size();
            qt += secondsSince(start);
            qtCpu += threadSeconds() - cpu;
            start = Clock::now();
            cpu = threadSeconds();
            const int plainGot = plain.select(byRecord, {id.toStdString()});
            c += secondsSince(start);
            cCpu += threadSeconds() - cpu;
            // A time only counts if both sides read the full record; a short result ends the run
            // instead of printing a misleading ratio.
            if (got != perRecord || plainGot != perRecord) {
                std::printf("load of %s gave %d and %d sentences\n", qPrintable(id), got, plainGot);
                std::exit(1);
            }
        }
        row(what, qt * 1e3 / rounds, c * 1e3 / rounds, "ms");
        row("  CPU of the calling thread", qtCpu * 1e3 / rounds, cCpu * 1e3 / rounds, "ms");
    };
    loads("load one record's sentences", 200);

    // Occurs in no generated title or sentence, so neither the title nor the sentence conditions
    // can end early on a match, and the search has to look through all the text.
    const QString keyword = QStringLiteral("nowhere");
    const std::string search =
        "SELECT * FROM t_record where USERID = ? and DELETE_FLAG = 0 and RECYCLE_FLAG = ? and (TITLE like ? or "
        "SUBTITLE like ? or ADDRESS like ? or ID in (select RECORDID from t_sentence where CONTENT like ? or "
        "TRANSLATION like ?)) order by CREATETIME desc";
    // The leading percent sign rules out an index lookup, since a match may start anywhere in the
    // text.
    const std::string pattern = "%" + keyword.toStdString() + "%";
    double qtSearch = 0, plainSearch = 0;
    const int searches = 10;
    for (int n = 0; n < searches; ++n) {
        auto start = Clock::now();
        recordDao.queryList(QString(), keyword, false);
        qtSearch += secondsSince(start);
        start = Clock::now();
        // In the order of the question marks: user, recycle flag, then the pattern once for each
        // of the five LIKE conditions.
        plain.select(search, {"bench", "0", pattern, pattern, pattern, pattern, pattern});
        plainSearch += secondsSince(start);
    }
    row("keyword search over titles and sentences", qtSearch * 1e3 / searches, plainSearch * 1e3 / searches, "ms");

    // For comparison: the same load without the record-id index.
    plain.exec("DROP INDEX idx_t_sentence_recordid");
    // Fewer rounds, because each load now has to scan the whole sentence table. The C side's
    // cached statement stays usable: SQLite recompiles statements from sqlite3_prepare_v2 by
    // itself when the schema changes.
    loads("load without the record-id index", 20);
    plain.exec("CREATE INDEX IF NOT EXISTS idx_t_sentence_recordid ON t_sentence (RECORDID)");

    // One log line alone, with an insert statement as its text: its time stamp, debug
    // message and buffered append.
    const int lines = 100000;
    RowMap sampleColumns;
    makeSentences(QStringLiteral("q0"), 1, random).first().toColumnMap(sampleColumns);
    // Only the SQL text with its question marks is logged, not the values, so the line's length
    // depends on the column names alone.
    const QString statement = QString::fromStdString(insertOf(QStringLiteral("t_sentence"), sampleColumns).sql);
    auto start = Clock::now();
    for (int n = 0; n < lines; ++n)
        LOG_LINE(statement);
    // Seconds to microseconds, divided by the number of lines: 0.5 s for the 100000 lines would
    // print as 5 us.
    std::printf("%-44s %10.3f us\n", "one log line of an insert statement", secondsSince(start) * 1e6 / lines);
    start = Clock::now();
    for (int n = 0; n < lines; ++n)
        DEBUG_LINE(statement);
    std::printf("%-44s %10.3f us\n", "  its debug message alone", secondsSince(start) * 1e6 / lines);
    start = Clock::now();
    for (int n = 0; n < lines; ++n)
        currentTimeString();
    std::printf("%-44s %10.3f us\n", "one log time stamp", secondsSince(start) * 1e6 / lines);
    // Comes after the last measurement, so closing the log is in none of the figures.
    XLogImp::instance()->close();
    return 0;
}
