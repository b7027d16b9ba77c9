// The settings page signed in against the test cloud: its options, selectors, support
// taps, links, account row and the restarts it asks for.

#include "account/UserAccount.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/PlayTipDialog.h"
#include "ui/ProgramRestart.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/setting/AccountManagementDialog.h"
#include "ui/setting/DisplayScaleChangeDialog.h"
#include "ui/setting/LoginOutDialog.h"
#include "ui/setting/SettingAdvancedDialog.h"
#include "ui/setting/SettingPresenter.h"
#include "ui/setting/SettingView.h"
#include "usage/OpcodeManager.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

namespace {

// The canned reply in answerTheCloud() and every count of sent options use this one constant, so a
// count of 0 means nothing was sent and cannot come from two differing spellings of the path.
const QString kSettingConfigPath = QStringLiteral("clientbizservice/user/other/config");

// Collects the links the page opens in the browser.
class SettingLinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Grows by one entry for each opened link. init() empties it, so a test can demand exactly one
    // entry after one click.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by name, through the string "open" given to setUrlHandler(). It
    // therefore has to stay a slot taking a single QUrl; a rename would still compile and only
    // fail when a link is opened.
    void open(const QUrl &url) { urls << url; }
};

// Reads the stored value and not the widget, so a test can tell a box that merely changed its look
// from a switch that was really saved. Switches are held as "1" and "0".
QString settingValue(const char *key)
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(key));
}

// The display scale keys live among the system values, apart from the common ones, so they need
// this reader and not settingValue().
QString systemValue(const char *key)
{
    return VorxSetting::instance()->getSystemValue(QLatin1String(key));
}

// Ordering by rowid gives the order of recording, and the tests compare the whole list, so both
// the order and the absence of extra events are checked. The table is read in full: clearEvents()
// must have run since the last action that does not belong to the test.
QStringList recordedEvents()
{
    QStringList ids;
    for (const RowMap &row : StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code ORDER BY rowid")))
        ids << row.value(QStringLiteral("EVENTID"));
    return ids;
}

// The toast is one shared instance that outlives a single test, so its old text would still be
// there in the next. Showing this marker first makes "nothing new was shown" something that can be
// tested.
const char kSettingNoToast[] = "(no toast)";

// Returns "none" while there is no dialog or the marker is still in place, otherwise a colour
// word, a space and the text, as in "green Advanced settings enabled".
QString toastText()
{
    ToastDlg *box = Toast::instance()->dialog();
    if (!box || box->text() == QLatin1String(kSettingNoToast))
        return QStringLiteral("none");
    // The colour is recognised by a piece of the container's style sheet. The match is literal,
    // spaces included, so writing the same green in another form there would turn the result into
    // "other".
    const QString style = box->findChild<QWidget *>(QStringLiteral("container"))->styleSheet();
    return (style.contains(QLatin1String("0, 162, 67")) ? QStringLiteral("green ") : QStringLiteral("other "))
           + box->text();
}

} // namespace

