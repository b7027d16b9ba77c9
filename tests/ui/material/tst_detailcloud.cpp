/*
 * Drives the record detail page against a programmable test cloud and checks four things: what was
 * sent, what the database holds, what is on screen and which toast came up. A test stores records
 * and sentences, programs replies by service path, selects a record through the list's signal and
 * acts with mouse, keys or signals. The helpers at the top turn requests and table rows into plain
 * strings, so that a whole row is compared at once. init() builds a new page for each test and
 * cleanup() lets the held and running replies end before that page goes. The tests share the
 * database, the settings and several singletons, so each one relies on init() and cleanup() having
 * run around it.
 */
#include "LibraryFixture.h"
#include "TranscriptFixture.h"
#include "cloud/http/HttpService.h"
#include "core/sql/SqlUtil.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/MarkMenu.h"
#include "ui/BaseAllLanguageBtn.h"
#include "ui/BasePopDialog.h"
#include "ui/BaseSearchlanguagebtn.h"
#include "ui/RecordAllView.h"
#include "ui/RecordRecommendView.h"
#include "ui/RecordSettingDetailDialog.h"
#include "config/ConfigModel.h"
#include "core/session/UserManager.h"
#include "ui/material/ParagraphOneControl.h"
#include "ui/TranslationSettingDialog.h"
#include "ui/material/DetailEditExitDialog.h"
#include "ui/material/DetailMoreMenu.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"
#include "ui/material/ParagraphTextControl.h"
#include "ui/material/RecordCategorySelectDialog.h"
#include "ui/material/RecordListWidgetItem.h"
#include "ui/material/RecordMyNameEditDialog.h"
#include "ui/material/RecordOtherNameEditDialog.h"
#include "ui/material/RecordRoleCountSelectDialog.h"
#include "ui/material/TitleLineEdit.h"
#include "sync/offline/AsrOfflineService.h"
#include "recording/TranslateManager.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

#include <atomic>
#include <memory>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

// Data columns keep their values in a QVariant, which takes a type of our own only once it is
// declared as a metatype. Without this line, addColumn<CloudReply> and QFETCH(CloudReply, ...)
// would not compile.
Q_DECLARE_METATYPE(CloudReply)

using namespace LibraryFixture;

