/*
 * Assembles the library page from its list, detail and AI panel and checks how a selection or a
 * notice from another screen changes them. The tests mostly skip the list's rows: they write
 * records to the store and emit the list's recordDetail signal themselves, upon which the page
 * loads the record and picks the detail's page, its buttons and the state of the AI panel. Clicks
 * on buttons are likewise emitted as signals. A record must therefore be in the store before it is
 * selected, and selecting the record already shown just refreshes the highlight. Each test gets a
 * new page of 1200 x 724, which is destroyed before the cloud is waited for.
 */
#include "LibraryFixture.h"
#include "support/LogCapture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/DetailEditExitDialog.h"
#include "ui/material/ParagraphOneControl.h"
#include "ui/material/ParagraphTextControl.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/TitleLineEdit.h"
#include "ui/material/VoicePlayControl2.h"
#include "sync/offline/AsrOfflineService.h"
#include "usage/OpcodeManager.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"

#include <QAction>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedLayout>

#include <cmath>
#include <memory>

using namespace LibraryFixture;

// Start and end times of sentences, in ms.
using SentenceTimes = QList<QPair<int, int>>;

// The library page with the real list, detail and AI panel on a real store: the splitter,
// the AI panel's widths, the record-type rule, the notices of other screens, the edit cover,
// and the detail's pages and header.
class TestMaterialView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Owns the list and the AI panel as well once addSubView() has put them into its splitter; the
    // two raw pointers below are stale after the page is reset.
    std::unique_ptr<MaterialView> m_page;
    MaterialListView *m_list = nullptr;
    MaterialAIView *m_ai = nullptr;

    MaterialDetailControl *detail() { return m_page->detailControl(); }
    // Searched below the whole page, because the AI, edit and save buttons are reached by name
    // wherever the page places them. Null for an unknown name, which callers do not check.
    HClickLabel *button(const char *name) { return m_page->findChild<HClickLabel *>(QLatin1String(name)); }
    // The index of the detail's outer stack: 0 shows one record, 1 stands for no selection and 2
    // for several. What is shown inside page 0 is told by contentIndex() instead.
    int detailPage() { return detail()->findChild<QStackedLayout *>()->currentIndex(); }
    QWidget *detailChild(const char *name) { return detail()->findChild<QWidget *>(QLatin1String(name)); }
    // Sends the list's own signal with an empty keyword, so the ids need not be rows of the list
    // and may even be missing from the store.
    void select(const QStringList &ids) { emit m_list->recordDetail(ids, QString()); }
    // The numbers follow the order of the given times, not the times themselves: for "a" the first
    // pair becomes a_1 even if it starts last. This lets tests store sentences out of order.
    void sentences(const QString &id, const QList<QPair<int, int>> &times)
    {
        QList<SentenceEntity> list;
        int n = 0;
        for (const auto &t : times) {
            SentenceEntity s;
            s.RECORDID = id;
            s.SENTENCEID = QString::number(++n);
            s.ID = id + QLatin1Char('_') + s.SENTENCEID;
            s.PARAGRAPHID = QStringLiteral("1");
            // The store keeps times as text, so sorting has to happen on their numbers: as text
            // "10000" would come before "2000".
            s.STARTTIME = QString::number(t.first);
            s.ENDTIME = QString::number(t.second);
            s.CONTENT = QStringLiteral("Sentence %1.").arg(n);
            list << s;
        }
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(list);
    }
    // The word "remote" is a marker for a cloud id made from the record's own id, such as "r-a".
    // An empty string is stored as it is and makes a record the cloud does not know.
    void store(const QString &id, int type, int recycle = 0, const QString &address = QString(),
               const QString &remoteId = QStringLiteral("remote"), int onlyRecord = 0, bool cloudNewer = false)
    {
        // The time is the same for every record stored here, so tests must not expect an order by
        // time among them.
        RecordEntity r = record(id, 1765800000000, QStringLiteral("Title ") + id);
        r.REMOTEID = remoteId == QLatin1String("remote") ? QStringLiteral("r-") + id : remoteId;
        r.ONLYRECORD = onlyRecord;
        r.UPDATETIME = QStringLiteral("5");
        // Equal stamps mean that the local copy is up to date. With cloudNewer the local one is 4
        // against 5, and the detail shows the transcribing page instead of the text.
        r.UPDATETIMELOCAL = cloudNewer ? QStringLiteral("4") : QStringLiteral("5");
        r.RECORDTYPE = type;
        r.RECYCLE_FLAG = recycle;
        r.ADDRESS = address;
        records().insert(r);
    }

