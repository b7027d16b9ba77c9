/*
 * Feeds firmware containers to Add_Bin_File and runs whole upgrades against a simulated chip, then
 * compares what the chip recorded with what was put in. A test usually prepares the chip's
 * behaviour, calls load() to write and load a container, and calls flash(), whose result tells how
 * far the sequence came. The loaded container is state that outlives a run: it can be flashed
 * again, and a later valid one replaces it. Time is counted by a test clock, so the waits can be
 * summed exactly and long transfers finish quickly.
 */
#include "FirmwareContainer.h"
#include "FlasherState.h"
#include "FlasherTestCase.h"
#include "Testing.h"
#include "hidflash/hidflash_ota.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"
#include "support/hid/SimChip.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

// Lets the enum be a column type for QTest::addColumn and QFETCH in the spoilt-answer tests.
Q_DECLARE_METATYPE(SimChip::Fault)

// Containers and the upgrade sequence of libhidflash against the simulated chip.
class TestHidflashUpgrade : public FlasherTestCase
{
    Q_OBJECT

    static QByteArray withCount(quint32 count, const QByteArray &rest)
    {
        // The count is not checked against the entries that follow, which lets the refused files
        // below claim more than they hold.
        QByteArray bytes(4, '\0');
        qToLittleEndian(count, bytes.data());
        return bytes + rest;
    }

