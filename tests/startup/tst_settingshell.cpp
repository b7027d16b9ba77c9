// The settings page through the shell, signed in against the test cloud: the presenter
// manager shows SETTING in the main window and loads it; a confirmed sign-out brings LOGIN.

#include "account/UserAccount.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "platform/window/WindowSystem.h"
#include "startup/PresenterManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "ui/main/MainView.h"
#include "ui/setting/LoginOutDialog.h"
#include "ui/setting/SettingView.h"
#include "usage/OpcodeManager.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

// Shows the settings page in the main window and signs out from it, while a scripted test cloud
// records the requests. The cloud's replies, the session token and the usage table are
// process-wide or shared between rows, so init() sets them afresh before each row and cleanup()
// removes the views after it.
class TestSettingShell : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // The usage manager is given a plain pointer to this member, so cleanupTestCase() takes it
    // back before the test object goes.
    HeldUsageUploads m_gate;
    PresenterManager *m = PresenterManager::instance();

    SettingView *page() const { return qobject_cast<SettingView *>(m->view(QStringLiteral("SETTING"))); }
    // Finds a check box by its visible text, so a reworded label gives null here.
    QCheckBox *box(const QString &text) const
    {
        for (QCheckBox *b : page()->findChildren<QCheckBox *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        UserAccount::install();
        // The database has to be open before init() can empty its usage table.
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        // Reports no tray whatever desktop the tests run on; the empty function at the end
        // withdraws the override.
        WindowSystem::setTrayCheckForTesting([] { return false; });
    }
    void cleanupTestCase()
    {
        OpcodeManager::setUploadGate(nullptr);
        WindowSystem::setTrayCheckForTesting({});
    }
    void init()
    {
        // The reset comes before the replies are scripted, and it matters for the counts: a
        // request left from an earlier row would spoil the checks for exactly one or no request.
        m_cloud.reset();
        const CloudReply ok = CloudReply::envelope(QStringLiteral("000000"), {}, QStringLiteral("done"));
        for (const char *path : {"clientbizservice/user/info", "clientbizservice/user/logout",
                                 "clientbizservice/user/other/config"})
            m_cloud.reply(QLatin1String(path), ok);
        // Both sign-out rows start from this token: a confirmed one must leave it empty, a
        // cancelled one must leave it as it is.
        UserManager::instance()->setToken(QStringLiteral("token-shell"));
        UserManager::instance()->setTokenValidTime(86400);
        // The sign-out test expects exactly one K0039 row, so rows from earlier tests have to go.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
    }
    void cleanup()
    {
        // The views go first, since a live page could still send requests while the cloud is
        // settling.
        m->teardown();
        QVERIFY(m_cloud.settle());
    }

    void settingShowsTheLoadedPage_data()
    {
        QTest::addColumn<bool>("speaker");
        QTest::newRow("speaker stored on") << true;
        QTest::newRow("speaker stored off") << false;
    }
    void settingShowsTheLoadedPage()
    {
        QFETCH(bool, speaker);
        // Stored before the page is built, so the check box can only get its state from the load.
        // Both values are tried, as one of them would match a box that was never set.
        SystemConfig::setRecordRoleAuto(speaker);
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("SETTING"), QStringLiteral("MAIN"));
        QVERIFY(page());
        auto *inner = m->view(QStringLiteral("MAIN"))->findChild<QStackedWidget *>(QStringLiteral("stack_Main"));
        QCOMPARE(inner->currentWidget(), page());
        QVERIFY(page()->isVisible());
        QCOMPARE(box(QStringLiteral("Auto distinguish speaker by tone"))->isChecked(), speaker);
        // Once the user request has arrived the load is known to have run, and only then does a
        // missing config request mean something.
        QTRY_VERIFY(!m_cloud.requests(QStringLiteral("clientbizservice/user/info")).isEmpty());
        // the load acted on nothing
        QTest::qWait(200);
        // Setting a check box from code emits its signals too, so a load that took them for the
        // user's choice would post the settings back and be counted here.
        QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/other/config")).size(), 0);
    }

    void signOutShowsTheSignInPage_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void signOutShowsTheSignInPage()
    {
        QFETCH(bool, confirm);
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("SETTING"), QStringLiteral("MAIN"));
        page()->on_LoginOut_clicked();
        // The slot has already returned while the question is still open, so the dialog can be
        // found as a child of the page and clicked from here.
        QPointer<LoginOutDialog> question = page()->findChild<LoginOutDialog *>();
        QVERIFY(question);
        // The names are easily mixed up: dialog_login_out is the button that confirms,
        // setting_login_out the one that cancels.
        QTest::mouseClick(question->findChild<QPushButton *>(confirm ? "dialog_login_out" : "setting_login_out"),
                          Qt::LeftButton);
        auto *outer = m->view(QStringLiteral("MAIN"))->findChild<QStackedWidget *>(QStringLiteral("stack"));
        if (confirm) {
            // The sign-in page and the empty token are checked without waiting, the logout request
            // with a wait: the user is signed out locally at once, whatever the cloud does.
            QVERIFY(m->isLive(QStringLiteral("LOGIN")));
            QCOMPARE(outer->currentWidget(), m->view(QStringLiteral("LOGIN")));
            QCOMPARE(UserManager::instance()->token(), QString());
            QTRY_COMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/logout")).size(), 1);
            QCOMPARE(m_cloud.requests(QStringLiteral("clientbizservice/user/logout")).first().param(),
                     (QJsonObject{{"web", "0"}}));
            // init() emptied the table, so the one row must come from this sign-out.
            QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code WHERE EVENTID = 'K0039'")).size(),
                     1);
        } else {
            QVERIFY(!m->isLive(QStringLiteral("LOGIN")));
            QCOMPARE(UserManager::instance()->token(), QStringLiteral("token-shell"));
        }
    }
};

NERBO_UI_TEST_MAIN(TestSettingShell)
#include "tst_settingshell.moc"
