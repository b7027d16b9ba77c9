/*
 * Drives Vorx_hid against a simulated dongle on a fake HID bus, first with open and reset requests
 * that overlap, then with destruction at a chosen stage of its work. Pauses are set before the
 * request they should affect, because they decide how long a job stays between opening an
 * interface and probing it. Outcomes come back as signals gathered by spies, while the fake bus
 * and its devices count opens, reads and handles. Those counters also serve as the cue that a job
 * has reached the wanted stage.
 */
#include "HidTestCase.h"
#include "Vorx_hid.h"
#include "hidImp.h"
#include "support/TestMain.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimDongle.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Production pauses; destruction is prompt with them, not just with the test ones.
constexpr int PromptDestructionMs = 450;

} // namespace

// Requests that overlap, and destruction in every state.
class TestVorxHidLifecycle : public HidTestCase
{
    Q_OBJECT
private slots:
    void overlappingOpenRequestsKeepOneHandle_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("openFirst");
        QTest::newRow("arrival's reset meets the first open") << "reset" << false;
        QTest::newRow("open meets open") << "open" << false;
        QTest::newRow("open and reset meet a running open while a device is open") << "both" << true;
    }

    void overlappingOpenRequestsKeepOneHandle()
    {
        QFETCH(QString, second);
        QFETCH(bool, openFirst);
        // Long enough that the later requests surely come while the first job pauses.
        hidImp::setPausesForTesting(60, ShortJoinPauseMs);
        SimDongle dongle(2, 1);
        const auto command = dongle.commandInterface();
        Vorx_hid hid;
        if (openFirst)
            QVERIFY(openAndWait(hid));

        // Made after the optional first open, so that its answer is not counted among those of the
        // overlapping requests.
        QSignalSpy answers(&hid, &Vorx_hid::sg_openDevice);
        // Interface 0 is tried first, so a rise in its open count shows that the new job has
        // begun. With openFirst the count is already above zero, hence the comparison with an
        // earlier value.
        const int opensBefore = dongle.interfaces().at(0)->opensTotal();
        QCOMPARE(hid.OpenDevice(Vendor, Product, QString()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dongle.interfaces().at(0)->opensTotal() > opensBefore, 3000);
        int requests = 1;
        if (second == QLatin1String("reset") || second == QLatin1String("both")) {
            QCOMPARE(hid.ResetDevice(Vendor, Product, QString()), 0);
            ++requests;
        }
        if (second == QLatin1String("open") || second == QLatin1String("both")) {
            QCOMPARE(hid.OpenDevice(Vendor, Product, QString()), 0);
            ++requests;
        }
        // Overlapping requests are not merged into one answer: "reset" and "open" expect two,
        // "both" expects three.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), requests, 5000);
        for (const QList<QVariant> &answer : answers)
            QCOMPARE(answer.at(0).toBool(), true);

        // One handle, the one the reader and the writer use.
        QCOMPARE(FakeHidBus::instance().openHandles(), 1);
        // Together with the bus total of 1, this places the only handle on the command interface
        // and none on interface 0.
        QCOMPARE(command->openHandles(), 1);
        QSignalSpy reports(&hid, &Vorx_hid::sg_receiveInfos);
        const QByteArray report = SimDongle::dongleReport(0x05);
        dongle.push(report);
        QVERIFY(reports.wait(3000));
        // Two more read timeouts give a second delivery of the same report time to show up.
        QTest::qWait(2 * hidImp::ReadTimeoutMs);
        QCOMPARE(reports.size(), 1);
        const QByteArray message = SimDongle::padded(QByteArray::fromHex("5560030a"));
        // SendMsg returns 0 even with no device open, so the frame the dongle received is the real
        // proof.
        QCOMPARE(hid.SendMsg(message), 0);
        QCOMPARE(dongle.frames().last(), message);
    }

    void destructionIsPrompt_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("reader never started") << "new";
        QTest::newRow("after an enumerate only") << "enumerated";
        QTest::newRow("reader waiting for a device") << "waiting";
        QTest::newRow("device open and read") << "open";
        QTest::newRow("reads failing") << "failing";
        QTest::newRow("in the middle of an open") << "opening";
        QTest::newRow("with requests queued behind an open") << "queued";
        QTest::newRow("during the probe write") << "writing";
    }

    void destructionIsPrompt()
    {
        QFETCH(QString, state);
        hidImp::setPausesForTesting(hidImp::ProbePauseMs, hidImp::JoinPauseMs);
        SimDongle dongle(3, 2);
        auto hid = std::make_unique<Vorx_hid>();
        // The spy keeps its record after its sender is gone, so it can still be checked once hid
        // is destroyed.
        QSignalSpy answers(hid.get(), &Vorx_hid::sg_openDevice);

        if (state == QLatin1String("enumerated")) {
            QSignalSpy enumerated(hid.get(), &Vorx_hid::sg_enumDevices);
            hid->EnumDevices(Vendor, Product);
            QVERIFY(enumerated.wait(3000));
        } else if (state == QLatin1String("waiting")) {
            for (const auto &device : dongle.interfaces())
                device->setOpenable(false);
            QVERIFY(!openAndWait(*hid));
            // The failed open has answered already; only answers from here on count against
            // destruction.
            answers.clear();
        } else if (state == QLatin1String("open") || state == QLatin1String("failing")) {
            hidImp::setPausesForTesting(ShortProbePauseMs, hidImp::JoinPauseMs);
            QVERIFY(openAndWait(*hid));
            QVERIFY(dongle.commandInterface()->waitForReadsTotal(1, 3000));
            if (state == QLatin1String("failing")) {
                dongle.commandInterface()->setReadsFail(true);
                // Two reads beyond the present total mean that the reader has carried on after a
                // failure.
                QVERIFY(dongle.commandInterface()->waitForReadsTotal(dongle.commandInterface()->readsTotal() + 2, 3000));
            }
            answers.clear();
        } else if (state == QLatin1String("writing")) {
            hidImp::setPausesForTesting(ShortProbePauseMs, hidImp::JoinPauseMs);
            // Shared with the handler because this scope ends before hid is destroyed, while the
            // write may still be running; atomic so that the test can poll it meanwhile.
            auto writing = std::make_shared<std::atomic<bool>>(false);
            dongle.commandInterface()->setWriteHandler([writing](const QByteArray &report) {
                *writing = true;
                // Holds the write long enough for destruction to meet it, yet well inside the 450
                // ms limit.
                QThread::msleep(100);
                return report.size();
            });
            hid->OpenDevice(Vendor, Product, QString());
            QTRY_VERIFY_WITH_TIMEOUT(writing->load(), 3000);
        } else if (state == QLatin1String("opening") || state == QLatin1String("queued")) {
            // Three candidates of 500 ms each: the job is inside the first pause.
            hid->OpenDevice(Vendor, Product, QString());
            QTRY_VERIFY_WITH_TIMEOUT(dongle.interfaces().at(0)->opensTotal() == 1, 3000);
            if (state == QLatin1String("queued")) {
                hid->ResetDevice(Vendor, Product, QString());
                hid->EnumDevices(Vendor, Product);
            }
        }

        QElapsedTimer timer;
        timer.start();
        // In the "opening" state, waiting out the three pauses would take well over 1000 ms, so
        // the pause has to be cut short to pass.
        hid.reset();
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < PromptDestructionMs, qPrintable(QString::number(elapsed)));
        // A job cut short answers nothing, and nothing arrives late.
        QTest::qWait(20);
        QCOMPARE(answers.size(), 0);
        QCOMPARE(FakeHidBus::instance().openHandles(), 0);
    }
};

NERBO_TEST_MAIN(TestVorxHidLifecycle)
#include "tst_vorx_hid_lifecycle.moc"