private slots:
    void initTestCase()
    {
        // The header's time is local time: pinned here.
        qputenv("TZ", "UTC");
        // Makes the C library read the variable set above; without the call it may go on using a
        // zone it has already looked up.
        tzset();
        QVERIFY(prepare(m_cloud));
    }
    void init()
    {
        clear(m_cloud);
        m_page = std::make_unique<MaterialView>();
        m_page->load();
        // Created without a parent and handed over below. load() comes first, since it builds the
        // splitter that takes them in.
        m_list = new MaterialListView;
        m_ai = new MaterialAIView;
        // The views are widgets and implement IBaseView at the same time. The cast picks the
        // interface part explicitly.
        m_page->addSubView(static_cast<IBaseView *>(m_list), QStringLiteral("MATERIALLIST"));
        m_page->addSubView(static_cast<IBaseView *>(m_ai), QStringLiteral("MATERIALAI"));
        m_list->setSpinnerHoldMs(0);
        // Answers the change check of the list's first load, as no presenter is attached. The hold
        // time was set to 0 before, so the spinner does not linger.
        m_list->onCheckSync(false, QString());
        m_page->resize(1200, 724);
        m_page->show();
    }
    void cleanup()
    {
        // The page goes first, so that answers still arriving while the cloud settles find no
        // widgets to update.
        m_page.reset();
        QVERIFY(m_cloud.settle());
    }

    void buildsTheSplitter()
    {
        // The order of the three parts, their limits and the state of a page on which nothing has
        // been selected yet.
        QSplitter *splitter = m_page->splitter();
        QVERIFY(splitter);
        QCOMPARE(splitter->count(), 3);
        // The casts give both sides the same pointer type, which QCOMPARE demands.
        QCOMPARE(splitter->widget(0), static_cast<QWidget *>(m_list));
        QCOMPARE(splitter->widget(1)->objectName(), QStringLiteral("detailBackgroundWidget"));
        QCOMPARE(splitter->widget(2), static_cast<QWidget *>(m_ai));
        QCOMPARE(splitter->handleWidth(), 1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!splitter->isCollapsible(i));
        // The three minimum widths add up to 300 + 664 + 360 = 1324 px, the region that the tests
        // of the AI panel probe pixel by pixel.
        QCOMPARE(m_list->minimumWidth(), 300);
        QCOMPARE(m_list->maximumWidth(), 480);
        QCOMPARE(m_ai->minimumWidth(), 360);
        QCOMPARE(m_ai->maximumWidth(), 500);
        QCOMPARE(detail()->minimumWidth(), 664);
        QCOMPARE(detail()->maximumWidth(), 816);
        // The panel starts closed with its button on offer. Edit and save stay hidden because
        // there is no transcript to edit.
        QVERIFY(m_ai->isHidden());
        QCOMPARE(button("detailAI")->toolTip(), QStringLiteral("nerbo AI"));
        QVERIFY(!button("detailAI")->isHidden());
        QVERIFY(button("detail-edit")->isHidden());
        QVERIFY(button("detail-save")->isHidden());
        // Mode 1 lifts the detail's maximum to 9999, which amounts to no limit on usual screens,
        // and mode 0 brings 816 back.
        m_page->on_panelChange(1);
        QCOMPARE(detail()->maximumWidth(), 9999);
        m_page->on_panelChange(0);
        QCOMPARE(detail()->maximumWidth(), 816);
    }

    void openingTheAiPanelAsksForWidth_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("panelWidth"); // 0: as laid out
        QTest::addColumn<bool>("grows");
        // The border lies between 1324 and 1325 px: below it the page asks the window to grow by
        // the panel's width, from it on the panel finds room inside.
        QTest::newRow("1324 px is too narrow") << 1324 << 0 << true;
        QTest::newRow("1325 px fits") << 1325 << 0 << false;
        QTest::newRow("a wider panel") << 1000 << 420 << true;
    }
    void openingTheAiPanelAsksForWidth()
    {
        QFETCH(int, pageWidth);
        QFETCH(int, panelWidth);
        QFETCH(bool, grows);
        m_page->resize(pageWidth, 724);
        QCOMPARE(m_page->width(), pageWidth);
        // The panel is still hidden here, so the splitter does not lay it out and the width of 420
        // stands until it is opened.
        if (panelWidth > 0)
            m_ai->resize(panelWidth, m_ai->height());
        QSignalSpy panel(m_page.get(), &MaterialView::sg_addPanel);
        // The signal is emitted directly, which reaches the page's handler without a mouse event
        // or an active window.
        emit button("detailAI")->clicked();
        QVERIFY(!m_ai->isHidden());
        QVERIFY(button("detailAI")->isHidden());
        QVERIFY(m_page->isAiOpen());
        QCOMPARE(panel.count(), 1);
        // The number sent is the panel's width when the window has to grow and a plain 1 when it
        // fits. The receiver can tell a request for pixels from a mere notice by this.
        QCOMPARE(panel.at(0).at(0).toInt(), grows ? m_ai->width() : 1);
        QCOMPARE(m_page->grewForAi(), grows);
        emit m_ai->sg_return();
        QVERIFY(m_ai->isHidden());
        QVERIFY(!m_page->isAiOpen());
        QCOMPARE(panel.count(), 2);
        // The return gives back what the opening took.
        if (grows)
            QCOMPARE(panel.at(0).at(0).toInt(), panelWidth > 0 ? panelWidth : 360);
        // Opening with 420 is undone by -420 and opening with 1 by -1. A return that gave back
        // another width would leave the window a little wider or narrower after each use.
        QCOMPARE(panel.at(1).at(0).toInt(), grows ? -panel.at(0).at(0).toInt() : -1);
    }

    void resizeTurnsTheReturnIntoMinusOne()
    {
        // Too narrow for the panel, so opening it asks for growth and the page remembers that it
        // did.
        m_page->resize(1000, 724);
        emit button("detailAI")->clicked();
        QVERIFY(m_page->grewForAi());
        // A later resize to a width with room for the panel drops that memory. The window has its
        // new size for another reason, so closing must not shrink it by 360 px: -1 is sent instead
        // of the width.
        m_page->resize(1400, 724);
        QVERIFY(!m_page->grewForAi());
        QSignalSpy panel(m_page.get(), &MaterialView::sg_addPanel);
        emit m_ai->sg_return();
        QCOMPARE(panel.count(), 1);
        QCOMPARE(panel.at(0).at(0).toInt(), -1);
    }

    // The page shown again with the AI panel open: too narrow below 1324 px.
    void showingThePageAgainWithThePanelOpen_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("asked"); // 0: nothing sent
        // The limit is one pixel lower than on opening: 1324 px fits here, while
        // openingTheAiPanelAsksForWidth() has it as too narrow.
        QTest::newRow("1323 px is too narrow") << true << 1323 << -1;
        QTest::newRow("1324 px fits") << true << 1324 << 1;
        QTest::newRow("panel closed") << false << 1000 << 0;
    }
    void showingThePageAgainWithThePanelOpen()
    {
        QFETCH(bool, open);
        QFETCH(int, pageWidth);
        QFETCH(int, asked);
        // Opened with plenty of room first and narrowed afterwards, so the page's width is the one
        // thing that differs between the rows of the table.
        m_page->resize(1400, 724);
        if (open)
            emit button("detailAI")->clicked();
        m_page->resize(pageWidth, 724);
        QSignalSpy panel(m_page.get(), &MaterialView::sg_addPanel);
        // Answers 1 if the open panel can be shown and -1 if it has to be hidden. With a closed
        // panel there is nothing to report and no signal goes out.
        m_page->on_CanShowAiView();
        QCOMPARE(panel.count(), asked != 0 ? 1 : 0);
        if (asked != 0)
            QCOMPARE(panel.at(0).at(0).toInt(), asked);
        // The button is the panel's counterpart: it is hidden exactly while the panel shows, so
        // there is a way to bring the panel back when it was hidden.
        const bool shown = open && asked > 0;
        QCOMPARE(!m_ai->isHidden(), shown);
        QCOMPARE(button("detailAI")->isHidden(), shown);
        // Hidden for lack of width, the panel stays open for the next selection.
        QCOMPARE(m_page->isAiOpen(), open);
    }

    void theStoredWidthTypeSetsTheDetailsMaximum_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("maximum");
        QTest::newRow("narrow") << "0" << 816;
        QTest::newRow("wide") << "1" << 9999;
    }
    void theStoredWidthTypeSetsTheDetailsMaximum()
    {
        QFETCH(QString, type);
        QFETCH(int, maximum);
        // Set before the page is built, because load() reads it. This test uses a page of its own,
        // as the one from init() has been loaded already.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::MaterialWidthType), type);
        MaterialView page;
        page.load();
        // Restored before the comparison: a failing QCOMPARE returns from the function and would
        // leave the wide setting to the tests that follow.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::MaterialWidthType), QStringLiteral("0"));
        QCOMPARE(page.detailControl()->maximumWidth(), maximum);
    }

    // The settings page's notice asks for the groups and the cloud's list, and reloads.
    void theSettingsNoticeRefreshesTheList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("runs");
        // Name and data both have to match exactly, including case; the two other rows change one
        // of them at a time.
        QTest::newRow("settings") << "settingview" << "updatePanel" << true;
        QTest::newRow("other data") << "settingview" << "update" << false;
        QTest::newRow("other case") << "SettingView" << "updatePanel" << false;
    }
    void theSettingsNoticeRefreshesTheList()
    {
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(bool, runs);
        // The list is loaded while the store is empty and the record added afterwards, so it can
        // appear in the detail just by a further reload.
        m_list->reloadList();
        store(QStringLiteral("late"), 3);
        QSignalSpy cloudList(m_list, &MaterialListView::httpRecordList);
        // Counted before the notice, so that requests made earlier in this test are not taken for
        // its effect.
        const int before = m_cloud.requestCount();
        m_page->onPresentDeliverData(name, data);
        QCOMPARE(cloudList.count(), runs ? 1 : 0);
        // A request that should come is waited for. One that should not come cannot be, so 100 ms
        // are given in which it would show up.
        if (runs)
            QVERIFY(m_cloud.waitForRequests(before + 1));
        else
            QTest::qWait(100);
        QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/transfer/record/category")).size(), runs ? 1 : 0);
        // The reload selects the first row and announces it, which carries the new record into the
        // detail. Without the notice the detail still has no record.
        QCOMPARE(detail()->getRecordId(), runs ? QStringLiteral("late") : QString());
    }

    void recordTypeRule_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("aiEnabled");
        QTest::addColumn<bool>("editEnabled");
        // Types 3 and 0 allow both the AI and editing, type 5 allows editing alone and type 6
        // neither.
        QTest::newRow("type 3") << 3 << true << true;
        QTest::newRow("type 5") << 5 << false << true;
        QTest::newRow("type 6") << 6 << false << false;
        QTest::newRow("type 0") << 0 << true << true;
    }
    void recordTypeRule()
    {
        QFETCH(int, type);
        QFETCH(bool, aiEnabled);
        QFETCH(bool, editEnabled);
        // Start from the opposite state, with the AI panel open.
        store(QStringLiteral("other"), aiEnabled ? 6 : 3);
        select({QStringLiteral("other")});
        m_page->resize(1400, 724);
        // Emitting the signal opens the panel even while the button is disabled, as it is after a
        // record of type 6; a mouse click would be ignored there.
        emit button("detailAI")->clicked();
        QVERIFY(m_page->isAiOpen());
        store(QStringLiteral("r1"), type);
        QSignalSpy panel(m_page.get(), &MaterialView::sg_addPanel);
        select({QStringLiteral("r1")});
        QCOMPARE(button("detailAI")->isEnabled(), aiEnabled);
        QCOMPARE(button("detail-edit")->isEnabled(), editEnabled);
        // A disabled AI closes the open panel; an enabled one leaves it open.
        QCOMPARE(m_page->isAiOpen(), aiEnabled);
        QCOMPARE(m_ai->isHidden(), !aiEnabled);
        // Closing the panel is reported once. The page is 1400 px wide and never had to grow for
        // the panel, so the number is -1 and not its width.
        QCOMPARE(panel.count(), aiEnabled ? 0 : 1);
        if (!aiEnabled)
            QCOMPARE(panel.at(0).at(0).toInt(), -1);
    }

    void deliveredNotices_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("runs");
        // Again an exact match of both texts. The sign-in clears what the previous user had open;
        // the other rows must leave the page as it is.
        QTest::newRow("sign-in") << "loginview" << "updatePanel" << true;
        QTest::newRow("other data") << "loginview" << "update" << false;
        QTest::newRow("other case") << "LoginView" << "updatePanel" << false;
        QTest::newRow("other screen") << "recordview" << "updatePanel" << false;
    }
    void deliveredNotices()
    {
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(bool, runs);
        store(QStringLiteral("r1"), 3);
        select({QStringLiteral("r1")});
        QCOMPARE(detailPage(), 0);
        // Moved off its first page, so that the reset to page 0 can be seen.
        m_ai->pageStack()->setCurrentIndex(1);
        // Gone from the store, so the list's reload after a sign-in selects nothing.
        records().remove(QStringLiteral("r1"));
        m_page->onPresentDeliverData(name, data);
        // After the sign-in the detail shows its page without a selection, the AI button is gone
        // and the AI panel is back on its first page.
        QCOMPARE(detailPage(), runs ? 1 : 0);
        QCOMPARE(button("detailAI")->isHidden(), runs);
        QCOMPARE(m_ai->pageStack()->currentIndex(), runs ? 0 : 1);
    }

    void coverBlocksTheHeader()
    {
        // The cover lies over the header while a transcript is edited. It is there from the start,
        // hidden, with the detail's width and a height of 88 px.
        auto *cover = detail()->findChild<ClickWidget *>(QStringLiteral("detail-edit-cover"));
        QVERIFY(cover);
        QVERIFY(cover->isHidden());
        QCOMPARE(cover->geometry(), QRect(0, 0, detail()->width(), 88));
        // A click on the cover gives a reason instead of doing nothing: the red toast asks to save
        // or leave first.
        emit cover->clicked();
        QCOMPARE(toast(), QStringLiteral("red Save or exit the edit mode first"));
    }

    void detailPagesFollowTheSelection()
    {
        // The address looks like HTML. A label left to guess its format would take it for markup
        // and load a picture, so the text must come out literally.
        store(QStringLiteral("a"), 3, 0, QStringLiteral("<img src=x>"));
        store(QStringLiteral("b"), 3);
        store(QStringLiteral("c"), 3);
        // Sent once per change of page: true for no record, false for a single one and true for
        // several.
        QSignalSpy labels(detail(), &MaterialDetailControl::sg_externalLabelHide);
        select({});
        QCOMPARE(detailPage(), 1);
        QVERIFY(detail()->getRecordId().isEmpty());
        select({QStringLiteral("a")});
        QCOMPARE(detailPage(), 0);
        QCOMPARE(detail()->getRecordId(), QStringLiteral("a"));
        auto *place = detail()->findChild<QLabel *>(QStringLiteral("placeLabel"));
        QCOMPARE(place->text(), QStringLiteral("<img src=x>"));
        QCOMPARE(place->textFormat(), Qt::PlainText);
        select({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QCOMPARE(detailPage(), 2);
        QCOMPARE(detail()->findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("3"));
        QCOMPARE(labels.count(), 3);
        QCOMPARE(labels.at(0).at(0).toBool(), true);
        QCOMPARE(labels.at(1).at(0).toBool(), false);
        QCOMPARE(labels.at(2).at(0).toBool(), true);
        // A missing record changes nothing but the selection kept.
        select({QStringLiteral("a")});
        // The record cannot be loaded, so the id shown stays "a", while the selection itself
        // already holds "nosuch". The two getters may differ after this.
        select({QStringLiteral("nosuch")});
        QCOMPARE(detail()->getRecordId(), QStringLiteral("a"));
        QCOMPARE(detail()->getRecordIds(), QStringList{QStringLiteral("nosuch")});
    }

    void sameRecordOnlyReHighlights()
    {
        store(QStringLiteral("a"), 3);
        select({QStringLiteral("a")});
        QSignalSpy search(detail(), &MaterialDetailControl::sg_refreshSearch);
        QSignalSpy labels(detail(), &MaterialDetailControl::sg_externalLabelHide);
        // Emitted directly because select() sends an empty keyword. The record is already shown,
        // so the keyword goes on to the transcript and the page is not built again.
        emit m_list->recordDetail({QStringLiteral("a")}, QStringLiteral("word"));
        QCOMPARE(search.count(), 1);
        QCOMPARE(search.at(0).at(0).toString(), QStringLiteral("word"));
        // No label signal means that the record was not loaded a second time, which would also
        // lose the scroll position and the playback.
        QCOMPARE(labels.count(), 0);
    }

    // The multi-selection page hides the edit button and forgets the transcript: coming back
    // to the record shown before it builds that record again instead of only re-highlighting,
    // and a record that cannot be read leaves the page it finds.
    void backFromTheMultiSelectionTheRecordIsShownAgain()
    {
        store(QStringLiteral("a"), 3);
        store(QStringLiteral("b"), 3);
        // With sentences the record has a transcript, and this is what makes the edit button
        // appear.
        sentences(QStringLiteral("a"), {{0, 1000}, {1000, 2000}});
        select({QStringLiteral("a")});
        QCOMPARE(detailPage(), 0);
        QVERIFY(!button("detail-edit")->isHidden());
        select({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(detailPage(), 2);
        QVERIFY(button("detail-edit")->isHidden());
        // The failed load must leave the multi-selection page in place with the edit button
        // hidden, and must not let the return to "a" below count as unchanged.
        select({QStringLiteral("nosuch")});
        QCOMPARE(detailPage(), 2);
        QVERIFY(button("detail-edit")->isHidden());
        // Set up this late so that it counts the return alone. One signal with false shows a full
        // build; sameRecordOnlyReHighlights() expects none for a record still on show.
        QSignalSpy labels(detail(), &MaterialDetailControl::sg_externalLabelHide);
        select({QStringLiteral("a")});
        QCOMPARE(detailPage(), 0);
        QCOMPARE(detail()->getRecordId(), QStringLiteral("a"));
        QVERIFY(!button("detail-edit")->isHidden());
        QCOMPARE(labels.count(), 1);
        QCOMPARE(labels.at(0).at(0).toBool(), false);
    }

    void multiSelectionFollowsItsOwnRecords()
    {
        // The one recycled record here. It is selected first, so that its state is what the
        // multi-selection could wrongly take over.
        store(QStringLiteral("gone"), 3, 1);
        store(QStringLiteral("a"), 3);
        store(QStringLiteral("b"), 3);
        select({QStringLiteral("gone")});
        // isVisibleTo() asks whether the widget would show if the detail did, so the result does
        // not hang on the window being on screen.
        QVERIFY(detailChild("recycleActions")->isVisibleTo(detail()));
        select({QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(detailChild("multiActions")->isVisibleTo(detail()));
        QVERIFY(!detailChild("multiRecycleActions")->isVisibleTo(detail()));
        // The same id twice makes a selection of two, and both are recycled: restore and delete
        // take the place of the actions for live records.
        select({QStringLiteral("gone"), QStringLiteral("gone")});
        QVERIFY(!detailChild("multiActions")->isVisibleTo(detail()));
        QVERIFY(detailChild("multiRecycleActions")->isVisibleTo(detail()));
    }

    void remainTime_data()
    {
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<QString>("expected");
        // Now is 2026-12-15 09:00 local time.
        QTest::newRow("unknown") << qint64(-1) << QString();
        // 09:00 plus 3 hours and 5 minutes is 12:05 on the same day.
        QTest::newRow("later today") << qint64(3 * 3600000 + 5 * 60000)
                                     << QStringLiteral("Permanently deleted after 12:05 today");
        // 09:00 plus 20 hours is 05:00 on the next day. Less than 24 hours have passed, so the
        // calendar day decides and not the distance.
        QTest::newRow("tomorrow") << qint64(20 * 3600000) << QStringLiteral("Permanently deleted after 05:00 tomorrow");
        // The 59 minutes are dropped and not rounded up to an eighth hour.
        QTest::newRow("days") << qint64(3 * 86400000LL + 7 * 3600000 + 59 * 60000)
                              << QStringLiteral("Permanently deleted after 3 days and 7 hours");
        // A time five days back is raised to now, so the text gives 09:00 today and no negative
        // span.
        QTest::newRow("past") << qint64(-5 * 86400000LL) << QStringLiteral("Permanently deleted after 09:00 today");
    }
    void remainTime()
    {
        QFETCH(qint64, offsetMs);
        QFETCH(QString, expected);
        // The current time is passed in, which keeps the expected texts independent of the day the
        // test runs.
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
        const QString at = offsetMs == -1 ? QStringLiteral("0") : QString::number(now.toMSecsSinceEpoch() + offsetMs);
        QCOMPARE(MaterialDetailControl::formatRemainTime(at, now), expected);
    }

    void contentPages_data()
    {
        QTest::addColumn<int>("onlyRecord");
        QTest::addColumn<bool>("withSentences");
        QTest::addColumn<bool>("cloudNewer");
        QTest::addColumn<int>("page");
        // Four contents of the page for one record: 0 the transcript, 1 a recording that was never
        // transcribed, 2 no text, 3 a transcription under way.
        QTest::newRow("transcript") << 0 << true << false << 0;
        // The record's own flag outweighs the sentences in the store: they are there and still not
        // shown.
        QTest::newRow("recorded only, with sentences") << 1 << true << false << 1;
        QTest::newRow("no text") << 0 << false << false << 2;
        // Sentences exist, but the cloud has a newer copy, so the old text is held back until that
        // has been fetched.
        QTest::newRow("cloud copy newer") << 0 << true << true << 3;
    }
    void contentPages()
    {
        QFETCH(int, onlyRecord);
        QFETCH(bool, withSentences);
        QFETCH(bool, cloudNewer);
        QFETCH(int, page);
        store(QStringLiteral("a"), 3, 0, QString(), QStringLiteral("remote"), onlyRecord, cloudNewer);
        if (withSentences)
            sentences(QStringLiteral("a"), {{5000, 7000}, {1000, 3000}, {3000, 4000}});
        // The three sentences are stored out of order. The last check needs them sorted by start.
        select({QStringLiteral("a")});
        QCOMPARE(detail()->contentIndex(), page);
        QCOMPARE(button("detail-edit")->isHidden(), page != 0);
        // Reads as a condition: on page 1 the button has to show, on the other pages the check
        // passes either way.
        QVERIFY(detailChild("transcribeButton")->isVisibleTo(detail()) || page != 1);
        QStringList ranges;
        for (const ValueRange &r : detail()->voiceRanges())
            ranges << QStringLiteral("%1-%2").arg(r.start()).arg(r.end());
        // Ranges for the playback are filled with the transcript alone. On the other pages they
        // must be empty, even if the store has sentences.
        const bool filled = withSentences && page == 0;
        QCOMPARE(ranges.join(QLatin1Char(' ')), filled ? QStringLiteral("1000-3000 3000-4000 5000-7000") : QString());
    }

    // The playback's sentence times: by start, then end, whatever the ends hold.
    void sentenceTimesSortByStartThenEnd_data()
    {
        QTest::addColumn<SentenceTimes>("times");
        QTest::addColumn<QString>("sorted");
        QTest::newRow("well formed") << SentenceTimes{{5000, 7000}, {1000, 3000}, {3000, 4000}}
                                     << "1000-3000 3000-4000 5000-7000";
        // With equal starts the end decides: 1000-2000 comes before 1000-3000, although it was
        // stored after it.
        QTest::newRow("equal starts") << SentenceTimes{{1000, 3000}, {1000, 2000}, {0, 500}}
                                      << "0-500 1000-2000 1000-3000";
        // Two identical ranges stay two; sorting must neither merge them nor depend on telling
        // them apart.
        QTest::newRow("equal times") << SentenceTimes{{2000, 2000}, {2000, 2000}, {1000, 1000}}
                                     << "1000-1000 2000-2000 2000-2000";
        // Overlaps are legal. The order goes by start, and a range is not shortened to make room
        // for its neighbour.
        QTest::newRow("overlapping") << SentenceTimes{{2000, 6000}, {0, 5000}, {1000, 3000}}
                                     << "0-5000 1000-3000 2000-6000";
        // Each end of 0 lies before its start. An order that treats a range as a span could
        // contradict itself on these, so starts have to be compared as plain numbers.
        QTest::newRow("no end times") << SentenceTimes{{3000, 0}, {1000, 0}, {2000, 0}}
                                      << "1000-0 2000-0 3000-0";
    }
    void sentenceTimesSortByStartThenEnd()
    {
        QFETCH(SentenceTimes, times);
        QFETCH(QString, sorted);
        store(QStringLiteral("a"), 3);
        sentences(QStringLiteral("a"), times);
        select({QStringLiteral("a")});
        QCOMPARE(detail()->contentIndex(), 0);
        QStringList ranges;
        // The ranges are joined to one text, so a failure shows the whole order at once and not
        // just the first wrong entry.
        for (const ValueRange &r : detail()->voiceRanges())
            ranges << QStringLiteral("%1-%2").arg(r.start()).arg(r.end());
        QCOMPARE(ranges.join(QLatin1Char(' ')), sorted);
    }

    // A cloud transcript stores "0" for every missing end time; long ones must load.
    void manySentencesWithoutEndTimesLoad_data()
    {
        QTest::addColumn<int>("count");
        // The same kind of data in three lengths: a sort with a contradictory comparison may pass
        // on short lists and go wrong, or out of bounds, on longer ones.
        QTest::newRow("17") << 17;
        QTest::newRow("64") << 64;
        QTest::newRow("1000") << 1000;
    }
    void manySentencesWithoutEndTimesLoad()
    {
        QFETCH(int, count);
        QList<QPair<int, int>> times;
        // Scatters the starts without random numbers: for a count of 17 they begin 1162, 162,
        // 7081. 7919 and 1000 share no factor, so no start repeats within these counts.
        for (int i = 0; i < count; ++i)
            times << qMakePair((count - i) * 1000 % 7919, 0);
        store(QStringLiteral("a"), 3);
        sentences(QStringLiteral("a"), times);
        select({QStringLiteral("a")});
        QCOMPARE(detail()->voiceRanges().size(), count);
        // Checks neighbours, which is enough to prove the whole list sorted; the size above shows
        // that no sentence was lost.
        for (int i = 1; i < count; ++i)
            QVERIFY(detail()->voiceRanges().at(i - 1).start() <= detail()->voiceRanges().at(i).start());
    }

    void editModeEntersAndLeaves()
    {
        store(QStringLiteral("a"), 3);
        // Editing needs a transcript: without sentences the edit button would stay hidden.
        sentences(QStringLiteral("a"), {{0, 1000}, {1000, 2000}});
        select({QStringLiteral("a")});
        HClickLabel *edit = button("detail-edit");
        QVERIFY(!edit->isHidden());
        auto *cover = detail()->findChild<ClickWidget *>(QStringLiteral("detail-edit-cover"));
        QSignalSpy edits(m_page.get(), &MaterialView::sg_edit);
        emit edit->clicked();
        // Entering swaps the content to page 4, turns the button into the exit, lays the cover
        // over the header and hides the AI button. Leaving has to undo all of it.
        QVERIFY(detail()->isEditMode());
        QCOMPARE(detail()->contentIndex(), 4);
        QCOMPARE(edit->toolTip(), QStringLiteral("Exit edit"));
        QVERIFY(edit->styleSheet().contains(QLatin1String("ic_detail_edit_out.png")));
        QVERIFY(!cover->isHidden());
        QVERIFY(button("detailAI")->isHidden());
        QCOMPARE(toast(), QStringLiteral("dark Enter edit mode"));
        // The covered title takes no click.
        auto *title = detail()->findChild<TitleLineEdit *>(QStringLiteral("line_title"));
        // The title lies deeper in the header's layout, so its centre is mapped into the detail
        // before childAt() is asked there.
        const QPoint titleAt = title->mapTo(detail(), title->rect().center());
        // childAt() gives the topmost child at the point. The cover must be stacked above the
        // title and not just be visible somewhere.
        QCOMPARE(detail()->childAt(titleAt), static_cast<QWidget *>(cover));
        // Esc anywhere in the program leaves an unchanged edit at once.
        QAction *escape = edit->actions().value(0);
        QVERIFY(escape);
        QCOMPARE(escape->shortcut(), QKeySequence(Qt::Key_Escape));
        escape->trigger();
        QVERIFY(!detail()->isEditMode());
        QCOMPARE(detail()->contentIndex(), 0);
        QVERIFY(cover->isHidden());
        QCOMPARE(edit->toolTip(), QStringLiteral("Edit"));
        QCOMPARE(toast(), QStringLiteral("dark Exit edit mode"));
        // One signal for entering with true and one for leaving with false; other parts of the
        // program follow the edit mode through these.
        QCOMPARE(edits.count(), 2);
        QCOMPARE(edits.at(0).at(0).toBool(), true);
        QCOMPARE(edits.at(1).at(0).toBool(), false);
        QVERIFY(!button("detailAI")->isHidden());
        // Outside edit mode Esc does nothing.
        escape->trigger();
        QVERIFY(!detail()->isEditMode());
        // The shortcut exists outside edit mode too, so its handler has to check the mode: no
        // third signal may come and the mode must not switch on.
        QCOMPARE(edits.count(), 2);
    }

    void changedEditsAskBeforeLeavingAndSave()
    {
        store(QStringLiteral("a"), 3);
        sentences(QStringLiteral("a"), {{0, 1000}, {1000, 2000}});
        select({QStringLiteral("a")});
        emit button("detail-edit")->clicked();
        QVERIFY(detail()->isEditMode());
        // Saving is offered after the first change, not on entering.
        QVERIFY(button("detail-save")->isHidden());
        QVERIFY(!detail()->editView()->paragraphWidgets().isEmpty());
        // Inserted into the text widget itself, as typing would do, so that the editor notices the
        // change through its own signals.
        detail()->editView()->paragraphWidgets().first()->insertPlainText(QStringLiteral("changed "));
        QVERIFY(detail()->editView()->isEdited());
        QVERIFY(!button("detail-save")->isHidden());

        // Leaving asks first; staying keeps edit mode.
        emit button("detail-edit")->clicked();
        // The question opens without blocking, so control returns here with the dialog open and
        // edit mode still on. It is kept for the end of the test.
        auto *ask = m_page->findChild<DetailEditExitDialog *>();
        QVERIFY(ask);
        QVERIFY(detail()->isEditMode());

        // Saving sends the edits and stays in edit mode until the answer. Other requests (a
        // batch of usage events, a refresh) may reach the cloud first: this one is waited for.
        const QString update = QStringLiteral("clientbizservice/transfer/content/update");
        // Shows that neither the change nor the attempt to leave has sent anything.
        QCOMPARE(m_cloud.requests(update).size(), 0);
        emit button("detail-save")->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(update).size(), 1, 10000);
        // Looked for within the joined events, since others may be recorded as well.
        QVERIFY(events().join(QLatin1Char(',')).contains(QLatin1String("K0027")));
        QVERIFY(detail()->isEditMode());

        // Confirming leaves edit mode although edits were made; the same button would otherwise
        // open the question again.
        emit ask->sg_confirm();
        QVERIFY(!detail()->isEditMode());
        QCOMPARE(detail()->contentIndex(), 0);
        QCOMPARE(toast(), QStringLiteral("dark Exit edit mode"));
    }

    void pictures()
    {
        store(QStringLiteral("live"), 3, 0, QStringLiteral("Harbour Street 4"));
        sentences(QStringLiteral("live"), {{0, 1000}, {1000, 2000}});
        store(QStringLiteral("only"), 3, 0, QString(), QStringLiteral("remote"), 1);
        store(QStringLiteral("empty"), 3);
        // A newer cloud copy, which gives the transcribing page for the picture of that name.
        store(QStringLiteral("newer"), 3, 0, QString(), QStringLiteral("remote"), 0, true);
        RecordEntity gone = record(QStringLiteral("gone"), 1765800000000, QStringLiteral("Recycled"));
        gone.REMOTEID = QStringLiteral("r-gone");
        gone.RECYCLE_FLAG = 1;
        // Counted from the real clock, as the page uses it. The hour on top of three days keeps
        // the text from falling to two days while the test runs.
        gone.REMAIN_TIME = QString::number(QDateTime::currentMSecsSinceEpoch() + 3 * 86400000LL + 3600000);
        records().insert(gone);
        m_page->resize(1400, 724);
        // Lets pending layout and paint work run before the picture is taken, then checks that
        // something was drawn and that the corner has the detail's ground colour.
        const auto shot = [this](const QString &name) {
            QCoreApplication::processEvents();
            const QImage image = WidgetGrab::grab(m_page.get(), name);
            QVERIFY2(WidgetGrab::hasContent(image), qPrintable(name));
            // The detail's own ground just inside its top left corner.
            const QPoint corner = detail()->mapTo(m_page.get(), QPoint(3, 3));
            QVERIFY2(WidgetGrab::near(image, corner, QColor(0xF9, 0xF9, 0xF9)), qPrintable(name));
        };
        select({});
        shot(QStringLiteral("empty-page"));
        select({QStringLiteral("live"), QStringLiteral("only"), QStringLiteral("empty")});
        shot(QStringLiteral("multi-page"));
        select({QStringLiteral("live")});
        shot(QStringLiteral("transcript"));
        emit button("detail-edit")->clicked();
        shot(QStringLiteral("edit-mode"));
        // Edit mode has to be left first, as the next selection is meant to show an ordinary page.
        detail()->exitEdit();
        select({QStringLiteral("only")});
        shot(QStringLiteral("recorded-only"));
        select({QStringLiteral("empty")});
        shot(QStringLiteral("no-text"));
        select({QStringLiteral("newer")});
        shot(QStringLiteral("transcribing"));
        select({QStringLiteral("gone")});
        shot(QStringLiteral("recycle-header"));
        // Compared up to the word "and" because the hours depend on the moment the page was
        // filled.
        QVERIFY(detail()->findChild<QLabel *>(QStringLiteral("remainLabel"))->text().startsWith(
            QLatin1String("Permanently deleted after 3 days and ")));
        select({QStringLiteral("live")});
        emit button("detailAI")->clicked();
        QCoreApplication::processEvents();
        const QImage open = WidgetGrab::grab(m_page.get(), QStringLiteral("ai-open"));
        QVERIFY(WidgetGrab::hasContent(open));
        // A handle belongs to the widget on its right, so number 2 is the line between the detail
        // and the AI panel. It is 1 px wide, hence the exact centre.
        QSplitterHandle *handle = m_page->splitter()->handle(2);
        const QPoint line = handle->mapTo(m_page.get(), handle->rect().center());
        QVERIFY(WidgetGrab::near(open, line, QColor(0xE5, 0xE5, 0xE5)));
        // Four pixels above the panel's lower edge in the middle, where the ground shows.
        const QPoint panel = m_ai->mapTo(m_page.get(), QPoint(m_ai->width() / 2, m_ai->height() - 4));
        QVERIFY(WidgetGrab::near(open, panel, QColor(0xF9, 0xF9, 0xF9)));
        // A recycled record in the detail narrowed by the open AI panel: the layout check of the
        // grab holds the remaining time beside the restore and delete icons whole.
        select({QStringLiteral("gone")});
        QVERIFY(m_ai->isVisible());
        WidgetGrab::grab(m_page.get(), QStringLiteral("recycle-header-ai-open"));
    }

    // What a user sees of the pages' build, on the widgets themselves.
    void thePagesKeepTheirMeasures()
    {
        // "live" gives a page with transcript and player, "only" the page that offers to
        // transcribe; with no selection in between, three builds are measured.
        store(QStringLiteral("live"), 3);
        sentences(QStringLiteral("live"), {{0, 1000}});
        store(QStringLiteral("only"), 3, 0, QString(), QStringLiteral("remote"), 1);
        m_page->resize(1400, 724);
        select({});
        auto *empty = detail()->findChild<QLabel *>(QStringLiteral("noRecordPicture"));
        QVERIFY(empty);
        QCOMPARE(empty->size(), QSize(112, 112));
        QVERIFY(!empty->pixmap(Qt::ReturnByValue).isNull());

        select({QStringLiteral("live")});
        QWidget *root = detailChild("MaterialDetailControl_root");
        // The margins run left, top, right, bottom: 72 px at both sides, 24 above and 1 below.
        QCOMPARE(root->layout()->contentsMargins(), QMargins(72, 24, 72, 1));
        QCOMPARE(detail()->findChild<TitleLineEdit *>(QStringLiteral("line_title"))->maximumWidth(), 300);
        // Reading and editing use two separate views of the same kind. Equal measures keep the
        // text from jumping when the mode changes.
        for (MaterialDisplayControl *view : {detail()->transcriptView(), detail()->editView()}) {
            QCOMPARE(view->minimumWidth(), 456);
            QCOMPARE(view->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
            QCOMPARE(view->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
        }
        // The player bar's grey rounded ground shows.
        VoicePlayControl2 *bar = detail()->playBar();
        QCoreApplication::processEvents();
        const QImage page = WidgetGrab::grab(m_page.get(), QStringLiteral("player-bar"));
        // Half the bar's width and 3 px down lies on the ground above the controls. The 6 allows
        // for small differences in colour.
        const QPoint inside = bar->mapTo(m_page.get(), QPoint(bar->width() / 2, 3));
        QVERIFY2(WidgetGrab::near(page, inside, QColor(221, 221, 221), 6),
                 qPrintable(WidgetGrab::pixel(page, inside).name()));
        // The bar's outermost pixel must not have the grey: with rounded corners the page shows
        // through there, and with square ones this check would fail.
        const QPoint corner = bar->mapTo(m_page.get(), QPoint(0, 0));
        QVERIFY(!WidgetGrab::near(page, corner, QColor(221, 221, 221), 6));

        select({QStringLiteral("only")});
        QWidget *transcribe = detailChild("transcribeButton");
        // 83 px or wider: 83 cannot hold the icon and "Transcribe" inside the margins.
        QCOMPARE(transcribe->height(), 32);
        QVERIFY(transcribe->width() >= 83);
        QCoreApplication::processEvents();
        // The button is drawn alone here, so the point below is in the button's own coordinates: 6
        // px from its left edge at half height.
        const QImage button = WidgetGrab::grab(transcribe, QStringLiteral("transcribe-button"));
        QVERIFY(WidgetGrab::near(button, QPoint(6, transcribe->height() / 2), QColor(0x08, 0x6D, 0xE6), 6));
    }

    // The transcribing page: the animated picture over its text, 20 px apart.
    void theTranscribingPagePlaysItsPicture()
    {
        // An offline transcription of it is under way, whatever the store holds.
        store(QStringLiteral("queued-picture"), 3);
        // With a sentence in the store the record would show its transcript, so page 3 below can
        // only come from the running task.
        sentences(QStringLiteral("queued-picture"), {{0, 1000}});
        const QString offline = QStringLiteral("clientbizservice/transfer/content/offline");
        // Holds the answer back, which keeps the task under way for as long as the test looks at
        // the page. A prompt answer could end it before the page is shown.
        m_cloud.reply(offline, CloudReply::heldBackUntilReleased(refusal(QStringLiteral("later"))));
        AsrOfflineService::instance()->addTask(AsrTaskEntity(QStringLiteral("queued-picture"), QStringLiteral("en-US"), -1));
        // Started by hand and in this thread: the direct connection returns after doWork() has
        // run, so the request is on its way without waiting for a timer.
        QVERIFY(QMetaObject::invokeMethod(AsrOfflineService::instance(), "doWork", Qt::DirectConnection));
        QVERIFY(m_cloud.waitForRequests(1));
        QVERIFY(AsrOfflineService::instance()->hasTask(QStringLiteral("queued-picture")));
        // The service is shared by the tests, so the task must be gone on every way out, including
        // a failed check that returns early. The held answer is released, then the task's end is
        // waited for.
        const auto done = qScopeGuard([this] {
            m_cloud.releaseHeld();
            QTRY_VERIFY(!AsrOfflineService::instance()->hasTask(QStringLiteral("queued-picture")));
        });
        select({QStringLiteral("queued-picture")});
        // The running task wins over the stored sentence, and the edit button is hidden with it.
        QCOMPARE(detail()->contentIndex(), 3);
        QVERIFY(button("detail-edit")->isHidden());
        auto *picture = detail()->findChild<QLabel *>(QStringLiteral("transcribingPicture"));
        QVERIFY(picture);
        QCOMPARE(picture->size(), QSize(72, 72));
        auto *movie = detail()->findChild<QMovie *>(QStringLiteral("transcribingMovie"));
        QVERIFY(movie);
        QCOMPARE(movie->fileName(), QStringLiteral(":/img/Resources/image/a_device_loading.apng"));
        QCOMPARE(movie->format(), QByteArray("apng"));
        // Keeps the decoded frames, so a loop that runs again and again does not decode them each
        // time.
        QCOMPARE(movie->cacheMode(), QMovie::CacheAll);
        QCOMPARE(movie->state(), QMovie::Running);
        // The movie hands its first frame to the label from the event loop, so the pixmap may
        // still be null right after the selection.
        QTRY_VERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
        auto *wait = detail()->findChild<QLabel *>(QStringLiteral("transcribingText"));
        QVERIFY(wait);
        // Both points are mapped into the detail: the text's upper edge less the picture's lower
        // edge at 72 px gives the gap.
        QTRY_COMPARE(wait->mapTo(detail(), QPoint(0, 0)).y() - picture->mapTo(detail(), QPoint(0, 72)).y(), 20);
        const QImage shot = WidgetGrab::grab(m_page.get(), QStringLiteral("transcribing"));
        // The frames are drawn at twice the size; the whole circle shows in the 72 px.
        const QPoint centre = picture->mapTo(m_page.get(), QPoint(36, 36));
        QVERIFY(WidgetGrab::near(shot, centre, QColor(0xF9, 0xF9, 0xF9), 6));
        int inked = 0;
        // Looks in eight directions at 22 px from the centre; 45 degrees gives the offset (16,
        // 16). A point that differs from the ground counts as drawn.
        for (int angle = 0; angle < 360; angle += 45) {
            const QPoint dot = centre + QPoint(qRound(22 * std::cos(angle * M_PI / 180)), qRound(22 * std::sin(angle * M_PI / 180)));
            inked += WidgetGrab::near(shot, dot, QColor(0xF9, 0xF9, 0xF9), 12) ? 0 : 1;
        }
        // All eight have to be hit. A frame shown without scaling would be cut to its upper left
        // part and miss some of them.
        QCOMPARE(inked, 8);
        QVERIFY(WidgetGrab::hasContent(shot));
    }

    // The list's keyword reaches the transcript shown next without a selection.
    void theSearchKeywordIsKeptForTheNextContent()
    {
        store(QStringLiteral("a"), 3);
        sentences(QStringLiteral("a"), {{0, 1000}, {1000, 2000}});
        select({QStringLiteral("a")});
        // Called by name, as the slot is reached through the meta-object system; both objects live
        // in this thread, so it has run when the call returns.
        QVERIFY(QMetaObject::invokeMethod(detail(), "setSearchKeyword", Q_ARG(QString, QStringLiteral("Sentence 2"))));
        // Nothing is painted by the keyword alone; the next content carries it.
        QVERIFY(detail()->transcriptView()->textControl()->searchMap().isEmpty());
        const RecordEntity row = records().load(QStringLiteral("a"));
        // Stands for new content arriving for the open record. The kept keyword "Sentence 2" is in
        // one of the two sentences, hence a single entry.
        detail()->updateContent(row.ONLYRECORD, row, false);
        QCOMPARE(detail()->transcriptView()->textControl()->searchMap().size(), 1);
    }

    void headerTextsAndUploadQueue()
    {
        // The last argument is an empty cloud id, so this record has yet to be uploaded; the next
        // one gets "r-cloud".
        store(QStringLiteral("local"), 3, 0, QString(), QString());
        store(QStringLiteral("cloud"), 3, 0, QStringLiteral("Pier 9"));
        LogCapture log;
        select({QStringLiteral("local")});
        // 1765800000000 ms is noon on this day in UTC, which is why initTestCase() pins the zone.
        QCOMPARE(detail()->findChild<QLabel *>(QStringLiteral("timeLabel"))->text(), QStringLiteral("2025/12/15 12:00"));
        // A record without an address shows a word instead of an empty space.
        QCOMPARE(detail()->findChild<QLabel *>(QStringLiteral("placeLabel"))->text(), QStringLiteral("Unknown"));
        QCOMPARE(detail()->findChild<TitleLineEdit *>(QStringLiteral("line_title"))->toolTip(), QStringLiteral("Title local"));
        select({QStringLiteral("cloud")});
        QCOMPARE(detail()->findChild<QLabel *>(QStringLiteral("placeLabel"))->text(), QStringLiteral("Pier 9"));
        // "cloud" was selected in between, so this is a full load again. Selecting "local" twice
        // in a row would refresh the highlight and queue nothing.
        select({QStringLiteral("local")});
        // Queued for upload at every load while it has no cloud id; the other never.
        QCOMPARE(log.messages().filter(QStringLiteral("addTask local")).size(), 2);
        QCOMPARE(log.messages().filter(QStringLiteral("addTask cloud")).size(), 0);
    }

    void escapeCancelsATitleBeingTyped()
    {
        store(QStringLiteral("a"), 3);
        sentences(QStringLiteral("a"), {{0, 1000}});
        select({QStringLiteral("a")});
        QVERIFY(!button("detail-edit")->isHidden());
        auto *title = detail()->findChild<TitleLineEdit *>(QStringLiteral("line_title"));
        // The title needs the keyboard focus to be in the state of being typed into, and focus
        // needs an active window.
        m_page->activateWindow();
        title->setFocus();
        title->setText(QStringLiteral("Half typed"));
        // Esc is also the shortcut that leaves edit mode. Here the title field takes it and goes
        // back to the stored title.
        QTest::keyClick(title, Qt::Key_Escape);
        QCOMPARE(title->toolTip(), QStringLiteral("Title a"));
        QVERIFY(title->text() != QStringLiteral("Half typed"));
        // Several records or none hide the edit button.
        select({QStringLiteral("a"), QStringLiteral("a")});
        QVERIFY(button("detail-edit")->isHidden());
    }

    void hidingPausesPlayback()
    {
        store(QStringLiteral("a"), 3);
        select({QStringLiteral("a")});
        // Nothing is being played, yet hiding the page still pauses the player and reports it
        // once; the page does not check first whether sound is running.
        QSignalSpy paused(detail()->playBar(), &VoicePlayControl2::sg_pause);
        m_page->hide();
        QCOMPARE(paused.count(), 1);
        QCOMPARE(detail()->playBar()->playerState(), PAUSE);
    }

    void closingTheAiViewShrinksTheWindow()
    {
        // Wide enough for the panel, so opening it did not make the window grow.
        m_page->resize(1400, 724);
        emit button("detailAI")->clicked();
        QSignalSpy panel(m_page.get(), &MaterialView::sg_addPanel);
        m_page->on_CloseAiView();
        QVERIFY(m_ai->isHidden());
        QVERIFY(!m_page->isAiOpen());
        QCOMPARE(panel.count(), 1);
        // This way of closing gives back the panel's width even though the page never grew for it;
        // sg_return would send -1 in the same state.
        QCOMPARE(panel.at(0).at(0).toInt(), -m_ai->width());
        QVERIFY(!button("detailAI")->isHidden());
    }
};

NERBO_UI_TEST_MAIN(TestMaterialView)
#include "tst_materialview.moc"
