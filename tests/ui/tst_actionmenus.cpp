/*
 * Exercises three pop-ups through exec, so that layout, colours, signals and closing are checked
 * while the menu's own event loop runs. runWhileOpen queues the checks before exec blocks, and the
 * lambdas write into locals that the test compares once exec has returned. Menus made with new are
 * held in a QPointer, because they delete themselves after closing and their tests wait for that.
 * The page-width test works on the shared VorxSetting object, so it resets both keys before it
 * stores its own value.
 */
#include "core/settings/VorxSetting.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/MarkMenu.h"
#include "ui/MaterialDetailMoreMenuChild.h"
#include "ui/TodoMenu.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

// Runs the menu as its owner does (exec) and acts on it while it is open; the menu is
// closed afterwards unless the action closed it.
void runWhileOpen(QMenu *menu, const std::function<void()> &act)
{
    // The action may close the menu, and a menu that deletes itself on close would leave a raw
    // pointer dangling. The guard turns null instead, so it can still be tested after act().
    QPointer<QMenu> guard(menu);
    // exec does not return until the menu closes, so the work has to be queued first; the zero
    // timer fires in the loop that exec starts. With the menu as context object the call is
    // dropped if the menu dies earlier.
    QTimer::singleShot(0, menu, [guard, act] {
        QVERIFY(QTest::qWaitForWindowExposed(guard.data()));
        act();
        if (guard && guard->isVisible())
            guard->close();
    });
    menu->exec(QPoint(200, 200));
}

