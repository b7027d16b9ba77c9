/*
 * Drives a SettingPresenter from both ends: a recording view emits the requests a user would make,
 * and a local test cloud plays the server. For each request the tests compare the path and JSON
 * body that reach the cloud, then the callback the view receives for a scripted reply. The reply
 * has to be scripted before the view's signal is emitted. View and presenter are built anew for
 * each row, while the cloud is shared and reset. Password digests and the absence of secrets in
 * the log are checked too.
 */
#include "core/paths/CloudUrlPolicy.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "ui/setting/SettingPresenter.h"

#include <QJsonArray>

namespace {

// The envelope code that stands for success in these tests. The replies with another code are
// expected to reach the view as failures.
const QString kOk = QStringLiteral("000000");

// A settings page that writes down what the presenter tells it.
class AccountView : public QObject, public ISettingView
{
    Q_OBJECT
public:
    // The tests never need a page to fill, so this stays empty.
    void load() override {}
    // Recorded as kind, flag and text, with the flag as 1 or 0: a success with the text "done"
    // becomes "name 1 done".
    void onUpdateUserName(bool succ, QString desc) override { note("name", succ, desc); }
    void onGetCommonlyCountries(QJsonValue data) override
    {
        // QJsonDocument holds just an object or an array at its top, so the value is wrapped in an
        // array first. An empty string is recorded as countries [""], which differs from a null
        // value.
        calls << QStringLiteral("countries ") + QString::fromUtf8(QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact));
    }
    void onDeleteAccount(bool succ, QString desc) override { note("delete", succ, desc); }
    void onUserCheckCode(bool succ, bool exist, QString desc) override
    {
        // This callback carries two flags, so it can't use note(). The first is success and the
        // second is whether the name exists.
        calls << QStringLiteral("check %1 %2 %3").arg(succ).arg(exist).arg(desc);
    }
    void onVerifyCodeChecked(bool succ, QString text) override { note("code", succ, text); }
    void onUpdatePassword(bool succ, QString desc) override { note("password", succ, desc); }
    void onSendVerifyCode(bool succ, QString desc) override { note("sent", succ, desc); }
    void onBind(bool succ, QString desc) override { note("bind", succ, desc); }
    void onUpdateMobile(bool succ, QString desc) override { note("mobile", succ, desc); }
    void onUpdateEmail(bool succ, QString desc) override { note("email", succ, desc); }
    void onDeleteChecked(bool succ, QString text) override { note("deletecheck", succ, text); }

    // Callbacks in order of arrival. Tests compare the whole list or its size, so a doubled or
    // unexpected callback fails them.
    QStringList calls;

signals:
    // The interface's functions are overridden by signals, so moc supplies their bodies. A test
    // plays the user by emitting one, and the presenter reacts to it.
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void updateUserName(QString newName) override;
    void getCommonlyCountries() override;
    void deleteaccount(QString code, int type) override;
    void userCheck(QString userName, int type) override;
    void sendVerifyCode(QString userName, int type, int sendType) override;
    void verifyCodeChecked(QString userName, int type, QString code, int sendType) override;
    void updatePassword(QString userName, int type, QString code, QString newPassWord) override;
    void bindEmail(QString emial, QString code, QString passWord) override;
    void bindPhone(QString phone, QString code, QString passWord) override;
    void updateMobile(QString phone, QString code, QString oldCode) override;
    void updateEmail(QString phone, QString code, QString oldCode) override;
    void deleteChecked(QString passWord) override;

private:
    void note(const char *what, bool succ, const QString &text)
    {
        // The free text is filled in last. A percent marker inside it would otherwise be replaced
        // by a later arg().
        calls << QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(succ).arg(text);
    }
};

using Ask = std::function<void(AccountView *)>;


} // namespace

// QTest columns store their values in a QVariant, so both types must be known to the meta-type
// system. The macro specialises a template and has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Ask)
Q_DECLARE_METATYPE(CloudReply)