namespace {

// The service paths serve twice: a reply is programmed under the path, and the requests that came
// in are looked up under the same path. A path that differs from what the page sends would show up
// as a request count of 0.
const QString kDetail = QStringLiteral("clientbizservice/transfer/detail");
const QString kMark = QStringLiteral("clientbizservice/transfer/mark/sentence/update");
const QString kTitle = QStringLiteral("clientbizservice/transfer/title/update");
// The update time the replies carry. It differs from the "5" that store() writes and from the
// "old" that init() puts into the list time, so a comparison tells at once whether the cloud's
// time was taken over or the stored one was kept.
constexpr qint64 kCloudTime = 1765790555000;
// Loose: the sanitizers and a loaded machine slow the pages and replies down.
constexpr int kCloudWaitMs = 30000;
// The update time as text, since the database columns and the settings value are compared as
// strings.
const QString kCloudTimeText = QString::number(kCloudTime);

// Most fields derive from the id and the start, so expected rows can be worked out by hand.
// section("2", "2", 1500, "", "Fine thanks.") ends at 1500 + 1500 = 3000 and has role "r2",
// session "sid-2" and translation "t-2". The expected sentence rows further down spell these
// values out, so a change here must be followed there.
QJsonObject section(const QString &id, const QString &paragraph, qint64 start, const QString &roleName,
                    const QString &content, const QJsonArray &marks = QJsonArray())
{
    return {{"sentence_id", id},
            {"paragraph_id", paragraph},
            {"start_time", start},
            {"end_time", start + 1500},
            {"role_id", "r" + id},
            {"role_name", roleName},
            {"content", content},
            {"source", "mic"},
            {"sid", "sid-" + id},
            {"source_language", "en-US"},
            {"target_language", "zh-CN"},
            {"translation", "t-" + id},
            {"summary", false},
            {"mark_list", marks}};
}

// The cloud's detail of record "a": two languages, a section without role name, a to-do
// with a sub-item, marks.
QJsonObject cloudDetail(const QString &title = QStringLiteral("From the cloud"))
{
    // Several values are odd on purpose. The to-do texts have blanks around them and are expected
    // back trimmed, two to-dos leave out "check" and are expected as 0, and the second section has
    // no role name and is expected to take "Alice" from contact_name. "languages" holds two codes
    // where "language" holds one, which shows which of the two is stored.
    return {{"app_record_id", "a"},
            {"record_id", "r-a"},
            {"contact_name", "Alice"},
            {"title", title},
            {"subtitle", "Hello there."},
            {"language", "en-US"},
            {"languages", QJsonArray{"en-US", "zh-CN"}},
            {"only_record", 0},
            {"transfer_count", 3},
            {"url", "https://files.invalid/a.mp3"},
            {"category_id", "c9"},
            {"summary", "A short talk"},
            {"update_time", kCloudTime},
            {"text_section_list",
             QJsonArray{section("1", "1", 0, "Bob", "Hello there.",
                                QJsonArray{QJsonObject{{"begin_index", 0}, {"end_index", 4}},
                                           QJsonObject{{"begin_index", 6}, {"end_index", 10}}}),
                        section("2", "2", 1500, "", "Fine thanks.")}},
            {"todo_list", QJsonArray{QJsonObject{{"id", "t1"},
                                                 {"text", "  call back  "},
                                                 {"check", 1},
                                                 {"sort", 1},
                                                 {"sub_list", QJsonArray{QJsonObject{{"id", "t1a"}, {"text", " ask "}, {"sort", 2}}}}},
                                     QJsonObject{{"id", "t2"}, {"text", "send notes"}, {"sort", 2}}}}};
}

// QJsonObject keeps its keys sorted, so the text does not depend on the order in which the sender
// filled the fields. That is why the expected bodies list their keys alphabetically, for example
// category_id before record_id before title.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Rows of a statement, each its columns' values joined by "|".
QStringList table(const QString &statement, const QStringList &columns, const QVariantList &values)
{
    // A statement that fails gives one line starting with "error " instead of an empty list. A
    // test that expects no rows therefore fails on a broken statement too, and the database's
    // message appears in the comparison.
    SqlUtil sql(QStringLiteral("main"));
    SqlUtil::Rows rows;
    if (!sql.queryExec(statement, rows, values))
        return {QStringLiteral("error ") + sql.lastError()};
    QStringList lines;
    for (const SqlUtil::Row &row : rows) {
        QStringList cells;
        // The cells follow the order of the given columns, not that of the table. An empty value
        // leaves two bars side by side: a to-do without parent reads "t1||call back|1|1".
        for (const QString &column : columns)
            cells << row.value(column);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// The order of the names fixes the order of the cells in the expected strings. Inserting or moving
// a name here shifts the cells of the rows written out in the tests.
const QStringList kRecordColumns{"TITLE",          "SUBTITLE",   "LANGUAGE", "ONLYRECORD", "TRANSFER_COUNT", "FILEURL",
                                 "CATEGORYID",     "SUMMARY",    "REMOTEID", "UPDATETIME", "UPDATETIMELOCAL"};
// WP has no counterpart in section(), so its "n" in the expected rows is a value the storing code
// puts there itself. MARKLIST stands last, where its JSON text is easy to tell from the other
// cells.
const QStringList kSentenceColumns{"ID",     "SENTENCEID", "PARAGRAPHID", "STARTTIME",   "ENDTIME",     "ROLEID",
                                   "ROLENAME", "CONTENT",  "WP",          "SOURCE",      "SESSIONID",   "SRCLANGUAGE",
                                   "TARLANGUAGE", "TRANSLATION", "MARKLIST"};

// Gives a list of one line for a stored record and an empty list for an absent one, so comparing
// it with a one-element QStringList checks the record's presence together with its contents.
QStringList recordRow(const QString &id)
{
    return table(QStringLiteral("SELECT * FROM t_record WHERE ID = ?"), kRecordColumns, {id});
}

// The rowid order stands for the order of insertion, so the rows can be compared with the order of
// the sections in the reply without sorting on a column under test.
QStringList sentenceRows(const QString &id)
{
    return table(QStringLiteral("SELECT * FROM t_sentence WHERE RECORDID = ? ORDER BY rowid"), kSentenceColumns, {id});
}

// To-dos hang on the record's remote id, not on its local one: pass "r-a" here where the other two
// helpers take "a".
QStringList todoRows(const QString &remoteId)
{
    return table(QStringLiteral("SELECT * FROM t_record_todo WHERE RECORDREMOTEID = ? ORDER BY rowid"),
                 {"ID", "PID", "TEXT", "CHECKED", "SORT"}, {remoteId});
}

// Used for statements whose rows do not matter. The result says whether the statement ran, which
// init() checks and cleanup() ignores.
bool execSql(const QString &statement)
{
    return SqlUtil(QStringLiteral("main")).exec(statement);
}

// The parent language is the first two characters of the code, so "en-US" gives "en" and "de-DE"
// gives "de".
QJsonObject catalogueLanguage(const QString &code, const QString &name)
{
    return {{"en", name}, {"lang", code}, {"local", name}, {"name", name}, {"p_lang", code.left(2)}};
}

// A small catalogue: two transcription and two translation languages.
QJsonObject catalogue()
{
    // The two lists share no code. A test that picks "de-DE" thus proves that the dialog shows
    // transcription languages, and one that picks "es-ES" that it shows translation languages.
    // initTestCase() waits for exactly two transcription languages, so a third entry here needs a
    // change there.
    const QJsonArray transfer{catalogueLanguage("en-US", "English"), catalogueLanguage("de-DE", "German")};
    const QJsonArray trans{catalogueLanguage("fr-FR", "French"), catalogueLanguage("es-ES", "Spanish")};
    return {{"transfer", QJsonObject{{"all_languages", transfer}, {"suggest_languages", transfer}, {"same_languages", QJsonArray()}}},
            {"trans", QJsonObject{{"all_languages", trans}, {"suggest_languages", trans}}},
            {"beta", 0}};
}

// The quota of the account: used of total minutes, -1 unlimited.
void setQuota(int used, int total)
{
    // Puts the package straight into ConfigModel, without a request. setQuota(600, 600) is a quota
    // used up, setQuota(0, 600) leaves time, and setQuota(10, -1) has no limit. The package
    // belongs to shared state and outlives the test, so a test that depends on the quota sets it
    // itself.
    TransferPackageBean package;
    package.current_group.transfer_time_used = used;
    package.current_group.transfer_time_total = total;
    ConfigModel::instance()->setTransferPackage(package);
}

// A chip of a language dialog's recommended block, null when absent.
BaseSearchlanguagebtn *recommendedChip(QWidget *dialog, const QString &code)
{
    // Null covers both a dialog without the block and a block that has no chip of that code yet.
    // Callers therefore poll with QTRY_VERIFY first and press the chip afterwards.
    auto *block = dialog->findChild<RecordRecommendView *>(QStringLiteral("recommendLanguages"));
    if (!block)
        return nullptr;
    for (BaseSearchlanguagebtn *chip : block->chips())
        if (chip->info().lang == code)
            return chip;
    return nullptr;
}

// The check keeps a null widget away from mouseClick. Like any QVERIFY in a helper it leaves just
// this function: the test is marked as failed, but the caller carries on with its next line.
void pressCentre(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

// init() sets this value to "old". A test that still reads "old" at the end knows that nothing
// moved the list's update time forward.
QString listTime()
{
    return VorxSetting::instance()->getCommonValue(QStringLiteral("cloud_record_list_update_time"));
}

} // namespace

// The detail screen's cloud side on the library page with the real list, store, dialogs and
// the test cloud: the refresh of a record, marks, title, speakers, the group picker and the
// more menu.
class TestDetailCloud : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Built by init() and destroyed by cleanup(), so no page state passes from one test to the
    // next. m_list is a plain pointer to the list handed to this page; it is replaced along with
    // the page and must not be used once cleanup() has reset it.
    std::unique_ptr<MaterialView> m_page;
    MaterialListView *m_list = nullptr;

    // These accessors ask the current page on each call instead of keeping pointers, so they
    // remain right when init() has built another page.
    MaterialDetailControl *detail() { return m_page->detailControl(); }
    ParagraphTextControl *text() { return detail()->transcriptView()->textControl(); }
    TitleLineEdit *titleEdit() { return detail()->findChild<TitleLineEdit *>(QStringLiteral("line_title")); }
    // Emits the list's own signal, so the page reacts as to a click although the list need not
    // hold a row for the record. An empty list of ids clears the selection.
    void select(const QStringList &ids) { emit m_list->recordDetail(ids, QString()); }
    // Selects and lets the pages lay out, as they are before the user acts on them.
    void selectLaidOut(const QStringList &ids)
    {
        // The short wait runs the event loop. Tests that work out mouse positions from
        // cursorRect() or action geometry need the text laid out at its final width; without the
        // wait they could click beside their target.
        select(ids);
        QTest::qWait(20);
    }

    // The two times decide whether a selection goes to the cloud. With the defaults "5" and "5"
    // the stored copy counts as current and nothing is fetched; "9" against "5" makes the cloud
    // copy newer and triggers one fetch. An empty remoteId makes a record that exists locally
    // alone. The type defaults to 3, a scene recording; 0 is a call.
    void store(const QString &id, const QString &remoteId, const QString &updateTime = QStringLiteral("5"),
               const QString &localTime = QStringLiteral("5"), int type = 3)
    {
        RecordEntity r = record(id, 1765800000000, QStringLiteral("Title ") + id);
        r.REMOTEID = remoteId;
        r.UPDATETIME = updateTime;
        r.UPDATETIMELOCAL = localTime;
        r.RECORDTYPE = type;
        r.CATEGORYID = QStringLiteral("c1");
        // A path that is not empty is what the tests need: the ones about missing audio set
        // FILEPATH to an empty string afterwards.
        r.FILEPATH = QStringLiteral("/nowhere/") + id + QStringLiteral(".mp3");
        QVERIFY(records().insert(r));
    }
    // Sentences "1", "2", ... of one paragraph each, 1000 ms long, with their marks text.
    void storeSentences(const QString &id, const QStringList &contents, const QStringList &marks = {},
                        const QStringList &sources = {}, const QStringList &names = {})
    {
        // The index drives each value. For record "a", i = 1 gives sentence "2" with ID "a_2",
        // paragraph "2", role "2" and the span 1000 to 2000. Tests rely on sentence, paragraph and
        // role sharing one number, for instance when they compare role_id with the clicked
        // paragraph.
        QList<SentenceEntity> list;
        for (int i = 0; i < contents.size(); ++i) {
            SentenceEntity s;
            s.RECORDID = id;
            s.SENTENCEID = QString::number(i + 1);
            s.ID = id + QLatin1Char('_') + s.SENTENCEID;
            s.PARAGRAPHID = QString::number(i + 1);
            s.STARTTIME = QString::number(i * 1000);
            s.ENDTIME = QString::number(i * 1000 + 1000);
            s.CONTENT = contents.at(i);
            // The lists after contents may be shorter or left out. value(i) past the end gives an
            // empty string here, which means no marks, and for the two lists below it gives the
            // default named in the call.
            s.marks = SentenceEntity::parseMarkList(marks.value(i));
            s.SOURCE = sources.value(i, QStringLiteral("mic"));
            s.ROLEID = QString::number(i + 1);
            s.ROLENAME = names.value(i, QStringLiteral("Speaker %1").arg(i + 1));
            list << s;
        }
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(list);
    }
    void storeTodo(const QString &remoteId, const QString &todoId)
    {
        RecordTodoEntity todo;
        todo.RECORDREMOTEID = remoteId;
        todo.ID = todoId;
        todo.TEXT = QStringLiteral("stored");
        Dbmanager::instance()->recordTodoDAO(QStringLiteral("main"), false).insertList({todo});
    }

    // Selects the characters [first, last] of a sentence in the transcript and releases the
    // button there; act runs while the mark menu is up. False when no menu opened.
    bool selectInSentence(const QString &sentenceId, int first, int last, const std::function<void(MarkMenu *)> &act)
    {
        // rangeMap() gives the sentence's place in the document, and the offsets count from there.
        // The end position lies behind the last character, hence the + 1: first 0 and last 4
        // select from start to start + 5, the five letters of "Hello". This matches the marks,
        // whose end_index is inclusive as well.
        const int start = text()->rangeMap().value(sentenceId).first;
        QTextCursor cursor(text()->document());
        cursor.setPosition(start + first);
        cursor.setPosition(start + last + 1, QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
        bool opened = false;
        // The timer goes with this function, fired or not.
        QObject looking;
        // Queued before the release, because the release may not return until the menu has closed;
        // by then it would be too late to act on it. When the menu runs its own event loop the
        // timer fires inside that loop, and when no menu opens it fires in the wait below and
        // finds nothing to do.
        QTimer::singleShot(0, &looking, [this, &opened, act] {
            for (MarkMenu *menu : text()->findChildren<MarkMenu *>(QStringLiteral("mark"))) {
                // An earlier menu can still be a child of the text while it waits for its
                // deletion. It is hidden by then, so visibility picks out the menu that this
                // release opened.
                if (!menu->isVisible())
                    continue;
                opened = true;
                // act may close the menu or have it destroyed, so the pointer is checked again
                // before it is used. A menu that act left open is closed here, otherwise the
                // release could wait for it without end.
                QPointer<MarkMenu> guard(menu);
                act(menu);
                if (guard && guard->isVisible())
                    guard->close();
            }
        });
        // Sends a release without a press. A press would place the text cursor and drop the
        // selection set above, and there would be nothing to mark.
        QTest::mouseRelease(text()->viewport(), Qt::LeftButton, {}, text()->cursorRect(cursor).center());
        // Deletes menus that were released with deleteLater() now, so the next search for a menu
        // does not come across them. The short wait after it gives the timer its turn in case the
        // release returned without running an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(1);
        return opened;
    }
    // The text colours of a sentence's characters as TranscriptFixture writes them.
    QString sentenceColours(const QString &sentenceId)
    {
        // The result lists runs of equal colour with their lengths. "Hello there." has 12
        // characters; with the first five marked it reads "#ff5924x5 #111111x7", without marks
        // "#111111x12".
        const QPair<int, int> range = text()->rangeMap().value(sentenceId);
        return TranscriptFixture::colourRuns(text()->document(), range.first, range.second);
    }
    static void pressEntry(MarkMenu *menu, const char *name)
    {
        // The entry acts on the press, so no release follows. A missing entry fails the test but
        // returns to the caller, which then sees that nothing was marked.
        auto *entry = menu->findChild<ClickWidget *>(QLatin1String(name));
        QVERIFY(entry);
        QTest::mousePress(entry, Qt::LeftButton, {}, entry->rect().center());
    }

    // Opens the more menu with the more button; inside runs while it is up and closes it.
    bool runMoreMenu(const std::function<void(DetailMoreMenu *)> &inside)
    {
        // False means that the button was missing or hidden, or that no menu came up. Failed
        // checks inside the callback do not change the result; they are recorded by the test
        // framework on their own.
        auto *more = detail()->findChild<HClickLabel *>(QStringLiteral("btn_more"));
        if (!more || !more->isVisible())
            return false;
        bool ran = false;
        // The timer goes with this function, fired or not.
        QObject looking;
        // The click below may block until the menu closes, so the work on the menu is queued first
        // and runs from the menu's event loop. The lambda holds references to ran and inside,
        // which is why its timer must not outlive this call.
        QTimer::singleShot(0, &looking, [&] {
            DetailMoreMenu *menu = detail()->findChild<DetailMoreMenu *>();
            if (menu && QTest::qWaitForWindowExposed(menu)) {
                ran = true;
                inside(menu);
                // Choosing an entry usually closes the menu already. A greyed entry leaves it
                // open, and then it has to be closed here for the click to return.
                if (menu->isVisible())
                    menu->close();
            }
        });
        QTest::mouseClick(more, Qt::LeftButton);
        return ran;
    }

private slots:
    void initTestCase()
    {
        // The reply is programmed before the request goes out, and the wait ends once the
        // catalogue has reached ConfigModel. The language dialogs opened later draw on it, so a
        // test that started earlier would find no chips.
        QVERIFY(prepare(m_cloud));
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/languages"), CloudReply::envelope(kOk, catalogue()));
        UserManager::instance()->httpLanguages();
        QTRY_COMPARE(ConfigModel::instance()->languageBaseList().transferAllLanguages.size(), 2);
        // Toasts stay up far longer than the longest wait of a test, so a message can be compared
        // after other checks instead of having vanished in between.
        Toast::instance()->setDuration(60000);
    }
    void cleanupTestCase()
    {
        // Running replies are direct children of HttpService, so an empty result means that no
        // request is under way. The limit of 15 s lies above the 10 s after which an unanswered
        // request gives up.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 15000);
    }
    void init()
    {
        // The to-dos are emptied by a statement of their own, and the list time starts from a
        // known value that no reply sends. Both come before the page is built, so it starts from
        // clean data.
        clear(m_cloud);
        QVERIFY(execSql(QStringLiteral("DELETE FROM t_record_todo")));
        VorxSetting::instance()->setCommonValue(QStringLiteral("cloud_record_list_update_time"), QStringLiteral("old"));
        m_page = std::make_unique<MaterialView>();
        m_page->load();
        m_list = new MaterialListView;
        m_page->addSubView(static_cast<IBaseView *>(m_list), QStringLiteral("MATERIALLIST"));
        m_page->addSubView(static_cast<IBaseView *>(new MaterialAIView), QStringLiteral("MATERIALAI"));
        m_list->setSpinnerHoldMs(0);
        m_page->resize(1200, 724);
        m_page->show();
        m_page->activateWindow();
        // Mouse positions, visibility checks and grabs need a window that is really on screen.
        // Without this wait the first clicks of a test could arrive before the page is shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }
    void cleanup()
    {
        // Removes the trigger one of the tests creates. It is done here and not at that test's
        // end, because a failed check returns early; a trigger left behind would refuse the to-do
        // inserts of the tests that follow. IF EXISTS covers the tests that made none.
        execSql(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        // Answers still held go out now, so no reply outlives the test.
        m_cloud.releaseHeld();
        // The order matters: the replies end while the page that asked for them still exists, then
        // the page goes, and settle() comes last. Destroying the page first would take the
        // receivers away from answers still on their way.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 15000);
        m_page.reset();
        QVERIFY(m_cloud.settle());
    }

    // A record whose cloud copy is newer is fetched once, stored by the mapping tables and
    // shown; showing it again sends nothing.
    void cloudNewerRecordIsFetchedAndStored()
    {
        // The cloud time "9" against the local "5" is what makes the selection fetch. The stored
        // sentence and the to-do "old" are there to be replaced, so their absence later shows that
        // the refresh does not merely add rows.
        store(QStringLiteral("a"), QStringLiteral("r-a"), QStringLiteral("9"), QStringLiteral("5"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Old text.")});
        storeTodo(QStringLiteral("r-a"), QStringLiteral("old"));
        // The newest record, which the list selects when it fills.
        RecordEntity newest = record(QStringLiteral("n"), 1765900000000);
        newest.REMOTEID = QStringLiteral("r-n");
        QVERIFY(records().insert(newest));
        m_cloud.reply(kDetail, CloudReply::envelope(kOk, cloudDetail()));
        // Fills the list from the store. The wait for the row of "a" matters twice: the list's own
        // first selection has then happened, and the check on the row's title further down has a
        // row to look at.
        m_list->onLogin();
        m_list->onCheckSync(false, QString());
        QTRY_VERIFY(m_list->findChild<RecordListWidgetItem *>(QStringLiteral("a")));
        // Created after the list has filled, so the count of 1 below covers the refresh of "a"
        // alone.
        QSignalSpy refreshed(detail(), &MaterialDetailControl::sg_recordRefresh);

        select({QStringLiteral("a")});
        // The tests tell the detail pages apart by index: 0 is the transcript, 1 a record that was
        // only recorded, 2 one with nothing transcribed, 3 the waiting page and 4 the editor. Page
        // 3 is compared without a wait, as it must be up as soon as the selection returns.
        QCOMPARE(detail()->contentIndex(), 3);
        QTRY_COMPARE(detail()->contentIndex(), 0);
        const QList<CloudRequest> sent = m_cloud.requests(kDetail);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(compact(sent.first().param()), QStringLiteral("{\"record_id\":\"r-a\"}"));
        QVERIFY(sent.first().problems.isEmpty());
        QCOMPARE(sent.first().headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));

        // LANGUAGE holds the two codes of "languages" joined by a comma, not the single
        // "language". Both %1 are filled by the one arg() call, as it replaces each occurrence of
        // the lowest marker. The two times being equal afterwards is what keeps the next selection
        // from fetching again.
        QCOMPARE(recordRow(QStringLiteral("a")),
                 QStringList{QStringLiteral("From the cloud|Hello there.|en-US,zh-CN|0|3|https://files.invalid/a.mp3|c9|"
                                            "A short talk|r-a|%1|%1")
                                 .arg(kCloudTimeText)});
        // The second row shows the fallbacks: its empty role name became "Alice", the contact, and
        // its empty mark list is stored as an empty text and not as "[]". The end times are the
        // starts plus 1500, so 1500 and 3000.
        QCOMPARE(sentenceRows(QStringLiteral("a")),
                 (QStringList{QStringLiteral("a_1|1|1|0|1500|r1|Bob|Hello there.|n|mic|sid-1|en-US|zh-CN|t-1|"
                                             "[{\"begin_index\":0,\"end_index\":4},{\"begin_index\":6,\"end_index\":10}]"),
                              QStringLiteral("a_2|2|2|1500|3000|r2|Alice|Fine thanks.|n|mic|sid-2|en-US|zh-CN|t-2|")}));
        // A sub-item becomes a row of its own whose PID names its parent, so "t1a" follows "t1".
        // The texts have lost their surrounding blanks and a missing check reads 0. The to-do
        // "old" is gone.
        QCOMPARE(todoRows(QStringLiteral("r-a")),
                 (QStringList{QStringLiteral("t1||call back|1|1"), QStringLiteral("t1a|t1|ask|0|2"),
                              QStringLiteral("t2||send notes|0|2")}));

        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(refreshed.first().first().value<RecordEntity>().TITLE, QStringLiteral("From the cloud"));
        QCOMPARE(titleEdit()->text(), QStringLiteral("From the cloud"));
        QVERIFY(text()->toPlainText().contains(QStringLiteral("Fine thanks.")));
        QVERIFY(!text()->toPlainText().contains(QStringLiteral("Old text.")));
        auto *row = m_list->findChild<RecordListWidgetItem *>(QStringLiteral("a"));
        QVERIFY(row);
        // The row consists of several labels and the test does not depend on which of them carries
        // the title; one with the new text is enough.
        bool titled = false;
        for (QLabel *label : row->findChildren<QLabel *>())
            titled = titled || label->text() == QLatin1String("From the cloud");
        QVERIFY(titled);

        // Lets pending paint and layout events run before the grab. The image covers the whole
        // page, so the point (3, 3) of the detail view is mapped into the page's coordinates
        // before its background colour is read.
        QCoreApplication::processEvents();
        const QImage image = WidgetGrab::grab(m_page.get(), QStringLiteral("refreshed-transcript"));
        QVERIFY(WidgetGrab::hasContent(image));
        QVERIFY(WidgetGrab::near(image, detail()->mapTo(m_page.get(), QPoint(3, 3)), QColor(0xF9, 0xF9, 0xF9)));
        // The first mark of the first sentence is painted in the mark colour.
        QCOMPARE(TranscriptFixture::textColourAt(text()->document(), text()->rangeMap().value("1").first).name(),
                 QStringLiteral("#ff5924"));

        // Clears the selection first, so that choosing "a" again is a real change. The wait of 200
        // ms gives an unwanted second request time to arrive before the count is compared.
        select({});
        select({QStringLiteral("a")});
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests(kDetail).size(), 1);
        QCOMPARE(detail()->contentIndex(), 0);
    }

    // A detail without sentences takes the stored ones away; the page says why there is no text.
    void detailWithoutSentencesShowsItsPage_data()
    {
        QTest::addColumn<int>("onlyRecord");
        QTest::addColumn<int>("page");
        // The same empty transcript leads to two pages, and only_record decides: 0 gives page 2
        // and 1 gives page 1.
        QTest::newRow("nothing transcribed") << 0 << 2;
        QTest::newRow("recorded only") << 1 << 1;
    }
    void detailWithoutSentencesShowsItsPage()
    {
        QFETCH(int, onlyRecord);
        QFETCH(int, page);
        store(QStringLiteral("a"), QStringLiteral("r-a"), QStringLiteral("9"), QStringLiteral("5"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Old text.")});
        QJsonObject empty = cloudDetail();
        // Takes the key out altogether instead of sending an empty array, so the code has to treat
        // a missing list as no sentences.
        empty.remove(QStringLiteral("text_section_list"));
        empty.insert(QStringLiteral("only_record"), onlyRecord);
        m_cloud.reply(kDetail, CloudReply::envelope(kOk, empty));
        select({QStringLiteral("a")});
        QTRY_COMPARE(detail()->contentIndex(), page);
        QVERIFY(sentenceRows(QStringLiteral("a")).isEmpty());
        QCOMPARE(records().load(QStringLiteral("a")).ONLYRECORD, onlyRecord);
    }

    void failedRefreshKeepsTheStoredRecord_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("trigger");
        // The three rows fail at different stages: the cloud refuses, the cloud answers but the
        // data cannot be stored, or no answer comes. In the second one the record and sentences
        // could be written and the to-dos could not, so finding the three tables unchanged shows
        // that the refresh is stored as a whole or not at all.
        QTest::newRow("refused") << refusal(QStringLiteral("no such record")) << QString();
        QTest::newRow("to-do insert fails") << CloudReply::envelope(kOk, cloudDetail())
                                            << QStringLiteral("BEFORE INSERT ON t_record_todo");
        QTest::newRow("not answered") << CloudReply::noReply() << QString();
    }
    void failedRefreshKeepsTheStoredRecord()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, trigger);
        store(QStringLiteral("a"), QStringLiteral("r-a"), QStringLiteral("9"), QStringLiteral("5"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Stored text.")});
        storeTodo(QStringLiteral("r-a"), QStringLiteral("kept"));
        // Created after storeTodo(), as the trigger would otherwise refuse the test's own row.
        // RAISE(ABORT) makes the insert fail with an error, which stands in for a database that
        // breaks down in the middle of a refresh.
        if (!trigger.isEmpty())
            QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(trigger)));
        // The rows are taken before the selection and compared afterwards as complete strings, so
        // a change in one of the listed columns is noticed without naming it.
        const QStringList recordBefore = recordRow(QStringLiteral("a"));
        const QStringList sentencesBefore = sentenceRows(QStringLiteral("a"));
        const QStringList todosBefore = todoRows(QStringLiteral("r-a"));
        m_cloud.reply(kDetail, reply);

        select({QStringLiteral("a")});
        QCOMPARE(detail()->contentIndex(), 3);
        QVERIFY(m_cloud.waitForRequests(1));
        // Without an answer the request ends after its 10 s time-out.
        QTRY_COMPARE_WITH_TIMEOUT(detail()->contentIndex(), 0, 15000);
        QVERIFY(text()->toPlainText().contains(QStringLiteral("Stored text.")));
        QCOMPARE(recordRow(QStringLiteral("a")), recordBefore);
        QCOMPARE(sentenceRows(QStringLiteral("a")), sentencesBefore);
        QCOMPARE(todoRows(QStringLiteral("r-a")), todosBefore);
        // A failure leads to no second attempt by itself: one request went out and the old
        // transcript is back on screen.
        QCOMPARE(m_cloud.requests(kDetail).size(), 1);
    }

    // Two callers wait for different records; each is released by its own record's end only.
    void waitsEndAtTheirOwnRecord()
    {
        store(QStringLiteral("a"), QStringLiteral("r-a"), QStringLiteral("9"), QStringLiteral("5"));
        store(QStringLiteral("b"), QStringLiteral("r-b"), QStringLiteral("9"), QStringLiteral("5"));
        // Decides by the record in the request: the answer for "r-a" is held, the one for "r-b"
        // goes out at once. That way the wait that began first has to end last.
        m_cloud.on(kDetail, [](const CloudRequest &request) {
            const CloudReply answer = CloudReply::envelope(kOk, cloudDetail());
            if (request.param().value(QStringLiteral("record_id")).toString() == QLatin1String("r-a"))
                return CloudReply::heldBackUntilReleased(answer);
            return answer;
        });
        QSignalSpy stored(detail(), &MaterialDetailControl::sg_updateWebContent);
        QStringList order;
        // The timers go with this function, fired or not.
        QObject steps;
        // updateWebContent() returns once its record is done and runs events meanwhile. The call
        // for "a" below therefore blocks, this timer fires inside it and starts the wait for "b",
        // and only after that one has returned does the inner timer release "a". Were "a" let go
        // by the end of "b", "released" would be missing before "a done".
        QTimer::singleShot(0, &steps, [&] {
            detail()->updateWebContent(QStringLiteral("b"), QStringLiteral("r-b"), false);
            order << QStringLiteral("b done");
            QTimer::singleShot(0, &steps, [&] {
                // The reply of a is held once its handler ran, not when its request came.
                const bool held = QTest::qWaitFor([this] { return m_cloud.heldCount() == 1; }, kCloudWaitMs);
                order << (held ? QStringLiteral("released") : QStringLiteral("never held"));
                m_cloud.releaseHeld();
            });
        });
        detail()->updateWebContent(QStringLiteral("a"), QStringLiteral("r-a"), false);
        order << QStringLiteral("a done");
        QCOMPARE(order, (QStringList{"b done", "released", "a done"}));
        // The released caller finds its record stored; no screen update was asked for.
        QCOMPARE(records().load(QStringLiteral("a")).UPDATETIMELOCAL, kCloudTimeText);
        QCOMPARE(records().load(QStringLiteral("b")).UPDATETIMELOCAL, kCloudTimeText);
        QCOMPARE(stored.count(), 0);
    }

    // A refusal releases the waiting caller, which finds the old rows.
    void refusedWaitReleasesTheCaller()
    {
        store(QStringLiteral("a"), QStringLiteral("r-a"), QStringLiteral("9"), QStringLiteral("5"));
        m_cloud.reply(kDetail, refusal(QStringLiteral("busy")));
        QSignalSpy finished(detail(), &MaterialDetailControl::sg_updateWebContentFinished);
        // The call itself does the waiting, so the signal is counted right after it returns,
        // without a further wait. The unchanged "5" shows that the refusal stored nothing.
        detail()->updateWebContent(QStringLiteral("a"), QStringLiteral("r-a"), false);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toString(), QStringLiteral("a"));
        QCOMPARE(records().load(QStringLiteral("a")).UPDATETIMELOCAL, QStringLiteral("5"));
    }

    void marksReachTheCloudAndTheStore_data()
    {
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<QString>("storedMarks");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<bool>("otherRecordFirst");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("updateTime");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("colours");
        // Two expectations use the empty string as a switch: an empty body means that no request
        // may go out, and empty colours mean that the colours are not compared, since another
        // record is on screen by then. The update_time in the bodies is the record's stored "5",
        // not the time the cloud answers with.
        const CloudReply accepted = CloudReply::envelope(kOk, {{"record_id", "r-a"}, {"update_time", kCloudTime}});
        const QString one = QStringLiteral("[{\"begin_index\":0,\"end_index\":4}]");
        const QString oneBody = QStringLiteral("{\"mark_list\":[{\"index_list\":[{\"begin_index\":0,\"end_index\":4}],"
                                               "\"sentence_id\":\"1\"}],\"record_id\":\"r-a\",\"update_time\":\"5\"}");
        QTest::newRow("marked in the cloud")
            << "r-a" << "" << true << accepted << false << oneBody << one << kCloudTimeText << "" << "#ff5924x5 #111111x7";
        // Removing a sentence's last mark sends an empty mark_list and leaves the sentence out,
        // instead of naming it with an empty index_list. In the store the marks become an empty
        // text.
        QTest::newRow("only mark removed")
            << "r-a" << one << false << accepted << false
            << "{\"mark_list\":[],\"record_id\":\"r-a\",\"update_time\":\"5\"}" << "" << kCloudTimeText << ""
            << "#111111x12";
        QTest::newRow("local record") << "" << "" << true << accepted << false << "" << one << "5" << ""
                                      << "#ff5924x5 #111111x7";
        QTest::newRow("refused") << "r-a" << "" << true << refusal(QStringLiteral("stale")) << false << oneBody << ""
                                 << "5" << "dark Failed to mark. Try again" << "#111111x12";
        QTest::newRow("not answered") << "r-a" << "" << true << CloudReply::noReply() << false << oneBody << "" << "5"
                                      << "dark Failed to mark. Try again" << "#111111x12";
        QTest::newRow("answered after another record was shown")
            << "r-a" << "" << true << CloudReply::heldBackUntilReleased(accepted) << true << oneBody << one
            << kCloudTimeText << "" << "";
    }
    void marksReachTheCloudAndTheStore()
    {
        QFETCH(QString, remoteId);
        QFETCH(QString, storedMarks);
        QFETCH(bool, mark);
        QFETCH(CloudReply, reply);
        QFETCH(bool, otherRecordFirst);
        QFETCH(QString, body);
        QFETCH(QString, marks);
        QFETCH(QString, updateTime);
        QFETCH(QString, toast);
        QFETCH(QString, colours);
        store(QStringLiteral("a"), remoteId);
        store(QStringLiteral("b"), QStringLiteral("r-b"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there."), QStringLiteral("Fine thanks.")},
                       {storedMarks});
        m_cloud.reply(kMark, reply);
        // The record has to be laid out before the selection, because the position of the release
        // comes from the text's cursor rectangle.
        selectLaidOut({QStringLiteral("a")});
        QCOMPARE(detail()->contentIndex(), 0);
        QVERIFY(selectInSentence(QStringLiteral("1"), 0, 4,
                                 [mark](MarkMenu *menu) {
                                     // The left entry marks an unmarked stretch and unmarks a marked one.
                                     QCOMPARE(menu->findChild<ClickWidget *>(QStringLiteral("menu-left"))
                                                  ->findChildren<QLabel *>()
                                                  .last()
                                                  ->text(),
                                              mark ? QStringLiteral("Mark") : QStringLiteral("Cancel mark"));
                                     pressEntry(menu, "menu-left");
                                 }));
        // Each outcome has its own sign of being finished. With another record shown first, the
        // request must have arrived before the switch and the answer is released after it. A
        // failure is known by its toast, which can take the full time-out. A cloud success is
        // known by the new update time. A local record involves no reply, so it is compared at
        // once.
        if (otherRecordFirst) {
            QVERIFY(m_cloud.waitForRequests(1));
            select({QStringLiteral("b")});
            m_cloud.releaseHeld();
            QTRY_COMPARE(records().load(QStringLiteral("a")).UPDATETIME, updateTime);
            QTest::qWait(100);
        } else if (!toast.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(LibraryFixture::toast(), toast, 15000);
        } else if (!remoteId.isEmpty()) {
            QTRY_COMPARE(records().load(QStringLiteral("a")).UPDATETIME, updateTime);
        }
        const QList<CloudRequest> sent = m_cloud.requests(kMark);
        QCOMPARE(sent.size(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty())
            QCOMPARE(compact(sent.first().param()), body);
        QCOMPARE(table(QStringLiteral("SELECT MARKLIST FROM t_sentence WHERE ID = ?"), {"MARKLIST"}, {"a_1"}),
                 QStringList{marks});
        QCOMPARE(records().load(QStringLiteral("a")).UPDATETIME, updateTime);
        QCOMPARE(records().load(QStringLiteral("a")).UPDATETIMELOCAL, updateTime);
        // A mark that was stored moves the list time to the record's update time, for a local
        // record the unchanged "5". A failed one leaves it at "old".
        QCOMPARE(listTime(), toast.isEmpty() ? updateTime : QStringLiteral("old"));
        QCOMPARE(LibraryFixture::toast(), toast);
        if (!colours.isEmpty())
            QCOMPARE(sentenceColours(QStringLiteral("1")), colours);
    }

    // A record in the recycle bin is read only: no title edit, and a selection opens no
    // mark menu; back out of the bin it takes both again.
    void aRecycledRecordIsReadOnly_data()
    {
        QTest::addColumn<bool>("recycled");
        QTest::newRow("in the recycle bin") << true;
        QTest::newRow("not recycled") << false;
    }
    void aRecycledRecordIsReadOnly()
    {
        QFETCH(bool, recycled);
        store(QStringLiteral("other"), QStringLiteral("r-o"));
        storeSentences(QStringLiteral("other"), {QStringLiteral("Other words.")});
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        // The flag is written before the record is selected, as the page reads its state at that
        // moment. The other record gets the opposite flag in each of the two data rows, so the
        // test sees the page change over and not merely start in the right state.
        records().update(QStringLiteral("a"), {{QStringLiteral("RECYCLE_FLAG"), recycled ? "1" : "0"}});
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        // From the opposite state first.
        if (!recycled)
            records().update(QStringLiteral("other"), {{QStringLiteral("RECYCLE_FLAG"), QStringLiteral("1")}});
        selectLaidOut({QStringLiteral("other")});
        selectLaidOut({QStringLiteral("a")});
        QCOMPARE(titleEdit()->isEnabled(), !recycled);
        // Whether a menu opens is the result here, so the callback closes it at once without
        // choosing an entry.
        const bool opened = selectInSentence(QStringLiteral("1"), 0, 4, [](MarkMenu *menu) { menu->close(); });
        QCOMPARE(opened, !recycled);
    }

    // A press anywhere but on the title ends its editing.
    void aPressOutsideTheTitleTakesItsFocus()
    {
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        selectLaidOut({QStringLiteral("a")});
        // A widget gets the keyboard focus only in the active window, so the window is activated
        // and awaited before the title is focused.
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        titleEdit()->setFocus();
        QTRY_VERIFY(titleEdit()->hasFocus());
        // A press on the title itself must leave the focus where it is. Without this check, code
        // that drops the focus on any press would pass as well.
        QTest::mousePress(titleEdit(), Qt::LeftButton, {}, titleEdit()->rect().center());
        QVERIFY(titleEdit()->hasFocus());
        auto *time = detail()->findChild<QLabel *>(QStringLiteral("timeLabel"));
        QTest::mousePress(time, Qt::LeftButton, {}, time->rect().center());
        QVERIFY(!titleEdit()->hasFocus());
    }

    // A second change chosen while the first is still being stored is sent after its answer,
    // built on what it stored.
    void quickMarkChangesAreStoredInTurn_data()
    {
        QTest::addColumn<bool>("firstAccepted");
        QTest::addColumn<QString>("secondMarks");
        QTest::addColumn<QString>("colours");
        // The text has 29 characters, and the second mark covers 13 to 15, the "goo" of "good".
        // With both marks the runs are 5 marked, 8 plain (5 to 12), 3 marked and 13 plain (16 to
        // 28), together 29. When the first is refused, the leading 5 + 8 join into one plain run
        // of 13.
        QTest::newRow("first stored") << true
                                      << "[{\"begin_index\":0,\"end_index\":4},{\"begin_index\":13,\"end_index\":15}]"
                                      << "#ff5924x5 #111111x8 #ff5924x3 #111111x13";
        QTest::newRow("first refused") << false << "[{\"begin_index\":13,\"end_index\":15}]"
                                       << "#111111x13 #ff5924x3 #111111x13";
    }
    void quickMarkChangesAreStoredInTurn()
    {
        QFETCH(bool, firstAccepted);
        QFETCH(QString, secondMarks);
        QFETCH(QString, colours);
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there, good old friend.")});
        const CloudReply first = firstAccepted
                                     ? CloudReply::envelope(kOk, {{"record_id", "r-a"}, {"update_time", kCloudTime}})
                                     : refusal(QStringLiteral("stale"));
        // One more than the first update time, so the final wait can tell the second answer from
        // the first.
        const CloudReply second = CloudReply::envelope(kOk, {{"record_id", "r-a"}, {"update_time", kCloudTime + 1}});
        // The cloud keeps the handler beyond this call, so the counter is shared with it and not
        // captured by reference. Being atomic, it also counts correctly if the handler runs on
        // another thread. The first request gets the held answer, later ones the second answer.
        auto answered = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(kMark, [=](const CloudRequest &) {
            return ++*answered == 1 ? CloudReply::heldBackUntilReleased(first) : second;
        });
        selectLaidOut({QStringLiteral("a")});
        const auto markPart = [this](int from, int to) {
            return selectInSentence(QStringLiteral("1"), from, to, [](MarkMenu *menu) { pressEntry(menu, "menu-left"); });
        };
        QVERIFY(markPart(0, 4));
        // The second mark is made once the first request has reached the cloud and is held there.
        // Marked earlier, the two changes might not overlap in the way the test is about.
        QVERIFY(m_cloud.waitForRequests(1));
        QVERIFY(markPart(13, 15));
        // Held until the first is answered; both painted meanwhile.
        QTest::qWait(300);
        // Both marks are painted although the second has not been sent: the screen runs ahead of
        // the cloud, while the requests keep their turn.
        QCOMPARE(m_cloud.requests(kMark).size(), 1);
        QCOMPARE(sentenceColours(QStringLiteral("1")), QStringLiteral("#ff5924x5 #111111x8 #ff5924x3 #111111x13"));
        m_cloud.releaseHeld();
        QTRY_COMPARE(m_cloud.requests(kMark).size(), 2);
        QTRY_COMPARE(records().load(QStringLiteral("a")).UPDATETIME, QString::number(kCloudTime + 1));
        const QList<CloudRequest> sent = m_cloud.requests(kMark);
        // Takes the index list of the first sentence out of a request. The requests must be
        // fetched after the second has arrived, as the lambda reads from the list copied above.
        const auto indexList = [&sent](int request) {
            const QJsonArray marks = sent.at(request).param().value("mark_list").toArray().at(0).toObject().value("index_list").toArray();
            return QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Compact));
        };
        QCOMPARE(indexList(0), QStringLiteral("[{\"begin_index\":0,\"end_index\":4}]"));
        // Each request carries the sentence's complete marks and not just the new one. After a
        // success the second one lists 0 to 4 and 13 to 15; after a refusal it lists 13 to 15
        // alone, so the refused mark is not sent along again.
        QCOMPARE(indexList(1), secondMarks);
        // The second carries the update time the first stored.
        QCOMPARE(sent.at(1).param().value("update_time").toString(),
                 firstAccepted ? kCloudTimeText : QStringLiteral("5"));
        QCOMPARE(table(QStringLiteral("SELECT MARKLIST FROM t_sentence WHERE ID = ?"), {"MARKLIST"}, {"a_1"}),
                 QStringList{secondMarks});
        QCOMPARE(sentenceColours(QStringLiteral("1")), colours);
        QCOMPARE(LibraryFixture::toast(), firstAccepted ? QString() : QStringLiteral("dark Failed to mark. Try again"));
    }

    void titleIsRenamedCloudFirst_data()
    {
        // An empty body stands for no request and an empty refreshed for no refresh signal. The
        // column stored holds four values that are joined with bars for the comparison with the
        // row.
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("stored"); // TITLE, REMOTEID, UPDATETIME, UPDATETIMELOCAL
        QTest::addColumn<QString>("listUpdateTime");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("refreshed");
        const QString body = QStringLiteral(
            "{\"category_id\":\"c1\",\"record_id\":\"r-a\",\"title\":\"New name\",\"update_time\":\"5\"}");
        const QString failed = QStringLiteral("dark Modification failed. Try again");
        QTest::newRow("accepted") << "r-a" << CloudReply::envelope(kOk, {{"record_id", "r-a"}, {"update_time", kCloudTime}})
                                  << body << QStringList{"New name", "r-a", kCloudTimeText, kCloudTimeText}
                                  << kCloudTimeText << "New name" << "" << "New name";
        // The answer need not name the record: the stored remote id then stays "r-a". When it
        // names another id, as in the next row, that id replaces the stored one, and later
        // requests would have to use it.
        QTest::newRow("accepted without record_id")
            << "r-a" << CloudReply::envelope(kOk, {{"update_time", kCloudTime}}) << body
            << QStringList{"New name", "r-a", kCloudTimeText, kCloudTimeText} << kCloudTimeText << "New name" << ""
            << "New name";
        QTest::newRow("accepted under a new id")
            << "r-a" << CloudReply::envelope(kOk, {{"record_id", "r-z"}, {"update_time", kCloudTime}}) << body
            << QStringList{"New name", "r-z", kCloudTimeText, kCloudTimeText} << kCloudTimeText << "New name" << ""
            << "New name";
        // The refusal fetches the record's real state, here the title the cloud keeps.
        QTest::newRow("refused") << "r-a" << refusal(QStringLiteral("stale")) << body
                                 << QStringList{"Cloud title", "r-a", kCloudTimeText, kCloudTimeText} << "old"
                                 << "Cloud title" << failed << "Cloud title";
        // Without an answer there is nothing to learn about the record, so the old title returns
        // and the row keeps its times. The refused row above differs: there the record is fetched
        // again and ends up with the cloud's title and time.
        QTest::newRow("not answered") << "r-a" << CloudReply::noReply() << body
                                      << QStringList{"Title a", "r-a", "5", "5"} << "old" << "Title a" << failed << "";
        QTest::newRow("local record") << "" << CloudReply() << "" << QStringList{"New name", "", "5", "5"} << "5"
                                      << "New name" << "" << "New name";
    }
    void titleIsRenamedCloudFirst()
    {
        QFETCH(QString, remoteId);
        QFETCH(CloudReply, reply);
        QFETCH(QString, body);
        QFETCH(QStringList, stored);
        QFETCH(QString, listUpdateTime);
        QFETCH(QString, shown);
        QFETCH(QString, toast);
        QFETCH(QString, refreshed);
        store(QStringLiteral("a"), remoteId);
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        m_cloud.reply(kTitle, reply);
        // Programmed for each data row, though it matters where the page fetches the record after
        // a refusal. Its title differs from both the old and the typed one, so the source of the
        // shown title is certain.
        m_cloud.reply(kDetail, CloudReply::envelope(kOk, cloudDetail(QStringLiteral("Cloud title"))));
        select({QStringLiteral("a")});
        // Created after the selection, so that refresh signals from showing the record do not
        // count.
        QSignalSpy refreshes(detail(), &MaterialDetailControl::sg_recordRefresh);

        TitleLineEdit *edit = titleEdit();
        // The header laid out, as before any user can type.
        QTRY_VERIFY(edit->width() > 100);
        // Goes the way of a user: click into the field, replace the text and confirm with Return.
        // Setting the text by code would bypass the signals that start the renaming.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("New name"));
        QTest::keyClick(edit, Qt::Key_Return);

        // The waits come first and in this order, so the comparisons after them need none. They
        // are skipped where nothing is expected; the missing signal or toast is then checked at
        // the end.
        if (!toast.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(LibraryFixture::toast(), toast, 15000);
        if (!refreshed.isEmpty())
            QTRY_VERIFY(!refreshes.isEmpty());
        QTRY_COMPARE(edit->text(), shown);
        const QList<CloudRequest> sent = m_cloud.requests(kTitle);
        QCOMPARE(sent.size(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty())
            QCOMPARE(compact(sent.first().param()), body);
        QCOMPARE(table(QStringLiteral("SELECT * FROM t_record WHERE ID = ?"),
                       {"TITLE", "REMOTEID", "UPDATETIME", "UPDATETIMELOCAL"}, {"a"}),
                 QStringList{stored.join(QLatin1Char('|'))});
        // The list time moves along with a rename that was stored, for the local record to its own
        // "5". The refused rename leaves "old" although the record itself was refreshed.
        QCOMPARE(listTime(), listUpdateTime);
        QCOMPARE(LibraryFixture::toast(), toast);
        QCOMPARE(refreshes.isEmpty() ? QString() : refreshes.last().first().value<RecordEntity>().TITLE, refreshed);
    }

    void speakerLabelsOpenTheirDialog_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("paragraph");
        QTest::addColumn<QString>("dialog");
        // In a call the source of the paragraph decides: "mic" is the user's own side, "speaker"
        // the far end, and "pc" opens nothing. In a scene recording, type 3, the rows for "mic"
        // and "pc" both open the dialog for other speakers. The paragraphs 1, 2 and 3 have these
        // three sources in that order.
        QTest::newRow("own label of a call") << 0 << 1 << "own";
        QTest::newRow("far end of a call") << 0 << 2 << "other";
        QTest::newRow("another source in a call") << 0 << 3 << "none";
        QTest::newRow("own source in a scene recording") << 3 << 1 << "other";
        QTest::newRow("another source in a scene recording") << 3 << 3 << "other";
    }
    void speakerLabelsOpenTheirDialog()
    {
        QFETCH(int, type);
        QFETCH(int, paragraph);
        QFETCH(QString, dialog);
        store(QStringLiteral("a"), QStringLiteral("r-a"), QStringLiteral("5"), QStringLiteral("5"), type);
        storeSentences(QStringLiteral("a"),
                       {QStringLiteral("Hello there."), QStringLiteral("Fine thanks."), QStringLiteral("Good.")}, {},
                       {QStringLiteral("mic"), QStringLiteral("speaker"), QStringLiteral("pc")},
                       {QStringLiteral("Myself here"), QStringLiteral("Far end there"), QStringLiteral("Third person")});
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/role/update/v2"),
                      CloudReply::envelope(kOk, {{"record_id", "r-a"}, {"update_time", kCloudTime}}));
        selectLaidOut({QStringLiteral("a")});
        // The labels are keyed by paragraph number as a short, hence the conversions. The check
        // makes a missing label fail here and not as a click at a wrong place.
        QVERIFY(text()->roleRangeMap().contains(short(paragraph)));
        QStringList clicked;
        // Dies before clicked, and the connection with it, on every way out.
        QObject listening;
        connect(detail()->transcriptView(), &MaterialDisplayControl::sg_editSpeakName, &listening,
                [&clicked](SentenceEntity first) { clicked << first.SENTENCEID; });
        // Aims at the middle of the label, (start + end) / 2, so the click lands on the name
        // whatever its width. The names given above are long enough to have a middle well away
        // from their edges.
        QTextCursor cursor(text()->document());
        const ValueRange label = text()->roleRangeMap().value(short(paragraph));
        cursor.setPosition(int(label.start() + label.end()) / 2);
        QTest::mouseClick(text()->viewport(), Qt::LeftButton, {}, text()->cursorRect(cursor).center());

        // The click is reported for each source, also for the one that opens no dialog, so the
        // choice of dialog is made after this signal.
        QCOMPARE(clicked, QStringList{QString::number(paragraph)});
        auto *own = detail()->findChild<RecordMyNameEditDialog *>();
        auto *other = detail()->findChild<RecordOtherNameEditDialog *>();
        // A dialog that was never created and one that exists but is hidden both count as not
        // shown.
        QCOMPARE(own && own->isVisible(), dialog == QLatin1String("own"));
        QCOMPARE(other && other->isVisible(), dialog == QLatin1String("other"));
        if (dialog != QLatin1String("other")) {
            if (own)
                own->close();
            return;
        }
        // The dialog renames the clicked paragraph's speaker; the transcript shows it.
        other->findChild<QLineEdit *>()->setText(QStringLiteral("Renamed"));
        other->submit();
        QVERIFY(m_cloud.waitForRequests(1));
        // The selection alone sends nothing, as the record's two times are equal, so the first
        // request is the rename. Role and sentence carry the same number because storeSentences()
        // gives both the paragraph's index.
        const QJsonObject role = m_cloud.requests().first().param().value("roles").toArray().first().toObject();
        QCOMPARE(role.value("role_id").toString(), QString::number(paragraph));
        QCOMPARE(role.value("sentence_id").toString(), QString::number(paragraph));
        QTRY_VERIFY(text()->toPlainText().contains(QStringLiteral("Renamed")));
    }

    void moreMenuReachesItsHandlers_data()
    {
        QTest::addColumn<int>("onlyRecord");
        QTest::addColumn<int>("entry"); // -1 none, 3 the page width "Wide"
        QTest::addColumn<QString>("opened");
        // The entry is the position in the menu's action list: 0 speakers, 1 translate, 2 move
        // group. Moving an action in the menu changes what these numbers reach. The last row
        // clicks the greyed speakers entry and expects that nothing opens.
        QTest::newRow("speakers") << 0 << 0 << "RecordRoleCountSelectDialog";
        QTest::newRow("translate") << 0 << 1 << "TranslationSettingDialog";
        QTest::newRow("move group") << 0 << 2 << "RecordCategorySelectDialog";
        QTest::newRow("wide page") << 0 << 3 << "panel 1";
        QTest::newRow("recorded only: speakers greyed") << 1 << 0 << "";
    }
    void moreMenuReachesItsHandlers()
    {
        QFETCH(int, onlyRecord);
        QFETCH(int, entry);
        QFETCH(QString, opened);
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        RowMap only{{QStringLiteral("ONLYRECORD"), QString::number(onlyRecord)}};
        records().update(QStringLiteral("a"), only);
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        selectLaidOut({QStringLiteral("a")});
        // Created after the selection, so panel changes made while the record is being shown do
        // not end up in the result.
        QSignalSpy panels(detail(), &MaterialDetailControl::sg_panelChange);
        bool roleEnabled = false;
        QVERIFY(runMoreMenu([&](DetailMoreMenu *menu) {
            // Read while the menu is up, because the menu is deleted after it closes. The
            // comparison follows outside, where a failure ends the test and not just this
            // callback.
            roleEnabled = menu->roleAction()->isEnabled();
            if (entry == 3) {
                // Making the entry active opens its submenu, possibly with a delay, so its
                // visibility is awaited before the click. The second action of the submenu is the
                // one that reports panel 1.
                menu->setActiveAction(menu->pageWidthMenu()->menuAction());
                QMenu *width = menu->pageWidthMenu();
                QTRY_VERIFY(width->isVisible());
                QTest::mouseClick(width, Qt::LeftButton, {}, width->actionGeometry(width->actions().at(1)).center());
            } else {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(entry)).center());
            }
        }));
        QCOMPARE(roleEnabled, onlyRecord == 0);
        // Made for the one opening and gone once it closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(detail()->findChildren<DetailMoreMenu *>().isEmpty());
        QStringList seen;
        // Collects whatever became visible, not just the expected dialog. If two opened, the
        // joined text would have two names and the comparison would fail. Each is closed so that
        // none is still open when the page is destroyed.
        for (QDialog *dialog : detail()->findChildren<QDialog *>()) {
            if (dialog->isVisible()) {
                seen << QString::fromLatin1(dialog->metaObject()->className());
                dialog->close();
            }
        }
        for (const QList<QVariant> &panel : panels)
            seen << QStringLiteral("panel %1").arg(panel.first().toInt());
        QCOMPARE(seen.join(QLatin1Char(',')), opened);
        // The picker works with the cloud's ids: record "a" appears as "r-a".
        if (opened == QLatin1String("RecordCategorySelectDialog"))
            QCOMPARE(detail()->findChild<RecordCategorySelectDialog *>()->cloudIds(), QStringList{"r-a"});
    }

    void multiSelectionMovesItsRecords()
    {
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        store(QStringLiteral("b"), QStringLiteral("r-b"));
        // Two ids at once bring up the view for several records, whose own button opens the same
        // picker. The ids arrive there as remote ids and in the order of the selection.
        selectLaidOut({QStringLiteral("a"), QStringLiteral("b")});
        auto *move = detail()->findChild<QPushButton *>(QStringLiteral("btn_multi_category"));
        QVERIFY(move);
        QTest::mouseClick(move, Qt::LeftButton);
        auto *picker = detail()->findChild<RecordCategorySelectDialog *>();
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->cloudIds(), (QStringList{"r-a", "r-b"}));
        picker->closePop();
    }

