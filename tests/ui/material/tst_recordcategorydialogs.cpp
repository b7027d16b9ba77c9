/*
 * Tests the record group windows (menu, create, manage and delete dialogs) against a scripted
 * cloud and the local database. A typical test stores groups, scripts a reply for a cloud path,
 * opens a window, clicks or types, and then checks the request sent, the stored rows, the toast
 * and the recorded events. Groups have to be stored before the window that lists them opens, and a
 * reply scripted before the action that asks for it. Windows made on the heap get the host as
 * parent and go with it in cleanup(), while the cloud object serves the whole run.
 */
#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "core/sql/SqlUtil.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQLineEdit.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/material/RecordCategoryAddDialog.h"
#include "ui/material/RecordCategoryDeleteDialog.h"
#include "ui/material/RecordCategoryListMenu.h"
#include "ui/material/RecordCategoryManageDialog.h"
#include "ui/material/RecordCategoryManageItem.h"

#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

using namespace LibraryFixture;

namespace {

using Groups = QList<QPair<QString, QString>>;

// Builds count rows including the all-records row, which is the one with an empty id: groups(3)
// gives "", g1 and g2. A count of 0 still yields that first row.
Groups groups(int count)
{
    Groups list{{QString(), QStringLiteral("all")}};
    for (int i = 1; i < count; ++i)
        list << qMakePair(QStringLiteral("g%1").arg(i), QStringLiteral("G%1").arg(i));
    return list;
}

// The row's stored SORT, -1 when the group is not stored.
int storedSort(const QString &id)
{
    // Reads the column straight from the table, so the check does not depend on the order in which
    // the groups are listed.
    SqlUtil sql(QStringLiteral("main"));
    QList<RowMap> rows;
    sql.select(QStringLiteral("t_record_category"), rows, QStringLiteral("where CATEGORY_ID = ?"), {id});
    return rows.isEmpty() ? -1 : rows.first().value(QStringLiteral("SORT")).toInt();
}

// Each row is a widget set on its list item, so the names come from the labels inside those
// widgets and not from the item texts. The result follows the display order.
QStringList menuNames(QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemWidget(list->item(i))->findChild<QLabel *>(QStringLiteral("categoryName"))->text();
    return names;
}

// The rows of the menu that carry the check.
QList<int> checkedRows(QListWidget *list)
{
    QList<int> rows;
    // A row without the check still has the label, but its pixmap is null. Testing for the label
    // alone would report every row.
    for (int i = 0; i < list->count(); ++i)
        if (!list->itemWidget(list->item(i))->findChild<HLabel *>(QStringLiteral("categoryCheck"))->pixmap(Qt::ReturnByValue).isNull())
            rows << i;
    return rows;
}

// A window with a parent counts as active for Qt Test once its parent is; this waits for the window itself.
bool waitActive(QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 15000);
}