class TestSettingPresenter : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Owned by the test: init() creates both objects and cleanup() deletes them.
    AccountView *m_view = nullptr;
    SettingPresenter *m_presenter = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        // This override applies to the whole process, so cleanupTestCase() has to undo it.
        CloudUrlPolicy::setAllowedForTesting({}, true);
    }
    void init()
    {
        m_cloud.reset();
        // The stored user domain is emptied for each row. The row "e-mail code before the domain"
        // expects its path under exactly this condition.
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserDomain),
                                          QString());
        m_view = new AccountView;
        m_presenter = new SettingPresenter(m_view);
    }
    void cleanup()
    {
        // The presenter was given the view's pointer, so it goes first. Deleting the view first
        // would leave the presenter with a dangling pointer.
        delete m_presenter;
        delete m_view;
        // Done after the presenter is gone, so it can't start another request once the cloud has
        // settled.
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }

    void theDigestMatchesMd5_data()
    {
        QTest::addColumn<QString>("text");
        // Lower-case hex. The empty text is an exception to plain MD5, which has a digest for zero
        // bytes too: here it must give an empty text.
        QTest::addColumn<QString>("digest");
        // the test suite of the MD5 definition
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("a") << "a" << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << "message digest" << "f96b697d7cb7938d525a2f31aaf161d0";
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "c3fcd3d76192e4007dfb496cca67e13b";
        // 62 bytes, one marker byte and 8 length bytes make 71, so the padding spills over into a
        // second 64-byte block although the text itself fits into one.
        QTest::newRow("alphanumerics") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                       << "d174ab98d277d9f5a5611c2c9f419d9f";
        // 80 bytes fill one 64-byte block and leave 16 for a second, so state has to carry over
        // between blocks of data.
        QTest::newRow("eighty digits")
            << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
            << "57edf4a22be3c955ac49da2e2107b67a";
        // One character but two bytes, C3 A4. Hashing Latin-1 instead would feed the single byte
        // E4 and give another digest.
        QTest::newRow("UTF-8 bytes") << QString::fromUtf8("\xc3\xa4") << "8419b71c87a225a2c70b50486fbee545";
    }
    void theDigestMatchesMd5()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The function is static, so these rows need neither the view nor the cloud.
        QCOMPARE(SettingPresenter::getNewMD5data(text), digest);
    }

    void eachSlotSendsItsPathAndBody_data()
    {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // The expected digest comes from the presenter's own function. Its correctness is covered
        // by theDigestMatchesMd5(), and here it just shows which bodies carry the digest in place
        // of the entered password.
        const QString md5 = SettingPresenter::getNewMD5data(QStringLiteral("S3cret!"));
        QTest::newRow("name") << Ask([](AccountView *v) { emit v->updateUserName("Ann"); })
                              << "clientbizservice/user/update" << QJsonObject{{"name", "Ann"}};
        // No arguments, so an empty object is expected as the body.
        QTest::newRow("countries") << Ask([](AccountView *v) { emit v->getCommonlyCountries(); })
                                   << "clientbizservice/base/config/country" << QJsonObject();
        // The type has to arrive as a JSON number. The comparison would fail for the text "2".
        QTest::newRow("delete") << Ask([](AccountView *v) { emit v->deleteaccount("dq-7Zk", 2); })
                                << "clientbizservice/user/delete" << QJsonObject{{"code", "dq-7Zk"}, {"type", 2}};
        QTest::newRow("user check") << Ask([](AccountView *v) { emit v->userCheck("a@b.c", 5); })
                                    << "clientbizservice/user/check/register"
                                    << QJsonObject{{"content", "a@b.c"}, {"type", 5}};
        // The second argument picks the channel and isn't sent: 0 goes to the sms path with the
        // key "caller", 5 to the email path with the key "email". The "type" in the body is the
        // last argument, here 4.
        QTest::newRow("sms code") << Ask([](AccountView *v) { emit v->sendVerifyCode("138", 0, 4); })
                                  << "clientbizservice/sms/code" << QJsonObject{{"caller", "138"}, {"type", 4}};
        QTest::newRow("e-mail code before the domain") << Ask([](AccountView *v) { emit v->sendVerifyCode("a@b.c", 5, 4); })
                                                       << "clientbizservice/email/code"
                                                       << QJsonObject{{"email", "a@b.c"}, {"type", 4}};
        QTest::newRow("sms check") << Ask([](AccountView *v) { emit v->verifyCodeChecked("138", 0, "code-Jw7e", 4); })
                                   << "clientbizservice/sms/check/code"
                                   << QJsonObject{{"caller", "138"}, {"type", 4}, {"code", "code-Jw7e"}};
        QTest::newRow("e-mail check") << Ask([](AccountView *v) { emit v->verifyCodeChecked("a@b.c", 5, "code-Jw7e", 4); })
                                      << "clientbizservice/email/check/code"
                                      << QJsonObject{{"email", "a@b.c"}, {"type", 4}, {"code", "code-Jw7e"}};
        // Here the type in the body is the account type 5 itself, unlike the code rows above,
        // where it picks the path.
        QTest::newRow("password") << Ask([](AccountView *v) { emit v->updatePassword("a@b.c", 5, "code-Jw7e", "S3cret!"); })
                                  << "clientbizservice/user/update/password"
                                  << QJsonObject{{"content", "a@b.c"}, {"type", 5}, {"code", "code-Jw7e"}, {"password", md5}};
        // The argument called code travels under the key "certificate" in both bind requests.
        QTest::newRow("bind e-mail") << Ask([](AccountView *v) { emit v->bindEmail("a@b.c", "cert-1", "S3cret!"); })
                                     << "clientbizservice/user/bind/email"
                                     << QJsonObject{{"email", "a@b.c"}, {"certificate", "cert-1"}, {"password", md5}};
        QTest::newRow("bind phone") << Ask([](AccountView *v) { emit v->bindPhone("138", "cert-1", "S3cret!"); })
                                    << "clientbizservice/user/bind/phone"
                                    << QJsonObject{{"caller", "138"}, {"certificate", "cert-1"}, {"password", md5}};
        // X and Y differ so that swapped codes would show. The phone request names them "code" and
        // "pre_code", the e-mail request "certificate" and "pre_certificate".
        QTest::newRow("new phone") << Ask([](AccountView *v) { emit v->updateMobile("138", "X", "Y"); })
                                   << "clientbizservice/user/update/mobile"
                                   << QJsonObject{{"caller", "138"}, {"code", "X"}, {"pre_code", "Y"}};
        QTest::newRow("new e-mail") << Ask([](AccountView *v) { emit v->updateEmail("a@b.c", "X", "Y"); })
                                    << "clientbizservice/user/update/email"
                                    << QJsonObject{{"email", "a@b.c"}, {"certificate", "X"}, {"pre_certificate", "Y"}};
        QTest::newRow("delete check") << Ask([](AccountView *v) { emit v->deleteChecked("S3cret!"); })
                                      << "clientbizservice/user/delete/check" << QJsonObject{{"password", md5}};
        // An empty password is sent as an empty text, following the exception for empty input in
        // getNewMD5data().
        QTest::newRow("delete check, empty entry") << Ask([](AccountView *v) { emit v->deleteChecked(""); })
                                                   << "clientbizservice/user/delete/check" << QJsonObject{{"password", ""}};
    }
    void eachSlotSendsItsPathAndBody()
    {
        QFETCH(Ask, ask);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        // Created before the request so that it sees what is logged while sending as well as while
        // the reply is handled.
        LogCapture log;
        m_cloud.reply(path, CloudReply::envelope(kOk, {}, QStringLiteral("done")));
        ask(m_view);
        QVERIFY(m_cloud.waitForRequests(1));
        const CloudRequest request = m_cloud.requests().first();
        QCOMPARE(request.path, path);
        QCOMPARE(request.api, CloudRequest::Api::Business);
        // Whole objects are compared, so an extra key fails the row as much as a missing one.
        QCOMPARE(request.param(), body);
        // Waiting for the callback also makes sure the reply has been handled before the log is
        // searched.
        QTRY_COMPARE(m_view->calls.size(), 1);
        // no password, digest, code or certificate of the table reaches the log
        for (const char *secret : {"S3cret!", "code-Jw7e", "cert-1", "dq-7Zk"})
            QVERIFY2(!log.contains(QLatin1String(secret)), secret);
        // The digest can stand in for a password, so it must stay out of the log too. An empty
        // password is left out, as searching for an empty text proves nothing.
        if (body.contains(QLatin1String("password")) && !body.value(QLatin1String("password")).toString().isEmpty())
            QVERIFY(!log.contains(body.value(QLatin1String("password")).toString()));
        QCOMPARE(log.contains(QStringLiteral("http route err")), false);
    }

    void repliesReachTheView_data()
    {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QString>("path");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("call");
        const CloudReply refused = CloudReply::envelope("100001", {}, "no");
        const Ask deleteCheck = [](AccountView *v) { emit v->deleteChecked("pw"); };
        const QString path = QStringLiteral("clientbizservice/user/delete/check");
        // On success the view receives the certificate from the result, not the reply's message.
        QTest::newRow("delete check passed") << deleteCheck << path
                                             << CloudReply::envelope(kOk, {{"certificate", "cert-9"}}) << "deletecheck 1 cert-9";
        // This code has its own wording, which replaces the server's text. Another refusal, as in
        // the next row, passes the server's text on.
        QTest::newRow("wrong password") << deleteCheck << path << CloudReply::envelope("010605", {}, "server text")
                                        << "deletecheck 0 Please enter the correct password";
        QTest::newRow("other refusal") << deleteCheck << path << refused << "deletecheck 0 no";
        // A refused country query still calls the view once, with an empty text as its data.
        QTest::newRow("countries refused") << Ask([](AccountView *v) { emit v->getCommonlyCountries(); })
                                           << "clientbizservice/base/config/country" << refused << R"(countries [""])";
        QTest::newRow("code refused") << Ask([](AccountView *v) { emit v->verifyCodeChecked("a", 5, "1", 1); })
                                      << "clientbizservice/email/check/code" << refused << "code 0 no";
        QTest::newRow("name refused") << Ask([](AccountView *v) { emit v->updateUserName("A"); })
                                      << "clientbizservice/user/update" << refused << "name 0 no";
        QTest::newRow("e-mail changed") << Ask([](AccountView *v) { emit v->updateEmail("a", "X", "Y"); })
                                        << "clientbizservice/user/update/email" << CloudReply::envelope(kOk, {}, "ok")
                                        << "email 1 ok";
    }
    void repliesReachTheView()
    {
        QFETCH(Ask, ask);
        QFETCH(QString, path);
        QFETCH(CloudReply, reply);
        QFETCH(QString, call);
        m_cloud.reply(path, reply);
        ask(m_view);
        // The full list is compared, so the expected call has to be the single one recorded.
        QTRY_COMPARE(m_view->calls, QStringList{call});
    }

    void otherChannelsSendNothing()
    {
        // Channels 1 and 9 are neither 0 nor 5, so there is no path for them. The view isn't told
        // of a failure either.
        emit m_view->sendVerifyCode(QStringLiteral("x"), 1, 1);
        emit m_view->verifyCodeChecked(QStringLiteral("x"), 9, QStringLiteral("1"), 1);
        // A request needs time to arrive, so a count read at once would be zero in either case.
        QTest::qWait(200);
        QCOMPARE(m_cloud.requestCount(), 0);
        QVERIFY(m_view->calls.isEmpty());
    }
};

NERBO_TEST_MAIN(TestSettingPresenter)
#include "tst_settingpresenter.moc"
