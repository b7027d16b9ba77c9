#include "support/TestMain.h"

#include <QProcess>

// OpenSSL in a process whose thread is still ending in OpenSSL while the process exits
// (CryptoExitProbe.cpp holds it there until the last exit handler runs).
class tst_CryptoLibrary : public QObject
{
    Q_OBJECT

private slots:
    void threadEndingDuringTheExit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("started as the program starts it") << "started" << 0 << "no block freed twice";
        // The probe's witness: OpenSSL's exit handler frees the ending thread's record under it.
        QTest::newRow("started by its first use") << "plain" << 3 << "blocks freed twice";
    }

    void threadEndingDuringTheExit()
    {
        QFETCH(QString, start);
        QFETCH(int, exitCode);
        QFETCH(QString, verdict);
        QProcess probe;
        probe.start(QStringLiteral(NERBO_CRYPTOEXIT_PROBE), {start});
        QVERIFY2(probe.waitForFinished(120000), "the probe did not end");
        const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
        const QString said = output + QString::fromLocal8Bit(probe.readAllStandardError());
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("died of a signal: ") + said));
        QVERIFY2(output.contains(QLatin1String("thread held in OpenSSL's end of its data during the exit")), qPrintable(said));
        QVERIFY2(output.contains(QLatin1String("thread ended after the exit handlers")), qPrintable(said));
        QVERIFY2(output.contains(verdict), qPrintable(said));
        QCOMPARE(probe.exitCode(), exitCode);
    }
};

NERBO_TEST_MAIN(tst_CryptoLibrary)
#include "tst_cryptolibrary.moc"
