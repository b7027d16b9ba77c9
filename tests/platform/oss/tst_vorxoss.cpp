/*
 * Checks how a file gets into an object store, from address and signature building up to the error
 * text a caller sees. Some tests call OssSigner directly with fixed values; the upload tests take
 * a grant from the fake store, build a Vorx_oss from its fields and compare the returned text with
 * what the store kept. An empty text means success. The store's mode and the static settings of
 * Vorx_oss outlast a single test, so init() sets the mode and the time-out again before each row,
 * and Vorx_oss::init() and release() bracket the whole run.
 */
#include "platform/oss/OssSigner.h"
#include "platform/oss/Vorx_oss.h"
#include "support/TestMain.h"
#include "support/cloud/FakeObjectStore.h"
#include "support/cloud/TestCloud.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QtConcurrent>

namespace {

// A key that is missing or holds no string gives an empty string, so an incomplete grant reaches
// Vorx_oss as empty values instead of failing here.
QString text(const QJsonObject &grant, const char *key)
{
    return grant.value(QLatin1String(key)).toString();
}

// Runs the upload on a pool thread, as the upload service does.
QString upload(const QJsonObject &grant, const QString &file, const QString &secret = QString())
{
    // result() blocks until the task has ended, so tests can compare the text directly. The lambda
    // copies its arguments and the Vorx_oss lives and dies inside the task.
    return QtConcurrent::run([=] {
               // An override replaces the secret alone; key id and token stay those of the grant,
               // so the signature is the only thing that can be wrong.
               Vorx_oss oss(text(grant, "oss_endpoint"), text(grant, "access_key_id"),
                            secret.isEmpty() ? text(grant, "access_key_secret") : secret,
                            text(grant, "security_token"));
               return oss.UploadFile(file, text(grant, "oss_bucket"), text(grant, "oss_object_key"));
           })
        .result();
}

// Returns an empty path if the file cannot be opened or takes fewer bytes than given. The QFile
// closes on return, so the content is on disk before a caller uploads it.
QString writeFile(const QString &name, const QByteArray &content)
{
    const QString path = TestEnvironment::freshFolder(name) + QStringLiteral("/") + name + QStringLiteral(".mp3");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// The bytes run 7, 38, 69 and so on and repeat after 251 positions. As 251 is prime, blocks of
// 1024 or 4096 bytes never line up with the pattern, and a block that is lost, doubled or swapped
// shows up in the comparison. Size 0 gives an empty array.
QByteArray sample(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 7) % 251);
    return bytes;
}

} // namespace

class TestVorxOss : public QObject
{
    Q_OBJECT
private:
    // Must stay ahead of m_store, which is constructed from it and destroyed before it.
    TestCloud m_cloud;
    FakeObjectStore m_store{m_cloud};