void click(QWidget *widget)
{
    // Clicks the middle of the widget. Tests that need another spot call QTest directly.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace

// Lets QVariant carry these types, which the test data columns and QFETCH need. The Groups alias
// is required here: the comma in QPair<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Groups)
Q_DECLARE_METATYPE(CloudReply)

class TestRecordCategoryDialogs : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Parent of the dialogs and heap-made menus. It is rebuilt for each test so that no window is
    // left over to take the activation from the next one.
    std::unique_ptr<QWidget> m_host;

    RecordCategoryManageDialog *openManageDialog()
    {
        auto *dialog = new RecordCategoryManageDialog(m_host.get());
        dialog->showPop();
        if (!waitActive(dialog))
            qWarning("manage dialog not active");
        return dialog;
    }
    // Finds a row by its position, not by its group: after a move the same index shows another
    // group. The result is null past the last row, which tests use to prove that a row is absent.
    static RecordCategoryManageItem *row(QWidget *dialog, int index)
    {
        return dialog->findChild<RecordCategoryManageItem *>(QStringLiteral("record_category_%1").arg(index));
    }
    static QString rowName(QWidget *dialog, int index)
    {
        return row(dialog, index)->findChild<QLabel *>(QStringLiteral("record_list_item_title"))->text();
    }
    static HClickLabel *button(QWidget *row, const char *name)
    {
        return row->findChild<HClickLabel *>(QLatin1String(name));
    }
    RecordCategoryAddDialog *openAddDialog(bool fromRecordList = true)
    {
        auto *dialog = new RecordCategoryAddDialog(m_host.get());
        // Set before the dialog is shown. It decides which entry point the creation event names.
        dialog->fromRecordList = fromRecordList;
        dialog->showPop();
        if (!waitActive(dialog))
            qWarning("add dialog not active");
        return dialog;
    }
    static QLineEdit *nameField(QWidget *dialog) { return dialog->findChild<QLineEdit *>(QStringLiteral("categoryNameEdit")); }
    static QLabel *errorLabel(QWidget *dialog) { return dialog->findChild<QLabel *>(QStringLiteral("errorLabel")); }

    // Starts renaming row 1 of the dialog and types the name.
    FocusQLineEdit *renameRowOne(QWidget *dialog, const QString &name)
    {
        click(button(row(dialog, 1), "categoryEdit"));
        auto *field = row(dialog, 1)->findChild<FocusQLineEdit *>(QStringLiteral("categoryNameEdit"));
        // With the old name selected, the first typed character replaces it. Otherwise the typed
        // text would be added to the old name.
        field->selectAll();
        QTest::keyClicks(field, name);
        return field;
    }

private slots:
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        clear(m_cloud);
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 700);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    void cleanup()
    {
        // A test that fails halfway may leave a reply held. Releasing it here lets the cloud
        // settle below.
        m_cloud.releaseHeld();
        m_host.reset();
        // The timeout is static and rename() shortens it. Restoring it here instead of in that
        // test also covers the case where a failed check makes the test return early.
        RecordCategoryManageItem::setRenameTimeout(RecordCategoryManageItem::RenameTimeoutMs);
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase() { ToastSink::install(nullptr); }

    // The group menu.

    void menuListsTheStoredGroups_data()
    {
        QTest::addColumn<Groups>("stored");
        QTest::addColumn<QStringList>("shown");
        // The heights are multiples of 36. Three rows take 3 * 36 = 108, a single row still gets
        // 72, the height of two, and seven rows get 216, the height of six, so the rest has to be
        // scrolled to.
        QTest::addColumn<int>("height");
        QTest::newRow("only all records, whatever its stored name")
            << Groups{{"", "stored name"}} << QStringList{"All records"} << 72;
        QTest::newRow("nothing stored") << Groups{} << QStringList{"All records"} << 72;
        QTest::newRow("three rows, markup shown as text")
            << Groups{{"", "x"}, {"a", "<b>A</b>"}, {"b", "B"}} << QStringList{"All records", "<b>A</b>", "B"} << 108;
        // The menu supplies the all-records row itself when none is stored, so two stored groups
        // give three rows. Only a row with an empty id has its name replaced.
        QTest::newRow("without a stored all-records row the first group keeps its name")
            << Groups{{"a", "A"}, {"b", "B"}} << QStringList{"All records", "A", "B"} << 108;
        QTest::newRow("seven rows scroll") << groups(7) << QStringList{"All records", "G1", "G2", "G3", "G4", "G5", "G6"} << 216;
    }
    void menuListsTheStoredGroups()
    {
        QFETCH(Groups, stored);
        QFETCH(QStringList, shown);
        QFETCH(int, height);
        storeCategories(stored);
        RecordCategoryListMenu menu(m_host.get());
        menu.setCurrentCategory(nullptr);
        auto *list = menu.findChild<QListWidget *>(QStringLiteral("categoryList"));
        QCOMPARE(menuNames(list), shown);
        QCOMPARE(list->height(), height);
        // The bar stays hidden even with seven rows, where the list is shorter than its content.
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(list->item(0)->sizeHint().height(), 32);
        QCOMPARE(checkedRows(list), QList<int>{0});
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->itemWidget(list->item(i))->findChild<QLabel *>(QStringLiteral("categoryName"))->textFormat(),
                     Qt::PlainText);
        // Compares the whole type field. Testing the Qt::Window bit alone would also pass for
        // Qt::Popup or Qt::Dialog, which contain that bit.
        QCOMPARE(menu.windowFlags() & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(menu.windowFlags() & Qt::FramelessWindowHint);
    }

    void menuChecksTheCurrentGroup()
    {
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}});
        RecordCategoryEntity current = category(QStringLiteral("b"), QStringLiteral("B"), 0);
        RecordCategoryListMenu menu(m_host.get());
        menu.setCurrentCategory(&current);
        // Row 0 is the all-records row and "a" is row 1, so group "b" is row 2.
        QCOMPARE(checkedRows(menu.findChild<QListWidget *>(QStringLiteral("categoryList"))), QList<int>{2});
        // The menu keeps its own copy: the caller's entity may change or go.
        current.CATEGORY_ID = QStringLiteral("a");
        QVERIFY(menu.currentCategory());
        QCOMPARE(menu.currentCategory()->CATEGORY_ID, QStringLiteral("b"));
        RecordCategoryListMenu none(m_host.get());
        none.setCurrentCategory(nullptr);
        QVERIFY(!none.currentCategory());
    }

    void addGroupStopsAtThirtyRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("adds");
        QTest::addColumn<QString>("toast");
        // The limit counts rows, the all-records row included. With 29 rows one more may be asked
        // for, while 30 rows, that is 29 named groups plus the first row, bring the toast instead
        // of the signal.
        QTest::newRow("29 rows") << 29 << 1 << "";
        QTest::newRow("30 rows") << 30 << 0 << "red You can create up to 30 groups";
    }
    void addGroupStopsAtThirtyRows()
    {
        QFETCH(int, rows);
        QFETCH(int, adds);
        QFETCH(QString, toast);
        storeCategories(groups(rows));
        auto *menu = new RecordCategoryListMenu(m_host.get());
        menu->setCurrentCategory(nullptr);
        QSignalSpy add(menu, &RecordCategoryListMenu::categoryAdd);
        menu->show();
        QVERIFY(waitActive(menu));
        auto *addButton = menu->findChild<ClickWidget *>(QStringLiteral("addCategory"));
        QTest::mouseClick(addButton, Qt::LeftButton);
        QCOMPARE(add.count(), adds);
        // The qualifier is needed because the local variable from QFETCH hides the fixture's
        // function of the same name. An empty string stands for no toast.
        QCOMPARE(LibraryFixture::toast(), toast);
        QVERIFY(menu->isVisible());
    }

    void manageButtonAsksForTheDialog()
    {
        auto *menu = new RecordCategoryListMenu(m_host.get());
        menu->setCurrentCategory(nullptr);
        QSignalSpy manage(menu, &RecordCategoryListMenu::categoryManage);
        menu->show();
        QTest::mouseClick(menu->findChild<ClickWidget *>(QStringLiteral("manageCategory")), Qt::LeftButton);
        QCOMPARE(manage.count(), 1);
    }

    void choosingARowClosesBeforeSelecting_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("selected");
        // The lambda prints visibility as 0 or 1, so "shown 0" means that the menu was already
        // hidden when the signal arrived. The all-records row has an empty id, which leaves two
        // spaces in its text.
        QTest::newRow("a group") << 2 << "selected b B, shown 0";
        QTest::newRow("all records") << 0 << "selected  All records, shown 0";
    }
    void choosingARowClosesBeforeSelecting()
    {
        QFETCH(int, row);
        QFETCH(QString, selected);
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}});
        auto *menu = new RecordCategoryListMenu(m_host.get());
        menu->setCurrentCategory(nullptr);
        QStringList heard;
        connect(menu, &RecordCategoryListMenu::categoryClose, this,
                [&] { heard << QStringLiteral("close, shown %1").arg(menu->isVisible()); });
        connect(menu, &RecordCategoryListMenu::categorySelected, this, [&](RecordCategoryEntity *entity) {
            heard << QStringLiteral("selected %1 %2, shown %3").arg(entity->CATEGORY_ID, entity->CATEGORY_NAME).arg(menu->isVisible());
        });
        menu->show();
        QVERIFY(waitActive(menu));
        auto *list = menu->findChild<QListWidget *>(QStringLiteral("categoryList"));
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
        // Losing the activation on the way may announce the closing once more, first.
        QCOMPARE(heard.last(), selected);
        // The last entry is the selection and no earlier one may be, so the group is selected
        // exactly once. The check after this one requires at least one closing announced with the
        // menu already hidden.
        QVERIFY(heard.mid(0, heard.size() - 1).filter(QStringLiteral("selected")).isEmpty());
        QVERIFY(heard.contains(QStringLiteral("close, shown 0")));
    }

    void aModalDialogClosesTheMenu()
    {
        auto *menu = new RecordCategoryListMenu(m_host.get());
        menu->setCurrentCategory(nullptr);
        QSignalSpy closed(menu, &RecordCategoryListMenu::categoryClose);
        menu->show();
        QVERIFY(waitActive(menu));
        // The returned pointer is not needed, since the host is the dialog's parent. Showing the
        // dialog takes the activation away from the menu, and that is what should close it.
        openAddDialog();
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(closed.count() >= 1);
    }

    void menuGrab()
    {
        storeCategories({{"", "x"}, {"a", "Work"}, {"b", "Travel"}});
        auto *menu = new RecordCategoryListMenu(m_host.get());
        menu->setCurrentCategory(nullptr);
        menu->setObjectName(QStringLiteral("category"));
        menu->setStyleSheet(QStringLiteral(
            "QMenu#category{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}"));
        // The menu takes the size of its content before it is shown, so the sample point below
        // follows its real height.
        menu->adjustSize();
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage image = WidgetGrab::grab(menu, QStringLiteral("menu"));
        QVERIFY(WidgetGrab::hasContent(image));
        // The point lies 4 pixels from the left edge, past the thin border, and at half height,
        // away from the rounded corners. It must show the background set in the style sheet.
        QVERIFY(WidgetGrab::near(image, QPoint(4, menu->height() / 2), QColor(0xDD, 0xDD, 0xDD)));
    }

    // The create dialog.

    void nameTakesNineCharacters()
    {
        RecordCategoryAddDialog *dialog = openAddDialog();
        QLineEdit *field = nameField(dialog);
        QTest::keyClicks(field, QStringLiteral("abcdefghij"));
        // The tenth typed character is dropped. Pasting is checked separately below, where 13
        // characters are cut to the first 9 and not refused as a whole.
        QCOMPARE(field->text(), QStringLiteral("abcdefghi"));
        field->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("0123456789xyz"));
        field->paste();
        QCOMPARE(field->text(), QStringLiteral("012345678"));
    }

    void emptyNameIsRefusedWithoutSending()
    {
        RecordCategoryAddDialog *dialog = openAddDialog();
        click(dialog->findChild<ClickLabel *>(QStringLiteral("submit")));
        QVERIFY(errorLabel(dialog)->isVisible());
        QCOMPARE(errorLabel(dialog)->text(), QStringLiteral("The group name cannot be empty"));
        // That nothing is sent can only be shown by leaving time for it. An immediate count could
        // miss a request still on its way.
        QTest::qWait(200);
        QCOMPARE(m_cloud.requestCount(), 0);
        QVERIFY(events().isEmpty());

        // A non-empty text hides the error; emptying the field leaves it so.
        QTest::keyClick(nameField(dialog), Qt::Key_A);
        QVERIFY(!errorLabel(dialog)->isVisible());
        QVERIFY(dialog->findChild<ClickLabel *>(QStringLiteral("categoryNameClear"))->isVisible());
        QTest::keyClick(nameField(dialog), Qt::Key_Backspace);
        QVERIFY(!errorLabel(dialog)->isVisible());
        QVERIFY(!dialog->findChild<ClickLabel *>(QStringLiteral("categoryNameClear"))->isVisible());

        // The clear button empties the field and hides the error.
        click(dialog->findChild<ClickLabel *>(QStringLiteral("submit")));
        QTest::keyClicks(nameField(dialog), QStringLiteral("ab"));
        // Typing "ab" has already hidden the error, and emptying the field would not hide it.
        // Showing it by hand proves that the clear button hides it itself. The text is also needed
        // because the button is visible only while the field has some.
        errorLabel(dialog)->show();
        click(dialog->findChild<ClickLabel *>(QStringLiteral("categoryNameClear")));
        QVERIFY(nameField(dialog)->text().isEmpty());
        QVERIFY(!errorLabel(dialog)->isVisible());
    }

    void createdGroupIsStoredAfterAllGroups_data()
    {
        QTest::addColumn<bool>("fromRecordList");
        QTest::addColumn<QString>("event");
        QTest::newRow("from the record list") << true << QStringLiteral("K0015 {\"enter\":\"全部记录\"}");
        QTest::newRow("from the move dialog") << false << QStringLiteral("K0015 {\"enter\":\"移动分组\"}");
    }
    void createdGroupIsStoredAfterAllGroups()
    {
        QFETCH(bool, fromRecordList);
        QFETCH(QString, event);
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}});
        // The scripted reply carries the id, creation time and count that the checks below expect
        // in the stored row. The dialog itself only knows the name.
        m_cloud.reply(kSavePath, savedCategory(QStringLiteral("n1"), QStringLiteral("New"), 1700000000123, 2));
        QPointer<RecordCategoryAddDialog> dialog = openAddDialog(fromRecordList);
        QSignalSpy created(dialog.data(), &RecordCategoryAddDialog::sg_createSucc);
        QTest::keyClicks(nameField(dialog), QStringLiteral("New"));
        QTest::keyClick(nameField(dialog), Qt::Key_Return);
        // Checked right after the key press with no waiting, so the event has to be recorded on
        // submitting and not when the reply arrives.
        QCOMPARE(events(), QStringList{event});
        QTRY_COMPARE(created.count(), 1);
        QCOMPARE(created.at(0).at(0).toString(), QStringLiteral("n1"));

        const QList<CloudRequest> sent = m_cloud.requests(kSavePath);
        QCOMPARE(sent.size(), 1);
        // An empty category_id asks for a new group, while a rename sends the existing id to the
        // same path. The extra parentheses keep the commas within the braces from splitting the
        // macro's arguments.
        QCOMPARE(sent[0].param(), (QJsonObject{{"category_id", ""}, {"category_name", "New"}}));
        QCOMPARE(storedCategories(), (QStringList{":x", "n1:New", "a:A", "b:B"}));
        // With three rows stored beforehand, the new group gets 4. It is listed directly below the
        // all-records row and ahead of A and B.
        QCOMPARE(storedSort(QStringLiteral("n1")), 4);
        const RecordCategoryEntity stored = categories().loadAll().at(1);
        QCOMPARE(stored.CREATE_TIME, QStringLiteral("1700000000123"));
        QCOMPARE(stored.COUNT, 2);
        QCOMPARE(stored.USERID, QStringLiteral("u1"));
        // Made for this one use: it closes and goes.
        QVERIFY(!dialog || !dialog->isVisible());
        // The deletion may take another turn of the event loop after the dialog closes, so this
        // polls until the QPointer becomes null.
        QTRY_VERIFY(!dialog);
    }

    void nameIsSentAsTypedEachTimeOkIsPressed()
    {
        // A refused creation leaves the dialog open and stores nothing, so the button can be
        // pressed again.
        m_cloud.reply(kSavePath, refusal(QStringLiteral("busy")));
        RecordCategoryAddDialog *dialog = openAddDialog();
        QTest::keyClicks(nameField(dialog), QStringLiteral("  a "));
        auto *ok = dialog->findChild<ClickLabel *>(QStringLiteral("submit"));
        click(ok);
        // Does not wait for the first answer. Each press sends its own request, and the spaces
        // around the name are not trimmed.
        click(ok);
        QVERIFY(m_cloud.waitForRequests(2, 15000));
        for (const CloudRequest &request : m_cloud.requests(kSavePath))
            QCOMPARE(request.param().value(QLatin1String("category_name")).toString(), QStringLiteral("  a "));
    }

    void refusalShowsTheCloudsMessage()
    {
        m_cloud.reply(kSavePath, refusal(QStringLiteral("The group name already exists")));
        RecordCategoryAddDialog *dialog = openAddDialog();
        QTest::keyClicks(nameField(dialog), QStringLiteral("Work"));
        click(dialog->findChild<ClickLabel *>(QStringLiteral("submit")));
        QTRY_VERIFY(errorLabel(dialog)->isVisible());
        QCOMPARE(errorLabel(dialog)->text(), QStringLiteral("The group name already exists"));
        // A refusal leaves the dialog open for another try, and no group is stored.
        QVERIFY(dialog->isVisible());
        QVERIFY(storedCategories().isEmpty());

        // Emptying the field leaves the message shown.
        nameField(dialog)->clear();
        QVERIFY(errorLabel(dialog)->isVisible());
    }

    void replyAfterTheDialogClosedStillStores()
    {
        m_cloud.reply(kSavePath, CloudReply::heldBackUntilReleased(savedCategory(QStringLiteral("n2"), QStringLiteral("Late"))));
        QPointer<RecordCategoryAddDialog> dialog = openAddDialog();
        QTest::keyClicks(nameField(dialog), QStringLiteral("Late"));
        QTest::keyClick(nameField(dialog), Qt::Key_Enter);
        // The request must have reached the cloud before the dialog is cancelled, otherwise the
        // test would not cover a reply that is still outstanding.
        QVERIFY(m_cloud.waitForRequests(1, 15000));
        click(dialog->findChild<ClickLabel *>(QStringLiteral("cancel")));
        // Waits until the dialog is really deleted. Only then is the reply released, so the
        // storing cannot depend on the dialog still existing.
        QTRY_VERIFY(dialog.isNull());
        m_cloud.releaseHeld();
        QTRY_COMPARE(storedCategories(), QStringList{"n2:Late"});
    }

    void createDialogGrab()
    {
        RecordCategoryAddDialog *dialog = openAddDialog();
        // Submitting the empty field brings up the error text, so the grabbed picture includes it.
        click(dialog->findChild<ClickLabel *>(QStringLiteral("submit")));
        const QImage image = WidgetGrab::grab(dialog, QStringLiteral("create"));
        QVERIFY(WidgetGrab::hasContent(image));
        auto *ok = dialog->findChild<ClickLabel *>(QStringLiteral("submit"));
        QVERIFY(WidgetGrab::near(image, ok->mapTo(dialog, QPoint(4, ok->height() / 2)), QColor(0x08, 0x6D, 0xE6)));
    }

    // The manage dialog.

    void manageRowsAndTheirButtons()
    {
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}, {"c", "C"}});
        RecordCategoryManageDialog *dialog = openManageDialog();
        QCOMPARE((QStringList{rowName(dialog, 0), rowName(dialog, 1), rowName(dialog, 2), rowName(dialog, 3)}),
                 (QStringList{"All records", "A", "B", "C"}));
        // Four stored groups fill rows 0 to 3. A row 4 would mean that the all-records row had
        // been added a second time.
        QVERIFY(!row(dialog, 4));
        QCOMPARE(row(dialog, 1)->height(), 40);
        for (const char *name : {"categoryUp", "categoryDown", "categoryEdit", "categoryDelete"}) {
            // The all-records row has these buttons but keeps them hidden. In the other rows they
            // stay visible and are only disabled where a move is impossible.
            QVERIFY(!button(row(dialog, 0), name)->isVisible());
            QVERIFY(button(row(dialog, 2), name)->isVisible());
        }
        // The first group cannot move up, because the row above it is the all-records row, which
        // stays on top. The last group likewise cannot move down.
        QVERIFY(!button(row(dialog, 1), "categoryUp")->isEnabled());
        QVERIFY(button(row(dialog, 1), "categoryDown")->isEnabled());
        QVERIFY(button(row(dialog, 2), "categoryUp")->isEnabled());
        QVERIFY(button(row(dialog, 2), "categoryDown")->isEnabled());
        QVERIFY(!button(row(dialog, 3), "categoryDown")->isEnabled());

        const QImage image = WidgetGrab::grab(dialog, QStringLiteral("manage"));
        QVERIFY(WidgetGrab::hasContent(image));
        const QWidget *list = dialog->findChild<QWidget *>(QStringLiteral("categoryManageList"));
        // An x of -4 lies just left of the list, so the sample shows the dialog's own background
        // and not a row.
        QVERIFY(WidgetGrab::near(image, list->mapTo(dialog, QPoint(-4, list->height() / 2)), QColor(0xEE, 0xEE, 0xEE)));
    }

    void aSingleGroupCannotMove()
    {
        storeCategories({{"", "x"}, {"a", "A"}});
        RecordCategoryManageDialog *dialog = openManageDialog();
        // The only group is the first and the last one at once, so both directions are disabled.
        QVERIFY(!button(row(dialog, 1), "categoryUp")->isEnabled());
        QVERIFY(!button(row(dialog, 1), "categoryDown")->isEnabled());
    }

    void withoutAStoredAllRecordsRowTheFirstGroupKeepsItsButtons()
    {
        storeCategories({{"a", "A"}, {"b", "B"}});
        RecordCategoryManageDialog *dialog = openManageDialog();
        QCOMPARE((QStringList{rowName(dialog, 0), rowName(dialog, 1), rowName(dialog, 2)}), (QStringList{"All records", "A", "B"}));
        // The all-records row supplied by the dialog takes row 0. Group "a" therefore sits in row
        // 1 and keeps its delete button, as it would with a stored all-records row.
        QVERIFY(button(row(dialog, 1), "categoryDelete")->isVisible());
        QCOMPARE(row(dialog, 1)->categoryId(), QStringLiteral("a"));
    }

    void moveDownSwapsTheRowsAndSendsTheOrder_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void moveDownSwapsTheRowsAndSendsTheOrder()
    {
        QFETCH(bool, accepted);
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}, {"c", "C"}});
        // Scripted before the click, because the move sends the new order straight away without a
        // separate save step.
        m_cloud.reply(kSortPath, accepted ? CloudReply::envelope(kOk) : refusal(QStringLiteral("sort refused")));
        RecordCategoryManageDialog *dialog = openManageDialog();
        QPointer<RecordCategoryManageItem> second = row(dialog, 1);
        click(button(row(dialog, 1), "categoryDown"));
        QCOMPARE(row(dialog, 1), second.data()); // rows stay, their contents swap
        QCOMPARE((QStringList{rowName(dialog, 1), rowName(dialog, 2)}), (QStringList{"B", "A"}));
        // Whether a button is enabled depends on the position, not on the group: B could move up
        // from row 2, but not now that it is in row 1.
        QVERIFY(!button(row(dialog, 1), "categoryUp")->isEnabled());
        QVERIFY(!button(row(dialog, 3), "categoryDown")->isEnabled());

        QVERIFY(m_cloud.waitForRequests(1, 15000));
        QJsonArray expected;
        const QStringList ids{"", "b", "a", "c"};
        // The whole list is sent, not just the two swapped rows, and the numbers fall from the top
        // down: all records 4, b 3, a 2, c 1.
        for (int i = 0; i < ids.size(); ++i)
            expected.append(QJsonObject{{"category_id", ids.at(i)}, {"sort", 4 - i}});
        QCOMPARE(m_cloud.requests(kSortPath).value(0).param().value(QLatin1String("info_list")).toArray(), expected);
        if (accepted) {
            // An accepted order writes the rows back as the dialog holds them, so the all-records
            // row is now stored under its shown name instead of "x".
            QTRY_COMPARE(storedCategories(), (QStringList{":All records", "b:B", "a:A", "c:C"}));
        } else {
            // The toast shows that the refusal has been handled. Only after that does an unchanged
            // table prove that nothing was written.
            QTRY_COMPARE(LibraryFixture::toast(), QStringLiteral("red sort refused"));
            QCOMPARE(storedCategories(), (QStringList{":x", "a:A", "b:B", "c:C"}));
        }
    }

    void rename_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("toast");
        // Columns: the reply, the label in the end, the stored row in the end, and the toast. Only
        // the accepted rename changes the label and the table for good; the other outcomes bring
        // back "A" in both.
        QTest::newRow("accepted") << savedCategory("a", "Alpha", 0, 3) << "Alpha" << "a:Alpha" << "";
        QTest::newRow("refused") << refusal("Name already exists") << "A" << "a:A" << "red Name already exists";
        QTest::newRow("no answer") << CloudReply::noReply() << "A" << "a:A" << "red Network error, please check your connection";
        QTest::newRow("connection cut") << CloudReply::cutOff(QByteArray(200, 'x'), 10) << "A" << "a:A"
                                        << "red Network error, please check your connection";
    }
    void rename()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QString, label);
        QFETCH(QString, stored);
        QFETCH(QString, toast);
        // Lets the "no answer" row fail after 400 ms instead of the usual timeout. cleanup() puts
        // the usual value back.
        RecordCategoryManageItem::setRenameTimeout(400);
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}});
        m_cloud.reply(kSavePath, reply);
        RecordCategoryManageDialog *dialog = openManageDialog();
        FocusQLineEdit *field = renameRowOne(dialog, QStringLiteral("Alpha"));
        QVERIFY(field->hasFocus());
        QCOMPARE(row(dialog, 1)->findChild<QWidget *>(QStringLiteral("item-edit-w"))->styleSheet(),
                 QStringLiteral("QWidget#item-edit-w{background: #F9F9F9;border: 2px solid #BBBBBB;border-radius: 6px;}"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!field->isVisible());
        // The label changes before any reply has arrived. A failure later sets it back to "A",
        // which the checks below wait for.
        QCOMPARE(rowName(dialog, 1), QStringLiteral("Alpha")); // at once
        QVERIFY(m_cloud.waitForRequests(1, 15000));
        QCOMPARE(m_cloud.requests(kSavePath).value(0).param(), (QJsonObject{{"category_id", "a"}, {"category_name", "Alpha"}}));

        // Whichever outcome: all of it once the reply is handled.
        QTRY_VERIFY_WITH_TIMEOUT(
            storedCategories().value(1) == stored && LibraryFixture::toast() == toast && rowName(dialog, 1) == label, 15000);
        // Gives a late change the chance to show up before the same three values are checked
        // again.
        QTest::qWait(100);
        QCOMPARE(rowName(dialog, 1), label);
        QCOMPARE(storedCategories().value(1), stored);
        QCOMPARE(LibraryFixture::toast(), toast);
        QVERIFY(events().isEmpty());
        if (QTest::currentDataTag() == QLatin1String("accepted"))
            QCOMPARE(categories().loadAll().value(1).COUNT, 3);
    }
    void renameSendsNothingWithoutAChange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("the current name") << "A";
    }
    void renameSendsNothingWithoutAChange()
    {
        QFETCH(QString, typed);
        storeCategories({{"", "x"}, {"a", "A"}});
        RecordCategoryManageDialog *dialog = openManageDialog();
        FocusQLineEdit *field = renameRowOne(dialog, typed);
        // Typing an empty string presses no key and leaves the selected old name in the field, so
        // that case has to clear it explicitly.
        if (typed.isEmpty())
            field->clear();
        // Focus loss ends the edit as Return does.
        dialog->findChild<QWidget *>(QStringLiteral("categoryManageList"))->setFocus();
        QVERIFY(!field->isVisible());
        // Leaving the field also restores the frame of a row that is not being edited.
        QCOMPARE(row(dialog, 1)->findChild<QWidget *>(QStringLiteral("item-edit-w"))->styleSheet(),
                 QStringLiteral("QWidget#item-edit-w{background: #EEEEEE; border: 0.5px solid #BBBBBB; border-radius: 6px;}"));
        QCOMPARE(rowName(dialog, 1), QStringLiteral("A"));
        QTest::qWait(200);
        QCOMPARE(m_cloud.requestCount(), 0);
    }
    void renameFieldTakesNineCharacters()
    {
        storeCategories({{"", "x"}, {"a", "A"}});
        RecordCategoryManageDialog *dialog = openManageDialog();
        FocusQLineEdit *field = renameRowOne(dialog, QStringLiteral("0123456789"));
        // The field for renaming has the same limit as the create dialog: the tenth character,
        // "9", is dropped.
        QCOMPARE(field->text(), QStringLiteral("012345678"));
        // The edit ends unchanged when the dialog goes.
        field->setText(QStringLiteral("A"));
    }
    void renamedGroupKeepsItsNameThroughAMove()
    {
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}});
        m_cloud.reply(kSavePath, savedCategory("a", "Alpha"));
        m_cloud.reply(kSortPath, CloudReply::envelope(kOk));
        RecordCategoryManageDialog *dialog = openManageDialog();
        QTest::keyClick(renameRowOne(dialog, QStringLiteral("Alpha")), Qt::Key_Return);
        // Waits until the rename is stored, so the move starts from a settled name. The next test
        // covers a move made before the answer.
        QTRY_COMPARE(storedCategories().value(1), QStringLiteral("a:Alpha"));
        click(button(row(dialog, 1), "categoryDown"));
        QCOMPARE(rowName(dialog, 2), QStringLiteral("Alpha"));
        // The count covers both paths: one request for the rename and one for the new order.
        QVERIFY(m_cloud.waitForRequests(2, 15000));
        // Accepting the order writes the names again. "a:Alpha" shows that the dialog passes on
        // the new name and not the one it was opened with.
        QTRY_COMPARE(storedCategories(), (QStringList{":All records", "b:B", "a:Alpha"}));
    }

    void lateRenameReplyLeavesARowThatShowsAnotherGroup()
    {
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}});
        m_cloud.reply(kSavePath, CloudReply::heldBackUntilReleased(savedCategory("a", "Alpha")));
        // Refusing the new order keeps the stored order as it was, so group "a" is still at index
        // 1 when the late rename is checked.
        m_cloud.reply(kSortPath, refusal(QStringLiteral("later")));
        RecordCategoryManageDialog *dialog = openManageDialog();
        QTest::keyClick(renameRowOne(dialog, QStringLiteral("Alpha")), Qt::Key_Return);
        QVERIFY(m_cloud.waitForRequests(1, 15000));
        // The move happens while the rename is still unanswered. Row 1, where the rename began,
        // now shows group "b".
        click(button(row(dialog, 1), "categoryDown"));
        QCOMPARE(row(dialog, 1)->categoryId(), QStringLiteral("b"));
        QVERIFY(m_cloud.waitForRequests(2, 15000));
        // The toast marks the sort reply as handled, so the held rename reply is certain to come
        // last.
        QTRY_COMPARE(LibraryFixture::toast(), QStringLiteral("red later"));
        m_cloud.releaseHeld();
        // The late reply still updates group "a" in the table, since it concerns that group and
        // not the row where the edit was made.
        QTRY_COMPARE(storedCategories().value(1), QStringLiteral("a:Alpha"));
        // The row must not take the name "Alpha" from the reply, because by now it stands for "b".
        // Both the value it holds and the label on screen are checked.
        QCOMPARE(row(dialog, 1)->categoryName(), QStringLiteral("B"));
        QCOMPARE(rowName(dialog, 1), QStringLiteral("B"));
    }

    // Deleting a group.

    void cancelledDeletionSendsNothing()
    {
        storeCategories({{"", "x"}, {"a", "A"}});
        RecordCategoryManageDialog *dialog = openManageDialog();
        click(button(row(dialog, 1), "categoryDelete"));
        // The confirmation is a child of the row whose button was clicked, so it is looked up
        // there and not in the manage dialog as a whole.
        auto *confirm = row(dialog, 1)->findChild<RecordCategoryDeleteDialog *>();
        QVERIFY(confirm);
        QVERIFY(QTest::qWaitForWindowExposed(confirm));
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QVERIFY(!confirm->isVisible());
        // Cancelling only hides the confirmation: it can still be found under its row. After a
        // successful deletion it is destroyed instead.
        QVERIFY(row(dialog, 1)->findChild<RecordCategoryDeleteDialog *>());
        QTest::qWait(200);
        QVERIFY(m_cloud.requests(kDeletePath).isEmpty());
        QCOMPARE(rowName(dialog, 1), QStringLiteral("A"));
    }

    void deletionRemovesTheGroupFromItsRecords()
    {
        storeCategories({{"", "x"}, {"a", "A"}, {"b", "B"}});
        RecordEntity first = record(QStringLiteral("r1"), 1000);
        first.CATEGORYID = QStringLiteral("a");
        RecordEntity second = record(QStringLiteral("r2"), 2000);
        second.CATEGORYID = QStringLiteral("a");
        RecordEntity other = record(QStringLiteral("r3"), 3000);
        // The record in group "b" is the control: deleting "a" must leave its group untouched.
        other.CATEGORYID = QStringLiteral("b");
        records().insertList({first, second, other});
        m_cloud.reply(kDeletePath, CloudReply::envelope(kOk));

        RecordCategoryManageDialog *dialog = openManageDialog();
        QSignalSpy deleted(dialog, &RecordCategoryManageDialog::sg_delete);
        click(button(row(dialog, 1), "categoryDelete"));
        // Held in a QPointer because a successful deletion destroys the confirmation, which is
        // checked further down.
        QPointer<RecordCategoryDeleteDialog> confirm = row(dialog, 1)->findChild<RecordCategoryDeleteDialog *>();
        QVERIFY(QTest::qWaitForWindowExposed(confirm.data()));
        auto *deleteButton = confirm->findChild<QPushButton *>(QStringLiteral("delete"));
        QVERIFY(deleteButton->isDefault());
        const QImage image = WidgetGrab::grab(confirm.data(), QStringLiteral("delete"));
        QVERIFY(WidgetGrab::hasContent(image));
        QVERIFY(WidgetGrab::near(image, deleteButton->mapTo(confirm.data(), QPoint(4, deleteButton->height() / 2)),
                                 QColor(0xDF, 0x3B, 0x3B)));

        QTest::mouseClick(deleteButton, Qt::LeftButton);
        // Recorded at the click, before the cloud has answered. The event has no details, which
        // leaves the space at the end.
        QCOMPARE(events(), QStringList{"K0016 "});
        // Once the signal has been seen, the checks of the tables below do not wait, so both the
        // group and its records must already be updated by then.
        QTRY_COMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(m_cloud.requests(kDeletePath).value(0).param(), (QJsonObject{{"category_id", "a"}}));
        QCOMPARE(storedCategories(), (QStringList{":x", "b:B"}));
        // The records themselves are kept and only lose their group: an empty CATEGORYID leaves
        // them without one.
        QVERIFY(records().load(QStringLiteral("r1")).CATEGORYID.isEmpty());
        QVERIFY(records().load(QStringLiteral("r2")).CATEGORYID.isEmpty());
        QCOMPARE(records().load(QStringLiteral("r3")).CATEGORYID, QStringLiteral("b"));
        QTRY_VERIFY(confirm.isNull());
        // The remaining rows close up, so B is now found at index 1 and index 2 is empty.
        QCOMPARE((QStringList{rowName(dialog, 0), rowName(dialog, 1)}), (QStringList{"All records", "B"}));
        QVERIFY(!row(dialog, 2));
        QVERIFY(dialog->isVisible());
    }

    void refusedDeletionKeepsBothDialogs()
    {
        storeCategories({{"", "x"}, {"a", "A"}});
        m_cloud.reply(kDeletePath, refusal(QStringLiteral("group in use")));
        RecordCategoryManageDialog *dialog = openManageDialog();
        QSignalSpy deleted(dialog, &RecordCategoryManageDialog::sg_delete);
        click(button(row(dialog, 1), "categoryDelete"));
        auto *confirm = row(dialog, 1)->findChild<RecordCategoryDeleteDialog *>();
        // The confirmation must be on screen before its button is clicked.
        QVERIFY(QTest::qWaitForWindowExposed(confirm));
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("delete")), Qt::LeftButton);
        QTRY_COMPARE(LibraryFixture::toast(), QStringLiteral("red group in use"));
        // After a refusal both windows stay open, nothing is announced through sg_delete, and the
        // group remains in the table and in its row.
        QVERIFY(confirm->isVisible());
        QVERIFY(dialog->isVisible());
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(storedCategories(), (QStringList{":x", "a:A"}));
        QCOMPARE(rowName(dialog, 1), QStringLiteral("A"));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
NERBO_UI_TEST_MAIN(TestRecordCategoryDialogs)
#include "tst_recordcategorydialogs.moc"
