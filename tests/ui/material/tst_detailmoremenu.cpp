/*
 * Tests DetailMoreMenu, the popup menu of a detail screen, against a record store, the settings
 * singleton and a scripted cloud. Tests put records, settings or an offline job in place first,
 * then build the menu and compare its entries, check marks and pixels with the expected ones.
 * Tests that need the open menu go through execWith(), which blocks in exec() while a timer
 * callback inspects or clicks it. Choices are observed through the menu's signals, collected in a
 * local list and compared once the menu has closed.
 */
#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "support/ui/WidgetGrab.h"
#include "sync/offline/AsrOfflineService.h"
#include "ui/ClickWidget.h"
#include "ui/material/DetailMoreMenu.h"

#include <QLabel>
#include <QTimer>

#include <functional>
#include <memory>

using namespace LibraryFixture;

namespace {

const QString kOfflinePath = QStringLiteral("clientbizservice/transfer/content/offline");

// QIcon has no equality operator, so the two icons are compared by the pixels they render at
// 16x16.
bool sameIcon(const QIcon &icon, const QString &path)
{
    return icon.pixmap(16, 16).toImage() == QIcon(path).pixmap(16, 16).toImage();
}

QString image(const char *name)
{
    return QStringLiteral(":/img/Resources/image/") + QLatin1String(name);
}

// The entries' texts in order, "-" for the separator and "[widget]" for a widget entry.
QStringList entries(QMenu *menu)
{
    QStringList list;
    for (QAction *action : menu->actions()) {
        // Checked before the text, because a separator's text is empty too and would otherwise be
        // listed as a widget.
        if (action->isSeparator())
            list << QStringLiteral("-");
        else if (action->text().isEmpty())
            list << QStringLiteral("[widget]");
        else
            list << action->text();
    }
    return list;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so each row starts with a new host
// window.
class TestDetailMoreMenu : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Parent of every menu here. A failed check returns before the test's own delete, and
    // resetting the host in cleanup() then destroys the leftover menu.
    std::unique_ptr<QWidget> m_host;

    // Runs the menu as the detail screen does; during exec, inside() runs and closes it.
    void execWith(DetailMoreMenu *menu, const std::function<void()> &inside)
    {
        bool ran = false;
        // exec() blocks in its own event loop, so the callback has to be queued beforehand and
        // runs once that loop spins. It can capture locals by reference because they live until
        // exec() has returned.
        QTimer::singleShot(0, menu, [&] {
            if (QTest::qWaitForWindowExposed(menu))
                inside();
            ran = true;
            // A failed check inside the callback returns only from the callback, so control still
            // gets here and the menu is closed; otherwise exec() would keep waiting. A click may
            // already have closed it.
            if (menu->isVisible())
                menu->close();
        });
        menu->exec(m_host->mapToGlobal(QPoint(200, 40)));
        QVERIFY(ran);
    }

    // Stores a record and, if asked, a single sentence as its transcript. Id "e" gives the remote
    // id "c-e" and the sentence id "e_1".
    void storeRecord(const QString &id, int type, int onlyRecord, bool sentences)
    {
        RecordEntity r = record(id, 1000);
        r.RECORDTYPE = type;
        r.ONLYRECORD = onlyRecord;
        r.REMOTEID = QStringLiteral("c-") + id;
        records().insertList({r});
        if (sentences) {
            SentenceEntity s;
            s.RECORDID = id;
            s.SENTENCEID = QStringLiteral("1");
            s.ID = id + QStringLiteral("_1");
            s.CONTENT = QStringLiteral("hello");
            Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList({s});
        }
    }

private slots:
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        clear(m_cloud);
        // The setting lives in a singleton and would carry over from one row to the next.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::MaterialWidthType), QString());
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    void cleanup()
    {
        m_cloud.releaseHeld();
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        // The service is a singleton, so it is shut down here while m_cloud, a member of this
        // object, still exists.
        AsrOfflineService::instance()->shutdown();
        ToastSink::install(nullptr);
    }

    void entriesFollowTheRecord_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("onlyRecord");
        QTest::addColumn<bool>("sentences");
        QTest::addColumn<bool>("offlineJob");
        QTest::addColumn<bool>("role");
        QTest::addColumn<bool>("translate");
        // In these rows Translate needs type 3 and a transcript; Distinguish speaker also needs
        // onlyRecord to be 0 and no offline job.
        QTest::newRow("scene record with a transcript") << 3 << 0 << true << false << true << true;
        QTest::newRow("no transcript") << 3 << 0 << false << false << false << false;
        QTest::newRow("offline job in flight") << 3 << 0 << true << true << false << true;
        QTest::newRow("audio only") << 3 << 1 << true << false << false << true;
        QTest::newRow("type 5 with a transcript") << 5 << 0 << true << false << false << false;
        QTest::newRow("type 4, no transcript, job in flight") << 4 << 0 << false << true << false << false;
    }
    void entriesFollowTheRecord()
    {
        QFETCH(int, type);
        QFETCH(int, onlyRecord);
        QFETCH(bool, sentences);
        QFETCH(bool, offlineJob);
        QFETCH(bool, role);
        QFETCH(bool, translate);
        // Each row gets its own id, such as "m3011" for type 3 with a transcript and a job, so a
        // job from one row is not taken for another's.
        const QString id = QStringLiteral("m%1%2%3%4").arg(type).arg(onlyRecord).arg(sentences).arg(offlineJob);
        storeRecord(id, type, onlyRecord, sentences);
        if (offlineJob) {
            // The job's first request never comes back, so it stays in flight.
            m_cloud.reply(kOfflinePath, CloudReply::noReply());
            AsrOfflineService *service = AsrOfflineService::instance();
            service->addTask(AsrTaskEntity(id, QStringLiteral("en-US"), -1));
            // The direct connection runs doWork before invokeMethod returns, so the task can be
            // checked right after. The call also yields false if no such method can be invoked.
            QVERIFY(QMetaObject::invokeMethod(service, "doWork", Qt::DirectConnection));
            QVERIFY(service->hasTask(id));
        }
        auto *menu = new DetailMoreMenu(m_host.get());
        menu->setRecordId(id);
        // The list is the same for every row: entries that don't apply are disabled, not removed,
        // so positions stay fixed.
        QCOMPARE(entries(menu),
                 (QStringList{"Distinguish speaker", "Translate", "Move group", "Page width", "-", "[widget]"}));
        QCOMPARE(menu->roleAction()->isEnabled(), role);
        QVERIFY(sameIcon(menu->roleAction()->icon(), image(role ? "ic_role_w.png" : "ic_role_w_d.png")));
        QCOMPARE(menu->translateAction()->isEnabled(), translate);
        QVERIFY(
            sameIcon(menu->translateAction()->icon(), image(translate ? "ic_trans_to_w.png" : "ic_trans_to_w_d.png")));
        QCOMPARE(menu->translateAction()->toolTip(),
                 translate ? QStringLiteral("Translate") : QStringLiteral("No content"));
        for (QAction *action : menu->actions()) {
            if (action != menu->roleAction() && action != menu->translateAction())
                QVERIFY(action->isEnabled());
        }
        QVERIFY(sameIcon(menu->pageWidthMenu()->icon(), image("ic_group_more.png")));
        QVERIFY(sameIcon(menu->actions().at(2)->icon(), image("ic_group_edit.png")));

        execWith(menu, [menu] {
            QCOMPARE(menu->size(), QSize(192, 200));
            const QImage grab = WidgetGrab::grab(menu, QStringLiteral("menu"));
            QVERIFY(WidgetGrab::hasContent(grab));
            // The panel right of the second entry's text, and the red text of the last entry.
            QVERIFY(WidgetGrab::near(grab, QPoint(150, 4 + 36 + 18), QColor(0xEE, 0xEE, 0xEE)));
            // The longest entry's text ends at least 8 px before the panel's inner edge (its
            // 1 px border and 4 px padding).
            const QRect row = menu->actionGeometry(menu->roleAction());
            // Stays -1 if no ink is found, which the check after the loops rejects.
            int inkRight = -1;
            // Only the middle half of the row's height is scanned. A pixel counts as ink when it
            // is more than 24 away from the panel colour.
            for (int y = row.top() + row.height() / 4; y < row.bottom() - row.height() / 4; ++y) {
                for (int x = row.left(); x < menu->width(); ++x) {
                    if (WidgetGrab::distance(WidgetGrab::pixel(grab, QPoint(x, y)), QColor(0xEE, 0xEE, 0xEE)) > 24)
                        inkRight = qMax(inkRight, x);
                }
            }
            // With the 192 px width checked above, the last ink may be at x = 192 - 5 - 8 = 179.
            QVERIFY2(inkRight > 0 && inkRight <= menu->width() - 5 - 8, qPrintable(QString::number(inkRight)));
            // The label sits inside the entry's widget, so its origin is mapped to menu
            // coordinates to match the grab.
            auto *text = menu->findChild<ClickWidget *>(QStringLiteral("widget"))->findChild<QLabel *>();
            const QRect area(text->mapTo(menu, QPoint(0, 0)), text->size());
            bool red = false;
            // One reddish pixel on the label's horizontal midline is enough, and the scan stops
            // there.
            for (int x = area.left(); x < area.right() && !red; ++x)
                red = WidgetGrab::near(grab, QPoint(x, area.center().y()), QColor(0xFF, 0x00, 0x00), 60);
            QVERIFY(red);
        });
        if (offlineJob)
            m_cloud.releaseHeld();
        delete menu;
    }

    void pageWidthIsCheckedFromTheSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("normal");
        QTest::addColumn<bool>("wide");
        // An empty value counts as Default, while an unknown one such as "2" leaves both entries
        // unchecked.
        QTest::newRow("none stored") << "" << true << false;
        QTest::newRow("default") << "0" << true << false;
        QTest::newRow("wide") << "1" << false << true;
        QTest::newRow("anything else") << "2" << false << false;
    }
    void pageWidthIsCheckedFromTheSetting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, normal);
        QFETCH(bool, wide);
        // Stored before the menu is built, since nothing tells the menu of a later change.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::MaterialWidthType), stored);
        DetailMoreMenu menu(m_host.get());
        QMenu *width = menu.pageWidthMenu();
        QCOMPARE(width->objectName(), QStringLiteral("pageWidthMenu"));
        QCOMPARE(width->size(), QSize(178, 88));
        QCOMPARE(entries(width), (QStringList{"Default", "Wide"}));
        QCOMPARE(width->actions().at(0)->isChecked(), normal);
        QCOMPARE(width->actions().at(1)->isChecked(), wide);
    }

    void aWidthIsStoredBeforeTheSignal_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("wide") << 1;
        QTest::newRow("default") << 0;
    }
    void aWidthIsStoredBeforeTheSignal()
    {
        QFETCH(int, entry);
        // Starts from the opposite value, so a signal sent before the store would be seen as "1 0"
        // instead of "1 1".
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::MaterialWidthType), entry == 1 ? "0" : "1");
        auto *menu = new DetailMoreMenu(m_host.get());
        QStringList seen;
        // Sender and receiver share a thread, so the lambda runs during the emit and reads the
        // setting as it is at that moment.
        connect(menu, &DetailMoreMenu::sg_materialWidthChange, this, [&seen](int type) {
            seen << QStringLiteral("%1 %2").arg(type).arg(
                VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::MaterialWidthType)));
        });
        execWith(menu, [menu, entry] {
            // Activating the submenu's action opens it, but it may not be visible at once, hence
            // the retrying check.
            menu->setActiveAction(menu->pageWidthMenu()->menuAction());
            QMenu *width = menu->pageWidthMenu();
            QTRY_VERIFY(width->isVisible());
            const QImage grab = WidgetGrab::grab(width, QStringLiteral("page width"));
            QVERIFY(WidgetGrab::hasContent(grab));
            QTest::mouseClick(width, Qt::LeftButton, {}, width->actionGeometry(width->actions().at(entry)).center());
        });
        // arg() replaces both %1 markers, giving "1 1" for Wide. Comparing the whole list also
        // rejects a second signal.
        QCOMPARE(seen, QStringList{QStringLiteral("%1 %1").arg(entry)});
        delete menu;
    }

    void entriesReportTheirChoice_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("signal");
        // The numbers are positions in actions(). Position 3 opens the width submenu and 4 is the
        // separator, so neither is listed.
        QTest::newRow("speakers") << 0 << "role";
        QTest::newRow("translate") << 1 << "translate";
        QTest::newRow("move group") << 2 << "move";
        QTest::newRow("delete") << 5 << "delete";
    }
    void entriesReportTheirChoice()
    {
        QFETCH(int, entry);
        QFETCH(QString, signal);
        // Type 3 with a transcript and no job enables both Distinguish speaker and Translate; a
        // click on a disabled entry would trigger nothing.
        storeRecord(QStringLiteral("e"), 3, 0, true);
        auto *menu = new DetailMoreMenu(m_host.get());
        menu->setRecordId(QStringLiteral("e"));
        QStringList seen;
        connect(menu, &DetailMoreMenu::sg_role, this, [&seen] { seen << QStringLiteral("role"); });
        connect(menu, &DetailMoreMenu::sg_trans2F, this, [&seen] { seen << QStringLiteral("translate"); });
        connect(menu, &DetailMoreMenu::sg_changeCategory, this, [&seen] { seen << QStringLiteral("move"); });
        connect(menu, &DetailMoreMenu::sg_delete, this, [&seen] { seen << QStringLiteral("delete"); });
        // Connected only so that an unexpected width signal would show up in the list.
        connect(menu, &DetailMoreMenu::sg_materialWidthChange, this, [&seen] { seen << QStringLiteral("width"); });
        bool closed = false;
        execWith(menu, [menu, entry, &closed] {
            QAction *action = menu->actions().at(entry);
            if (entry == 5) {
                auto *row = menu->findChild<ClickWidget *>(QStringLiteral("widget"));
                QVERIFY(row);
                QCOMPARE(row->height(), 36);
                // QTest delivers the click to the widget it is given without looking for a child
                // under the point, so the row must be clicked directly.
                QTest::mouseClick(row, Qt::LeftButton);
            } else {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            }
            // Recorded inside the callback, because execWith() closes a menu that is still open
            // and a later check could not tell the difference.
            closed = !menu->isVisible();
        });
        QCOMPARE(seen, QStringList{signal});
        QVERIFY(closed);
        delete menu;
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it.
NERBO_UI_TEST_MAIN(TestDetailMoreMenu)
#include "tst_detailmoremenu.moc"
