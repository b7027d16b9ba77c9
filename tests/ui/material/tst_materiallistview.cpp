#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "support/LogCapture.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQLineEdit.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/RecordCategoryAddDialog.h"
#include "ui/material/RecordCategoryDeleteDialog.h"
#include "ui/material/RecordCategoryListMenu.h"
#include "ui/material/RecordCategoryManageDialog.h"
#include "ui/material/RecordCategoryManageItem.h"
#include "ui/material/RecordListWidgetItem.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>

#include <memory>

using namespace LibraryFixture;

namespace {

// Runs the event loop until the window is the active one and returns false after 15 seconds
// without success. Activation comes from the window system some time after show(), so menus and
// dialogs have to be waited for before keys are sent to them.
bool waitActive(QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 15000);
}

// SENTENCEID is fixed at "1", so the id is "<recordId>_1" and this helper can give a record one
// sentence at most; a second one for the same record would carry the same id.
SentenceEntity sentence(const QString &recordId, const QString &content, const QString &translation)
{
    SentenceEntity s;
    s.RECORDID = recordId;
    s.SENTENCEID = QStringLiteral("1");
    s.ID = recordId + QStringLiteral("_1");
    s.CONTENT = content;
    s.TRANSLATION = translation;
    return s;
}

// Records "r0" to "r<count - 1>", the last one newest.
void storeRecords(int count, const QString &category = QString())
{
    // The records go to the store in one insertList() call and the view is not told, so a test
    // calls reloadList() or clicks a tab afterwards.
    QList<RecordEntity> list;
    for (int i = 0; i < count; ++i) {
        // The time rises with i: of 60 records r0 gets 1000 and r59 gets 1059, and the list shows
        // r59 first.
        RecordEntity r = record(QStringLiteral("r%1").arg(i), 1000 + i);
        r.CATEGORYID = category;
        list << r;
    }
    records().insertList(list);
}

// Reads what is shown and not what is stored: a row's widget carries the record's id as its object
// name. Every item must have a widget, because the result of itemWidget() is used without a null
// check.
QStringList rowIds(QListWidget *list)
{
    QStringList ids;
    for (int i = 0; i < list->count(); ++i)
        ids << list->itemWidget(list->item(i))->objectName();
    return ids;
}

} // namespace

