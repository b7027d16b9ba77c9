/*
 * Drives RecordCategorySelectDialog with simulated mouse and key events and checks the rows it
 * lists, the records it rewrites in the local store and what it asks of the cloud. A test usually
 * stores records, opens the dialog on their ids, picks a row and confirms, then reads the store
 * back as short strings. Records without a cloud id are moved within the click itself, while a
 * selection holding a cloud id waits for the answer prepared in m_cloud. The cloud, the stores and
 * the captured toasts and events are shared by all tests, so init() clears before it builds a new
 * host and dialog.
 */
#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/material/RecordCategoryAddDialog.h"
#include "ui/material/RecordCategorySelectDialog.h"
#include "ui/material/RecordCategorySelectItem.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <memory>

using namespace LibraryFixture;

namespace {

// Used both to prepare the cloud's answer and to look up the requests sent, so the two cannot
// drift apart.
const QString kChangePath = QStringLiteral("clientbizservice/transfer/record/category/change");

// "id:group[:cloud id]" each.
void storeRecords(const QStringList &rows)
{
    // Each record gets its own time, counting up from 1000, so no two in one call are equally old.
    QList<RecordEntity> list;
    int time = 1000;
    for (const QString &row : rows) {
        const QStringList fields = row.split(QLatin1Char(':'));
        RecordEntity r = record(fields.at(0), time++);
        // value() gives an empty string for a part left out, so "a" has neither group nor cloud
        // id, "b:" is the same, and "a::ra" has a cloud id but no group.
        r.CATEGORYID = fields.value(1);
        r.REMOTEID = fields.value(2);
        // Both times start at 5, which lets a test tell a local move, where they stay 5:5, from a
        // cloud move, where the reply's time replaces them.
        r.UPDATETIME = QStringLiteral("5");
        r.UPDATETIMELOCAL = QStringLiteral("5");
        list << r;
    }
    records().insertList(list);
}

// Each record as "id:group:update time:local update time".
QStringList stored(const QStringList &ids)
{
    // Read back from the store and not from the dialog, in the order of the ids given. A record
    // without a group shows two colons in a row, as in "a::5:5".
    QStringList list;
    for (const QString &id : ids) {
        const RecordEntity r = records().load(id);
        list << QStringList{r.ID, r.CATEGORYID, r.UPDATETIME, r.UPDATETIMELOCAL}.join(QLatin1Char(':'));
    }
    return list;
}

} // namespace

// QTest runs init() and cleanup() around each data row as well as each plain test, so every row
// starts with its own dialog and the same three groups.
class TestRecordCategorySelect : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // The dialog is built on this window. m_dialog is a plain pointer that init() sets anew; the
    // tests never delete it and do not use it once cleanup() has destroyed the host.
    std::unique_ptr<QWidget> m_host;
    RecordCategorySelectDialog *m_dialog = nullptr;

    QListWidget *list() const { return m_dialog->findChild<QListWidget *>(QStringLiteral("categoryList")); }

    void open(const QStringList &ids)
    {
        // The ids go in before the dialog is shown, since the rows and the mark are checked right
        // after this call. It may be called again on the same dialog, as
        // aNewGroupTakesTheRecords() does.
        m_dialog->setRecordIds(ids);
        m_dialog->showPop();
        // A dialog that does not become active only gives a warning, and the test's own checks
        // then decide.
        if (!QTest::qWaitForWindowActive(m_dialog))
            qWarning("dialog not active");
    }

    // The rows as "name" or "name*" when marked.
    QStringList rows() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i) {
            // The name and the mark live in the widget set on the item, so the item's own text is
            // of no use here.
            QWidget *row = list()->itemWidget(list()->item(i));
            const QString name = row->findChild<QLabel *>(QStringLiteral("record_list_item_title"))->text();
            // isVisibleTo() asks whether the check would show if the row did, so the answer does
            // not depend on the dialog being on screen.
            const bool marked = row->findChild<QLabel *>(QStringLiteral("categoryCheck"))->isVisibleTo(row);
            names << name + (marked ? QStringLiteral("*") : QString());
        }
        return names;
    }

    void pick(int row)
    {
        // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
        // coordinates, so both must go together. Row 0 is "All records"; the row has to be
        // scrolled into view.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list()->visualItemRect(list()->item(row)).center());
    }

    // The click is delivered before this returns, so whatever the dialog does at once can be
    // checked on the next line.
    void clickOk() { QTest::mouseClick(m_dialog->findChild<ClickLabel *>(QStringLiteral("ok")), Qt::LeftButton); }

