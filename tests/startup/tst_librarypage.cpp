/*
 * Checks how the record list drives the other parts of the library page. The cases emit the
 * list's, the detail's and the presenter manager's signals by hand and read the effect from the
 * detail's stacked layout, the AI panel and the main window. Records a, b and c are stored once
 * for user u1, while the pages are built before each case and torn down after it. Most effects are
 * compared straight after the emit, so they have to happen within the signal call; the window's
 * widening alone is waited for.
 */
#include "cloud/http/HttpService.h"
#include "core/settings/VorxSetting.h"
#include "startup/PresenterManager.h"
#include "store/db/Dbmanager.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "ui/HClickLabel.h"
#include "ui/main/MainView.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"

#include <QLabel>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStackedLayout>

// The library page as the program builds it: the presenter manager switches the main window
// to the record list, with the real list, AI panel and detail on the real store.
class TestLibraryPage : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    PresenterManager *m = PresenterManager::instance();

    MainView *window() const { return qobject_cast<MainView *>(m->view(QStringLiteral("MAIN"))); }
    MaterialView *library() const { return qobject_cast<MaterialView *>(m->view(QStringLiteral("MATERIAL"))); }
    MaterialListView *list() const { return qobject_cast<MaterialListView *>(m->view(QStringLiteral("MATERIALLIST"))); }
    // Index of the page the detail shows: 0 for a single record, 1 for no selection and 2 for
    // several, as the rows of selectionGivesThePages pin down.
    int detailPage() const { return library()->detailControl()->findChild<QStackedLayout *>()->currentIndex(); }

    void storeRecord(const QString &id)
    {
        RecordEntity r;
        r.ID = id;
        // The same id that initTestCase stores as the signed-in user, so the records belong to
        // that user.
        r.USERID = QStringLiteral("u1");
        r.REMOTEID = QStringLiteral("r-") + id;
        r.TITLE = QStringLiteral("Title ") + id;
        r.CREATETIME = QStringLiteral("1765800000000");
        r.UPDATETIME = r.UPDATETIMELOCAL = QStringLiteral("5");
        r.RECORDTYPE = 3;
        Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).insert(r);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(Dbmanager::instance()->init());
        VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), QStringLiteral("u1"));
        for (const char *id : {"a", "b", "c"})
            storeRecord(QLatin1String(id));
    }
    void init()
    {
        // Opens the main window on the device page first, then the record list inside the library
        // page. The checks below stop the case if the list, the page or its splitter was not made.
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("MATERIALLIST"), QStringLiteral("MATERIAL"));
        QVERIFY(library());
        QVERIFY(list());
        QVERIFY(library()->splitter());
    }
    void cleanup()
    {
        m->teardown();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        // The pages' cloud requests answer before the process ends, or their replies leak.
        QTRY_VERIFY_WITH_TIMEOUT(
                HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
    }

    void selectionGivesThePages_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("page");
        QTest::newRow("none") << QStringList{} << 1;
        QTest::newRow("one") << QStringList{"a"} << 0;
        QTest::newRow("three") << QStringList{"a", "b", "c"} << 2;
    }
    void selectionGivesThePages()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, page);
        emit list()->recordDetail(ids, QString());
        QCOMPARE(detailPage(), page);
        // Page 2 alone has its count label checked: three ids have to read "3".
        if (page == 2)
            QCOMPARE(library()->detailControl()->findChild<QLabel *>(QStringLiteral("countLabel"))->text(),
                     QStringLiteral("3"));
        // The AI panel follows the first id.
        auto *ai = qobject_cast<MaterialAIView *>(library()->aiView());
        // With no ids there is no first one to compare, so the "none" row leaves the AI panel
        // unchecked.
        if (!ids.isEmpty())
            QCOMPARE(ai->recordId(), ids.first());
    }

    void editModeCoversTheWindow()
    {
        emit list()->recordDetail({QStringLiteral("a")}, QString());
        auto *cover = window()->findChild<QWidget *>(QStringLiteral("edit-cover"));
        QVERIFY(cover);
        emit library()->detailControl()->sg_edit(true);
        // isHidden() looks at the cover's own state, so the check does not depend on whether the
        // windows above it are on screen.
        QVERIFY(!cover->isHidden());
        emit library()->detailControl()->sg_edit(false);
        QVERIFY(cover->isHidden());
    }

    void aiPanelWidensTheWindow()
    {
        // A maximised window has no room to grow, so it is put back to normal first. The starting
        // width is read after the resize, and the panel's own width has to be added to it.
        window()->showNormal();
        library()->resize(1000, 724);
        const int before = window()->width();
        emit library()->findChild<HClickLabel *>(QStringLiteral("detailAI"))->clicked();
        QVERIFY(library()->isAiOpen());
        QTRY_COMPARE(window()->width(), before + library()->aiView()->width());
    }

    void deliveredSignInEmptiesTheDetail()
    {
        emit list()->recordDetail({QStringLiteral("a")}, QString());
        QCOMPARE(detailPage(), 0);
        {
            // The counter-check: a delivery from another source with another text leaves the
            // record on page 0 and sends no sg_externalLabelHide. It shows that the signal counted
            // further down comes from the sign-in delivery.
            QSignalSpy untouched(library()->detailControl(), &MaterialDetailControl::sg_externalLabelHide);
            emit m->deliverData(QStringLiteral("settingview"), QStringLiteral("other"));
            QCOMPARE(detailPage(), 0);
            QCOMPARE(untouched.count(), 0);
        }
        auto *ai = qobject_cast<MaterialAIView *>(library()->aiView());
        // Moved off the summary by hand, as otherwise index 0 after the delivery would prove
        // nothing.
        ai->pageStack()->setCurrentIndex(1);
        QSignalSpy pages(library()->detailControl(), &MaterialDetailControl::sg_externalLabelHide);
        emit m->deliverData(QStringLiteral("loginview"), QStringLiteral("updatePanel"));
        // Back on the summary; the detail was emptied, so the list's reload selecting the same
        // record loads it in full instead of only re-highlighting it.
        QCOMPARE(ai->pageStack()->currentIndex(), 0);
        QVERIFY(pages.count() > 0);
    }
};

NERBO_UI_TEST_MAIN(TestLibraryPage)
#include "tst_librarypage.moc"