// Besides the slots that are tests, the class holds the helpers that find the view's parts by
// object name and click them as a user would.
class TestMaterialListView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // The host owns the view as its Qt parent, so resetting it also deletes the view. m_view is
    // then stale until the next init() sets it.
    std::unique_ptr<QWidget> m_host;
    MaterialListView *m_view = nullptr;

    // Searches the whole tree below the view and gives null when the name or the type does not
    // match. The callers dereference the result at once, so a renamed child crashes a test instead
    // of failing a comparison.
    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return m_view->findChild<T *>(QLatin1String(name));
    }
    QListWidget *recordList() const { return child<QListWidget>("recordList"); }
    QListWidget *recycleList() const { return child<QListWidget>("recycleList"); }
    FocusQLineEdit *search() const { return child<FocusQLineEdit>("searchEdit"); }
    QLabel *tabTitle() const { return child<QLabel>("allTabTitle"); }

    // The click goes straight to the tab's widget. On the all-records tab its effect depends on
    // the mode: from the recycle bin it switches back and reloads, while with all records already
    // shown it opens the group menu.
    void clickTab(const char *name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    // Opens the group menu from the all-records tab.
    RecordCategoryListMenu *openMenu()
    {
        // A closed menu goes with the next turn of the event loop.
        if (!QTest::qWaitFor([this] { return !m_view->findChild<RecordCategoryListMenu *>(); }))
            qWarning("an earlier menu is still there");
        // Clicked after the earlier menu is gone, since the lookup below would otherwise find the
        // dying menu. The view has to be in all-records mode, or the click changes the tab and
        // null is returned.
        clickTab("allTab");
        auto *menu = m_view->findChild<RecordCategoryListMenu *>(QStringLiteral("category"));
        if (menu && !waitActive(menu))
            qWarning("menu not active");
        return menu;
    }
    void chooseMenuRow(RecordCategoryListMenu *menu, int row)
    {
        auto *list = menu->findChild<QListWidget *>(QStringLiteral("categoryList"));
        // Item views take their mouse events on the viewport, and visualItemRect() is in viewport
        // coordinates, so the click is sent there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QListWidget *list = recordList();
        // The row has to be scrolled into view: for a row outside, the rectangle's centre lies
        // beyond the viewport and the click would not land on it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
    }

private slots:
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        // Store and cloud are emptied before the view exists, so its first load cannot pick up the
        // records of the test before.
        clear(m_cloud);
        m_host = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(m_host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Built with the host as parent and also put into the layout, so that the margin-free
        // layout makes the view follow the host's size; tests resize the host to resize the list.
        m_view = new MaterialListView(m_host.get());
        layout->addWidget(m_view);
        m_host->resize(300, 720);
        m_view->load();
        // The first load asks for the change check; no presenter here, so answer "unchanged".
        m_view->setSpinnerHoldMs(0);
        // Comes after the hold time was set to 0, so the answer can end the refresh spinner
        // without a minimum showing time. loadBuildsTheTreeOnce() relies on the spinner being
        // hidden by then.
        m_view->onCheckSync(false, QString());
        m_host->show();
        // Key shortcuts and keyboard focus need an active window, and several tests send keys
        // right away.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    void cleanup()
    {
        // Replies still held back are released first, as a request waiting for one could not
        // finish and settle() at the end would have nothing to wait for but the timeout.
        m_cloud.releaseHeld();
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase() { ToastSink::install(nullptr); }

    void loadBuildsTheTreeOnce()
    {
        QCOMPARE(m_view->objectName(), QStringLiteral("MaterialListView"));
        QWidget *root = child("root");
        // init() has loaded the view already, so this is the second load. It must keep the same
        // root widget and leave two lists, not build a second pair.
        m_view->load();
        QCOMPARE(child("root"), root);
        QCOMPARE(m_view->findChildren<QListWidget *>().size(), 2);
        QCOMPARE(search()->placeholderText(), QStringLiteral("Search in All Records"));
        QCOMPARE(tabTitle()->text(), QStringLiteral("All records"));
        QVERIFY(!child("refreshSpinner")->isVisible());
        QVERIFY(!child("emptyTrash")->isVisible());
        QVERIFY(!recordList()->verticalScrollBar()->styleSheet().isEmpty());
        const QList<QAction *> actions = child("root")->actions();
        // Both actions act across the application and not just while the list has the focus, which
        // ctrlFFocusesTheSearchUnlessATranscriptIsEdited() uses by sending the key to the host.
        QCOMPARE(actions.size(), 2);
        for (QAction *action : actions)
            QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        QMovie *spinner = m_view->findChild<QMovie *>(QStringLiteral("refreshMovie"));
        QVERIFY(spinner->isValid());
        // isValid() shows that the picture can be read; more than one frame shows that it is read
        // as an animation and not as a still image.
        QVERIFY(spinner->frameCount() > 1);
    }

    void pagesOfTwentyFiveAsTheListReachesItsEnd()
    {
        // Sixty records make pages of 25, 25 and 10. The list has to grow when the scroll bar
        // reaches its end and stop growing when the store has no more.
        storeRecords(60);
        m_view->reloadList();
        QListWidget *list = recordList();
        QCOMPARE(list->count(), 25);
        QCOMPARE(list->itemWidget(list->item(0))->objectName(), QStringLiteral("r59"));
        // Row 24 is the last of the first page: 59 - 24 = 35. The item's user data holds the whole
        // record, apart from the widget that shows it.
        QCOMPARE(list->item(24)->data(Qt::UserRole).value<RecordEntity>().ID, QStringLiteral("r35"));
        QCOMPARE(list->item(0)->sizeHint(), QSize(238, 90));
        QScrollBar *bar = list->verticalScrollBar();
        // The counts after three presses of End: 25 + 25 = 50, then 50 + 10 = 60, then 60 again,
        // because the last press finds nothing more to append.
        for (int expected : {50, 60, 60}) {
            // The scroll range is updated after the rows are laid out, so it is waited for. The
            // bar must also stand short of its end, as End would otherwise move nothing and no
            // page would be asked for.
            QTRY_VERIFY(bar->maximum() > 0 && bar->value() < bar->maximum());
            QTest::keyClick(bar, Qt::Key_End);
            QCOMPARE(list->count(), expected);
            // With 60 rows nothing is appended below, so the bar stays at its end. Going back to
            // the top gives the next End a way to move; without it the wait above would time out.
            if (expected == 60)
                QTest::keyClick(bar, Qt::Key_Home);
        }
        QCOMPARE(rowIds(list).last(), QStringLiteral("r0"));
    }

    void scrollPositionIsSavedAndRestored()
    {
        QScrollBar *bar = recordList()->verticalScrollBar();
        // Ten rows of 90 px make 900 px, more than the 720 px of the host, so there is something
        // to scroll.
        storeRecords(10);
        m_view->reloadList();
        // Waits for a range above 200, so that the value 150 set next is not cut to the bar's
        // maximum.
        QTRY_VERIFY(bar->maximum() > 200);
        bar->setValue(150);
        m_view->saveVerscrollHeight();
        // Moved away after saving, so the 150 checked below can only come from the saved value.
        bar->setValue(0);
        m_view->restoreVerscrollHeight();
        QCOMPARE(bar->value(), 150);
    }

    void emptyStoreShowsNoRecords()
    {
        // An empty list still announces itself: one recordDetail with no ids and no keyword, which
        // lets the receiver drop a record it was showing.
        QSignalSpy detail(m_view, &MaterialListView::recordDetail);
        m_view->reloadList();
        auto *empty = child<QLabel>("emptyLabel");
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No records"));
        // The label is 30 px high, 400 px down and centred in a width of 264 px: a label 80 px
        // wide would start at 132 - 40 = 92.
        QCOMPARE(empty->geometry(), QRect(264 / 2 - empty->width() / 2, 400, empty->width(), 30));
        QCOMPARE(detail.count(), 1);
        QCOMPARE(detail.at(0), (QVariantList{QStringList(), QString()}));
        QCOMPARE(recordList()->currentRow(), -1);
        const QImage image = WidgetGrab::grab(m_view, QStringLiteral("empty"));
        QVERIFY(WidgetGrab::hasContent(image));
        // Taken at a height of 300, above the label's 400, so the pixel shows the bare ground and
        // not the text.
        QVERIFY(WidgetGrab::near(image, QPoint(m_view->width() / 2, 300), QColor(0xF9, 0xF9, 0xF9)));
    }

    void firstRowIsAnnouncedAfterAReload()
    {
        // The newest record, r2, becomes the current row and is announced exactly once; a second
        // signal for one reload would make the detail load twice.
        storeRecords(3);
        QSignalSpy detail(m_view, &MaterialListView::recordDetail);
        m_view->reloadList();
        QVERIFY(!child("emptyLabel")->isVisible());
        QCOMPARE(recordList()->currentRow(), 0);
        QCOMPARE(detail.count(), 1);
        QCOMPARE(detail.at(0), (QVariantList{QStringList{"r2"}, QString()}));
    }

    void enterWithTheSameKeywordReloadsOnce()
    {
        storeRecords(3);
        m_view->reloadList();
        QSignalSpy detail(m_view, &MaterialListView::recordDetail);
        // Typing alone reloads nothing; the keyword is applied by Return. The stored titles read
        // like "record r2", so this word matches all three.
        QTest::keyClicks(search(), QStringLiteral("record"));
        // A QPointer turns null when its widget is deleted. It tells a rebuilt list from an
        // untouched one even if both show the same rows.
        QPointer<QWidget> before = recordList()->itemWidget(recordList()->item(0));
        QTest::keyClick(search(), Qt::Key_Return);
        QVERIFY(before.isNull());
        QCOMPARE(detail.count(), 1);
        QCOMPARE(detail.at(0), (QVariantList{QStringList{"r2"}, QStringLiteral("record")}));
        QPointer<QWidget> reloaded = recordList()->itemWidget(recordList()->item(0));
        // The keypad's Enter counts like Return, but the keyword is the one already applied, so
        // the rows survive and no further signal comes.
        QTest::keyClick(search(), Qt::Key_Enter);
        QVERIFY(!reloaded.isNull());
        QCOMPARE(detail.count(), 1);
    }

    // The view has to tell typed text from an applied keyword. The first half clears text that was
    // never applied, the second clears a search that had narrowed the list.
    void clearingReloadsOnlyASearchThatWasApplied()
    {
        storeRecords(3);
        m_view->reloadList();
        auto *clearButton = child<ClickLabel>("search-clear");
        QVERIFY(!clearButton->isVisible());
        QSignalSpy detail(m_view, &MaterialListView::recordDetail);
        QPointer<QWidget> row = recordList()->itemWidget(recordList()->item(0));

        // No Return follows, so the list still shows the unfiltered rows. Clearing must then leave
        // the row widgets alive and send no signal.
        QTest::keyClicks(search(), QStringLiteral("zzz"));
        QVERIFY(clearButton->isVisible());
        QTest::mouseClick(clearButton, Qt::LeftButton);
        QVERIFY(search()->text().isEmpty());
        QVERIFY(!clearButton->isVisible());
        QVERIFY(!row.isNull());
        QCOMPARE(detail.count(), 0);

        // Now the search is applied and matches nothing. Clearing has to reload, which brings back
        // the three rows and announces r2 with an empty keyword.
        QTest::keyClicks(search(), QStringLiteral("zzz"));
        QTest::keyClick(search(), Qt::Key_Return);
        QCOMPARE(recordList()->count(), 0);
        QTest::mouseClick(clearButton, Qt::LeftButton);
        QCOMPARE(recordList()->count(), 3);
        QCOMPARE(detail.last(), (QVariantList{QStringList{"r2"}, QString()}));
    }

    void searchMatchesAsTyped_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("highlighted");
        // Finding and highlighting follow different rules: "abc" finds the title "ABC", but the
        // highlight compares case, so the title stays without markup.
        QTest::newRow("ascii case ignored, highlight case-sensitive") << "abc" << QStringList{"upper"} << false;
        QTest::newRow("same case highlighted") << "ABC" << QStringList{"upper"} << true;
        QTest::newRow("only a translation matches") << "bonjour" << QStringList{"spoken"} << false;
        // In an SQL LIKE pattern "50%" would also match "500 units axb", and "a_b" would match the
        // "axb" in it. The record "plain" is stored to catch a search that does not escape these
        // two characters.
        QTest::newRow("percent is a character") << "50%" << QStringList{"percent"} << true;
        QTest::newRow("underscore is a character") << "a_b" << QStringList{"under"} << true;
    }
    void searchMatchesAsTyped()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, ids);
        QFETCH(bool, highlighted);
        // The titles are chosen so that a keyword of the table finds a single record; the times
        // only fix the order a wrong extra match would appear in.
        records().insertList({record(QStringLiteral("upper"), 5000, QStringLiteral("ABC")),
                              record(QStringLiteral("spoken"), 4000, QStringLiteral("Morning")),
                              record(QStringLiteral("percent"), 3000, QStringLiteral("50% off")),
                              record(QStringLiteral("plain"), 2000, QStringLiteral("500 units axb")),
                              record(QStringLiteral("under"), 1000, QStringLiteral("a_b"))});
        // "bonjour" stands in the sentence's translation and not in the title "Morning", so a hit
        // proves that translations are searched. The title has nothing to highlight then.
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("spoken"), QStringLiteral("good morning"), QStringLiteral("bonjour"))});
        QTest::keyClicks(search(), keyword);
        QTest::keyClick(search(), Qt::Key_Return);
        QCOMPARE(rowIds(recordList()), ids);
        auto *title = recordList()->itemWidget(recordList()->item(0))->findChild<QLabel *>(QStringLiteral("record_list_item_title"));
        // A highlighted title switches to rich text with a span around the match. Without a match
        // in the title it must not be rich text at all.
        QCOMPARE(title->textFormat() == Qt::RichText, highlighted);
        QCOMPARE(title->text().contains(QLatin1String("<span")), highlighted);
    }

    void everyReloadReadsTheSearchField()
    {
        storeRecords(3);
        records().insertList({record(QStringLiteral("x"), 9000, QStringLiteral("special"))});
        // Return is never pressed here. Leaving for the recycle bin and coming back reloads the
        // list, and that reload takes the text standing in the field as its keyword.
        QTest::keyClicks(search(), QStringLiteral("special"));
        clickTab("recycleTab");
        clickTab("allTab");
        QCOMPARE(rowIds(recordList()), QStringList{"x"});
    }

    void shiftClickSelectsARangeInRowOrder()
    {
        storeRecords(5);
        m_view->reloadList();
        QSignalSpy detail(m_view, &MaterialListView::recordDetail);
        // Row 0 is current after the reload, so a shift-click on row 2 selects rows 0 to 2. The
        // ids come from top to bottom, whatever order the selection was made in.
        clickRow(2, Qt::ShiftModifier);
        QCOMPARE(detail.last(), (QVariantList{QStringList{"r4", "r3", "r2"}, QString()}));
        auto *third = recordList()->itemWidget(recordList()->item(2))->findChild<QLabel *>(QStringLiteral("record_list_item_title"));
        auto *fourth = recordList()->itemWidget(recordList()->item(3))->findChild<QLabel *>(QStringLiteral("record_list_item_title"));
        // Selected rows carry the title class t_16_m and the others t_16. The third row is the
        // edge of the range, the fourth lies just outside it.
        QCOMPARE(third->property("class").toString(), QStringLiteral("t_16_m"));
        QCOMPARE(fourth->property("class").toString(), QStringLiteral("t_16"));
        // A plain click replaces the range: one id is announced, and the third row has to lose the
        // look of a selected one.
        clickRow(3);
        QCOMPARE(detail.last(), (QVariantList{QStringList{"r1"}, QString()}));
        QCOMPARE(third->property("class").toString(), QStringLiteral("t_16"));
    }

    void ctrlFFocusesTheSearchUnlessATranscriptIsEdited()
    {
        // The first external widget is taken as the sign of an edit in progress: while it is
        // visible, Ctrl+F writes a log line and returns without touching the focus.
        QWidget cover(m_view);
        m_view->setExternalWidgets(&cover, nullptr, nullptr);
        QSignalSpy inSearch(m_view, &MaterialListView::sg_inSearch);
        // Focus starts outside the search field, otherwise the two hasFocus() checks below would
        // say nothing about the shortcut.
        recordList()->setFocus();

        cover.show();
        LogCapture log;
        QTest::keyClick(m_host.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(log.contains(QStringLiteral("CTRL F: editing, return")));
        QCOMPARE(inSearch.count(), 0);
        QVERIFY(!search()->hasFocus());

        cover.hide();
        QTest::keyClick(m_host.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(inSearch.count(), 1);
        QVERIFY(search()->hasFocus());
        // Focus puts a 2 px border and a lighter ground on the frame around the field; moving the
        // focus to the list has to bring the resting style back.
        QCOMPARE(child("top-search-w")->styleSheet(),
                 QStringLiteral("QWidget#top-search-w{background: #F9F9F9;border: 2px solid #BBBBBB;border-radius: 6px;}"));
        recordList()->setFocus();
        QCOMPARE(child("top-search-w")->styleSheet(),
                 QStringLiteral("QWidget#top-search-w{background: #EEEEEE; border: 0.5px solid #BBBBBB; border-radius: 6px;}"));
    }

    void recycleTabAsksForTheCloudsRecycleBin()
    {
        storeRecords(2);
        RecordEntity recycled = record(QStringLiteral("bin"), 5000);
        // The flag alone decides which list shows the record: it is the newest of the three, yet
        // has to be missing from all records.
        recycled.RECYCLE_FLAG = 1;
        records().insertList({recycled});
        m_view->reloadList();
        QSignalSpy recycle(m_view, &MaterialListView::httpRecycleList);
        clickTab("recycleTab");
        // Opening the tab asks once for the cloud's list. Clicking the open tab again must not ask
        // a second time, as the count after the next click shows.
        QCOMPARE(recycle.count(), 1);
        QVERIFY(!child("refreshSpinner")->isVisible());
        QCOMPARE(search()->placeholderText(), QStringLiteral("Search recycle bin"));
        QVERIFY(!recordList()->isVisible());
        QVERIFY(recycleList()->isVisible());
        QVERIFY(!tabTitle()->isVisible());
        clickTab("recycleTab");
        QCOMPARE(recycle.count(), 1);

        // The answer reloads the recycle bin, all of it at once.
        m_view->reloadList();
        // reloadList() serves the list of the current mode, so here it fills the recycle bin's
        // list and leaves the records list alone.
        QCOMPARE(rowIds(recycleList()), QStringList{"bin"});
        QVERIFY(child("emptyTrash")->isVisible());
        const QImage image = WidgetGrab::grab(m_view, QStringLiteral("recycle bin"));
        QWidget *tab = child("recycleTab");
        // Four pixels in from the left edge at half height lies on the tab's ground, clear of its
        // text; the colour is that of the active tab.
        QVERIFY(WidgetGrab::near(image, tab->mapTo(m_view, QPoint(4, tab->height() / 2)), QColor(0x08, 0x6D, 0xE6)));
        // "Empty Trash" keeps 16 px to the panel's bottom edge.
        QWidget *root = child("root");
        // The button's lower edge is mapped into the root, so the difference is the gap below it
        // whatever layouts lie between them.
        QCOMPARE(root->height() - child("emptyTrash")->mapTo(root, QPoint(0, child("emptyTrash")->height())).y(), 16);

        clickTab("allTab");
        QCOMPARE(search()->placeholderText(), QStringLiteral("Search in All Records"));
        QCOMPARE(rowIds(recordList()), (QStringList{"r1", "r0"}));
        QVERIFY(!child("emptyTrash")->isVisible());
        // Going back to all records works from the store and leaves the count of cloud requests
        // for the recycle bin at one.
        QCOMPARE(recycle.count(), 1);
        // Without the button the records list reaches the bottom edge.
        WidgetGrab::grab(m_view, QStringLiteral("all records after the recycle bin"));
        // The hidden button must not keep its place: the list's lower edge, mapped into the root,
        // equals the root's height.
        QCOMPARE(recordList()->mapTo(root, QPoint(0, recordList()->height())).y(), root->height());
    }

    void allRecordsGrab()
    {
        storeRecords(4);
        m_view->reloadList();
        const QImage image = WidgetGrab::grab(m_view, QStringLiteral("all records"));
        QVERIFY(WidgetGrab::hasContent(image));
        QWidget *tab = child("allTab");
        // One image holds both states of a tab: the active one has the blue ground, while the
        // recycle bin's tab shows the colour of the panel behind it.
        QVERIFY(WidgetGrab::near(image, tab->mapTo(m_view, QPoint(4, tab->height() / 2)), QColor(0x08, 0x6D, 0xE6)));
        QWidget *recycleTab = child("recycleTab");
        QVERIFY(WidgetGrab::near(image, recycleTab->mapTo(m_view, QPoint(4, recycleTab->height() / 2)), QColor(0xF9, 0xF9, 0xF9)));
    }

    void groupMenuOpensBelowTheTabAndNarrowsTheList()
    {
        storeCategories({{"", "x"}, {"w", "Work"}, {"t", "Travel"}});
        storeRecords(3);
        // Older than the other three and the one record with a group, so choosing "Work" must
        // leave exactly this row.
        RecordEntity work = record(QStringLiteral("job"), 500);
        work.CATEGORYID = QStringLiteral("w");
        records().insertList({work});
        m_view->reloadList();

        QPointer<RecordCategoryListMenu> menu = openMenu();
        QVERIFY(menu);
        QWidget *tab = child("allTab");
        // The menu is a window of its own with a position in screen coordinates, hence
        // mapToGlobal(). It opens 4 px below the tab's lower edge, flush with its left side.
        QCOMPARE(menu->pos(), tab->mapToGlobal(QPoint(0, tab->height() + 4)));
        QCOMPARE(tab->styleSheet(), QStringLiteral("ClickWidget{background: #4F9AF6;border: 0.5px solid #0764D4;border-radius: 6px;}"));
        // Row 0 of the menu stands for all records, so "Work" is row 1. Title, placeholder, rows
        // and the tab's colour all have to follow this one click.
        chooseMenuRow(menu, 1);
        QCOMPARE(rowIds(recordList()), QStringList{"job"});
        QCOMPARE(tabTitle()->text(), QStringLiteral("Work"));
        QCOMPARE(search()->placeholderText(), QStringLiteral("Search \"Work\""));
        QCOMPARE(tab->styleSheet(), QStringLiteral("ClickWidget{background: #086DE6;border: 0.5px solid #0764D4;border-radius: 6px;}"));
        QTRY_VERIFY(menu.isNull()); // a closed menu goes

        // The next menu checks the chosen group; its first row narrows nothing.
        menu = openMenu();
        auto *list = menu->findChild<QListWidget *>(QStringLiteral("categoryList"));
        // The check mark is a label with a pixmap; a non-null one marks the group chosen before,
        // which shows that a new menu is told the current group.
        QVERIFY(!list->itemWidget(list->item(1))->findChild<QLabel *>(QStringLiteral("categoryCheck"))->pixmap(Qt::ReturnByValue).isNull());
        chooseMenuRow(menu, 0);
        // The three records without a group plus the one in "Work" give four rows.
        QCOMPARE(recordList()->count(), 4);
        QCOMPARE(tabTitle()->text(), QStringLiteral("All records"));
    }

    void longGroupNameIsElidedInTheTab()
    {
        storeCategories({{"", "x"}, {"l", "A group name far too long for the tab"}});
        chooseMenuRow(openMenu(), 1);
        // The title ends in the character U+2026 and fits into 90 px, while the placeholder keeps
        // the full name, so shortening must happen on the label's text and not on the stored name.
        QVERIFY(tabTitle()->text().endsWith(QChar(0x2026)));
        QVERIFY(tabTitle()->fontMetrics().horizontalAdvance(tabTitle()->text()) <= 90);
        QCOMPARE(search()->placeholderText(), QStringLiteral("Search \"A group name far too long for the tab\""));
    }

    void createdGroupShowsTheGreenToast()
    {
        // The answer is set before anything is clicked, so the cloud has it ready when the dialog
        // sends its request.
        m_cloud.reply(kSavePath, savedCategory(QStringLiteral("n"), QStringLiteral("New")));
        QPointer<RecordCategoryListMenu> menu = openMenu();
        QTest::mouseClick(menu->findChild<ClickWidget *>(QStringLiteral("addCategory")), Qt::LeftButton);
        auto *dialog = m_view->findChild<RecordCategoryAddDialog *>();
        QVERIFY(dialog);
        // Choosing the entry closes the menu. The dialog has to outlive it, so it is looked up
        // below the view and not below the menu.
        QTRY_VERIFY(menu.isNull());
        QVERIFY(waitActive(dialog));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("categoryNameEdit")), QStringLiteral("New"));
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("categoryNameEdit")), Qt::Key_Return);
        // The toast is read as its colour followed by its text. The answer arrives through the
        // event loop, so the comparison is repeated until it holds.
        QTRY_COMPARE(LibraryFixture::toast(), QStringLiteral("green Created"));
        QCOMPARE(events(), QStringList{"K0015 {\"enter\":\"全部记录\"}"});
    }

    void deletingGroupsInTheManageDialog_data()
    {
        QTest::addColumn<int>("deletedRow");
        QTest::addColumn<QString>("deletedId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<int>("rows");
        // Deleting the group being shown falls back to all records, 2 + 1 = 3 rows. Deleting
        // another one keeps "Work" and its single row.
        QTest::newRow("the current group") << 1 << "w" << "All records" << "Search all records" << 3;
        QTest::newRow("another group") << 2 << "t" << "Work" << "Search \"Work\"" << 1;
    }
    void deletingGroupsInTheManageDialog()
    {
        QFETCH(int, deletedRow);
        QFETCH(QString, deletedId);
        QFETCH(QString, title);
        QFETCH(QString, placeholder);
        QFETCH(int, rows);
        storeCategories({{"", "x"}, {"w", "Work"}, {"t", "Travel"}});
        storeRecords(2);
        RecordEntity work = record(QStringLiteral("job"), 500);
        work.CATEGORYID = QStringLiteral("w");
        records().insertList({work});
        // Makes "Work" the current group in both cases; the table then decides whether that group
        // or "Travel" is deleted.
        chooseMenuRow(openMenu(), 1);
        QCOMPARE(recordList()->count(), 1);
        m_cloud.reply(kDeletePath, CloudReply::envelope(kOk));

        QTest::mouseClick(openMenu()->findChild<ClickWidget *>(QStringLiteral("manageCategory")), Qt::LeftButton);
        auto *manage = m_view->findChild<RecordCategoryManageDialog *>();
        QVERIFY(waitActive(manage));
        // The object name ends in the row's number, so record_category_1 is "Work" and
        // record_category_2 is "Travel".
        auto *row = manage->findChild<RecordCategoryManageItem *>(QStringLiteral("record_category_%1").arg(deletedRow));
        QTest::mouseClick(row->findChild<QWidget *>(QStringLiteral("categoryDelete")), Qt::LeftButton);
        auto *confirm = row->findChild<RecordCategoryDeleteDialog *>();
        // The question is a child of the row being deleted and opens without blocking, so the test
        // goes on and clicks its button.
        QVERIFY(QTest::qWaitForWindowExposed(confirm));
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("delete")), Qt::LeftButton);
        // The store changes when the cloud has answered: the three groups have become two. The
        // view follows later, so its placeholder is waited for separately.
        QTRY_VERIFY(!categories().loadAll().isEmpty() && categories().loadAll().size() == 2);
        QVERIFY(!storedCategories().contains(deletedId + QStringLiteral(":") + (deletedId == "w" ? "Work" : "Travel")));
        QTRY_COMPARE(search()->placeholderText(), placeholder);
        QCOMPARE(tabTitle()->text(), title);
        QCOMPARE(recordList()->count(), rows);
    }

    // A tab click handled while a reload lets events run switches the mode and reloads the
    // other list; the first reload then changes nothing more.
    void aTabClickDuringAReloadLeavesTheOtherListAlone_data()
    {
        QTest::addColumn<bool>("fromAll");
        QTest::addColumn<QStringList>("stored"); // ids; "bin" is in the recycle bin
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("into the recycle bin") << true << QStringList{"bin"} << QStringList{"bin"};
        QTest::newRow("back to all records") << false << QStringList{"live", "bin"} << QStringList{"live"};
    }
    void aTabClickDuringAReloadLeavesTheOtherListAlone()
    {
        QFETCH(bool, fromAll);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, shown);
        QList<RecordEntity> list;
        // The ids double as instructions: "bin" gets the recycle flag and any other id stays a
        // live record. list.size() grows as the loop runs, giving times of 1000 and 1001.
        for (const QString &id : stored) {
            RecordEntity r = record(id, 1000 + list.size());
            r.RECYCLE_FLAG = id == QLatin1String("bin") ? 1 : 0;
            list << r;
        }
        records().insertList(list);
        if (!fromAll)
            clickTab("recycleTab");
        // The tab of the other mode, the one that is not open at this point.
        QWidget *tab = child(fromAll ? "recycleTab" : "allTab");
        const QPoint at = tab->rect().center();
        // Posted and not sent: the press waits in the queue until reloadList() itself lets events
        // run, which puts the tab change in the middle of the reload. The event is on the heap
        // because postEvent() takes ownership of it.
        QCoreApplication::postEvent(tab, new QMouseEvent(QEvent::MouseButtonPress, at, tab->mapToGlobal(at),
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QSignalSpy details(m_view, &MaterialListView::recordDetail);
        m_view->reloadList();
        QCOMPARE(recycleList()->isVisible(), fromAll);
        QVERIFY(!details.isEmpty());
        // The last signal has to belong to the list now open. If the interrupted reload went on,
        // it would announce its own rows afterwards and overwrite the detail.
        QCOMPARE(details.last().at(0).toStringList(), shown);
        QCOMPARE(rowIds(fromAll ? recycleList() : recordList()), shown);
        QCOMPARE(child("emptyTrash")->isVisible(), fromAll);
        QVERIFY(!child("emptyLabel")->isVisible());
    }

    void rowsFollowANarrowerList()
    {
        storeRecords(3);
        m_view->reloadList();
        // From 300 down to 280 px. Rows have a size hint of their own, so without an explicit
        // adjustment they would stick out of the narrower list.
        m_host->resize(280, 720);
        QTRY_VERIFY(recordList()->itemWidget(recordList()->item(0))->width() <= recordList()->width());
        // Rows wider than the list keep a 7 px margin on its right.
        for (int i = 0; i < recordList()->count(); ++i)
            QCOMPARE(recordList()->itemWidget(recordList()->item(i))->width(), recordList()->width() - 7);
        auto *title = recordList()->itemWidget(recordList()->item(0))->findChild<QLabel *>(QStringLiteral("record_list_item_title"));
        QCOMPARE(title->text(), QStringLiteral("record r2"));
    }

    // A page is read from the store as it is when the list reaches its end: a record that
    // left meanwhile is not shown, one that came is not shown twice.
    void aPageShowsTheStoreAsItIsNow()
    {
        storeRecords(60);
        m_view->reloadList();
        QListWidget *list = recordList();
        QCOMPARE(list->count(), 25);
        // r30 belongs to the second page, at index 29 of the old order. It leaves the list before
        // that page is read.
        records().update(QStringLiteral("r30"), {{QStringLiteral("RECYCLE_FLAG"), QStringLiteral("1")}});
        // Comes in above r59 and moves the rest down by one. A page read by offset 25 would then
        // start at r35, which is already shown as the last row of the first page.
        records().insertList({record(QStringLiteral("new"), 5000)});
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(list->count(), 50);
        QStringList expected;
        // Counts down from r59 and skips r30 until there are 50 ids, which ends at r9: 51 numbers
        // less the one left out.
        for (int i = 59; expected.size() < 50; --i) {
            if (i != 30)
                expected << QStringLiteral("r%1").arg(i);
        }
        QCOMPARE(rowIds(list), expected);
        // The widget and the item's data are filled separately, so both are checked; a row showing
        // one record and holding another would open the wrong detail.
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->item(i)->data(Qt::UserRole).value<RecordEntity>().ID, expected.at(i));
    }

    // The next page's rows are made ahead while the list is idle; a page that takes them shows
    // what a row made then would, the search field's text as it is now highlighted.
    void rowsMadeAheadShowWhatARowMadeThenWould()
    {
        storeRecords(60);
        m_view->reloadList();
        QListWidget *list = recordList();
        // 25 rows and the next 25 made ahead.
        QTRY_COMPARE(m_view->findChildren<RecordListWidgetItem *>().size(), 50);
        // Set after the next rows were made and without Return. The rows made ahead carry no
        // highlight yet, so they have to be brought up to date when the page takes them.
        search()->setText(QStringLiteral("record"));
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(list->count(), 50);
        // The second page starts at row 25, which is 59 - 25 = r34.
        QCOMPARE(rowIds(list).mid(25, 3), (QStringList{"r34", "r33", "r32"}));
        for (int row = 25; row < 50; ++row) {
            auto *title = list->itemWidget(list->item(row))->findChild<QLabel *>(QStringLiteral("record_list_item_title"));
            QCOMPARE(title->textFormat(), Qt::RichText);
            // The match is closed before the number: row 25 must contain ">record</span> r34", so
            // the markup wraps the keyword and nothing more.
            QVERIFY2(title->text().contains(QStringLiteral(">record</span> r%1").arg(59 - row)), qPrintable(title->text()));
        }
        // Nothing made ahead stays behind a reload.
        m_view->reloadList();
        QCOMPARE(list->count(), 25);
        // After the reload 25 rows are shown and up to 25 may be made ahead again. Rows of the old
        // list on top of these would exceed 50 until they are deleted, so the count is waited for.
        QTRY_VERIFY(m_view->findChildren<RecordListWidgetItem *>().size() <= 50);
    }

    // The recycle bin lists every record, a first part at once and the rest over the next
    // turns of the event loop; leaving it or reloading it meanwhile starts it afresh.
    void theRecycleBinListsEveryRecordInSteps_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("left alone") << QString();
        QTest::newRow("reloaded while filling") << QStringLiteral("reload");
        QTest::newRow("left and opened again while filling") << QStringLiteral("leave");
    }
    void theRecycleBinListsEveryRecordInSteps()
    {
        QFETCH(QString, meanwhile);
        constexpr int kBin = 260;
        QList<RecordEntity> bin;
        for (int i = 0; i < kBin; ++i) {
            // Four records in a row share a time, 65 different times for 260 records. The list
            // must keep the order the store gives to equal times, also across the borders between
            // two steps.
            RecordEntity r = record(QStringLiteral("b%1").arg(i), 1000 + i / 4);
            r.RECYCLE_FLAG = 1;
            bin << r;
        }
        records().insertList(bin);
        storeRecords(3);
        m_view->reloadList();
        QStringList expected;
        // The expected order is read from the store's own query and not worked out here, since the
        // order among equal times is the store's decision.
        for (const RecordEntity &r : records().queryList(QString(), QString(), true))
            expected << r.ID;
        QCOMPARE(expected.size(), kBin);

        QSignalSpy detail(m_view, &MaterialListView::recordDetail);
        clickTab("recycleTab");
        QListWidget *list = recycleList();
        // The first part is there as soon as the click returns, with its first row selected and
        // announced, while recycleFilling() tells that more is to come.
        QCOMPARE(list->count(), MaterialListView::FirstRecycleRows);
        QVERIFY(m_view->recycleFilling());
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(detail.size(), 1);
        QCOMPARE(detail.first().at(0).toStringList(), QStringList{expected.first()});
        QVERIFY(child("emptyTrash")->isVisible());
        if (meanwhile == QLatin1String("reload")) {
            // Waits for one more step, so the interruption falls into the filling and not before
            // it has begun.
            QTRY_VERIFY(list->count() > MaterialListView::FirstRecycleRows);
            m_view->reloadList();
        } else if (meanwhile == QLatin1String("leave")) {
            QTRY_VERIFY(list->count() > MaterialListView::FirstRecycleRows);
            clickTab("allTab");
            // Leaving stops the filling at once. A step still running after this would add rows to
            // a list that is rebuilt on the next visit, and show records twice.
            QVERIFY(!m_view->recycleFilling());
            QCOMPARE(rowIds(recordList()), (QStringList{"r2", "r1", "r0"}));
            clickTab("recycleTab");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->recycleFilling(), 60000);
        QCOMPARE(rowIds(list), expected);
        // The steps only append: the current row stays the first one while rows are added below
        // it.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(detail.last().at(0).toStringList(), QStringList{expected.first()});
        // Rows let go on the way are deleted in the background, and none is found by its id.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->findChildren<RecordListWidgetItem *>().size(), kBin, 30000);
        for (const QString &id : expected)
            QCOMPARE(m_view->findChildren<RecordListWidgetItem *>(id).size(), 1);
    }

    // A selection restyles only the rows whose look it changes, however long the list.
    void aSelectionRestylesOnlyTheRowsItChanges()
    {
        storeRecords(100);
        m_view->reloadList();
        // Pages are added by direct calls instead of scrolling: 25 rows and three pages of 25 make
        // 100.
        for (int page = 0; page < 3; ++page)
            m_view->appendPage(MaterialListView::PageSize);
        QListWidget *list = recordList();
        QCOMPARE(list->count(), 100);
        QCOMPARE(list->currentRow(), 0);
        // Watches the titles for style changes and notes the title's parent, which is the row's
        // widget. The set counts a row once however many events it gets.
        struct StyleCount : QObject
        {
            QSet<QObject *> restyled;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::StyleChange)
                    restyled.insert(watched->parent());
                // Returning false lets the label handle the event as usual; the counter only looks
                // on.
                return false;
            }
        } counter;
        for (QLabel *title : list->findChildren<QLabel *>(QStringLiteral("record_list_item_title")))
            title->installEventFilter(&counter);
        clickRow(1);
        // Row 0 loses the selection and row 1 gains it. The other 98 rows must stay untouched, as
        // restyling them would make a click slower with the length of the list.
        QCOMPARE(counter.restyled.size(), 2);
        QVERIFY(counter.restyled.contains(list->itemWidget(list->item(0))));
        QVERIFY(counter.restyled.contains(list->itemWidget(list->item(1))));
        auto *first = list->itemWidget(list->item(0))->findChild<QLabel *>(QStringLiteral("record_list_item_title"));
        auto *second = list->itemWidget(list->item(1))->findChild<QLabel *>(QStringLiteral("record_list_item_title"));
        // The title left behind gets the lighter #333333, the newly selected one the darker
        // #111111.
        QCOMPARE(first->styleSheet(), QStringLiteral("QLabel{color: #333333;}"));
        QCOMPARE(second->styleSheet(), QStringLiteral("QLabel{color: #111111;}"));
    }
};

NERBO_UI_TEST_MAIN(TestMaterialListView)
#include "tst_materiallistview.moc"