private slots:
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        clear(m_cloud);
        // The group with the empty id stands for "All records". It is stored under the name "x" so
        // that a row showing the stored name would fail the comparisons.
        storeCategories({{"", "x"}, {"w", "Work"}, {"t", "Travel"}});
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_dialog = new RecordCategorySelectDialog(m_host.get());
    }
    void cleanup()
    {
        m_cloud.releaseHeld();
        // The dialog's host goes before the cloud is asked to settle, so the check below also
        // covers work that was still under way when the window was destroyed.
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase() { ToastSink::install(nullptr); }

    void theSharedGroupIsMarked_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("cloudIds");
        // "a" and "b:" both mean no group, so they agree on the empty id and mark "All records".
        // Records from different groups give "-1" instead, which matches no row and leaves the
        // list without a mark.
        QTest::newRow("no group") << QStringList{"a", "b:"} << "" << QStringList{"All records*", "Work", "Travel"}
                                  << QStringList();
        QTest::newRow("one group") << QStringList{"a:w:ra", "b:w"} << "w"
                                   << QStringList{"All records", "Work*", "Travel"} << QStringList{"ra"};
        QTest::newRow("two groups") << QStringList{"a:w:ra", "b:t:rb"} << "-1"
                                    << QStringList{"All records", "Work", "Travel"} << QStringList{"ra", "rb"};
    }
    void theSharedGroupIsMarked()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, current);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, cloudIds);
        storeRecords(records);
        QStringList ids;
        // Keeps the part before the first colon: "a:w:ra" gives "a".
        for (const QString &row : records)
            ids << row.section(QLatin1Char(':'), 0, 0);
        open(ids);
        QCOMPARE(m_dialog->currentCategoryId(), current);
        // Only records that have a cloud id are listed: for "a:w:ra" and "b:w" that is "ra" alone.
        QCOMPARE(m_dialog->cloudIds(), cloudIds);
        // The fetched variable hides the method of the same name, hence this->.
        QCOMPARE(this->rows(), rows);
        // Each item carries its whole group under Qt::UserRole. Item 1 is Work, as "All records"
        // takes the first place.
        QCOMPARE(list()->item(1)->data(Qt::UserRole).value<RecordCategoryEntity>().CATEGORY_ID, QStringLiteral("w"));
        QCOMPARE(list()->item(0)->sizeHint(), QSize(336, 40));

        // OK without a pick only hides.
        QSignalSpy changed(m_dialog, &RecordCategorySelectDialog::sg_categoryChange);
        const QStringList before = stored(ids);
        clickOk();
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(changed.count(), 0);
        QVERIFY(events().isEmpty());
        // Gives a request that is sent late the time to arrive; without the wait a count of 0
        // would prove little.
        QTest::qWait(100);
        QCOMPARE(m_cloud.requestCount(), 0);
        QCOMPARE(stored(ids), before);
    }

    void localRecordsMoveWithoutTheCloud_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("group");
        QTest::newRow("into a group") << 2 << "t";
        QTest::newRow("out of every group") << 0 << "";
    }
    void localRecordsMoveWithoutTheCloud()
    {
        QFETCH(int, row);
        QFETCH(QString, group);
        // None of these has a cloud id, so no request may be sent. "c" is not in the selection and
        // must still be in its group at the end.
        storeRecords({"a:w", "b:w", "c:t"});
        open({"a", "b"});
        QSignalSpy changed(m_dialog, &RecordCategorySelectDialog::sg_categoryChange);
        pick(row);
        QCOMPARE(m_dialog->chosenCategoryId(), group);
        // The list opened with Work marked, so a single mark after the pick shows that the old one
        // was taken away.
        QCOMPARE(rows().filter(QStringLiteral("*")).size(), 1);
        QVERIFY(rows().at(row).endsWith(QLatin1Char('*')));
        clickOk();
        // No waiting is needed: with local records alone the move is complete when the click
        // returns.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(LibraryFixture::toast(), QStringLiteral("green Moved to the new group"));
        QCOMPARE(events().size(), 1);
        QVERIFY(events().at(0).startsWith(QLatin1String("K0063")));
        // A local move changes the group and leaves both times at 5, for there is no cloud time to
        // take over.
        QCOMPARE(stored({"a", "b", "c"}), (QStringList{"a:" + group + ":5:5", "b:" + group + ":5:5", "c:t:5:5"}));
        QTest::qWait(100);
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    // All records leads the list whether or not its row is stored, and takes records out of
    // their group.
    void allRecordsLeadsWithoutItsStoredRow_data()
    {
        QTest::addColumn<QStringList>("groups"); // "id:name" as stored, in their order
        QTest::addColumn<QStringList>("rows");
        // The empty id is stored second here and must still come first in the list.
        QTest::newRow("stored") << QStringList{"w:Work", ":x", "t:Travel"}
                                << QStringList{"All records", "Work*", "Travel"};
        QTest::newRow("not stored") << QStringList{"w:Work", "t:Travel"} << QStringList{"All records", "Work*", "Travel"};
        QTest::newRow("the record's group alone") << QStringList{"w:Work"} << QStringList{"All records", "Work*"};
    }
    void allRecordsLeadsWithoutItsStoredRow()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, rows);
        // init() has already stored three groups, which would mix with those of the data row.
        categories().removeAll();
        QList<QPair<QString, QString>> pairs;
        for (const QString &group : groups)
            pairs << qMakePair(group.section(QLatin1Char(':'), 0, 0), group.section(QLatin1Char(':'), 1));
        storeCategories(pairs);
        storeRecords({"a:w"});
        open({"a"});
        QCOMPARE(this->rows(), rows);
        pick(0);
        // "All records" is chosen as the empty id, the same value a record without a group holds,
        // so moving there clears the record's group.
        QCOMPARE(m_dialog->chosenCategoryId(), QString());
        clickOk();
        QCOMPARE(stored({"a"}), QStringList{"a::5:5"});
    }

    void withNoGroupsStoredRecordsStillLeaveTheirGroup()
    {
        categories().removeAll();
        // The record names a group that is not stored. No row matches it, so the only row opens
        // unmarked and has to be picked before OK does anything.
        storeRecords({"a:gone"});
        open({"a"});
        QCOMPARE(rows(), QStringList{"All records"});
        pick(0);
        clickOk();
        QCOMPARE(stored({"a"}), QStringList{"a::5:5"});
        QCOMPARE(LibraryFixture::toast(), QStringLiteral("green Moved to the new group"));
    }

    void aMixedSelectionAsksTheCloudOnce()
    {
        // The reply's 777 is expected in three places below: both times of the records and the
        // common setting.
        m_cloud.reply(kChangePath, CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("update_time"), 777}}));
        // One record has a cloud id and no group, one has no cloud id, and one has a cloud id and
        // another group, so the request has to be built from part of the selection.
        storeRecords({"a::ra", "b:", "c:w:rc"});
        open({"a", "b", "c"});
        QSignalSpy changed(m_dialog, &RecordCategorySelectDialog::sg_categoryChange);
        pick(2);
        clickOk();
        QVERIFY(m_dialog->isVisible()); // until the reply
        QTRY_COMPARE(changed.count(), 1);
        const QList<CloudRequest> sent = m_cloud.requests(kChangePath);
        // One request carries both cloud ids joined by a comma. "b" has none and is left out of
        // it.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).param(), (QJsonObject{{QStringLiteral("category_id"), QStringLiteral("t")},
                                                  {QStringLiteral("record_id"), QStringLiteral("ra,rc")},
                                                  {QStringLiteral("update_time"), QStringLiteral("0")}}));
        // "b" was not in the request, yet it moves with the others and takes the same time from
        // the reply.
        QCOMPARE(stored({"a", "b", "c"}), (QStringList{"a:t:777:777", "b:t:777:777", "c:t:777:777"}));
        QCOMPARE(VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::CloudRecordListUpdateTime)),
                 QStringLiteral("777"));
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(LibraryFixture::toast(), QStringLiteral("green Moved to the new group"));
    }

    void aRefusalChangesNothing()
    {
        m_cloud.reply(kChangePath, refusal(QStringLiteral("Not now, 稍后")));
        storeRecords({"a:w:ra", "b:w"});
        open({"a", "b"});
        QSignalSpy changed(m_dialog, &RecordCategorySelectDialog::sg_categoryChange);
        pick(2);
        clickOk();
        // The toast is what to wait for, because a refusal changes nothing else that could be
        // watched. It shows the cloud's own message.
        QTRY_COMPARE(LibraryFixture::toast(), QStringLiteral("red Not now, 稍后"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_dialog->isVisible());
        // "b" has no cloud id and could have moved locally, but it stays too: the selection moves
        // as a whole or not at all.
        QCOMPARE(stored({"a", "b"}), (QStringList{"a:w:5:5", "b:w:5:5"}));
    }

    void returnActsAsOk()
    {
        storeRecords({"a"});
        open({"a"});
        QSignalSpy changed(m_dialog, &RecordCategorySelectDialog::sg_categoryChange);
        pick(1);
        QTest::keyClick(m_dialog, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored({"a"}), QStringList{"a:w:5:5"});
    }

    void aNewGroupTakesTheRecords()
    {
        // Saving a group goes through the cloud even though both records are local, so the change
        // has to be waited for further down.
        m_cloud.reply(kSavePath, savedCategory(QStringLiteral("n"), QStringLiteral("New")));
        storeRecords({"a:w", "b"});
        open({"a", "b"});
        QSignalSpy changed(m_dialog, &RecordCategorySelectDialog::sg_categoryChange);
        QTest::mouseClick(m_dialog->findChild<ClickLabel *>(QStringLiteral("createCategory")), Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
        auto *create = m_host->findChild<RecordCategoryAddDialog *>();
        QVERIFY(create);
        // The new dialog belongs to the host window and not to the select dialog, which is hidden
        // by now.
        QCOMPARE(create->parentWidget(), m_host.get());
        QVERIFY(QTest::qWaitForWindowActive(create));
        auto *name = create->findChild<QLineEdit *>(QStringLiteral("categoryNameEdit"));
        QTest::keyClicks(name, QStringLiteral("New"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(changed.count(), 1);
        // The records go straight into the new group without a further pick or OK, and keep their
        // times as in any local move.
        QCOMPARE(stored({"a", "b"}), (QStringList{"a:n:5:5", "b:n:5:5"}));
        QVERIFY(events().contains(QStringLiteral("K0015 {\"enter\":\"移动分组\"}")));

        // The next showing lists the new group.
        open({"a"});
        QCOMPARE(rows(), (QStringList{"All records", "New*", "Work", "Travel"})); // a new group sorts first
    }

    void thirtyGroupsAreTheLimit()
    {
        QList<QPair<QString, QString>> groups{{"", "x"}};
        // Runs from 1 to 29, which makes 30 groups together with the one of the empty id; that one
        // counts towards the limit.
        for (int i = 1; i < 30; ++i)
            groups << qMakePair(QStringLiteral("g%1").arg(i), QStringLiteral("G%1").arg(i));
        categories().removeAll();
        storeCategories(groups);
        storeRecords({"a"});
        open({"a"});
        QCOMPARE(list()->count(), 30);
        QTest::mouseClick(m_dialog->findChild<ClickLabel *>(QStringLiteral("createCategory")), Qt::LeftButton);
        QCOMPARE(LibraryFixture::toast(), QStringLiteral("red You can create up to 30 groups"));
        QVERIFY(m_dialog->isVisible());
        // The add dialog must not even be created, since a hidden one would be found here as well.
        QVERIFY(!m_host->findChild<RecordCategoryAddDialog *>());
    }

    void grab()
    {
        storeRecords({"a:w"});
        open({"a"});
        QWidget *panel = m_dialog->findChild<QWidget *>(QStringLiteral("root"));
        QCOMPARE(panel->size(), QSize(400, 413));
        const QImage image = WidgetGrab::grab(panel, QStringLiteral("move group"));
        QVERIFY(WidgetGrab::hasContent(image));
        QWidget *listPanel = m_dialog->findChild<QWidget *>(QStringLiteral("listPanel"));
        // geometry() is relative to the parent widget, so these points fit the image only while
        // the parts lie directly in "root" or in a parent at its origin.
        QVERIFY(WidgetGrab::near(image, listPanel->geometry().topLeft() + QPoint(4, 100), QColor(0xEE, 0xEE, 0xEE)));
        auto *ok = m_dialog->findChild<ClickLabel *>(QStringLiteral("ok"));
        const QPoint inOk = ok->geometry().topLeft() + QPoint(4, 16);
        // Either of two blues passes, so the result does not hang on which of them the button is
        // drawn in at that moment. The same goes for the two dark shades below.
        QVERIFY(WidgetGrab::near(image, inOk, QColor(0x08, 0x6D, 0xE6)) ||
                WidgetGrab::near(image, inOk, QColor(0x4F, 0x9A, 0xF6)));
        auto *create = m_dialog->findChild<ClickLabel *>(QStringLiteral("createCategory"));
        const QPoint inCreate = create->geometry().topLeft() + QPoint(4, 16);
        QVERIFY(WidgetGrab::near(image, inCreate, QColor(0x11, 0x11, 0x11)) ||
                WidgetGrab::near(image, inCreate, QColor(0x33, 0x33, 0x33)));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be found and linked.
NERBO_UI_TEST_MAIN(TestRecordCategorySelect)
#include "tst_recordcategoryselect.moc"