    static QByteArray entry(quint8 id, quint32 length)
    {
        // A table entry has 8 bytes: the id in byte 0, zeros in bytes 1 to 3 and the little-endian
        // length in bytes 4 to 7. The images follow the whole table, one after another.
        QByteArray bytes(8, '\0');
        bytes[0] = char(id);
        qToLittleEndian(length, bytes.data() + 4);
        return bytes;
    }

private slots:
    void refusedContainersLeaveTheEarlierTable_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("count 0") << withCount(0, entry(1, 4) + "abcd") << "get bin file error \n";
        QTest::newRow("4 bytes, count 1") << withCount(1, QByteArray()) << "Error:  Data may be incomplete or corrupted.\n";
        QTest::newRow("3 bytes") << QByteArray("\x01\0\0", 3) << "get filesize error \n";
        // Two entries need 4 + 16 = 20 bytes, but the file ends after 14.
        QTest::newRow("table past the end") << withCount(2, entry(1, 0) + "xx")
                                            << "Error:  Data may be incomplete or corrupted.\n";
        // The image starts at 4 + 8 = 12 and claims 9 bytes where 8 are left. In the last row the
        // second image starts at 24, and 24 + 0xFFFFFFF0 would wrap to 8, so the sum has to be
        // formed in more than 32 bits.
        QTest::newRow("image past the end") << withCount(1, entry(1, 9) + "12345678")
                                            << "Error: Offset out of range. Data may be incomplete or corrupted.\n";
        // 4 + 8 * 0x20000000 wraps to 4 in 32 bits.
        QTest::newRow("count whose table wraps") << withCount(0x20000000, entry(1, 4) + "abcd")
                                                 << "Error:  Data may be incomplete or corrupted.\n";
        // The second image's offset wraps past 2^32 in 32 bits.
        QTest::newRow("lengths that wrap") << withCount(2, entry(1, 4) + entry(2, 0xFFFFFFF0u) + "abcdefgh")
                                           << "Error: Offset out of range. Data may be incomplete or corrupted.\n";
    }

    void refusedContainersLeaveTheEarlierTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        const QByteArray first = pattern(500, 1);
        QVERIFY(load({{1, first}}));
        // Comparing the pointer shows that a refused file leaves the loaded container in place and
        // does not rebuild it. The flash at the end proves that its contents still work.
        const hidflash::FirmwareContainer *before = hidflash::loadedContainerForTesting();
        QVERIFY(!Add_Bin_File(QFile::encodeName(writeFile(file)).constData()));
        QVERIFY2(output().endsWith(message), qPrintable(output()));
        QCOMPARE(hidflash::loadedContainerForTesting(), before);
        QCOMPARE(flash(), 1);
        QCOMPARE(chip().images().value(0).flashed, first);
    }

    void unreadableFilesAreRefused()
    {
        QVERIFY(!Add_Bin_File(nullptr));
        QVERIFY(!Add_Bin_File("/nonexistent/firmware.bin"));
        QVERIFY(output().contains("hBinFile HANDLE error \n"));
        // A folder is refused at a later step than a missing file: the message is about the size
        // and no longer about the handle.
        QVERIFY(!Add_Bin_File(QFile::encodeName(TestEnvironment::freshFolder(QStringLiteral("dir"))).constData()));
        QVERIFY(output().contains("get filesize error \n"));
        QVERIFY(!hidflash::loadedContainerForTesting());
    }

    void laterContainerReplacesTheFirst()
    {
        QVERIFY(load({{1, pattern(500, 1)}}));
        QVERIFY(load({{2, pattern(700, 2)}}));
        QCOMPARE(flash(), 1);
        // The containers do not add up: the single image flashed is the one from the second file.
        QCOMPARE(chip().images().size(), 1);
        QCOMPARE(chip().images().value(0).id, quint8(2));
        QCOMPARE(chip().images().value(0).flashed, pattern(700, 2));
    }

    void imagesAreFlashedExactly_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<int>("confirmedId");
        // A single image is confirmed with its own id, which the test below sets to 0x21. Several
        // images are confirmed together with 0xFF.
        QTest::newRow("one image") << QList<int>{5000} << 0x21;
        QTest::newRow("three images") << QList<int>{300, 25600, 12345} << 0xFF;
    }

    void imagesAreFlashedExactly()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(int, confirmedId);
        QList<Image> images;
        for (int i = 0; i < lengths.size(); ++i)
            images.append({quint8(0x21 + i), pattern(lengths.at(i), i)});
        // Four trailing bytes follow the images, and three of them reach the chip. a1, b2 and c3
        // read as a little-endian number give 0x00c3b2a1, while the last byte, d4, is left out.
        const QByteArray file = container(images, QByteArray::fromHex("a1b2c3d4"));
        QVERIFY(Add_Bin_File(QFile::encodeName(writeFile(file)).constData()));
        QCOMPARE(flash(), 1);

        const QList<SimChip::Image> flashed = chip().images();
        QCOMPARE(flashed.size(), images.size());
        for (int i = 0; i < images.size(); ++i) {
            QCOMPARE(flashed.at(i).id, images.at(i).id);
            QCOMPARE(flashed.at(i).flashed, images.at(i).bytes);
            QVERIFY(flashed.at(i).checked);
        }
        QCOMPARE(chip().confirmedId(), confirmedId);
        QCOMPARE(chip().configureTrailer(), 0x00c3b2a1u); // bytes size-4 .. size-2
        QVERIFY2(chip().faults().isEmpty(), qPrintable(chip().faults().join('\n')));
        QList<quint8> expected{0x99, 0x97, 0x8E, 0x90};
        const QList<quint8> commands = chip().commands();
        // The operator appends to expected itself, so the comparison covers all six opening
        // commands in their order.
        QCOMPARE(commands.mid(0, 6), expected << 0x80 << 0x86);
        QCOMPARE(commands.last(), quint8(0x92));
        // The decimal 65416 is 0xFF88, the usage page that the system tests pass to hid_open.
        QVERIFY(printedInOrder({"usage_page is :  65416\n", "USB Open successfully\n",
                                "HandShakeDevice/handshake between PC Chip succeed\n", "Received MTU: 449\n",
                                "send OTA cmd successfully \n"}));
        // Each image's progress ends at 100.
        QCOMPARE(progress().count(100u), images.size());
    }

    void largeImageFollowsTheWorkedExample()
    {
        QVERIFY(load({{5, pattern(1000000, 5)}}));
        QCOMPARE(flash(), 1);
        const SimChip::Image image = chip().images().value(0);
        QCOMPARE(image.flashed.size(), 1000000);
        QVERIFY(image.flashed == pattern(1000000, 5));
        QCOMPARE(image.segmentChecks, 98);
        // Segments of 10240 bytes and packets with 449 data bytes give these numbers: 97 full
        // segments hold 993280 bytes and take 23 packets each, and the remaining 6720 bytes take
        // 15.
        QCOMPARE(image.dataPackets, 97 * 23 + 15);
        QList<unsigned> expected;
        // Integer division makes the percentages jump: segment 48 gives 48 and segment 49 gives
        // 50, and at the end 98 is followed by 100. No two segments share a value, so there are 98
        // reports without 49 and 99.
        for (unsigned k = 1; k <= 98; ++k) {
            const unsigned percent = 100 * k / 98;
            if (expected.isEmpty() || expected.last() != percent)
                expected.append(percent);
        }
        QCOMPARE(progress(), expected);
        QVERIFY(!progress().contains(49u));
        QCOMPARE(progress().size(), 98);
        // 15 ms after every data packet, 10 ms after every answer packet, 100 ms twice.
        QVERIFY(clock().waitedSeconds() >= 2246 * 0.015);

        // The same table again, without a progress callback.
        QCOMPARE(Start_ota_update(SimChip::VendorId, SimChip::ProductId, nullptr, 0, 0, 0, nullptr), 1);
        // The container was not loaded again, so the first run must have left it usable. The null
        // callback must not stop the transfer.
        QCOMPARE(chip().images().size(), 2);
        QCOMPARE(chip().images().value(1).flashed.size(), 1000000);
    }

    void pacingWaitsAddUp()
    {
        QVERIFY(load({{1, pattern(300, 1)}}));
        QCOMPARE(flash(2), 1);
        // Pieces of 32 bytes: every request message, each followed by the base interval.
        int pieces = 0;
        int dataPackets = 0;
        for (const QByteArray &request : chip().requests()) {
            // Division rounded up: a 13-byte request is one piece, and a 459-byte data packet is
            // (459 + 31) / 32 = 15.
            pieces += (request.size() + 31) / 32;
            dataPackets += quint8(request.at(5)) == 0x85 ? 1 : 0;
        }
        int answers = 0; // packets of the answers: every request but data packets has one
        answers = chip().requests().size() - dataPackets;
        // The 0.2 s are the two fixed waits of 100 ms. To them come 2 ms for each piece, 15 ms for
        // each data packet and 10 ms for each answer. A wait added to or dropped from the library
        // has to be matched here.
        const double expected = 0.2 + pieces * 0.002 + dataPackets * 0.015 + answers * 0.010;
        QVERIFY2(qAbs(clock().waitedSeconds() - expected) < 1e-6,
                 qPrintable(QStringLiteral("%1 against %2").arg(clock().waitedSeconds()).arg(expected)));
    }

    void tooShortImageFailsTheDataPhase()
    {
        QVERIFY(load({{1, pattern(99, 1)}}));
        // Add_Bin_File accepts the 99 bytes. The failure comes later, in the data phase, when the
        // segment size is worked out.
        QCOMPARE(flash(), -2);
        QVERIFY(printedInOrder({"segment size error\n", "send  OTA data failed\n"}));
    }

    void badSessionStatusesOnlyPrint_data()
    {
        // A status of 0 in these answers is reported but does not stop the upgrade, unlike the
        // commands in refusedAnswersEndTheSequence. The first two commands print the same message.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("protocol version") << 0x99 << "Receive OTA protocol version error \n";
        QTest::newRow("OTA user") << 0x97 << "Receive OTA protocol version error \n";
        QTest::newRow("side") << 0x90 << "Receive side selection response failed \n";
    }

    void badSessionStatusesOnlyPrint()
    {
        QFETCH(int, command);
        QFETCH(QString, message);
        chip().setStatus(quint8(command), 0);
        QVERIFY(load({{1, pattern(600, 1)}}));
        QCOMPARE(flash(), 1);
        QVERIFY(output().contains(message));
        QCOMPARE(chip().images().value(0).flashed, pattern(600, 1));
    }

    void refusedAnswersEndTheSequence_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // A refused current version gives -2. The other refusals in this table give -3.
        QTest::newRow("current version") << 0x8E << 0 << -2 << "Receive current version response failed \n";
        QTest::newRow("start") << 0x80 << 0 << -3 << "Receive start OTA response failed \n";
        QTest::newRow("configure") << 0x86 << 0 << -3 << "Receive configure command response failed \n";
        QTest::newRow("image check") << 0x88 << 0 << -3
                                     << "Received the whole image CRC check result response failed \n";
        QTest::newRow("confirm") << 0x92 << 0 << -3 << "Received Image overwriting confirmation response failed \n";
    }

    void refusedAnswersEndTheSequence()
    {
        QFETCH(int, command);
        QFETCH(int, status);
        QFETCH(int, result);
        QFETCH(QString, message);
        chip().setStatus(quint8(command), quint8(status));
        QVERIFY(load({{1, pattern(600, 1)}}));
        QCOMPARE(flash(), result);
        // The watcher may report the missing sound server at any time.
        const QString printed = output().remove(QStringLiteral("no sound server: the transfer does not slow down for "
                                                               "playing sound\n"));
        QVERIFY2(printed.endsWith(message), qPrintable(printed.right(300)));
        // The refused command is the last one the chip saw, so nothing is sent after the refusal,
        // and the device is closed as well.
        QCOMPARE(chip().commands().last(), quint8(command));
        QCOMPARE(chip().chipInterface()->openHandles(), 0);
    }

    void spoiltAnswersAreRefused_data()
    {
        QTest::addColumn<SimChip::Fault>("fault");
        QTest::addColumn<QString>("message");
        const QString name = QStringLiteral("Recv_One_Package_Encrypt/error: ");
        QTest::newRow("dropped") << SimChip::Fault::Drop << "hid read block! \n";
        QTest::newRow("bad CRC") << SimChip::Fault::BadCrc << name + "package crc check failed\n";
        QTest::newRow("bad TAIL") << SimChip::Fault::BadTail << name + "package TAIL checked failed\n";
        QTest::newRow("641 bytes") << SimChip::Fault::Overlong << name + "length of MSG package overflowed\n";
        // Encrypted bodies come in blocks of 16, so a length of 20 is refused although it is far
        // below the limit of 640.
        QTest::newRow("20-byte body") << SimChip::Fault::OddLength
                                      << name + "length of MSG package is no multiple of 16\n";
    }

    void spoiltAnswersAreRefused()
    {
        QFETCH(SimChip::Fault, fault);
        QFETCH(QString, message);
        chip().spoilAnswers(fault, 1, 0x99);
        QVERIFY(load({{1, pattern(600, 1)}}));
        // An unreadable answer to 0x99 ends the run, whereas a readable one with a bad status, as
        // in badSessionStatusesOnlyPrint, lets it go on. The packet layer's message comes before
        // that of the caller.
        QCOMPARE(flash(), -3);
        QVERIFY(printedInOrder({message, "Receive OTA protocol version response failed\n"}));
    }

    void answersOverTwoReportsAreGathered()
    {
        // The smallest encrypted body has 16 bytes, which makes a 32-byte packet. Starting at
        // offset 40 it ends at 72, past the 63 data bytes, so each encrypted answer needs a second
        // report.
        chip().setHeadOffset(40);
        QVERIFY(load({{1, pattern(2000, 1)}}));
        QCOMPARE(flash(), 1);
        QCOMPARE(chip().images().value(0).flashed, pattern(2000, 1));
    }

    void segmentMismatchesAreResent_data()
    {
        QTest::addColumn<int>("mismatches");
        QTest::addColumn<int>("result");
        QTest::newRow("four mismatches") << 4 << 1;
        QTest::newRow("five mismatches") << 5 << -2;
    }

    void segmentMismatchesAreResent()
    {
        QFETCH(int, mismatches);
        QFETCH(int, result);
        chip().setMismatches(mismatches);
        QVERIFY(load({{1, pattern(600, 1)}})); // segments of 256 bytes
        QCOMPARE(flash(), result);
        QCOMPARE(output().count("Verify the crc response failed\n"), mismatches);
        QCOMPARE(output().count("Retransmit the previous segment !\n"), 4);
        // 600 bytes make segments of 256, 256 and 88. Four mismatches add four checks to these
        // three, giving 7. The fifth ends the run after 5 checks, so "Retransmit" is printed four
        // times in both rows.
        QCOMPARE(chip().images().value(0).segmentChecks, result == 1 ? 3 + mismatches : 5);
        if (result == 1)
            QCOMPARE(chip().images().value(0).flashed, pattern(600, 1));
        else
            QVERIFY(printedInOrder({"Verify the crc response failed\n", "send  OTA data failed\n"}));
    }

    void silentChipIsAskedAgainThenResentTo()
    {
        // 1000 is simply more than the run can use up: no check answer gets through.
        chip().spoilAnswers(SimChip::Fault::Drop, 1000, 0x82);
        QVERIFY(load({{1, pattern(600, 1)}}));
        QCOMPARE(flash(), -2);
        // Ten sendings of the first segment, each asked twice.
        QCOMPARE(chip().images().value(0).segmentChecks, 20);
        // A 256-byte segment fits one data packet, so ten packets are ten sendings. The first is
        // no repetition, which leaves nine retransmit messages. Silence is thus borne longer than
        // mismatches, where the fifth ends the run.
        QCOMPARE(chip().images().value(0).dataPackets, 10);
        QCOMPARE(output().count("send cmd 0x82 again! \n"), 10);
        QCOMPARE(output().count("Retransmit the segment due to crc block ! \n"), 9);
        QVERIFY(printedInOrder({"Hid Read Failed \n", "Received the seg crc response failed\n",
                                "send  OTA data failed\n"}));
    }

    void lostCheckAnswerIsAskedForAgain()
    {
        chip().spoilAnswers(SimChip::Fault::Drop, 1, 0x82);
        QVERIFY(load({{1, pattern(600, 1)}}));
        QCOMPARE(flash(), 1);
        QCOMPARE(output().count("send cmd 0x82 again! \n"), 1);
        // One packet for each of the three segments: the repeated 0x82 asks for the answer again
        // without sending the data again.
        QCOMPARE(chip().images().value(0).dataPackets, 3);
        QCOMPARE(chip().images().value(0).flashed, pattern(600, 1));
    }

    void logSwitchWritesTheDumps()
    {
        QVERIFY(load({{1, pattern(300, 1)}}));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("log"));
        QCOMPARE(flash(0, 1, QFile::encodeName(folder).constData()), 1);
        QFile log(QDir(folder).filePath(QStringLiteral("log_console_info.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        // The first piece of the protocol-version request, dumped as it is.
        QVERIFY(lines.value(0).endsWith("] 00 90 09 00 99 04 00 00 00 00 00 00 01 "));
        QVERIFY(lines.value(0).startsWith('['));
        QCOMPARE(lines.value(1), QByteArray()); // the message's line end
    }

    void logFolderGetsTheFileName_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("no separator") << QString();
        QTest::newRow("slash") << "/";
        QTest::newRow("backslash") << "\\";
    }

    void logFolderGetsTheFileName()
    {
        QFETCH(QString, suffix);
        QVERIFY(load({{1, pattern(300, 1)}}));
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("logname"));
        QCOMPARE(flash(0, 1, QFile::encodeName(folder + suffix).constData()), 1);
        // A trailing backslash is taken as the separator and kept. On Linux it is an ordinary
        // character in a name, so the file does not lie in the folder but next to it, which is why
        // a failure lists the parent folder.
        const QString expected = suffix == "\\" ? folder + "\\log_console_info.txt"
                                                : folder + "/log_console_info.txt";
        QVERIFY2(QFile::exists(expected), qPrintable(QDir(folder + "/..").entryList().join(' ')));
    }

    void logSwitchFailures()
    {
        QVERIFY(load({{1, pattern(300, 1)}}));
        QCOMPARE(flash(0, 1, ""), -1);
        QCOMPARE(flash(0, 1, nullptr), -1);
        QVERIFY(output().contains("log file path is NULL!\n"));
        // An empty or null path is refused before the device is touched.
        QCOMPARE(chip().chipInterface()->opensTotal(), 0);

        // A folder below a plain file: no one can create the log there.
        const QString plainFile = writeFile("not a folder");
        // A path that cannot be opened shows up late: the handshake succeeds first, and the run
        // fails at the first command with -2, not -1.
        QCOMPARE(flash(0, 1, QFile::encodeName(plainFile + "/logs").constData()), -2);
        QVERIFY(printedInOrder({"HandShakeDevice/handshake between PC Chip succeed\n",
                                "send getting ota protocol version cmd failed\n"}));
        QCOMPARE(errors(), QStringLiteral("Failed to open log file.\n"));
        QCOMPARE(chip().chipInterface()->openHandles(), 0);
    }

    void withoutATableTheDeviceStaysShut()
    {
        QCOMPARE(flash(), -2);
        // The missing container is noticed before the open, so the chip sees nothing of this run.
        QCOMPARE(chip().chipInterface()->opensTotal(), 0);
    }

    void missingChipFailsToOpen()
    {
        QVERIFY(load({{1, pattern(300, 1)}}));
        QCOMPARE(Start_ota_update(0x1234, 0x5678, nullptr, 0, 0, 0, nullptr), -1);
        QVERIFY(output().contains("Error: USB Open failed\n"));
        // The ids match now but the interface cannot be opened. The chip's other interface must
        // not be tried in its place.
        chip().chipInterface()->setOpenable(false);
        QCOMPARE(flash(), -1);
        QCOMPARE(chip().otherInterface()->opensTotal(), 0);
    }

    void nextRunAfterAFailureOpensAgain()
    {
        chip().setAnswer("wrong-answer-xx");
        QVERIFY(load({{1, pattern(300, 1)}}));
        QCOMPARE(flash(), -1);
        chip().setAnswer(SimChip::genuineAnswer());
        QCOMPARE(flash(), 1);
        // The failed run has released its handle and the container is still loaded, so the second
        // run needs no clean-up call and opens the device afresh.
        QCOMPARE(chip().chipInterface()->opensTotal(), 2);
    }
};

NERBO_TEST_MAIN(TestHidflashUpgrade)
#include "tst_hidflash_upgrade.moc"