QString textOf(QWidget *entry)
{
    QStringList texts;
    // Labels without text, such as those that hold only an icon, are skipped. A plain entry
    // therefore yields just "Copy", while a second text would give "Copy|..." and fail the
    // comparison.
    for (QLabel *label : entry->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

bool checked(HLabel *label)
{
    // A check mark is a pixmap on the label. With ReturnByValue a label that has none gives a null
    // pixmap, so no pointer needs testing.
    return !label->pixmap(Qt::ReturnByValue).isNull();
}

} // namespace

// The mark bar, the to-do menu and the page-width pop-up, driven through exec.
class TestActionMenus : public QObject
{
    Q_OBJECT

private slots:
    void theMarkBarFollowsItsModes_data()
    {
        QTest::addColumn<bool>("canMark");
        QTest::addColumn<bool>("showMark");
        QTest::addColumn<QString>("markText");
        QTest::addColumn<QString>("signal");
        // canMark picks the wording and the signal of the left entry, showMark whether that entry
        // is visible at all. The last row has no signal, so only the copy click is expected there.
        QTest::newRow("can mark") << true << true << "Mark" << "mark";
        QTest::newRow("marked") << false << true << "Cancel mark" << "noMark";
        QTest::newRow("copy only") << true << false << "" << "";
    }
    void theMarkBarFollowsItsModes()
    {
        QFETCH(bool, canMark);
        QFETCH(bool, showMark);
        QFETCH(QString, markText);
        QFETCH(QString, signal);
        QPointer<MarkMenu> menu = new MarkMenu(canMark, showMark);
        QStringList clicks;
        connect(menu, &MarkMenu::sg_markClick, this, [&clicks] { clicks << QStringLiteral("mark"); });
        connect(menu, &MarkMenu::sg_noMarkClick, this, [&clicks] { clicks << QStringLiteral("noMark"); });
        connect(menu, &MarkMenu::sg_copyClick, this, [&clicks] { clicks << QStringLiteral("copy"); });
        QCOMPARE(menu->height(), 36);
        QCOMPARE(menu->width(), menu->minimumSizeHint().width());
        QVERIFY(menu->windowFlags().testFlag(Qt::Popup));
        QVERIFY(menu->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(menu->windowFlags().testFlag(Qt::NoDropShadowWindowHint));

        auto *mark = menu->findChild<ClickWidget *>(QStringLiteral("menu-left"));
        auto *copy = menu->findChild<ClickWidget *>(QStringLiteral("menu-right"));
        // A failed check inside the lambda leaves only the lambda; runWhileOpen still closes the
        // menu afterwards, so exec returns and the test function goes on.
        runWhileOpen(menu, [&] {
            QCOMPARE(mark->isVisible(), showMark);
            QCOMPARE(textOf(copy), QStringLiteral("Copy"));
            if (showMark) {
                QCOMPARE(textOf(mark), markText);
                QVERIFY(mark->geometry().right() < copy->geometry().left());
                press(mark);
            } else {
                // The bar shrinks to the copy entry.
                QCOMPARE(copy->geometry().left(), 2);
                // QRect::right() is the last column inside the rectangle, so width - 3 leaves two
                // pixels free, the same as on the left. In a bar 100 wide the entry ends at column
                // 97, and 98 and 99 remain.
                QCOMPARE(copy->geometry().right(), menu->width() - 3);
            }
            const QImage image = WidgetGrab::grab(menu, QStringLiteral("bar"));
            QVERIFY(WidgetGrab::near(image, QPoint(menu->width() / 2, 2), QColor(0x33, 0x33, 0x33)));
            // Pressing copy after mark within one session shows that neither press closes the bar.
            press(copy);
            QVERIFY(menu->isVisible());
        });
        // The whole list is compared, so a signal of the wrong mode or a doubled one fails too.
        // The "marked" row expects noMark, copy; the "copy only" row just copy.
        QStringList expected;
        if (!signal.isEmpty())
            expected << signal;
        expected << QStringLiteral("copy");
        QCOMPARE(clicks, expected);
        // Qt defers the deletion of a closed widget to the event loop, so this has to wait and
        // cannot test at once.
        QTRY_VERIFY(menu.isNull());
    }

    void aCopyOnlyBarIsNarrower()
    {
        MarkMenu both(true, true);
        MarkMenu copyOnly(true, false);
        QVERIFY(copyOnly.width() < both.width());
        // Both bars live on the stack. If delete-on-close stayed set, closing one would make Qt
        // delete an object it must not free.
        both.setAttribute(Qt::WA_DeleteOnClose, false);
        copyOnly.setAttribute(Qt::WA_DeleteOnClose, false);
    }

    void controlCCopiesOnceWhileTheBarIsOpen()
    {
        QPointer<MarkMenu> menu = new MarkMenu(true, true);
        int copies = 0;
        connect(menu, &MarkMenu::sg_copyClick, this, [&copies] { ++copies; });
        // A key click is a press and a release. The exact count of 1 catches a copy reported for
        // both, or by two handlers.
        runWhileOpen(menu, [&] { QTest::keyClick(menu, Qt::Key_C, Qt::ControlModifier); });
        QCOMPARE(copies, 1);
        QTRY_VERIFY(menu.isNull());
    }

    void theTodoMenuReportsDeleteAndClosesWhenAnotherWindowActivates()
    {
        // The second window has to be up before the menu opens, since it is made the active window
        // while the menu's loop is running.
        QWidget other;
        other.setGeometry(600, 100, 200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        QPointer<TodoMenu> menu = new TodoMenu;
        int deletes = 0;
        connect(menu, &TodoMenu::sg_deleteClick, this, [&deletes] { ++deletes; });
        QCOMPARE(menu->size(), QSize(152, 60));
        // Noted inside the lambda, because runWhileOpen closes a menu that is still open. A check
        // made only after exec would pass in either case.
        bool closedByActivation = false;
        runWhileOpen(menu, [&] {
            auto *entry = menu->findChild<ClickWidget *>(QStringLiteral("menu-left"));
            QCOMPARE(textOf(entry), QStringLiteral("Delete"));
            const QImage image = WidgetGrab::grab(menu, QStringLiteral("todo"));
            QVERIFY(WidgetGrab::hasContent(image));
            QVERIFY(WidgetGrab::near(image, QPoint(20, 12), QColor(0xF9, 0xF9, 0xF9)));
            press(entry);
            QVERIFY(menu->isVisible());
            // The offscreen platform sends a popup no activation change of its own; the
            // test delivers the one a window system sends when another window activates.
            QApplication::setActiveWindow(&other);
            QEvent change(QEvent::ActivationChange);
            QApplication::sendEvent(menu, &change);
            // Closed may mean hidden and waiting for deletion or already deleted; both count.
            closedByActivation = !menu || !menu->isVisible();
        });
        QCOMPARE(deletes, 1);
        QVERIFY(closedByActivation);
        QTRY_VERIFY(menu.isNull());
    }

    void theTodoMenuStaysWhileItIsTheActiveWindow()
    {
        QPointer<TodoMenu> menu = new TodoMenu;
        bool open = false;
        runWhileOpen(menu, [&] {
            // The same event as in the test before, but with the menu itself active: an activation
            // change alone must not close it, only the loss of activation.
            QApplication::setActiveWindow(menu);
            QEvent change(QEvent::ActivationChange);
            QApplication::sendEvent(menu, &change);
            open = menu->isVisible();
        });
        QVERIFY(open);
        QTRY_VERIFY(menu.isNull());
    }

    void thePageWidthPopupChecksTheStoredChoice_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("wide");
        // "1" and "2" both select the wide entry, so it is not tied to the one value "1". The last
        // row stores under the other key and passes only if setSettingKey changes where the choice
        // is read.
        QTest::newRow("absent") << "material_width_type" << "" << false;
        QTest::newRow("0") << "material_width_type" << "0" << false;
        QTest::newRow("1") << "material_width_type" << "1" << true;
        QTest::newRow("other value") << "material_width_type" << "2" << true;
        QTest::newRow("own key") << "record_width_type" << "1" << true;
    }
    void thePageWidthPopupChecksTheStoredChoice()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, wide);
        // Values outlive a row in the shared settings object. Without the reset, the "1" of an
        // earlier row could decide the result of a later one.
        VorxSetting::instance()->setCommonValue(QStringLiteral("material_width_type"), QString());
        VorxSetting::instance()->setCommonValue(QStringLiteral("record_width_type"), QString());
        VorxSetting::instance()->setCommonValue(key, stored);
        MaterialDetailMoreMenuChild menu;
        QCOMPARE(menu.settingKey(), QStringLiteral("material_width_type"));
        // The key goes in before fromSettingInit, which takes the choice from it; until then the
        // menu uses material_width_type, as checked above.
        menu.setSettingKey(key);
        menu.fromSettingInit();
        // Both entries carry the same object name, so only their order tells them apart: 0 is the
        // default width, 1 the wide one.
        const QList<ClickWidget *> entries = menu.findChildren<ClickWidget *>(QStringLiteral("wide"));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(textOf(entries[0]), QStringLiteral("Default"));
        QCOMPARE(textOf(entries[1]), QStringLiteral("Wide"));
        QCOMPARE(checked(entries[0]->findChild<HLabel *>()), !wide);
        QCOMPARE(checked(entries[1]->findChild<HLabel *>()), wide);

        QList<int> clicks;
        connect(&menu, &MaterialDetailMoreMenuChild::sg_clicked, this, [&clicks](int type) { clicks << type; });
        runWhileOpen(&menu, [&] {
            const QImage image = WidgetGrab::grab(&menu, QStringLiteral("pageWidth"));
            QVERIFY(WidgetGrab::near(image, QPoint(menu.width() / 2, 2), QColor(0xEE, 0xEE, 0xEE)));
            // The wide entry is pressed first, so the expected 1, 0 shows that each entry sends
            // its own number and not a running count.
            press(entries[1]);
            press(entries[0]);
            QVERIFY(menu.isVisible());
        });
        QCOMPARE(clicks, (QList<int>{1, 0}));
        // The presses only report a choice. The stored value is still the one from the row, so
        // saving it is left to whoever handles sg_clicked.
        QCOMPARE(VorxSetting::instance()->getCommonValue(key), stored);
    }
};

NERBO_UI_TEST_MAIN(TestActionMenus)
#include "tst_actionmenus.moc"
