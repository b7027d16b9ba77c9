/*
 * Opens a RecordMoreMenu in a blocking exec() and drives it from a zero-delay timer that fires
 * once that loop runs. Hovering the page-width entry shows a sub-menu beside it; pressing one of
 * the sub-menu's two entries emits sg_materialWidthChange with the entry's index, hides both menus
 * and leaves one usage event in the database. The settings and the event table are shared by the
 * tests, so the table is emptied before each one. The checks after exec() read what the timer's
 * lambda left behind.
 */
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "store/db/OpCodeDAO.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/MaterialDetailMoreMenuChild.h"
#include "ui/recording/RecordMoreMenu.h"

#include <QPointer>
#include <QTimer>

namespace {

// Joins id and value of each stored row into one text, so a single comparison covers both, as in
// K0093 {"result":"Wide"}.
QStringList usageEvents()
{
    QStringList lines;
    for (const OpCodeEntity &e : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
        lines << e.EVENTID + QLatin1Char(' ') + e.EVENTVALUE;
    return lines;
}

// Sends only the press, at the widget's centre: the menu entries act on it without a release.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

// Feeds the event straight to the widget, so the real pointer's position plays no part. sendEvent
// returns after delivery, which lets the caller check visibility on the next line.
void hover(QWidget *widget, bool in)
{
    QEvent event(in ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The live page's "more" menu: the page-width sub-menu beside its entry, the choice and its
// usage event.
class TestRecordMoreMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Dbmanager::instance()->init()); }
    // Rows left by an earlier test would turn up in usageEvents() and spoil its exact comparison.
    void init() { Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll(); }

    void aChoiceHidesBothMenusAndIsReported_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("event");
        // Each row stores the value opposite to the entry it presses: entry 1 over a stored 0,
        // entry 0 over a stored 1. A menu that wrote the choice itself would be caught by the last
        // check.
        QTest::newRow("Wide") << 1 << "0" << "K0093 {\"result\":\"Wide\"}";
        QTest::newRow("Default") << 0 << "1" << "K0093 {\"result\":\"Default\"}";
    }
    void aChoiceHidesBothMenusAndIsReported()
    {
        QFETCH(int, entry);
        QFETCH(QString, stored);
        QFETCH(QString, event);
        VorxSetting::instance()->setCommonValue(QStringLiteral("record_width_type"), stored);
        // The library's key is 0 in both rows, so a pixmap decided by it would be missing in the
        // Default row.
        VorxSetting::instance()->setCommonValue(QStringLiteral("material_width_type"), QStringLiteral("0"));
        RecordMoreMenu menu;
        MaterialDetailMoreMenuChild *child = menu.pageWidthMenu();
        QCOMPARE(child->settingKey(), QStringLiteral("record_width_type"));
        QCOMPARE(child->size(), QSize(160, 84));
        const QList<ClickWidget *> entries = child->findChildren<ClickWidget *>(QStringLiteral("wide"));
        QCOMPARE(entries.size(), 2);
        // The stored choice of the live page, not the library's.
        QCOMPARE(!entries[1]->findChild<HLabel *>()->pixmap(Qt::ReturnByValue).isNull(), stored == QLatin1String("1"));

        QList<int> choices;
        connect(&menu, &RecordMoreMenu::sg_materialWidthChange, this, [&choices](int type) { choices << type; });
        // exec() blocks until the menu closes, so the steps are queued before it and run inside
        // its loop.
        QTimer::singleShot(0, &menu, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            auto *pageWidth = menu.findChild<ClickWidget *>(QStringLiteral("pageWidthW"));
            QVERIFY(!child->isVisible());
            hover(pageWidth, true);
            QVERIFY(child->isVisible());
            const QPoint corner = pageWidth->mapToGlobal(QPoint(0, 0));
            // 165 pixels right of the entry's left edge and 6 above its top: an entry at (300,
            // 206) puts the sub-menu at (465, 200).
            QCOMPARE(child->pos(), QPoint(corner.x() + 160 + 5, corner.y() - 6));
            // Leaving the entry must not close the sub-menu, or the pointer could not move on to
            // it.
            hover(pageWidth, false);
            QVERIFY(child->isVisible());
            QCOMPARE(child->pos(), QPoint(corner.x() + 160 + 5, corner.y() - 6));
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&menu, QStringLiteral("menu"))));
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(child, QStringLiteral("sub-menu"))));
            press(entries[entry]);
            if (menu.isVisible())
                menu.close();
        });
        menu.exec(QPoint(300, 200));
        QVERIFY(!menu.isVisible());
        QVERIFY(!child->isVisible());
        QCOMPARE(choices, QList<int>{entry});
        QCOMPARE(usageEvents(), QStringList{event});
        // Storing the choice is the page's business.
        QCOMPARE(VorxSetting::instance()->getCommonValue(QStringLiteral("record_width_type")), stored);
    }

    // The choice itself hides the menu: also when the sub-menu is already gone, whose own
    // hiding would otherwise take the menu with it.
    void aChoiceHidesTheMenuItself()
    {
        RecordMoreMenu menu;
        MaterialDetailMoreMenuChild *child = menu.pageWidthMenu();
        QList<int> choices;
        connect(&menu, &RecordMoreMenu::sg_materialWidthChange, this, [&choices](int type) { choices << type; });
        bool hiddenByTheChoice = false;
        QTimer::singleShot(0, &menu, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            QVERIFY(!child->isVisible());
            press(child->findChildren<ClickWidget *>(QStringLiteral("wide")).at(1));
            // Read before the fallback close, after which the menu is hidden in either case.
            hiddenByTheChoice = !menu.isVisible();
            if (menu.isVisible())
                menu.close();
        });
        menu.exec(QPoint(300, 200));
        QVERIFY(hiddenByTheChoice);
        QCOMPARE(choices, QList<int>{1});
    }

    // Hides the sub-menu without a choice: the menu has to follow, and no usage event may be
    // written.
    void theSubMenuHidingHidesTheMenu()
    {
        RecordMoreMenu menu;
        bool hidden = false;
        QTimer::singleShot(0, &menu, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            hover(menu.findChild<ClickWidget *>(QStringLiteral("pageWidthW")), true);
            menu.pageWidthMenu()->hide();
            hidden = !menu.isVisible();
            if (menu.isVisible())
                menu.close();
        });
        menu.exec(QPoint(300, 200));
        QVERIFY(hidden);
        QVERIFY(usageEvents().isEmpty());
    }
};

NERBO_UI_TEST_MAIN(TestRecordMoreMenu)
#include "tst_recordmoremenu.moc"
