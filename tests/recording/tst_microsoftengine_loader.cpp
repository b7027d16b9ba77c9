// The plug-in loader where the program's folder holds a broken plug-in or none at all:
// built once per variant, each executable in a folder of its own.
#include "recording/engine/MicrosoftEngine.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QSignalSpy>

class TestMicrosoftEngineLoader : public QObject
{
    Q_OBJECT
private slots:
    // A failed load must not be remembered: connectUrl repeats the whole attempt, which shows as
    // the second path line in the log.
    void failsWithTheMissingNameAndTriesAgainOnTheNextOpening()
    {
        LogCapture log;
        MicrosoftEngine engine(QStringLiteral("en-US"), QStringLiteral("region-value-1"), QStringLiteral("key-value-1"));
        QSignalSpy connected(&engine, &MicrosoftEngine::engineConnect);

        QVERIFY(!engine.loadDllFunc());
        QCOMPARE(log.messages().filter(QStringLiteral("load micro dll path=")).size(), 1);
        // The expected text is a macro, so the same test body can check a different failure
        // message in each variant.
        QVERIFY(log.contains(QStringLiteral(NERBO_LOADER_EXPECTED)));
        for (const char *resolved : {"createMicroInst", "destroyMicroInst", "startMicro"})
            QVERIFY2(!log.contains(QStringLiteral("resolve %1").arg(QLatin1String(resolved))), resolved);

        engine.connectUrl(QString());
        QCOMPARE(log.messages().filter(QStringLiteral("load micro dll path=")).size(), 2);
        QVERIFY(!log.contains(QStringLiteral("create microsoft engine")));
        // No instance exists at this point, so sending and closing must pass without effect. The
        // wait below runs the event loop, so a queued engineConnect would still be counted.
        engine.sendBinaryMsg(QByteArray(640, '\0'));
        engine.close();
        QTest::qWait(100);
        QCOMPARE(connected.count(), 0);
        QVERIFY(engine.isUnconnected());
        QVERIFY(!log.contains(QStringLiteral("key-value-1")));
        QVERIFY(!log.contains(QStringLiteral("region-value-1")));
    }
};

// The .moc include must follow the class, because Q_OBJECT is used in a .cpp file.
NERBO_TEST_MAIN(TestMicrosoftEngineLoader)
#include "tst_microsoftengine_loader.moc"