    void speakerDistinctionQueuesItsTask_data()
    {
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("toast");
        QTest::newRow("distinguished") << "/nowhere/a.mp3" << true << "green Speakers distinguished";
        QTest::newRow("refused") << "/nowhere/a.mp3" << false << "red Failed to distinguish speakers. Try again";
        // Without a local file the request is turned away before the dialog. This row therefore
        // uses neither the programmed replies nor the accepted column.
        QTest::newRow("audio only in the cloud") << "" << false << "red Download the audio file first.";
    }
    void speakerDistinctionQueuesItsTask()
    {
        QFETCH(QString, filePath);
        QFETCH(bool, accepted);
        QFETCH(QString, toast);
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        records().update(QStringLiteral("a"), {{QStringLiteral("FILEPATH"), filePath},
                                               {QStringLiteral("LANGUAGE"), QStringLiteral("en-US")}});
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        // Sets the remembered speaker count to 0 so that an earlier choice cannot leak in. The
        // dialog is confirmed unchanged, and the 0 comes back as "auto" in the reported event and
        // as role_size 0 in the request.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordRoleCount), QStringLiteral("0"));
        const QString offline = QStringLiteral("clientbizservice/transfer/content/offline");
        m_cloud.reply(offline, accepted ? CloudReply::envelope(kOk, {{"record_id", "r-a"}}) : refusal(QStringLiteral("busy")));
        // A task passes through several services: the job is handed in, its completion is polled,
        // and then the record is fetched again. Status "1" reports the end of the job at the first
        // poll. The reply for the group serves the quota request that follows a finished job.
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/offline/complete"),
                      CloudReply::envelope(kOk, {{"status", "1"}}));
        m_cloud.reply(kDetail, CloudReply::envelope(kOk, cloudDetail()));
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"),
                      CloudReply::envelope(kOk, {{"current_group", QJsonObject{{"transfer_time_total", -1}}}}));
        selectLaidOut({QStringLiteral("a")});
        QVERIFY(runMoreMenu([](DetailMoreMenu *menu) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->roleAction()).center());
        }));
        auto *dialog = detail()->findChild<RecordRoleCountSelectDialog *>();
        // Stopped early: no dialog was made, the toast explains why, and no event was reported.
        // The return keeps the rest from using the missing dialog.
        if (filePath.isEmpty()) {
            QVERIFY(!dialog);
            QCOMPARE(LibraryFixture::toast(), toast);
            QVERIFY(events().isEmpty());
            return;
        }
        QVERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<ClickLabel *>(QStringLiteral("ok")), Qt::LeftButton);
        QCOMPARE(detail()->contentIndex(), 3);
        QCOMPARE(events().size(), 1);
        QVERIFY2(events().first().startsWith(QLatin1String("K0061 ")), qPrintable(events().first()));
        QVERIFY2(events().first().contains(QLatin1String("auto")), qPrintable(events().first()));
        // The queued task goes out with its count when the service takes it up.
        QVERIFY(QMetaObject::invokeMethod(AsrOfflineService::instance(), "doWork", Qt::DirectConnection));
        QVERIFY(m_cloud.waitForRequests(1));
        const QJsonObject sent = m_cloud.requests(offline).first().param();
        // The fallback of -1 matters: a request without role_size would read as -1 and fail,
        // whereas the usual fallback 0 would pass for the expected value.
        QCOMPARE(sent.value("role_size").toInt(-1), 0);
        QCOMPARE(sent.value("record_id").toString(), QStringLiteral("r-a"));
        QCOMPARE(sent.value("languages").toArray(), QJsonArray{"en-US"});
        QTRY_COMPARE(LibraryFixture::toast(), toast);
        // Both outcomes end on the transcript page. What differs is the text: the fetched one
        // after a success, the stored one after a refusal.
        QCOMPARE(detail()->contentIndex(), 0);
        // The new speakers replace the transcript.
        QCOMPARE(text()->toPlainText().contains(QStringLiteral("Fine thanks.")), accepted);
    }

    // The transcribe button of a recorded-only record: the language picked in the dialog
    // queues the task; the service's outcome reaches the page and the toast.
    void transcribeQueuesTheTask_data()
    {
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<QString>("status"); // the completion poll's answer; empty: the job is refused
        QTest::addColumn<bool>("otherRecordMeanwhile");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("toast");
        QTest::newRow("transcript written") << "r-a" << "1" << false << 0 << "";
        QTest::newRow("written while another record is shown") << "r-a" << "1" << true << 0 << "";
        QTest::newRow("transcription refused") << "r-a" << "" << false << 1 << "red Transcription failed. Try again";
        QTest::newRow("not uploaded yet") << "" << "" << false << 1 << "red Uploading, please try again later.";
    }
    void transcribeQueuesTheTask()
    {
        QFETCH(QString, remoteId);
        QFETCH(QString, status);
        QFETCH(bool, otherRecordMeanwhile);
        QFETCH(int, page);
        QFETCH(QString, toast);
        // An unlimited quota, so the click on the button reaches the language dialog and is not
        // stopped by the check for remaining time.
        setQuota(10, -1);
        store(QStringLiteral("a"), remoteId);
        store(QStringLiteral("b"), QStringLiteral("r-b"));
        records().update(QStringLiteral("a"), {{QStringLiteral("ONLYRECORD"), QStringLiteral("1")}});
        const QString offline = QStringLiteral("clientbizservice/transfer/content/offline");
        // An empty status stands for a job that is refused on handing in, so the poll is never
        // reached. The row without remote id takes this branch as well; there the expected toast
        // tells of the missing upload.
        if (status.isEmpty())
            m_cloud.reply(offline, refusal(QStringLiteral("no")));
        else
            m_cloud.reply(offline, CloudReply::envelope(kOk, {{"record_id", remoteId}}));
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/offline/complete"),
                      CloudReply::envelope(kOk, {{"status", status}}));
        m_cloud.reply(kDetail, CloudReply::envelope(kOk, cloudDetail()));
        // A finished transcription asks for the account's quota again.
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"),
                      CloudReply::envelope(kOk, {{"current_group", QJsonObject{{"transfer_time_total", -1}}}}));
        // Created before the selection, so the refresh at the end of the task cannot be missed.
        QSignalSpy refreshed(detail(), &MaterialDetailControl::sg_recordRefresh);
        selectLaidOut({QStringLiteral("a")});
        QCOMPARE(detail()->contentIndex(), 1);

        QTest::mouseClick(detail()->findChild<QWidget *>(QStringLiteral("transcribeButton")), Qt::LeftButton);
        auto *dialog = detail()->findChild<RecordSettingDetailDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        // The chips may appear after the dialog is up, so the chip is awaited before it is
        // pressed. "de-DE" differs from the languages in the fetched record, so the request below
        // proves that the picked one was sent.
        QTRY_VERIFY(recommendedChip(dialog, QStringLiteral("de-DE")));
        pressCentre(recommendedChip(dialog, QStringLiteral("de-DE")));
        // The choice takes effect at once: the waiting page is up and the edit button is hidden,
        // as there is no transcript to edit while the task runs.
        QCOMPARE(detail()->contentIndex(), 3);
        QVERIFY(m_page->findChild<HClickLabel *>(QStringLiteral("detail-edit"))->isHidden());
        if (QTest::currentDataTag() == QLatin1String("transcript written")) {
            QCoreApplication::processEvents();
            const QImage image = WidgetGrab::grab(m_page.get(), QStringLiteral("transcribing-page"));
            QVERIFY(WidgetGrab::hasContent(image));
            QVERIFY(WidgetGrab::near(image, detail()->mapTo(m_page.get(), QPoint(3, 3)), QColor(0xF9, 0xF9, 0xF9)));
        }
        // Switches away before the service has started on the task, so the entire job runs for a
        // record that is not on screen.
        if (otherRecordMeanwhile)
            selectLaidOut({QStringLiteral("b")});

        // The service takes the task up.
        QVERIFY(QMetaObject::invokeMethod(AsrOfflineService::instance(), "doWork", Qt::DirectConnection));
        if (!remoteId.isEmpty()) {
            QVERIFY(m_cloud.waitForRequests(1));
            const QJsonObject sent = m_cloud.requests(offline).first().param();
            QCOMPARE(sent.value("languages").toArray(), QJsonArray{"de-DE"});
            // A transcription sends -1, in contrast to the 0 of the speaker distinction. toInt()
            // gives 0 for a missing field, so -1 can be read only if it was really sent.
            QCOMPARE(sent.value("role_size").toInt(), -1);
        }
        if (!toast.isEmpty())
            QTRY_COMPARE(LibraryFixture::toast(), toast);
        else
            QTRY_VERIFY(!refreshed.isEmpty());
        // The task leaves the service's queue some time after the toast or the refresh. Waiting
        // for it keeps a leftover task out of the next test, since the service is shared.
        QTRY_VERIFY(!AsrOfflineService::instance()->hasTask(QStringLiteral("a")));
        if (otherRecordMeanwhile) {
            // The finished job must not pull the screen over to its own record. The text is
            // checked after "a" has been selected again.
            QCOMPARE(detail()->getRecordId(), QStringLiteral("b"));
            selectLaidOut({QStringLiteral("a")});
        }
        QCOMPARE(detail()->contentIndex(), page);
        if (page == 0)
            QVERIFY(text()->toPlainText().contains(QStringLiteral("Fine thanks.")));
        QCOMPARE(LibraryFixture::toast(), toast);
    }

    void transcribeStopsBeforeTheDialog_data()
    {
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("quotaDialog");
        // Each row breaks one condition and meets the other: no file with 0 of 600 minutes used,
        // then a file with 600 of 600. So it is clear which check stopped the transcription.
        QTest::newRow("audio only in the cloud") << "" << 0 << "red Download the audio file first" << false;
        QTest::newRow("transcription time used up") << "/nowhere/a.mp3" << 600 << "" << true;
    }
    void transcribeStopsBeforeTheDialog()
    {
        QFETCH(QString, filePath);
        QFETCH(int, used);
        QFETCH(QString, toast);
        QFETCH(bool, quotaDialog);
        setQuota(used, 600);
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        records().update(QStringLiteral("a"),
                         {{QStringLiteral("ONLYRECORD"), QStringLiteral("1")}, {QStringLiteral("FILEPATH"), filePath}});
        selectLaidOut({QStringLiteral("a")});
        QTest::mouseClick(detail()->findChild<QWidget *>(QStringLiteral("transcribeButton")), Qt::LeftButton);
        // Neither case may get as far as the language dialog, and the page stays on the
        // recorded-only view instead of going to the waiting page.
        QVERIFY(!detail()->findChild<RecordSettingDetailDialog *>());
        QCOMPARE(detail()->contentIndex(), 1);
        QCOMPARE(LibraryFixture::toast(), toast);
        auto *quota = detail()->findChild<BasePopDialog *>(QStringLiteral("quotaDialog"));
        QCOMPARE(quota != nullptr, quotaDialog);
        if (!quota)
            return;
        QVERIFY(QTest::qWaitForWindowExposed(quota));
        // The panel is reached through its title label, since the dialog itself also covers the
        // dimmed area around it. The size compared is that of the panel alone.
        QWidget *panel = quota->findChild<QLabel *>(QStringLiteral("title"))->parentWidget();
        QCOMPARE(panel->size(), QSize(416, 190));
        QCOMPARE(quota->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Insufficient transcription time"));
        QCOMPARE(quota->findChild<QLabel *>(QStringLiteral("message"))->text(),
                 QStringLiteral("You can upgrade to get more transcription time."));
        // One button is left, which closes the dialog. The other one exists as a child but stays
        // hidden, so it is looked up by name and checked for visibility, not for absence.
        QVERIFY(!quota->findChild<QPushButton *>(QStringLiteral("submit"))->isVisible());
        auto *notNow = quota->findChild<QPushButton *>(QStringLiteral("cancel"));
        QVERIFY(notNow->isVisible());
        QCOMPARE(notNow->text(), QStringLiteral("Not Now"));
        const QImage image = WidgetGrab::grab(quota, QStringLiteral("quota-dialog"));
        QVERIFY(WidgetGrab::hasContent(image));
        // The panel is white where the dim overlay is not.
        const QPoint inside = panel->mapTo(quota, QPoint(8, panel->height() / 2));
        QVERIFY(WidgetGrab::distance(WidgetGrab::pixel(image, inside), WidgetGrab::pixel(image, QPoint(2, 2))) > 24);
        // The dialog is expected to be deleted after the click and not merely hidden. The QPointer
        // turns null at that moment, which a plain pointer could not show.
        QPointer<BasePopDialog> guard(quota);
        QTest::mouseClick(notNow, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!detail()->findChild<RecordSettingDetailDialog *>());
        QVERIFY(!AsrOfflineService::instance()->hasTask(QStringLiteral("a")));
    }

    // Right after a sign-in the package has not come yet: Transcribe asks for it and judges
    // the package that comes, not the empty one.
    void transcribeJudgesTheArrivedPackage_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<bool>("quotaDialog");
        QTest::addColumn<bool>("arrived"); // a package came: the next click asks for none
        // Builds the reply for a package. The code can be overridden so that the same used-up
        // figures arrive once as a package and once inside a refusal; the latter must not count.
        const auto group = [](int used, int total, const QString &code = kOk) {
            return CloudReply::envelope(code, {{"current_group", QJsonObject{{"transfer_time_used", used},
                                                                             {"transfer_time_total", total}}}});
        };
        QTest::newRow("used up") << group(600, 600) << true << true;
        QTest::newRow("time left") << group(10, 600) << false << true;
        QTest::newRow("unlimited") << group(10, -1) << false << true;
        QTest::newRow("not answered") << CloudReply::httpStatus(503) << false << false;
        // A refused reply is no package, however it reads: the cloud judges the transcription.
        QTest::newRow("refused") << refusal(QStringLiteral("busy")) << false << false;
        QTest::newRow("refused with a used-up group") << group(600, 600, QStringLiteral("300001")) << false << false;
    }
    void transcribeJudgesTheArrivedPackage()
    {
        QFETCH(CloudReply, reply);
        QFETCH(bool, quotaDialog);
        QFETCH(bool, arrived);
        // A user signed in for the first time in this run has no package yet.
        const QString user = QStringLiteral("fresh-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const auto signIn = [](const QString &id) {
            VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserUserId), id);
        };
        signIn(user);
        // A failed check returns from the test, so the clean-up hangs on the scope. The record is
        // removed while its owner is still signed in, and after that the usual user "u1" is
        // restored for the tests that follow.
        const auto back = qScopeGuard([signIn] {
            records().remove(QStringLiteral("a"));
            signIn(QStringLiteral("u1"));
        });
        QVERIFY(!ConfigModel::instance()->hasTransferPackage());
        // Filled by hand because the record has to belong to the new user; store() sets no owner
        // of its own.
        RecordEntity r = record(QStringLiteral("a"), 1765800000000);
        r.USERID = user;
        r.REMOTEID = QStringLiteral("r-a");
        r.ONLYRECORD = 1;
        r.FILEPATH = QStringLiteral("/nowhere/a.mp3");
        QVERIFY(records().insert(r));
        // The answer is held so that the test can look at the time between click and package.
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"), CloudReply::heldBackUntilReleased(reply));
        selectLaidOut({QStringLiteral("a")});
        QCOMPARE(detail()->contentIndex(), 1);

        QWidget *transcribe = detail()->findChild<QWidget *>(QStringLiteral("transcribeButton"));
        // Two clicks with no answer in between. They must share one request, and further down they
        // must lead to one dialog and not to two.
        QTest::mouseClick(transcribe, Qt::LeftButton);
        QTest::mouseClick(transcribe, Qt::LeftButton);
        QVERIFY(m_cloud.waitForRequests(1));
        // Nothing judged while it is on its way; a second click asks nothing more.
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/transfer/group")).size(), 1);
        QVERIFY(!detail()->findChild<BasePopDialog *>(QStringLiteral("quotaDialog")));
        QVERIFY(!detail()->findChild<RecordSettingDetailDialog *>());
        m_cloud.releaseHeld();
        // Waits for either of the two dialogs and decides afterwards which one it was. Waiting for
        // the expected one alone would report a wrong dialog as a time-out.
        QTRY_VERIFY(detail()->findChild<BasePopDialog *>(QStringLiteral("quotaDialog"))
                    || detail()->findChild<RecordSettingDetailDialog *>());
        QCOMPARE(detail()->findChild<BasePopDialog *>(QStringLiteral("quotaDialog")) != nullptr, quotaDialog);
        QCOMPARE(detail()->findChildren<RecordSettingDetailDialog *>().size(), quotaDialog ? 0 : 1);
        QCOMPARE(ConfigModel::instance()->hasTransferPackage(), arrived);
    }

    // A translation picked in the more menu starts once; its end refetches the record or toasts.
    void translationStartsAndEnds_data()
    {
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("translated") << "r-a" << "1" << "green This will take some time, please wait.";
        QTest::newRow("failed") << "r-a" << "2" << "red Issues occurred, try again later.";
        // A record without remote id cannot be translated by the cloud: no toast, no request, and
        // the manager must not be left busy.
        QTest::newRow("not uploaded yet") << "" << "1" << "";
    }
    void translationStartsAndEnds()
    {
        QFETCH(QString, remoteId);
        QFETCH(QString, status);
        QFETCH(QString, toast);
        store(QStringLiteral("a"), remoteId);
        records().update(QStringLiteral("a"), {{QStringLiteral("LANGUAGE"), QStringLiteral("en-US")}});
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        const QString literal = QStringLiteral("clientbizservice/trans/literalTranslation");
        m_cloud.reply(literal, CloudReply::envelope(kOk));
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/record/offline/complete"),
                      CloudReply::envelope(kOk, {{"status", status}}));
        m_cloud.reply(kDetail, CloudReply::envelope(kOk, cloudDetail()));
        selectLaidOut({QStringLiteral("a")});
        // A lambda because the test picks twice, the second time to be refused. Its checks leave
        // the lambda and not the test, so a failure inside is recorded while the test goes on.
        const auto pickSpanish = [this] {
            QVERIFY(runMoreMenu([](DetailMoreMenu *menu) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->translateAction()).center());
            }));
            auto *dialog = detail()->findChild<TranslationSettingDialog *>();
            QVERIFY(dialog && dialog->isVisible());
            QTRY_VERIFY(recommendedChip(dialog, QStringLiteral("es-ES")));
            pressCentre(recommendedChip(dialog, QStringLiteral("es-ES")));
        };
        pickSpanish();
        if (remoteId.isEmpty()) {
            // Nothing to translate in the cloud yet.
            QTRY_COMPARE_WITH_TIMEOUT(LibraryFixture::toast(), toast, kCloudWaitMs);
            QTest::qWait(100);
            QCOMPARE(m_cloud.requests(literal).size(), 0);
            QVERIFY(!TranslateManager::instance()->isBusy());
            return;
        }
        QCOMPARE(LibraryFixture::toast(), QStringLiteral("green This will take some time, please wait."));
        QVERIFY(m_cloud.waitForRequests(1));
        const QJsonObject sent = m_cloud.requests(literal).first().param();
        QCOMPARE(sent.value("tgt_language").toString(), QStringLiteral("es-ES"));
        QCOMPARE(sent.value("record_id").toString(), QStringLiteral("r-a"));
        // While it runs a second one is refused.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pickSpanish();
        QCOMPARE(LibraryFixture::toast(), QStringLiteral("dark One record is translating. Try again later"));
        // The second choice got as far as the toast but sent nothing: the count still is that of
        // the first request.
        QCOMPARE(m_cloud.requests(literal).size(), 1);

        if (status == QLatin1String("1")) {
            // The record's two times were equal, so a selection would not have fetched it. The one
            // detail request therefore comes from the end of the translation. In the failed case
            // no such request may go out.
            QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kDetail).size(), 1, 10000);
            QTRY_VERIFY(text()->toPlainText().contains(QStringLiteral("Fine thanks.")));
            QCOMPARE(records().load(QStringLiteral("a")).UPDATETIMELOCAL, kCloudTimeText);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(LibraryFixture::toast(), toast, 10000);
            QCOMPARE(m_cloud.requests(kDetail).size(), 0);
        }
        // The manager is shared by the tests and refuses a translation while it is busy, so it has
        // to be idle again before the next data row starts.
        QTRY_VERIFY(!TranslateManager::instance()->isBusy());
    }

    // A refresh of the record being edited keeps the edits; its content shows once the
    // user leaves edit mode.
    void aRefreshDuringAnEditWaitsForItsEnd_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("translation finished") << "translation";
        QTest::newRow("cloud copy changed") << "cloud";
    }
    void aRefreshDuringAnEditWaitsForItsEnd()
    {
        QFETCH(QString, cause);
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        m_cloud.reply(kDetail, CloudReply::envelope(kOk, cloudDetail()));
        selectLaidOut({QStringLiteral("a")});
        // Emits the button's signal directly, so the result does not depend on where the button
        // lies. The inserted text makes the editor count as edited, which is the state that must
        // survive.
        emit m_page->findChild<HClickLabel *>(QStringLiteral("detail-edit"))->clicked();
        QVERIFY(detail()->isEditMode());
        detail()->editView()->paragraphWidgets().first()->insertPlainText(QStringLiteral("Well, "));
        QVERIFY(detail()->editView()->isEdited());
        // Created after edit mode has begun. A count of 0 later shows that the refresh neither
        // ended nor restarted it.
        QSignalSpy edits(detail(), &MaterialDetailControl::sg_edit);
        if (cause == QLatin1String("translation")) {
            // Plays the end of a translation by its signal alone, without a translation having
            // run. The page must react by fetching the record.
            emit TranslateManager::instance()->sg_translateStatus(QStringLiteral("a"), QStringLiteral("r-a"),
                                                                  ConfigNamespace::SUCCESS);
        } else {
            // Sets the local time to "4" below the stored cloud time "5", which makes the cloud
            // copy newer. Selecting the same record again then triggers the fetch.
            records().update(QStringLiteral("a"), {{QStringLiteral("UPDATETIMELOCAL"), QStringLiteral("4")}});
            select({QStringLiteral("a")});
        }
        // First the new data must be in the store, then the 100 ms give the page a chance to react
        // wrongly. The checks after it would mean little if the refresh had not arrived yet.
        QTRY_COMPARE(records().load(QStringLiteral("a")).UPDATETIMELOCAL, kCloudTimeText);
        QTest::qWait(100);
        QVERIFY(detail()->isEditMode());
        QCOMPARE(detail()->contentIndex(), 4);
        QVERIFY(detail()->editView()->isEdited());
        QCOMPARE(edits.count(), 0);
        // The title is not part of the edited text, so it already shows the cloud's version while
        // the paragraphs wait.
        QCOMPARE(titleEdit()->text(), QStringLiteral("From the cloud"));

        // Leaving asks first, then shows what the cloud sent.
        emit m_page->findChild<HClickLabel *>(QStringLiteral("detail-edit"))->clicked();
        auto *ask = m_page->findChild<DetailEditExitDialog *>();
        QVERIFY(ask);
        // Confirms by the dialog's signal. The edits are given up, and the transcript then shows
        // the text that was stored during the edit.
        emit ask->sg_confirm();
        QVERIFY(!detail()->isEditMode());
        QCOMPARE(detail()->contentIndex(), 0);
        QVERIFY2(text()->toPlainText().contains(QStringLiteral("Fine thanks.")), qPrintable(text()->toPlainText()));
    }

    // A list reload during an edit that selects another record (here a sync's answer) keeps
    // the edited record and its edits; what the reload selected shows once the user ends
    // edit mode, asked first as on every leave with edits. Without edits it ends at once.
    void aReloadDuringAnEditKeepsTheEditedRecord_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("emptied"); // the edited record went; else a newer one came
        QTest::addColumn<QString>("end");  // "exit": the edit button, then Exit; "save": Save
        QTest::newRow("edits, a newer record, left with Exit") << true << false << "exit";
        QTest::newRow("edits, a newer record, saved") << true << false << "save";
        QTest::newRow("edits, the list emptied, left with Exit") << true << true << "exit";
        QTest::newRow("no edits, a newer record") << false << false << "";
        QTest::newRow("no edits, the list emptied") << false << true << "";
    }
    void aReloadDuringAnEditKeepsTheEditedRecord()
    {
        QFETCH(bool, edited);
        QFETCH(bool, emptied);
        QFETCH(QString, end);
        const QString update = QStringLiteral("clientbizservice/transfer/content/update");
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        m_cloud.reply(update, CloudReply::envelope(kOk, {{"record_id", "r-a"}, {"update_time", kCloudTime}}));
        // Here the list itself selects "a", instead of the test emitting the signal, because the
        // test is about what the list does on its next reload.
        m_list->reloadList();
        QTRY_COMPARE_WITH_TIMEOUT(detail()->getRecordId(), QStringLiteral("a"), kCloudWaitMs);
        emit m_page->findChild<HClickLabel *>(QStringLiteral("detail-edit"))->clicked();
        QVERIFY(detail()->isEditMode());
        if (edited) {
            detail()->editView()->paragraphWidgets().first()->insertPlainText(QStringLiteral("Well, "));
            QVERIFY(detail()->editView()->isEdited());
        }
        // What the sync stored: the edited record gone, or a newer one, which leads the list.
        if (emptied) {
            records().remove(QStringLiteral("a"));
        } else {
            // Its time is later than that of "a", so it leads the list and the reload selects it.
            // The times "5" and "5" keep the page from fetching it when it is finally shown.
            RecordEntity newer = record(QStringLiteral("n"), 1765900000000, QStringLiteral("Newer"));
            newer.REMOTEID = QStringLiteral("r-n");
            newer.UPDATETIME = newer.UPDATETIMELOCAL = QStringLiteral("5");
            QVERIFY(records().insert(newer));
            storeSentences(QStringLiteral("n"), {QStringLiteral("Newer words.")});
        }
        const QStringList selected = emptied ? QStringList() : QStringList{QStringLiteral("n")};
        // Both spies start after edit mode has begun, so they record what the reload and the
        // leaving do, not the earlier selection of "a".
        QSignalSpy chosen(m_list, &MaterialListView::recordDetail);
        QSignalSpy edits(detail(), &MaterialDetailControl::sg_edit);
        // Hands the list the answer of a sync. The selection follows within the call, so it is
        // compared without a wait: the new record, or no ids at all when the list is empty.
        m_list->onRecordList(true, QStringLiteral("1"));
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen.last().first().toStringList(), selected);
        // Shared by the ways out of edit mode. After an emptied list both the id list and the
        // single id are empty, and the page index is not compared.
        const auto showsTheReloadsSelection = [&] {
            QVERIFY(!detail()->isEditMode());
            QCOMPARE(detail()->getRecordIds(), selected);
            QCOMPARE(detail()->getRecordId(), emptied ? QString() : QStringLiteral("n"));
            if (!emptied) {
                QCOMPARE(detail()->contentIndex(), 0);
                QVERIFY2(text()->toPlainText().contains(QStringLiteral("Newer words.")), qPrintable(text()->toPlainText()));
            }
        };
        // Without edits there is nothing to lose, so one sg_edit comes at once and the page
        // already shows the reload's choice.
        if (!edited) {
            QCOMPARE(edits.count(), 1);
            showsTheReloadsSelection();
            return;
        }

        // Nothing asked and nothing lost while the user edits.
        QTest::qWait(100);
        QVERIFY(detail()->isEditMode());
        QCOMPARE(edits.count(), 0);
        // The reload must not raise the question by itself; it belongs to the moment the user
        // leaves. Until then the id, the title, the page and the edits are still those of "a".
        QVERIFY(!m_page->findChild<DetailEditExitDialog *>());
        QCOMPARE(detail()->getRecordId(), QStringLiteral("a"));
        QCOMPARE(detail()->contentIndex(), 4);
        QVERIFY(detail()->editView()->isEdited());
        QCOMPARE(titleEdit()->text(), QStringLiteral("Title a"));

        if (end == QLatin1String("exit")) {
            emit m_page->findChild<HClickLabel *>(QStringLiteral("detail-edit"))->clicked();
            auto *ask = m_page->findChild<DetailEditExitDialog *>();
            // Edit mode lasts until the question is answered, so it is checked once more while the
            // dialog is up. The click on the dialog's button then gives up the edits.
            QVERIFY(ask && ask->isVisible());
            QVERIFY(detail()->isEditMode());
            QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("dialog_login_out")), Qt::LeftButton);
        } else {
            emit m_page->findChild<HClickLabel *>(QStringLiteral("detail-save"))->clicked();
            QTRY_VERIFY_WITH_TIMEOUT(!detail()->isEditMode(), 10000);
            // The edits went to the record that was edited.
            const QList<CloudRequest> sent = m_cloud.requests(update);
            // The list has moved on to "n", so this is where a save could go to the wrong record.
            // The one request names "r-a", and the changed text is found in the sentences of "a".
            QCOMPARE(sent.size(), 1);
            QVERIFY2(compact(sent.first().param()).contains(QLatin1String("Well, ")), qPrintable(compact(sent.first().param())));
            QVERIFY(compact(sent.first().param()).contains(QLatin1String("r-a")));
            QVERIFY(sentenceRows(QStringLiteral("a")).join(QLatin1Char(',')).contains(QLatin1String("Well, ")));
        }
        // One signal for either way out, exit or save: edit mode ended once and was not entered
        // again while the waiting selection was shown.
        QCOMPARE(edits.count(), 1);
        showsTheReloadsSelection();
    }

    // The save of an edited transcript: its end leaves or keeps edit mode.
    void savedEditEndsEditMode_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("toast");
        // A save that succeeded ends edit mode. A refused one keeps the editor open with the text,
        // so the user can try again.
        QTest::newRow("saved") << CloudReply::envelope(kOk, {{"record_id", "r-a"}, {"update_time", kCloudTime}}) << false
                               << "dark Modification saved";
        QTest::newRow("refused") << refusal(QStringLiteral("stale")) << true << "red Update failed. Try again";
    }
    void savedEditEndsEditMode()
    {
        QFETCH(CloudReply, reply);
        QFETCH(bool, editing);
        QFETCH(QString, toast);
        store(QStringLiteral("a"), QStringLiteral("r-a"));
        storeSentences(QStringLiteral("a"), {QStringLiteral("Hello there.")});
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/content/update"), reply);
        selectLaidOut({QStringLiteral("a")});
        emit m_page->findChild<HClickLabel *>(QStringLiteral("detail-edit"))->clicked();
        QVERIFY(detail()->isEditMode());
        detail()->editView()->paragraphWidgets().first()->insertPlainText(QStringLiteral("Well, "));
        // Created before the save, so that the one refresh of a success is counted and its absence
        // after a refusal is certain.
        QSignalSpy refreshed(detail(), &MaterialDetailControl::sg_recordRefresh);
        emit m_page->findChild<HClickLabel *>(QStringLiteral("detail-save"))->clicked();
        // The toast marks the end of the save in both cases, so the state after it can be compared
        // without further waits.
        QTRY_COMPARE(LibraryFixture::toast(), toast);
        QCOMPARE(detail()->isEditMode(), editing);
        QCOMPARE(detail()->contentIndex(), editing ? 4 : 0);
        QCOMPARE(refreshed.count(), editing ? 0 : 1);
        if (!editing)
            QVERIFY2(text()->toPlainText().contains(QStringLiteral("Well, ")), qPrintable(text()->toPlainText()));
    }
};

// Supplies the program's main function for this test class. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a source file: its generated code has to be compiled
// where the class is known.
NERBO_UI_TEST_MAIN(TestDetailCloud)
#include "tst_detailcloud.moc"