class TestSettingView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Installed as the upload gate in initTestCase() and taken out again in cleanupTestCase(),
    // because the manager would otherwise keep a pointer to a member of a finished test object.
    HeldUsageUploads m_gate;
    SettingLinkCatcher m_links;
    // Parent of the page, and so its owner: resetting this pointer destroys the view as well. A
    // new host is made for every test row, which keeps dialogs and menus of one row out of the
    // next.
    std::unique_ptr<QWidget> m_host;
    // Not owned here. It is valid from init() until cleanup() resets the host.
    SettingView *m_view = nullptr;
    SettingPresenter *m_presenter = nullptr;
    // Exit codes of the restarts asked for since init(). The handler set in initTestCase() appends
    // to it, so the process lives on and a test can check both the code and that it came once.
    QList<int> m_restarts;
    // Started by a test just before it clicks the confirming button. The restart handler reads it,
    // so m_restartAfterMs means something only in tests that started it.
    QElapsedTimer m_sinceAction;
    // Milliseconds from m_sinceAction to the latest restart request; -1 while there was none,
    // which also fails the check for at least 450.
    qint64 m_restartAfterMs = -1;

    // Finds a box by its exact caption, since the tests name boxes as the user sees them. It gives
    // null when no caption matches, and the callers use the result directly, so a changed caption
    // has to be changed here in the tests too.
    QCheckBox *box(const char *text) const
    {
        for (QCheckBox *b : m_view->findChildren<QCheckBox *>())
            if (b->text() == QLatin1String(text))
                return b;
        return nullptr;
    }
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : m_view->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    ClickWidget *selector(const char *name) const { return m_view->findChild<ClickWidget *>(QLatin1String(name)); }
    QString selectorText(const char *name) const
    {
        return selector(name)->findChild<QLabel *>(QStringLiteral("setting_selector_value"))->text();
    }
    // Writes to the store alone; the page shows the values after its next load(). The parameter
    // order is the one the data tables use: real-time, speaker, subtitle, record, alert tone.
    void storeSwitches(bool asr, bool speaker, bool subtitle, bool build, bool tip)
    {
        SystemConfig::setRecordAutoStartAsr(asr);
        SystemConfig::setRecordRoleAuto(speaker);
        SystemConfig::setMusicRecordAutoSubtitleModel(subtitle);
        SystemConfig::setMusicRecordAutoBuildRecord(build);
        SystemConfig::setPlaytipEnable(tip);
    }
    // QVERIFY leaves only the function it stands in, so a failed delete marks the test as failed
    // but the caller runs on.
    void clearEvents() { QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")})); }
    // Loads the page and forgets what the load itself sent and recorded.
    void loadFresh()
    {
        // The canned replies are set again after each reset(), so that requests made by the load
        // and by the test itself find an answer.
        m_cloud.reset();
        answerTheCloud();
        m_view->load();
        // The user/info request is the visible sign that the load has reached the cloud. The
        // further 100 ms let anything else it sends arrive before the second reset; a late request
        // would otherwise be counted against the test's own action.
        QTRY_VERIFY(!m_cloud.requests(QStringLiteral("clientbizservice/user/info")).isEmpty());
        QTest::qWait(100);
        m_cloud.reset();
        answerTheCloud();
        // Comes last, after the wait, so that events recorded during the load are removed too.
        clearEvents();
    }
    // Clicks the selector like a user and then looks the menu up by object name. It returns null
    // both when the menu does not exist and when it exists but stayed hidden, so callers can check
    // for success with one test.
    NormalComboxListMenu *openMenu(const char *selectorName, const char *menuName)
    {
        QTest::mouseClick(selector(selectorName), Qt::LeftButton);
        auto *menu = m_view->findChild<NormalComboxListMenu *>(QLatin1String(menuName));
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // An item view receives its mouse events on the viewport, so the click goes there, in the
    // viewport coordinates that visualItemRect() returns. The menu must be open and the row must
    // exist.
    void chooseRow(NormalComboxListMenu *menu, int row)
    {
        QListWidget *list = menu->listWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    // Gives the three paths the tests touch the same successful envelope with no data in it. Must
    // be called after every reset() of the cloud.
    void answerTheCloud()
    {
        const CloudReply ok = CloudReply::envelope(QStringLiteral("000000"), {}, QStringLiteral("done"));
        m_cloud.reply(kSettingConfigPath, ok);
        m_cloud.reply(QStringLiteral("clientbizservice/user/logout"), ok);
        m_cloud.reply(QStringLiteral("clientbizservice/user/info"),
                      CloudReply::envelope(QStringLiteral("000000"), {}, QStringLiteral("done")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        UserAccount::install();
        // The database has to be ready before init() runs, since loadFresh() deletes from
        // t_op_code and recordedEvents() reads it.
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        // no browser is started: every web link lands here
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "open");
        // Handlers are registered per scheme, so http needs its own entry beside https.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_links, "open");
        // Replaces the real restart by a note of its code and time. The lambda captures this,
        // which is why cleanupTestCase() has to remove it.
        ProgramRestart::setHandlerForTests([this](int code) {
            m_restarts << code;
            m_restartAfterMs = m_sinceAction.elapsed();
        });
    }
    void cleanupTestCase()
    {
        // URL handlers are global to the process and point at m_links, a member of this object, so
        // they must go before it does.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        ProgramRestart::setHandlerForTests(nullptr);
        OpcodeManager::setUploadGate(nullptr);
    }
    void init()
    {
        m_cloud.reset();
        answerTheCloud();
        m_links.urls.clear();
        m_restarts.clear();
        m_restartAfterMs = -1;
        UserManager *user = UserManager::instance();
        // A signed-in session valid for 30 days, that is 2,592,000 seconds, so that the scale
        // change finds a valid token. scaleChangeWithAnExpiredSessionSignsOut() overrides the time
        // with a negative one.
        user->setToken(QStringLiteral("token-setting"));
        user->setTokenValidTime(30 * 86400);
        user->setUserName(QStringLiteral("Ann"));
        // The settings, the dongle model and the user are singletons that keep their values
        // between tests. The values below undo what single tests leave behind: the dongle's serial
        // number, the advanced flag of the tenth tap, the chosen scale and the language.
        VorxManager::instance()->vorxModel()->setSn(QString());
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::SettingAdvanced), QString());
        VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), QString());
        VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart), QString());
        ConfigModel::instance()->appConfig().language = QStringLiteral("EN");
        // The same pattern as the row "defaults as shipped". laterLoadActsOnNothing() relies on
        // it, as it stores the opposite of each of the five values.
        storeSwitches(true, false, true, true, true);
        m_host.reset(new QWidget);
        m_host->setObjectName(QStringLiteral("host"));
        m_host->resize(1000, 760);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        Toast::instance(m_host.get());
        // Puts the marker in place of whatever the previous test left, so toastText() starts at
        // "none".
        Toast::instance()->show(0, QString::fromLatin1(kSettingNoToast));
        m_view = new SettingView(m_host.get());
        m_view->setGeometry(m_host->rect());
        m_presenter = new SettingPresenter(m_view);
        m_view->show();
        // Runs when host, view and presenter all exist; it ends with no requests counted and no
        // events recorded, which is where each test starts from.
        loadFresh();
    }
    void cleanup()
    {
        // The presenter was given the view, so it goes first, while the view still exists; the
        // host then takes the view with it. The cloud is settled last, when the page can no longer
        // send anything.
        delete m_presenter;
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }

    void pageIsTheSettingInterface()
    {
        QObject *page = m_view;
        // qt_metacast() returns an untyped pointer, so it has to point at the ISettingView part of
        // the object already. The comparison fails if the interface is not declared to the
        // meta-object system, which gives null, and also if the address is that of another base.
        QCOMPARE(static_cast<ISettingView *>(page->qt_metacast("ISettingView")), static_cast<ISettingView *>(m_view));
        QVERIFY(m_view->findChild<QScrollArea *>(QStringLiteral("setting-scroll")));
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("setting_version"))->text(), SystemConfig::appVersion());
        // the update row is built, its progress parts hidden until an update runs
        QVERIFY(m_view->findChild<QPushButton *>(QStringLiteral("setting_update_btn"))->isVisible());
        QVERIFY(!m_view->findChild<QWidget *>(QStringLiteral("setting_progress"))->isVisible());
        QVERIFY(!m_view->findChild<QWidget *>(QStringLiteral("setting_restart_btn"))->isVisible());
        const QImage page1 = WidgetGrab::grab(m_view, QStringLiteral("page"));
        QVERIFY(WidgetGrab::hasContent(page1));
        // the checked real-time box draws the blue check icon
        QCheckBox *asr = box("Real-time transcription");
        // Compares a point inside the check indicator with one in the page's corner. The test asks
        // only that the two differ and prints the indicator's colour if they do not.
        const QPoint indicator = asr->mapTo(m_view, QPoint(10, 10));
        QVERIFY2(WidgetGrab::pixel(page1, indicator) != WidgetGrab::pixel(page1, QPoint(2, 2)),
                 qPrintable(WidgetGrab::pixel(page1, indicator).name()));
    }

    // A heading after a separator line starts 24 px below the line and leaves its room before
    // what it heads (the version row centres its texts in 32 px below its 8).
    void headingsKeepTheirRoomToTheSeparators_data()
    {
        QTest::addColumn<QString>("heading");
        // Free pixels between the heading's text and the next widget below it; -1 leaves that gap
        // unchecked, as for "General settings".
        QTest::addColumn<int>("below");
        QTest::newRow("recording") << "Recording settings" << 14;
        QTest::newRow("general") << "General settings" << -1;
        QTest::newRow("version") << "Version" << 8;
        QTest::newRow("support") << "Technical support" << 12;
        QTest::newRow("about") << "About nerbo" << 12;
    }
    void headingsKeepTheirRoomToTheSeparators()
    {
        QFETCH(QString, heading);
        QFETCH(int, below);
        QWidget *root = m_view->findChild<QWidget *>(QStringLiteral("setting-root"));
        WidgetGrab::grab(m_view, QStringLiteral("page"));
        QLabel *label = nullptr;
        for (QLabel *each : root->findChildren<QLabel *>())
            if (each->text() == heading)
                label = each;
        // The heading may sit at any depth below the root, so its box is mapped to root
        // coordinates, in which the direct children's geometry is given as well.
        QVERIFY(label);
        // The text's box: the heading less its margins.
        const QRect text = label->contentsRect().translated(label->mapTo(root, QPoint(0, 0)));
        // The loop keeps the lowest separator that ends above the text and the highest visible
        // widget that starts below it. Both start values are impossible results: -1 fails the
        // check that a line exists, and INT_MAX makes the gap below absurdly large.
        int line = -1;
        int next = INT_MAX;
        for (QWidget *each : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!each->isVisible() || each == label)
                continue;
            const QRect place = each->geometry();
            if (each->objectName() == QLatin1String("setting_line1") && place.bottom() < text.top())
                line = qMax(line, place.bottom());
            else if (place.top() > text.bottom())
                next = qMin(next, place.top());
        }
        QVERIFY(line >= 0);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a line
        // whose last row is 99 and text starting at row 124, 124 - 99 - 1 gives 24 free rows.
        QCOMPARE(text.top() - line - 1, 24);
        if (below >= 0)
            QCOMPARE(next - text.bottom() - 1, below);
    }

    void boxesShowTheStoredSwitches_data()
    {
        QTest::addColumn<QList<bool>>("stored");
        QTest::newRow("defaults as shipped") << QList<bool>{true, false, true, true, true};
        QTest::newRow("all off") << QList<bool>{false, false, false, false, false};
        QTest::newRow("mixed") << QList<bool>{true, true, false, true, false};
    }
    void boxesShowTheStoredSwitches()
    {
        QFETCH(QList<bool>, stored);
        storeSwitches(stored[0], stored[1], stored[2], stored[3], stored[4]);
        // A plain load() is enough here, since only the boxes are compared and not the requests or
        // events.
        m_view->load();
        const char *texts[] = {"Real-time transcription", "Auto distinguish speaker by tone",
                               "Launch audio/video recording in subtitle mode",
                               "Generate record after audio/video recording is over",
                               "Play alert tone when recording starts"};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(box(texts[i])->isChecked() == stored[i], texts[i]);
    }

    void oneUserActionSendsTheOptionsOnce_data()
    {
        QTest::addColumn<QList<bool>>("stored"); // real-time, speaker, subtitle, record
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("realTransfer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("record");
        // The subtitle and real-time boxes are coupled. Here only "record" is on; clicking
        // subtitle switches real-time on as well, so two events are expected, the clicked box's
        // K0043 first, but still a single request with both values at "1".
        QTest::newRow("subtitle on pulls real-time on")
            << QList<bool>{false, false, false, true} << "Launch audio/video recording in subtitle mode"
            << QStringList{"K0043", "K0041"} << "1" << "1" << "0" << "1";
        QTest::newRow("real-time off pushes subtitle off")
            << QList<bool>{true, false, true, true} << "Real-time transcription" << QStringList{"K0041", "K0043"}
            << "0" << "0" << "0" << "1";
        // With subtitle already off there is nothing to push, so the same click as in the row
        // above records one event instead of two.
        QTest::newRow("real-time off alone") << QList<bool>{true, false, false, true} << "Real-time transcription"
                                             << QStringList{"K0041"} << "0" << "0" << "0" << "1";
        QTest::newRow("subtitle off alone") << QList<bool>{true, false, true, true}
                                            << "Launch audio/video recording in subtitle mode" << QStringList{"K0043"}
                                            << "1" << "0" << "0" << "1";
        QTest::newRow("speaker") << QList<bool>{true, false, true, true} << "Auto distinguish speaker by tone"
                                 << QStringList{"K0042"} << "1" << "1" << "1" << "1";
        QTest::newRow("record") << QList<bool>{true, false, true, true}
                                << "Generate record after audio/video recording is over" << QStringList{"K0044"}
                                << "1" << "1" << "0" << "0";
    }
    void oneUserActionSendsTheOptionsOnce()
    {
        QFETCH(QList<bool>, stored);
        QFETCH(QString, clicked);
        QFETCH(QStringList, events);
        QFETCH(QString, realTransfer);
        QFETCH(QString, caption);
        QFETCH(QString, speaker);
        QFETCH(QString, record);
        storeSwitches(stored[0], stored[1], stored[2], stored[3], true);
        loadFresh();
        QCheckBox *target = box(clicked.toUtf8().constData());
        const bool wasChecked = target->isChecked();
        // The click goes to a point on the indicator; the widget's centre could lie beside the
        // part that reacts when the box is wider than its caption.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(target->isChecked(), !wasChecked);
        // Waits for the first request to arrive. The count is taken again after a further 300 ms
        // below, because a coupled box that sent its own request might do so a moment later.
        QTRY_COMPARE(m_cloud.requests(kSettingConfigPath).size(), 1);
        const QJsonObject sent = m_cloud.requests(kSettingConfigPath).first().param();
        QCOMPARE(sent.value("real_transfer").toString(), realTransfer);
        QCOMPARE(sent.value("auto_caption").toString(), caption);
        QCOMPARE(sent.value("auto_distinguish").toString(), speaker);
        QCOMPARE(sent.value("auto_record").toString(), record);
        QCOMPARE(recordedEvents(), events);
        // the boxes and the store agree
        QCOMPARE(box("Real-time transcription")->isChecked(), realTransfer == "1");
        QCOMPARE(box("Launch audio/video recording in subtitle mode")->isChecked(), caption == "1");
        QCOMPARE(settingValue(SettingKeys::RecordAutoStartAsr), realTransfer);
        QCOMPARE(settingValue(SettingKeys::MusicRecordAutoSubtitleModel), caption);
        // The common config is compared only in the rows where the real-time box changed,
        // recognised by its event K0041.
        if (events.contains("K0041"))
            QCOMPARE(ConfigModel::instance()->commonConfig().realTransfer, realTransfer == "1");
        // the state parameter names the new state of each box
        const QList<RowMap> values = StoreFixture::rows(QStringLiteral("SELECT EVENTVALUE FROM t_op_code ORDER BY rowid"));
        // The first event belongs to the clicked box in every row, so its former state decides the
        // word: "关闭" (off) if it was checked, "开启" (on) if not.
        QVERIFY(values.first().value("EVENTVALUE").contains(wasChecked ? "关闭" : "开启"));
        QTest::qWait(300);
        QCOMPARE(m_cloud.requests(kSettingConfigPath).size(), 1);
    }

    void laterLoadActsOnNothing()
    {
        // Each value is the opposite of what init() stored, so this load has to flip all five
        // boxes by program. If their change signals were treated as user clicks, requests and
        // events would follow.
        storeSwitches(false, true, false, false, false);
        m_view->load();
        QCOMPARE(box("Real-time transcription")->isChecked(), false);
        QCOMPARE(box("Auto distinguish speaker by tone")->isChecked(), true);
        // Shows that the load has run before the absence of other requests is judged; without it
        // the zero below could simply mean too early.
        QTRY_COMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/info")).size(), 1);
        QTest::qWait(300);
        QCOMPARE(m_cloud.requests(kSettingConfigPath).size(), 0);
        QCOMPARE(recordedEvents(), QStringList());
        QCOMPARE(settingValue(SettingKeys::RecordRoleAuto), QStringLiteral("1"));
        // Real-time and subtitle are both off in the store, and loading must not let their
        // coupling write anything back.
        QCOMPARE(settingValue(SettingKeys::MusicRecordAutoSubtitleModel), QStringLiteral("0"));
        // and the boxes still answer the user, once each
        QTest::mouseClick(box("Auto distinguish speaker by tone"), Qt::LeftButton, {}, QPoint(10, 10));
        // One request and one event show that the second load neither cut the box's connection nor
        // made a second one.
        QTRY_COMPARE(m_cloud.requests(kSettingConfigPath).size(), 1);
        QCOMPARE(recordedEvents(), QStringList{"K0042"});
    }

    void automaticCallRecordingSwitch_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void automaticCallRecordingSwitch()
    {
        QFETCH(bool, checked);
        // Calls the slot directly instead of clicking a box. Both directions record the same
        // event, K0040; only the stored value differs.
        m_view->on_call_auto_record_toggled(checked);
        QCOMPARE(settingValue(SettingKeys::SwitchRecordAutoStart), checked ? "1" : "0");
        QCOMPARE(recordedEvents(), QStringList{"K0040"});
    }

    void alertToneNeedsTheWarning_data()
    {
        // The object name of the label to click in the warning: "close" switches the tone off,
        // "cancel" keeps it on.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("staysOn");
        QTest::newRow("Close") << "close" << false;
        QTest::newRow("Cancel") << "cancel" << true;
    }
    void alertToneNeedsTheWarning()
    {
        QFETCH(QString, answer);
        QFETCH(bool, staysOn);
        QCheckBox *tip = box("Play alert tone when recording starts");
        QVERIFY(tip->isChecked());
        QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(10, 10));
        // The dialog is expected right after the click, without waiting. The guarded pointer turns
        // null when the dialog is destroyed, which the last part of the test waits for.
        QPointer<PlayTipDialog> warning = m_view->findChild<PlayTipDialog *>();
        QVERIFY(warning);
        QVERIFY(QTest::qWaitForWindowExposed(warning));
        // nothing is stored while the warning is open
        QCOMPARE(settingValue(SettingKeys::PlayTipEnable), QStringLiteral("1"));
        if (answer == "close")
            WidgetGrab::grab(warning, QStringLiteral("warning"));
        QTest::mouseClick(warning->findChild<ClickLabel *>(answer), Qt::LeftButton);
        QCOMPARE(settingValue(SettingKeys::PlayTipEnable), staysOn ? "1" : "0");
        QCOMPARE(tip->isChecked(), staysOn);
        // The alert tone is stored locally and, unlike the four boxes above, not sent with the
        // options.
        QCOMPARE(m_cloud.requests(kSettingConfigPath).size(), 0);
        // checking it again stores at once, without a question
        if (!staysOn) {
            QTRY_VERIFY(!warning);
            QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(settingValue(SettingKeys::PlayTipEnable), QStringLiteral("1"));
            // Passes when there is no dialog at all or when one exists but is hidden.
            QVERIFY(!m_view->findChild<PlayTipDialog *>() || !m_view->findChild<PlayTipDialog *>()->isVisible());
        }
    }

    void asiaPacificDongleHidesTheAlertTone()
    {
        QCheckBox *tip = box("Play alert tone when recording starts");
        QVERIFY(tip->isVisible());
        VorxModel *dongle = VorxManager::instance()->vorxModel();
        // The dongle model is shared by all tests. init() clears the serial number but not the
        // type, so the type is saved here and put back at the end.
        const auto type = dongle->equipmentType();
        dongle->setEquipmentType(EquipmentNamespace::W35);
        dongle->setSn(QStringLiteral("W35A010007"));
        m_view->load();
        QVERIFY(!tip->isVisible());
        // Differs from the number above in its sixth character alone, 0 instead of 1, so the box's
        // return depends on that character. The page is loaded again after each change before the
        // box is checked.
        dongle->setSn(QStringLiteral("W35A000007"));
        m_view->load();
        QVERIFY(tip->isVisible());
        dongle->setEquipmentType(type);
    }

    void tenthSupportTapEnablesAdvancedOnce()
    {
        auto *heading = m_view->findChild<ClickLabel *>(QStringLiteral("setting_record"));
        // The object name says "record" while the label carries the support heading, so the text
        // is checked before it is tapped.
        QCOMPARE(heading->text(), QStringLiteral("Technical support"));
        for (int i = 0; i < 9; ++i)
            QTest::mouseClick(heading, Qt::LeftButton);
        // After nine taps nothing may be stored or shown; the setting still holds the empty string
        // from init().
        QCOMPARE(settingValue(SettingKeys::SettingAdvanced), QString());
        QCOMPARE(toastText(), QStringLiteral("none"));
        QTest::mouseClick(heading, Qt::LeftButton);
        QCOMPARE(settingValue(SettingKeys::SettingAdvanced), QStringLiteral("1"));
        QCOMPARE(toastText(), QStringLiteral("green Advanced settings enabled"));
        // Restores the marker, as the text of the tenth tap would otherwise be read again. The
        // eleventh tap must then show nothing, and K0088 stays the only event of all eleven.
        Toast::instance()->show(0, QString::fromLatin1(kSettingNoToast));
        QTest::mouseClick(heading, Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("none"));
        QCOMPARE(recordedEvents(), QStringList{"K0088"});
    }

    void advancedSettingsOpenTheirDialog()
    {
        QTest::mouseClick(button("Advanced settings"), Qt::LeftButton);
        auto *dialog = m_view->findChild<SettingAdvancedDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }

    void aboutLinksOpenTheSite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("home") << "Visit official website" << "/#/en/home";
        QTest::newRow("agreement") << "the User Service Agreement" << "/h5/privacy/#/desktopservice";
        QTest::newRow("privacy") << "Privacy Policy" << "/h5/privacy/#/desktopprivacy";
    }
    void aboutLinksOpenTheSite()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QTest::mouseClick(button(text), Qt::LeftButton);
        QCOMPARE(m_links.urls.size(), 1);
        QString base = SystemConfig::webBaseUrl();
        // The base ends with a slash and each path begins with one, so one is removed before
        // joining. Without that, the expected address would itself contain a double slash.
        QVERIFY(base.endsWith('/'));
        base.chop(1);
        // Both sides are put into the fully encoded form, so a difference in escaping alone does
        // not fail the test.
        QCOMPARE(m_links.urls.first().toString(QUrl::FullyEncoded), QUrl(base + path).toString(QUrl::FullyEncoded));
        const QString opened = m_links.urls.first().toString();
        // Skips the scheme's own "://" and then looks for a second pair of slashes, the mark of a
        // badly joined base and path.
        QVERIFY2(!opened.mid(opened.indexOf("://") + 3).contains("//"), qPrintable(opened));
    }

    void scaleMenuMarksTheStoredFactor_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing stored") << "" << "100%";
        QTest::newRow("1.25") << "1.25" << "125%";
        QTest::newRow("2") << "2" << "200%";
        // A factor that matches no row falls back to 100% on the page, while the stored text
        // remains "1.3", as the check near the end of the test confirms.
        QTest::newRow("no such factor") << "1.3" << "100%";
    }
    void scaleMenuMarksTheStoredFactor()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), stored);
        m_view->load();
        QCOMPARE(selectorText("setting_scale_box"), shown);
        NormalComboxListMenu *menu = openMenu("setting_scale_box", "scale");
        QVERIFY(menu);
        QListWidget *list = menu->listWidget();
        // The row in use is marked by an icon, so collecting the rows with an icon shows both that
        // the right one is marked and that no other is.
        QStringList rows, marked;
        for (int i = 0; i < list->count(); ++i) {
            rows << list->item(i)->text();
            if (!list->item(i)->icon().isNull())
                marked << list->item(i)->text();
        }
        QCOMPARE(rows, (QStringList{"100%", "125%", "150%", "200%", "250%"}));
        QCOMPARE(marked, QStringList{shown});
        ClickWidget *box = selector("setting_scale_box");
        // The menu is 50 px wider than the selector and opens 4 px below it. Five rows of 32 px
        // plus 8 px make it 168 px high.
        QCOMPARE(menu->width(), box->width() + 50);
        QCOMPARE(menu->pos(), box->mapToGlobal(QPoint(0, box->height() + 4)));
        QCOMPARE(menu->height(), 5 * 32 + 8);
        // open: the blue box
        QVERIFY(WidgetGrab::near(WidgetGrab::grab(box, QStringLiteral("open-box")), QPoint(4, 12), QColor("#086DE6")));
        if (stored.isEmpty())
            WidgetGrab::grab(menu, QStringLiteral("scale-menu"));
        menu->hide();
        // closed without a choice: resting grey, nothing changed
        QVERIFY(WidgetGrab::near(WidgetGrab::grab(box), QPoint(4, 12), QColor("#DDDDDD")));
        QCOMPARE(systemValue(SettingKeys::DisplayScaleValue), stored);
        QVERIFY(!m_view->findChild<DisplayScaleChangeDialog *>());
    }

    void scaleChangeAsksThenRestarts_data()
    {
        // Index in the menu, where the rows run 100%, 125%, 150%, 200%, 250%; row 3 therefore
        // writes the factor "2".
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("written");
        QTest::newRow("200% restart") << 3 << true << "2";
        QTest::newRow("125% restart") << 1 << true << "1.25";
        QTest::newRow("current 100% still asks") << 0 << true << "1";
        // Cancelling must leave the empty value from init(), not write the current factor.
        QTest::newRow("200% cancel") << 3 << false << "";
    }
    void scaleChangeAsksThenRestarts()
    {
        QFETCH(int, row);
        QFETCH(bool, confirm);
        QFETCH(QString, written);
        chooseRow(openMenu("setting_scale_box", "scale"), row);
        auto *dialog = m_view->findChild<DisplayScaleChangeDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (row == 3 && confirm)
            WidgetGrab::grab(dialog, QStringLiteral("change-dialog"));
        // Started before the click so that the measured time covers the whole delay.
        m_sinceAction.start();
        QTest::mouseClick(dialog->findChild<QPushButton *>(confirm ? "submit" : "cancel"), Qt::LeftButton);
        QCOMPARE(systemValue(SettingKeys::DisplayScaleValue), written);
        QCOMPARE(systemValue(SettingKeys::DisplayScaleRestart), confirm ? "1" : "");
        if (confirm) {
            // Read at once after the click: factor and restart flag are already stored, but the
            // restart has not been asked for. It has to follow at least 450 ms later, with code
            // 1001.
            QCOMPARE(m_restarts, QList<int>());
            QTRY_COMPARE(m_restarts, QList<int>{1001});
            QVERIFY2(m_restartAfterMs >= 450, qPrintable(QString::number(m_restartAfterMs)));
            // The label follows the choice before any restart. The list stops at 200%, so a data
            // row for 250% would need it extended.
            QCOMPARE(selectorText("setting_scale_box"), (QStringList{"100%", "125%", "150%", "200%"}.at(row)));
            QVERIFY(UserManager::instance()->checkToken());
        } else {
            // Longer than the delay of the confirmed case, so a restart wrongly started by Cancel
            // would have shown up by now.
            QTest::qWait(700);
            QCOMPARE(m_restarts, QList<int>());
            QVERIFY(!dialog->isVisible());
            QCOMPARE(selectorText("setting_scale_box"), QStringLiteral("100%"));
        }
    }

    void scaleChangeWithAnExpiredSessionSignsOut()
    {
        // Puts the end of the session a minute into the past, so the token is still there but no
        // longer valid when the change is confirmed.
        UserManager::instance()->setTokenValidTime(-60);
        chooseRow(openMenu("setting_scale_box", "scale"), 2);
        auto *dialog = m_view->findChild<DisplayScaleChangeDialog *>();
        QTest::mouseClick(dialog->findChild<QPushButton *>("submit"), Qt::LeftButton);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(UserManager::instance()->token(), QString());
        const qint64 until = VorxSetting::instance()
                                 ->getValue(QLatin1String(SettingKeys::GroupLogin),
                                            QLatin1String(SettingKeys::LocalTokenValidTime))
                                 .toLongLong();
        // Signing out also writes a new end time, 30000 seconds after now. The clock is read after
        // the click, so the two may differ slightly; 2 seconds are allowed. The restart follows as
        // in the signed-in case.
        QVERIFY2(qAbs(until - (now + 30000)) <= 2, qPrintable(QString::number(until - now)));
        QTRY_COMPARE(m_restarts, QList<int>{1001});
    }

    void languageLabelFollowsTheModel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("EN") << "EN" << "English";
        QTest::newRow("JA") << "JA" << "日本語";
        QTest::newRow("CN_CANTONESE") << "CN_CANTONESE" << "繁體中文";
        // A key without a row in the menu is shown as English, and the check mark then sits on
        // English too.
        QTest::newRow("unknown") << "XX" << "English";
    }
    void languageLabelFollowsTheModel()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        ConfigModel::instance()->appConfig().language = key;
        m_view->load();
        QCOMPARE(selectorText("setting_language_box"), shown);
        // The menu's object name is spelled this way, and the lookup needs it letter for letter.
        NormalComboxListMenu *menu = openMenu("setting_language_box", "shwo_Language");
        QVERIFY(menu);
        QCOMPARE(menu->listWidget()->count(), 4);
        // the language in use carries the check mark, and only it
        QStringList marked;
        for (int i = 0; i < menu->listWidget()->count(); ++i)
            if (!menu->listWidget()->item(i)->icon().isNull())
                marked << menu->listWidget()->item(i)->text();
        QCOMPARE(marked, QStringList{shown});
        // Four rows of 32 px plus 8 px, that is 136 px.
        QCOMPARE(menu->height(), 4 * 32 + 8);
        if (key == "EN")
            WidgetGrab::grab(menu, QStringLiteral("language-menu"));
        menu->hide();
    }

    void languageChangeAsksThenRestarts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("stored");
        QTest::newRow("繁體中文") << 3 << true << "CN_CANTONESE";
        QTest::newRow("简体中文") << 1 << true << "CN";
        QTest::newRow("current English still asks") << 0 << true << "EN";
        QTest::newRow("cancel") << 2 << false << "before";
    }
    void languageChangeAsksThenRestarts()
    {
        QFETCH(int, row);
        QFETCH(bool, confirm);
        QFETCH(QString, stored);
        VorxSetting *settings = VorxSetting::instance();
        // A value that no menu row writes. It shows whether a choice was stored at all: choosing
        // the current language must replace it with "EN", and Cancel must leave it.
        settings->setValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::CurrentLanguage),
                           QStringLiteral("before"));
        chooseRow(openMenu("setting_language_box", "shwo_Language"), row);
        BasePopDialog *question = nullptr;
        // Only direct children of the page are considered, so a dialog nested deeper cannot be
        // taken for the question.
        for (BasePopDialog *d : m_view->findChildren<BasePopDialog *>(QString(), Qt::FindDirectChildrenOnly))
            question = d;
        QVERIFY(question);
        QVERIFY(QTest::qWaitForWindowExposed(question));
        QCOMPARE(question->findChild<QWidget *>(QStringLiteral("root"))->size(), QSize(400, 243));
        if (row == 3)
            WidgetGrab::grab(question, QStringLiteral("language-question"));
        m_sinceAction.start();
        for (QPushButton *b : question->findChildren<QPushButton *>())
            if (b->text() == (confirm ? "Confirm changes" : "Cancel"))
                QTest::mouseClick(b, Qt::LeftButton);
        // The language is already stored when the click returns, ahead of the delayed restart.
        QCOMPARE(settings->getValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::CurrentLanguage)),
                 stored);
        if (confirm) {
            QTRY_COMPARE(m_restarts, QList<int>{1001});
            QVERIFY(m_restartAfterMs >= 450);
        } else {
            QTest::qWait(700);
            QCOMPARE(m_restarts, QList<int>());
        }
    }

    void accountLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name") << "Ann" << "Ann";
        QTest::newRow("no name") << "" << "Account name";
        // With rich text the tags would vanish and the name turn bold; the plain text format keeps
        // them as typed.
        QTest::newRow("markup stays text") << "<b>Ann</b>" << "<b>Ann</b>";
    }
    void accountLabel()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        UserManager::instance()->setUserName(name);
        // the model's USER change refreshes the label, the dialog hidden or not
        ConfigModel::UserConfig user = ConfigModel::instance()->userConfig();
        user.name = name;
        ConfigModel::instance()->setUserConfig(user);
        QCOMPARE(UserManager::instance()->userName(), name);
        auto *label = m_view->findChild<QLabel *>(QStringLiteral("setting_account"));
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!m_view->accountDialog()->isVisible());
    }

    void accountManagementAsksAndShows()
    {
        QTest::mouseClick(button("Account management"), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(m_view->accountDialog()));
        // loadFresh() has reset the count, so this one request comes from opening the dialog and
        // not from loading the page.
        QTRY_COMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/info")).size(), 1);
    }

    void signOutFromThePage_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void signOutFromThePage()
    {
        QFETCH(bool, confirm);
        // Created before the slot is called, since a spy sees only the signals sent after it was
        // connected.
        QSignalSpy switched(m_view, &SettingView::onSwitch);
        m_view->on_LoginOut_clicked();
        QPointer<LoginOutDialog> question = m_view->findChild<LoginOutDialog *>();
        QVERIFY(question);
        // The object names mislead: "dialog_login_out" is the button that signs out,
        // "setting_login_out" the one that cancels.
        QTest::mouseClick(question->findChild<QPushButton *>(confirm ? "dialog_login_out" : "setting_login_out"),
                          Qt::LeftButton);
        if (confirm) {
            QCOMPARE(switched.size(), 1);
            QCOMPARE(switched.first(), (QVariantList{"LOGIN", "MAIN"}));
            QCOMPARE(recordedEvents(), QStringList{"K0039"});
            QCOMPARE(UserManager::instance()->token(), QString());
            QTRY_COMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/logout")).size(), 1);
            // Compares the whole parameter object, so an additional field would fail the test as
            // well.
            QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/logout")).first().param(),
                     (QJsonObject{{"web", "0"}}));
        } else {
            QCOMPARE(switched.size(), 0);
            QCOMPARE(recordedEvents(), QStringList());
            QCOMPARE(UserManager::instance()->token(), QStringLiteral("token-setting"));
        }
    }

    void deletionResult_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("deleted") << true;
        QTest::newRow("refused") << false;
    }
    void deletionResult()
    {
        QFETCH(bool, ok);
        QSignalSpy switched(m_view, &SettingView::onSwitch);
        // Hands the page the outcome directly, with no deletion request behind it. Success ends
        // like a sign-out: one switch, event K0039 and an empty token. A refusal keeps the session
        // and shows the given message as the toast.
        m_view->onDeleteAccount(ok, QStringLiteral("Not now"));
        QCOMPARE(switched.size(), ok ? 1 : 0);
        QCOMPARE(recordedEvents(), ok ? QStringList{"K0039"} : QStringList());
        QCOMPARE(UserManager::instance()->token().isEmpty(), ok);
        if (!ok)
            QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Not now"));
    }
};

// Supplies the program's entry point. The moc file included after it is needed because classes
// with Q_OBJECT are declared in a .cpp file, and their meta-object code has to be compiled
// together with them.
NERBO_UI_TEST_MAIN(TestSettingView)
#include "tst_settingview.moc"
