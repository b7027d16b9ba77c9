// The package page pop-up: the address it hands the browser, how it closes, and the
// report its contact link sends through the test cloud.

#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/TechSupportDialog.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/UpgradeWebView.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QUrlQuery>

namespace {

const QString kPackageTestReport = QStringLiteral("clientbizservice/user/feedback/v2");
const QString kPackageTestWeb = QStringLiteral("https://shop.nerbo.test/");

// Stands in for the browser: QDesktopServices finds open by its name at run time, so it must stay
// a slot taking a QUrl. Caught addresses pile up in urls until init clears them.
class PackageLinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestUpgradeWebView : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    PackageLinkCatcher m_links;
    std::unique_ptr<QWidget> m_host;
    SystemConfig::BuiltInUrls m_urls;

    // Starts from the saved m_urls, so just the web address differs and the other built-in
    // addresses stay as they were once the cloud had started.
    void setWebBase(const QString &web)
    {
        SystemConfig::BuiltInUrls urls = m_urls;
        urls.web = web;
        SystemConfig::setBuiltInUrlsForTests(urls);
    }
    // The user's data lies in two places: token and name in UserManager, tag and language in the
    // settings. The token is given thirty days, 30 * 86400 = 2592000 seconds, so it does not run
    // out during a test.
    void signIn(const QString &token, const QString &name, const QString &tag, const QString &language)
    {
        UserManager::instance()->setToken(token);
        UserManager::instance()->setTokenValidTime(30 * 86400);
        UserManager::instance()->setUserName(name);
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserTag), tag);
        VorxSetting::instance()->setValue(QStringLiteral("sys"), QStringLiteral("current_language"), language);
    }
    // The host is the parent and so owns the pop-up, yet the pop-up may also go away earlier by
    // itself. Callers therefore keep the result in a QPointer, which turns null when that happens.
    UpgradeWebView *openPopup()
    {
        auto *popup = new UpgradeWebView(m_host.get());
        popup->showPop();
        return popup;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        // Read after the cloud has started, because setWebBase builds on this copy and
        // cleanupTestCase puts it back.
        m_urls = SystemConfig::builtInUrls();
        // Both schemes are caught, so an address wrongly opened over plain http would show up in
        // the count instead of reaching a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_links, "open");
    }
    void cleanupTestCase()
    {
        // The handlers are global to the process and point at m_links, so they are taken out
        // before this object is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        SystemConfig::setBuiltInUrlsForTests(m_urls);
    }
    void init()
    {
        m_cloud.reset();
        m_links.urls.clear();
        setWebBase(kPackageTestWeb);
        signIn(QStringLiteral("tok+/en=1"), QStringLiteral("Ann"), QStringLiteral("vip"), QStringLiteral("EN"));
        m_host.reset(new QWidget);
        m_host->resize(1000, 760);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        Toast::instance(m_host.get());
        // Puts a known text in the toast, so a message left by an earlier test cannot satisfy the
        // wait for the success text.
        Toast::instance()->show(0, QStringLiteral("(no toast)"));
    }
    void cleanup()
    {
        // The host goes first and takes along any pop-up a failed test left behind; after that the
        // cloud is asked to settle.
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }

    // The rows try what could break hand-built JSON or its encoding: quotes, a backslash, a line
    // break and non-ASCII letters. They also expect the language in lower case, CN_CANTONESE as
    // cn_cantonese, and an empty language to stay an empty string.
    void packageAddressCarriesTheUserAsJson_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expectedLanguage");
        QTest::newRow("plain") << "tok+/en=1" << "Ann" << "EN" << "en";
        QTest::newRow("quote and backslash in the name") << "t1" << "A \"B\" \\ C" << "CN_CANTONESE" << "cn_cantonese";
        QTest::newRow("no language, non-ASCII name") << "t2" << QString::fromUtf8("李 明\n") << "" << "";
    }
    void packageAddressCarriesTheUserAsJson()
    {
        QFETCH(QString, token);
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(QString, expectedLanguage);
        signIn(token, name, QStringLiteral("vip"), language);
        // Set up before the pop-up opens, so that lines logged while the address is built are
        // captured as well.
        LogCapture log;
        QPointer<UpgradeWebView> popup = openPopup();
        // Compared without waiting, so the address has to be handed over before showPop returns.
        QCOMPARE(m_links.urls.size(), 1);
        const QString address = m_links.urls.first().toString(QUrl::FullyEncoded);
        const QString prefix = kPackageTestWeb + QStringLiteral("vorx/package?code=");
        QVERIFY2(address.startsWith(prefix), qPrintable(address));
        const QByteArray code = address.mid(prefix.size()).toLatin1();
        // Undoes the encoding from the outside in: base64 first, then percent encoding, then UTF-8
        // JSON. With the abort option a character foreign to base64, such as the % of an escaped
        // %3D, yields an empty result and the parse below fails; without it, such characters would
        // be skipped silently.
        const QString json = QUrl::fromPercentEncoding(QByteArray::fromBase64(code, QByteArray::AbortOnBase64DecodingErrors));
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(json));
        // QJsonObject compares keys and values without regard to their order. A missing, extra or
        // changed member fails here, while the order can be checked on the raw text alone.
        QCOMPARE(object, (QJsonObject{{"token", token}, {"name", name}, {"language", expectedLanguage},
                                      {"from", "windows"}, {"tag", "vip"}, {"version", SystemConfig::appVersion()}}));
        // the fixed order of the keys, as the page reads it
        QVERIFY2(json.startsWith(QLatin1String("{\"token\":")) && json.contains(QLatin1String(",\"version\":")),
                 qPrintable(json));
        // The code can be decoded back to the login token by whoever reads it, so neither it nor
        // the plain JSON may appear in a log line.
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(code) && !line.contains(QLatin1String("\"token\"")), qPrintable(line));
        delete popup;
    }

    // Two pop-ups open side by side give two addresses, so a second showing is not swallowed. With
    // an http base the count stays at 2, though the pop-up itself still appears.
    void eachShowingOpensThePageOnlyOverHttps()
    {
        QPointer<UpgradeWebView> first = openPopup();
        QPointer<UpgradeWebView> second = openPopup();
        QCOMPARE(m_links.urls.size(), 2);
        delete first;
        delete second;
        setWebBase(QStringLiteral("http://shop.nerbo.test/"));
        QPointer<UpgradeWebView> plain = openPopup();
        QCOMPARE(m_links.urls.size(), 2);
        QVERIFY(plain->isVisible());
        delete plain;
    }

    void paidAndAnOutsidePressCloseIt_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("Paid") << false;
        QTest::newRow("press outside the panel") << true;
    }
    // The outside case sends a press with no release, at (5, 5) in the pop-up's own coordinates,
    // so the press alone has to close it. The button gets a full click.
    void paidAndAnOutsidePressCloseIt()
    {
        QFETCH(bool, outside);
        QPointer<UpgradeWebView> popup = openPopup();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        if (outside)
            QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("paidBtn")), Qt::LeftButton);
        // A null QPointer proves the pop-up was destroyed and not merely hidden. The wait leaves
        // room for a deletion that happens later in the event loop.
        QTRY_VERIFY(!popup);
    }

    void looksAsAsked()
    {
        QPointer<UpgradeWebView> popup = openPopup();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::qWait(50);
        const QImage image = WidgetGrab::grab(popup, QStringLiteral("popup"));
        QVERIFY(WidgetGrab::hasContent(image));
        auto *paid = popup->findChild<QPushButton *>(QStringLiteral("paidBtn"));
        QCOMPARE(paid->height(), 40);
        QVERIFY(paid->width() >= 240);
        // Samples the button 12 pixels from its left edge and 40 / 2 = 20 pixels down; mapTo turns
        // that point into the coordinates of the grabbed pop-up.
        QVERIFY(WidgetGrab::near(image, paid->mapTo(popup, QPoint(12, paid->height() / 2)), QColor(0x08, 0x6D, 0xE6)));
        // the picture is drawn: its card is blue in the middle of the 120 x 120 image
        auto *picture = popup->findChild<QLabel *>(QStringLiteral("payingImage"));
        QCOMPARE(picture->size(), QSize(120, 120));
        // A label keeps its size even when its image failed to load, so the size check alone would
        // not notice a missing picture.
        QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(WidgetGrab::near(image, picture->mapTo(popup, QPoint(40, 60)), QColor(0x08, 0x6D, 0xE6), 80));
        delete popup;
    }

    void contactLinkHidesItForGoodAndSendsTheReport()
    {
        // Holding the answer back freezes the moment when the report is under way, so the state of
        // the pop-up can be checked before and after the reply.
        m_cloud.reply(kPackageTestReport, CloudReply::heldBackUntilReleased(CloudReply::envelope(QStringLiteral("000000"))));
        QPointer<UpgradeWebView> popup = openPopup();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("bottomBtn")), Qt::LeftButton);
        // The pop-up must be hidden but still exist, because the support dialog is found among its
        // children and would be destroyed with it.
        QVERIFY(popup && !popup->isVisible());
        auto *support = popup->findChild<TechSupportDialog *>();
        QVERIFY(support && support->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(support));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(support, QStringLiteral("support"))));
        // One click flips the box from its starting state; the body expected below then carries
        // empty oss fields.
        QTest::mouseClick(support->findChild<QCheckBox *>(QStringLiteral("sendLog")), Qt::LeftButton);
        support->findChild<QTextEdit *>(QStringLiteral("description"))->setPlainText(QStringLiteral("Paid twice"));
        QTest::keyClicks(support->findChild<QLineEdit *>(QStringLiteral("contact")), QStringLiteral("ann@example.com"));
        QTest::mousePress(support->findChild<ClickLabel *>(QStringLiteral("send")), Qt::LeftButton);
        // Waits until the request has arrived and is being held, then makes sure that it was sent
        // just once.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QCOMPARE(m_cloud.requests(kPackageTestReport).size(), 1);
        QJsonObject body = m_cloud.requests(kPackageTestReport).first().param();
        // The time differs on each run, so its type alone is checked; take also removes it, which
        // lets the rest of the body be compared whole.
        QVERIFY(body.take(QStringLiteral("feedback_time")).isDouble());
        QCOMPARE(body, (QJsonObject{{"content", "Paid twice"}, {"contact", "ann@example.com"},
                                    {"oss_bucket", ""}, {"oss_object_key", ""}, {"oss_endpoint", ""}}));
        // Hidden while it carries the report, gone once the report ended.
        QTest::qWait(100);
        QVERIFY(popup && !popup->isVisible());
        m_cloud.releaseHeld();
        QTRY_COMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Sent successfully. We will reply soon"));
        QTRY_VERIFY(!popup);
    }
};

NERBO_UI_TEST_MAIN(TestUpgradeWebView)
#include "tst_upgradewebview.moc"