    // QVERIFY2 returns from this helper only: a hit marks the test as failed, but the caller
    // carries on, so call it last or expect later checks to run.
    void verifyNoSecretIn(const QString &text)
    {
        for (const QString &secret : m_store.secretsGranted())
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.start());
        Vorx_oss::init();
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(true);
    }
    void cleanupTestCase()
    {
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(false);
        Vorx_oss::release();
    }
    // Runs before each data row too, so a Stall mode or a 300 ms limit left by one test cannot
    // reach the next.
    void init()
    {
        m_store.setMode(FakeObjectStore::Mode::Store);
        Vorx_oss::setTransferTimeoutMs(Vorx_oss::DefaultTransferTimeoutMs);
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void objectUrl_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host is https, bucket in the host")
            << "oss-east.store.invalid" << "rec/u1/7.mp3" << "https://b1.oss-east.store.invalid/rec/u1/7.mp3";
        QTest::newRow("scheme and port kept") << "https://store.invalid:8443" << "7.mp3"
                                               << "https://b1.store.invalid:8443/7.mp3";
        // A bucket cannot be put in front of an IP address as a host label, so it becomes the
        // first path segment. The key's own leading slash is not doubled: "/rec/7.mp3" ends up as
        // "/b1/rec/7.mp3".
        QTest::newRow("ip address takes the bucket into the path")
            << "http://127.0.0.1:8080" << "/rec/7.mp3" << "http://127.0.0.1:8080/b1/rec/7.mp3";
        // From here on the expected text is empty, which stands for an invalid URL.
        QTest::newRow("no endpoint") << "" << "7.mp3" << "";
        QTest::newRow("no key") << "store.invalid" << "" << "";
        QTest::newRow("endpoint with a query") << "https://store.invalid/?x=1" << "7.mp3" << "";
        QTest::newRow("endpoint with user information") << "https://me@store.invalid" << "7.mp3" << "";
    }
    void objectUrl()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QUrl url = OssSigner::objectUrl(endpoint, QStringLiteral("b1"), key);
        // An invalid QUrl is mapped to an empty string so that refused inputs can share the
        // expected column with the good ones.
        QCOMPARE(url.isValid() ? url.toString() : QString(), expected);
    }

    void signatureIsBase64HmacSha1()
    {
        // RFC 2202 style check value of HMAC-SHA1 ("key", the quick brown fox).
        QCOMPARE(OssSigner::signature("key", "The quick brown fox jumps over the lazy dog"),
                 QByteArray::fromHex("de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9").toBase64());
        // The signature is handed over already in base64 and is joined to the key id unchanged.
        QCOMPARE(OssSigner::authorization(QStringLiteral("id1"), "c2ln"), QByteArray("OSS id1:c2ln"));
    }

    // Header names are lower-cased before sorting and values are trimmed; Cache-Control is left
    // out because it lacks the x-oss- prefix. The mixed case matters: in the map
    // "X-OSS-Security-Token" sorts before "x-oss-acl", since capitals have lower byte values, so
    // signing in map order would give the wrong string.
    void stringToSignSortsTheStoresHeaders()
    {
        const QMap<QByteArray, QByteArray> headers{{"X-OSS-Security-Token", " t0k "},
                                                   {"x-oss-acl", "private"},
                                                   {"Cache-Control", "no-cache"}};
        QCOMPARE(OssSigner::stringToSign("PUT", "bWQ1", "audio/mpeg", "Tue, 15 Dec 2026 10:20:00 GMT", headers,
                                         OssSigner::canonicalResource(QStringLiteral("b1"), QStringLiteral("/k/7.mp3"))),
                 QByteArray("PUT\nbWQ1\naudio/mpeg\nTue, 15 Dec 2026 10:20:00 GMT\n"
                            "x-oss-acl:private\nx-oss-security-token:t0k\n/b1/k/7.mp3"));
        // Single-digit day, hour, minute and second check the padding to two digits.
        QCOMPARE(OssSigner::httpDate(QDateTime(QDate(2026, 12, 5), QTime(9, 3, 7), Qt::UTC)),
                 QByteArray("Sat, 05 Dec 2026 09:03:07 GMT"));
    }

    void storedObjectEqualsTheFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        // An odd size is no multiple of an even block size, so the last block is a partial one.
        QTest::newRow("several blocks") << 300001;
    }
    void storedObjectEqualsTheFile()
    {
        QFETCH(int, size);
        const QByteArray content = sample(size);
        const QString key = QStringLiteral("rec/u1/%1.mp3").arg(size);
        const QString path = writeFile(QStringLiteral("f%1").arg(size), content);
        QVERIFY(!path.isEmpty());
        const QString err = upload(m_store.grant(key), path);
        // Compared first, so that a failed upload prints its own reason rather than a difference
        // in content.
        QCOMPARE(err, QString());
        QCOMPARE(m_store.object(key), content);
        QVERIFY(m_store.rejections().isEmpty());
        // The fake cloud files requests under bucket and key. The object check above has already
        // shown that an upload arrived, so last() has an element to return.
        const CloudRequest put = m_cloud.requests(QStringLiteral("nerbo-test/") + key).last();
        QCOMPARE(put.headers.value(QStringLiteral("content-type")), QStringLiteral("audio/mpeg"));
    }

    void failuresGiveAnErrorText_data()
    {
        // The mode travels as an int, which QTest can store without a registered metatype, and is
        // cast back in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wrongSecret");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signature with another secret")
            << int(FakeObjectStore::Mode::Store) << true << "object store answered HTTP 403: SignatureDoesNotMatch signature";
        QTest::newRow("store refuses") << int(FakeObjectStore::Mode::Refuse) << false
                                       << QStringLiteral("object store answered HTTP 403: AccessDenied ")
                                              + FakeObjectStore::RefusalMessage;
        QTest::newRow("store fails") << int(FakeObjectStore::Mode::Fail) << false
                                     << "object store answered HTTP 500: internal error";
        // No complete reply arrives here, so the text carries the transport error instead of an
        // HTTP status.
        QTest::newRow("store closes mid-reply") << int(FakeObjectStore::Mode::Cut) << false
                                                << "object store upload failed: Connection closed";
    }
    void failuresGiveAnErrorText()
    {
        QFETCH(int, mode);
        QFETCH(bool, wrongSecret);
        QFETCH(QString, expected);
        m_store.setMode(FakeObjectStore::Mode(mode));
        // The row's tag makes the key unique, so an object stored by another row cannot be
        // mistaken for this one. The tags contain spaces, which therefore have to survive in the
        // object key as well.
        const QString key = QStringLiteral("rec/fail/%1.mp3").arg(QTest::currentDataTag());
        const QString path = writeFile(QStringLiteral("fail"), sample(5000));
        const QString err = upload(m_store.grant(key), path, wrongSecret ? QStringLiteral("other") : QString());
        QCOMPARE(err, expected);
        // The file has 5000 bytes, so an empty object means that nothing was stored under the key.
        QVERIFY(m_store.object(key).isEmpty());
        verifyNoSecretIn(err);
    }

    // The text must name the configured 300 ms. The 5 second bound is loose enough for a slow
    // machine and still shows that the upload gave up by itself.
    void silentStoreEndsInATimeOut()
    {
        m_store.setMode(FakeObjectStore::Mode::Stall);
        Vorx_oss::setTransferTimeoutMs(300);
        const QString path = writeFile(QStringLiteral("stall"), sample(2000));
        QElapsedTimer timer;
        timer.start();
        const QString err = upload(m_store.grant(QStringLiteral("rec/stall.mp3")), path);
        QCOMPARE(err, QStringLiteral("object store silent for 300 ms, upload abandoned"));
        QVERIFY(timer.elapsed() < 5000);
        // Lets go of the request the cloud still holds before cleanup() asks it to settle.
        m_cloud.releaseHeld();
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("loopbackAllowed");
        QTest::addColumn<QString>("expected");
        // The exemption is on in this row and still does not help, because it covers loopback
        // addresses only. The host in the text already has the bucket in front; in the next row
        // the IP address stands alone.
        QTest::newRow("plain http elsewhere") << "http://store.invalid" << true
                                              << "object store address refused: b.store.invalid is not https";
        QTest::newRow("plain http to loopback outside tests")
            << "http://127.0.0.1:9" << false << "object store address refused: 127.0.0.1 is not https";
        QTest::newRow("no endpoint") << "" << true
                                     << "object store address unusable: endpoint \"\", bucket \"b\", key \"k.mp3\"";
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, loopbackAllowed);
        QFETCH(QString, expected);
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(loopbackAllowed);
        const int before = m_cloud.requestCount();
        const QString path = writeFile(QStringLiteral("refused"), sample(10));
        // Built directly with made-up credentials and run on the test's own thread: no grant is
        // needed when nothing may be sent.
        Vorx_oss oss(endpoint, QStringLiteral("KeyId77"), QStringLiteral("Secret77"), QStringLiteral("Token77"));
        QCOMPARE(oss.UploadFile(path, QStringLiteral("b"), QStringLiteral("k.mp3")), expected);
        // init() does not touch this flag, so it is switched on again here for the uploads that
        // follow.
        Vorx_oss::setLoopbackPlainHttpAllowedForTesting(true);
        QCOMPARE(m_cloud.requestCount(), before);
    }

    void missingFileIsNamed()
    {
        const QString err = upload(m_store.grant(QStringLiteral("rec/missing.mp3")),
                                   TestEnvironment::root() + QStringLiteral("/none.mp3"));
        // Only the start of the text and the file name are fixed; the rest of the wording may
        // change.
        QVERIFY2(err.startsWith(QStringLiteral("cannot open ")) && err.contains(QStringLiteral("none.mp3")),
                 qPrintable(err));
    }
};

NERBO_TEST_MAIN(TestVorxOss)
#include "tst_vorxoss.moc"
