/*
 * Runs the packet functions and the handshake against a simulated chip and a test clock, and
 * compares the bytes, results and messages they produce. The helpers build packets and reports
 * without the library's own code, so sending and receiving are both checked against one layout:
 * HEAD, length, body, CRC, TAIL, carried in 64-byte reports. The packet tests open the chip with
 * openChip() and call one layer directly, while the handshake tests load an image and run flash()
 * as a whole. Chip settings have to be made before flash(), because that one call runs the entire
 * exchange. Two tests at the end go below the packets, to the hidraw node's write and its report
 * descriptor.
 */
#include "FlasherState.h"
#include "FlasherTestCase.h"
#include "Handshake.h"
#include "HidrawNode.h"
#include "PacketTransport.h"
#include "support/TestMain.h"
#include "support/hid/SimChip.h"

#include <QtEndian>

#include <time.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <vector>

// The packet layer and the handshake of libhidflash against the simulated chip.
class TestHidflashTransport : public FlasherTestCase
{
    Q_OBJECT

    static std::vector<uint8_t> bytes(const QByteArray &data) { return std::vector<uint8_t>(data.begin(), data.end()); }

    // A chip packet: "HEAD", length (or the given field), body, CRC (spoilt on request), tail.
    static QByteArray packet(const QByteArray &body, bool badCrc = false, const QByteArray &tail = "TAIL",
                             qint64 lengthField = -1)
    {
        // The frame adds 16 bytes to the body: 4 for HEAD, 4 for the length, 4 for the CRC and 4
        // for the tail. A 20-byte body becomes a 36-byte packet.
        QByteArray header("HEAD");
        header.append(4, '\0');
        qToLittleEndian(quint32(lengthField < 0 ? body.size() : lengthField), header.data() + 4);
        QByteArray crc(4, '\0');
        // The CRC covers the body alone, not HEAD or the length, and is stored little-endian.
        // Flipping its lowest bit is enough to make it wrong for any body.
        qToLittleEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())))
                            ^ (badCrc ? 1u : 0u),
                        crc.data());
        return header + body + crc + tail;
    }

    // Input reports 0xA1 carrying stream from the given data offset on.
    static QList<QByteArray> reports(const QByteArray &stream, int offset = 0, char id = char(0xA1))
    {
        // The offset puts zero bytes in front of HEAD, which shifts the packet within the first
        // report and may push its end into another one.
        QByteArray rest = QByteArray(offset, '\0') + stream;
        QList<QByteArray> list;
        while (!rest.isEmpty()) {
            // A report holds its id and 63 data bytes. A 100-byte body makes a 116-byte packet,
            // which takes two reports of 63 and 53 bytes, the second filled up with zeros.
            list.append((id + rest.left(63)).leftJustified(64, '\0'));
            rest.remove(0, 63);
        }
        return list;
    }

    static QByteArray chipReport(const QByteArray &packetBytes)
    {
        // Packets to the chip go out as feature reports with id 0xA0, while its answers come as
        // input reports with id 0xA1. Content over 63 bytes would not be cut here, so the packet
        // must fit one report.
        return (char(0xA0) + packetBytes).leftJustified(64, '\0');
    }

private slots:
    void knownAnswersHoldByteForByte()
    {
        // With both random inputs fixed, the digest, the session key and the encrypted bytes come
        // out the same in each run and can be compared with constants. Both values have to be set
        // before flash(), which runs the handshake.
        const QByteArray challenge = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f101112");
        const QByteArray nonce = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1");
        hidflash::setChallengeForTesting(bytes(challenge));
        chip().setNonce(nonce);
        QVERIFY(load({{1, pattern(300, 1)}}));
        QCOMPARE(flash(), 1);

        const std::vector<uint8_t> mix = hidflash::mixChallenge(bytes(challenge), bytes(nonce));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(mix.data()), int(mix.size())),
                 QByteArray::fromHex("a14202a7a17dad3808aba1c9b9760ebfa1a5"));
        const QList<QByteArray> sent = chip().featureReports();
        QVERIFY(sent.size() > 3);
        // The body starts with a little-endian type, 0x1001, and a little-endian payload length.
        // That length, 0x13 or 19, counts the length byte and the 18 challenge bytes.
        QCOMPARE(sent.at(0), chipReport(packet(QByteArray::fromHex("01101300") + char(18) + challenge)));
        // The same layout with type 0x1003: the payload length 0x21, or 33, is one length byte and
        // a 32-byte digest. With the 4 leading bytes the body has 37 bytes and the packet 53, so
        // it still fits one report.
        QCOMPARE(sent.at(1),
                 chipReport(packet(QByteArray::fromHex("03102100") + char(32)
                                   + QByteArray::fromHex("1f16294c937c2ee54b9db5986d51ecaf"
                                                         "7bd41268df3ff297f9366bdb2a6b1e7e"))));
        QVERIFY(chip().digestMatched());
        QCOMPARE(chip().sessionKey(), QByteArray::fromHex("1f29932e4bb56dec7b12dff2f96b2a1e"));
        // The request has 13 bytes as the chip decrypts it. On the wire, in the report checked
        // next, its length field says 0x10, because the message is padded to 16 bytes before
        // encryption.
        QCOMPARE(chip().requests().value(0), QByteArray::fromHex("00900900990400000000000001"));
        QCOMPARE(sent.at(2), chipReport(QByteArray::fromHex("4845414410000000"
                                                            "5cf5966aa6c6b45e82571771e1c8ad41"
                                                            "8c5a69f45441494c")));
        QVERIFY2(chip().faults().isEmpty(), qPrintable(chip().faults().join('\n')));
    }

    void challengeComesFromTheRandomSource()
    {
        QList<std::vector<uint8_t>> draws;
        for (int i = 0; i < 20; ++i) {
            // Twenty draws give 360 bytes. If 255 could occur, a run would show it about three
            // times in four, so a single pass is good evidence but no proof.
            draws.append(hidflash::drawChallenge());
            QCOMPARE(int(draws.last().size()), 18);
            for (uint8_t byte : draws.last())
                QVERIFY(byte != 255);
        }
        // Twenty draws in one second: a time-seeded generator would repeat itself.
        for (int i = 1; i < draws.size(); ++i)
            QVERIFY(draws.at(i) != draws.at(0));
    }

    // A message is cut into pieces of at most 32 bytes and the last piece is padded to a multiple
    // of 16. So 45 bytes give 32 and 13, and the 13 go out as 16. For 459 bytes, 14 full pieces
    // carry 448 and the remaining 11 are padded to 16.
    void encryptedMessagesSplitIntoPaddedPieces_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("bodies");
        QTest::newRow("10 bytes") << 10 << QList<int>{16};
        QTest::newRow("16 bytes") << 16 << QList<int>{16};
        QTest::newRow("17 bytes") << 17 << QList<int>{32};
        QTest::newRow("32 bytes") << 32 << QList<int>{32};
        QTest::newRow("45 bytes") << 45 << QList<int>{32, 16};
        QTest::newRow("459 bytes, a data packet") << 459 << QList<int>{32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32,
                                                                     32, 32, 16};
    }

    void encryptedMessagesSplitIntoPaddedPieces()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, bodies);
        openChip();
        // The interval is in seconds. It is set after openChip(), and the test clock adds up the
        // waits it causes, which the last check of this test turns into milliseconds.
        hidflash::state().baseInterval.store(0.002);
        const QByteArray message = pattern(length, length);
        QCOMPARE(hidflash::Send_Data_Encrypt(reinterpret_cast<const uint8_t *>(message.constData()), size_t(length)),
                 1);
        const QList<QByteArray> sent = chip().featureReports();
        QCOMPARE(sent.size(), bodies.size());
        for (int i = 0; i < sent.size(); ++i) {
            const QByteArray data = sent.at(i).mid(1);
            const int n = int(qFromLittleEndian<quint32>(data.constData() + 4));
            QCOMPARE(n, bodies.at(i));
            // Building the packet again from the body found in the report checks HEAD, length, CRC
            // and TAIL in one comparison. It also shows that the CRC is taken over the encrypted
            // bytes.
            QCOMPARE(data.left(8 + n + 8), packet(data.mid(8, n)));
            // What the packet leaves of the 63 data bytes must be zero: 15 bytes after a 32-byte
            // body, 31 after a 16-byte one.
            QCOMPARE(data.mid(16 + n), QByteArray(63 - 16 - n, '\0'));
        }
        // The base interval after every piece.
        QCOMPARE(qRound(clock().waitedSeconds() * 1000), 2 * bodies.size());
    }

    void emptyPieceIsAPacketWithoutBody()
    {
        openChip();
        // A valid pointer with length 0 is a legal empty piece, while a null pointer is refused
        // even with length 0. That is why the first call needs a real byte to point at.
        const uint8_t none = 0;
        QCOMPARE(hidflash::Send_One_Package_Encrypt(&none, 0), 1);
        // The CRC-32 of no bytes is 0, so length and CRC together are eight zero bytes. The
        // explicit size of 16 keeps the literal from ending at the first of them.
        QCOMPARE(chip().featureReports().value(0), chipReport(QByteArray("HEAD\0\0\0\0\0\0\0\0TAIL", 16)));
        QCOMPARE(hidflash::Send_One_Package_Encrypt(nullptr, 0), 0);
        // One byte over the 32 that an encrypted piece may carry.
        QCOMPARE(hidflash::Send_One_Package_Encrypt(&none, 33), 0);
    }

    void plaintextPiecesFitOneReport()
    {
        openChip();
        const QByteArray message = pattern(100, 3);
        QCOMPARE(hidflash::Send_Data_Plaintext(reinterpret_cast<const uint8_t *>(message.constData()), 100), 1);
        const QList<QByteArray> sent = chip().featureReports();
        QCOMPARE(sent.size(), 3); // 47 + 47 + 6
        // 47 body bytes and the 16 of the frame fill the 63 data bytes exactly, so a full piece
        // has no padding behind it.
        QCOMPARE(sent.at(0).mid(1, 63), packet(message.left(47)));
        QCOMPARE(sent.at(2).mid(1), packet(message.mid(94)).leftJustified(63, '\0'));
        // 48 bytes would make a packet of 64, one more than a report can carry. The function
        // refuses them and leaves the splitting to Send_Data_Plaintext.
        QCOMPARE(hidflash::Send_One_Package_Plaintext(reinterpret_cast<const uint8_t *>(message.constData()), 48), 0);
    }

    void sendFailureNamesThePackageAndTheHidError()
    {
        openChip();
        // The chip has to be open first: the handle stays in use while the device behind it is
        // gone, so the failure arises in the write and not in the open.
        chip().chipInterface()->unplug();
        const QByteArray message = pattern(40, 4);
        QCOMPARE(hidflash::Send_Data_Plaintext(reinterpret_cast<const uint8_t *>(message.constData()), 40), 0);
        // The messages come from the inside out: the function that sent the piece, the error text
        // of the hid layer, then the function that split the message.
        QVERIFY(printedInOrder({"Send_One_Package_Plaintext/error: hid send encrypt data failed\n",
                                "HID error: ioctl (SFEATURE): Broken pipe\n",
                                "Send_Data_Plaintext/error: send plaintext package 0x040 failed\n"}));
        QCOMPARE(hidflash::Send_Data_Encrypt(reinterpret_cast<const uint8_t *>(message.constData()), 40), 0);
        QVERIFY(printedInOrder({"Send_One_Package_Encrypt/error: hid send encrypt data failed\n",
                                "Send_Data_Encrypt/error: send encrypt package failed\n"}));
    }

    void chipPacketsAreGatheredOrRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("input");
        QTest::addColumn<QByteArray>("body"); // empty: refused
        QTest::addColumn<QString>("message");
        const QByteArray body20 = pattern(20, 20);
        const QByteArray body100 = pattern(100, 100);
        const QByteArray body640 = pattern(640, 640);
        const QString name = QStringLiteral("Recv_One_Package_Plaintext/error: ");
        QTest::newRow("one report") << reports(packet(body20)) << body20 << QString();
        QTest::newRow("100 bytes over two reports") << reports(packet(body100)) << body100 << QString();
        QTest::newRow("640 bytes over eleven reports") << reports(packet(body640)) << body640 << QString();
        // 55 bytes of filler and 8 of header make 63, so the length still lies in the first report
        // and the whole body follows in the next. One byte further on, the header is cut and the
        // packet is refused without a message.
        QTest::newRow("HEAD at offset 55") << reports(packet(body20), 55) << body20 << QString();
        // Just the first report is queued. The reader gives up after it, and the test requires
        // that nothing is left pending.
        QTest::newRow("HEAD at offset 56, its header past the report") << reports(packet(body20), 56).mid(0, 1)
                                                                       << QByteArray() << QString();
        QTest::newRow("no HEAD") << reports(QByteArray(40, 'x')) << QByteArray() << QString();
        QTest::newRow("bad CRC") << reports(packet(body20, true)) << QByteArray() << name + "package crc check failed\n";
        QTest::newRow("bad TAIL") << reports(packet(body20, false, "TAIX")) << QByteArray()
                                  << name + "package TAIL checked failed\n";
        // 640 bytes are accepted and 641 refused. The length stands in the first report, so the
        // refusal needs none of the reports that would follow.
        QTest::newRow("641 bytes") << reports(packet(QByteArray(641, 'a'))).mid(0, 1) << QByteArray()
                                   << name + "length of MSG package overflowed\n";
        // The 116-byte packet needs two reports. The first one is valid, so the failure comes from
        // the follow-up read and has a message of its own.
        QTest::newRow("continuation missing") << reports(packet(body100)).mid(0, 1) << QByteArray()
                                              << name + "dongle read decrypt data failed\n";
        // A report with a foreign id counts as a failed read, even though the packet inside it is
        // intact.
        QTest::newRow("another report id") << reports(packet(body20), 0, char(0x02)) << QByteArray()
                                           << QStringLiteral("HID read failed !\n") + name + "hid read head failed\n";
    }

    void chipPacketsAreGatheredOrRefused()
    {
        QFETCH(QList<QByteArray>, input);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        openChip();
        for (const QByteArray &report : input)
            chip().chipInterface()->pushReport(report);
        // The receive function is given no buffer size, so the caller has to provide room for the
        // largest body.
        std::vector<uint8_t> out(hidflash::kMaxBody);
        const size_t length = hidflash::Recv_One_Package_Plaintext(out.data());
        // A refused packet returns length 0, which makes an empty array here and matches the empty
        // body of the table. What the buffer holds after a refusal is not checked.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), int(length)), body);
        // An accepted packet must use up exactly its own reports. One left behind would be read as
        // the start of the next answer.
        QCOMPARE(chip().chipInterface()->pendingReports(), 0);
        if (!message.isEmpty())
            QVERIFY2(output().contains(message), qPrintable(output()));
    }

    void plaintextReadTriesThreeTimes()
    {
        openChip();
        std::vector<uint8_t> out(hidflash::kMaxBody);
        // Two timeouts use up two of the three attempts, and the third still finds the report.
        chip().chipInterface()->pushReadTimeout();
        chip().chipInterface()->pushReadTimeout();
        chip().chipInterface()->pushReport(reports(packet("abc")).first());
        QCOMPARE(int(hidflash::Recv_One_Package_Plaintext(out.data())), 3);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), 3), QByteArray("abc"));

        // Now all three attempts run into a timeout, so the valid report behind them is not
        // reached.
        for (int i = 0; i < 3; ++i)
            chip().chipInterface()->pushReadTimeout();
        chip().chipInterface()->pushReport(reports(packet("abc")).first());
        QCOMPARE(int(hidflash::Recv_One_Package_Plaintext(out.data())), 0);
        QVERIFY(output().contains("Recv_One_Package_Plaintext/error: hid read head failed\n"));
        // The report is still queued, which shows that there was no fourth attempt.
        QCOMPARE(chip().chipInterface()->pendingReports(), 1);
    }

    void readTimeoutFlagOutlivesALaterRead()
    {
        openChip();
        std::vector<uint8_t> out(hidflash::kMaxBody);
        chip().chipInterface()->pushReadTimeout();
        // The encrypted read gives up after this one timeout, unlike Recv_One_Package_Plaintext,
        // which tries three times.
        QCOMPARE(int(hidflash::Recv_One_Package_Encrypt(out.data())), 0);
        QVERIFY(output().contains("HID read timeout exceeded\nhid read block! \n"));
        QVERIFY(hidflash::state().readTimedOut);
        chip().chipInterface()->pushReport(reports(packet("later")).first());
        QCOMPARE(int(hidflash::Recv_One_Package_Plaintext(out.data())), 5);
        // A successful read does not clear the flag. It tells that some read has timed out, not
        // that the latest one did.
        QVERIFY(hidflash::state().readTimedOut);
        QCOMPARE(clock().timeouts(), 1);
    }

    void handshakeChecksTheChip_data()
    {
        // Each row sets up the chip, then gives the expected result of flash(), the expected extra
        // delay and a piece of the output. An empty message means that the output is not searched
        // for one.
        QTest::addColumn<int>("nonceLength");
        QTest::addColumn<int>("nonceLengthByte");
        QTest::addColumn<int>("initiateType");
        QTest::addColumn<int>("confirmType");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<int>>("stateChanges"); // seconds; a negative value: a 5-byte payload
        QTest::addColumn<int>("drop");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("extraDelay");
        QTest::addColumn<QString>("message");
        const QByteArray genuine = SimChip::genuineAnswer();
        const int none = 0;
        QTest::newRow("nonce of 18") << 18 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{} << none << 1 << 0.0
                                     << "HandShakeDevice/handshake between PC Chip succeed\n";
        // The nonce need not be as long as the 18-byte challenge. This row has a shorter one, the
        // next a longer one, and both handshakes succeed.
        QTest::newRow("nonce of 10") << 10 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{} << none << 1 << 0.0
                                     << QString();
        QTest::newRow("nonce of 20") << 20 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{} << none << 1 << 0.0
                                     << QString();
        // Bytes behind the genuine answer do no harm, but its first 14 bytes alone are refused
        // further down. The comparison therefore covers the expected length and ignores what
        // follows.
        QTest::newRow("answer with more bytes") << 18 << -1 << 0x1002 << 0x1000 << genuine + "tail" << QList<int>{}
                                                << none << 1 << 0.0 << QString();
        QTest::newRow("state change of 2 s") << 18 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{2} << none << 1
                                             << 2.0 << "State has changed !\nInterval size: 2.000000\n";
        // The second change replaces the first, and 100000 seconds are cut to 5.
        QTest::newRow("state change clamped to 5 s") << 18 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{1, 100000}
                                                     << none << 1 << 5.0 << "Interval size: 5.000000\n";
        // Eight changes are still allowed and the last one counts, so the delay is 3 and not the
        // sum of 10. With a ninth the handshake fails, but the delay of the earlier ones stays in
        // the state.
        QTest::newRow("eight state changes") << 18 << -1 << 0x1002 << 0x1000 << genuine
                                             << QList<int>{1, 1, 1, 1, 1, 1, 1, 3} << none << 1 << 3.0 << QString();
        QTest::newRow("nine state changes") << 18 << -1 << 0x1002 << 0x1000 << genuine
                                            << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1} << none << -1 << 1.0
                                            << "HandShakeDevice/Error: more than 8 state changes\n";
        QTest::newRow("state change too short") << 18 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{-1} << none
                                                << -1 << 0.0 << "HandShakeDevice/Error: state change of 5 bytes\n";
        QTest::newRow("wrong answer string") << 18 << -1 << 0x1002 << 0x1000 << QByteArray("not-the-answer!")
                                             << QList<int>{} << none << -1 << 0.0
                                             << "HandShakeDevice/Error:received OP_TOTA_STRING respond "
                                                "6E6F742D7468652D616E7377657221\n";
        QTest::newRow("answer string cut short") << 18 << -1 << 0x1002 << 0x1000 << genuine.left(14) << QList<int>{}
                                                 << none << -1 << 0.0 << QString();
        // The message prints the type in decimal: 0x1005 is 4101. In the next row 0x1001 is 4097.
        QTest::newRow("wrong initiate answer type") << 18 << -1 << 0x1005 << 0x1000 << genuine << QList<int>{} << none
                                                    << -1 << 0.0
                                                    << "HandShakeDevice/Error:received CONN_INITIATE respond 4101\n";
        QTest::newRow("wrong confirm answer type") << 18 << -1 << 0x1002 << 0x1001 << genuine << QList<int>{} << none
                                                   << -1 << 0.0
                                                   << "HandShakeDevice/Error:received CONN_COMFIRM respond 4097\n";
        // The length byte claims 19 bytes while the nonce has 18. Believing it would read past the
        // end of the payload, so the handshake has to stop.
        QTest::newRow("nonce length past its payload") << 18 << 19 << 0x1002 << 0x1000 << genuine << QList<int>{}
                                                       << none << -1 << 0.0
                                                       << "HandShakeDevice/Error: nonce length exceeds the "
                                                          "CONN_INITIATE respond\n";
        QTest::newRow("no answer to CONN_INITIATE") << 18 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{}
                                                    << SimChip::InitiateAnswer << -1 << 0.0
                                                    << "HandShakeDevice/Dongle read operation failed\n";
        QTest::newRow("no answer to CONN_CONFIRM") << 18 << -1 << 0x1002 << 0x1000 << genuine << QList<int>{}
                                                   << SimChip::ConfirmAnswer << -1 << 0.0
                                                   << "HandShakeDevice/Dongle read OP_TOTA_CONN_COMFIRM operation "
                                                      "failed\n";
    }

    void handshakeChecksTheChip()
    {
        QFETCH(int, nonceLength);
        QFETCH(int, nonceLengthByte);
        QFETCH(int, initiateType);
        QFETCH(int, confirmType);
        QFETCH(QByteArray, answer);
        QFETCH(QList<int>, stateChanges);
        QFETCH(int, drop);
        QFETCH(int, result);
        QFETCH(double, extraDelay);
        QFETCH(QString, message);
        chip().setNonce(pattern(nonceLength, nonceLength));
        chip().setNonceLengthByte(nonceLengthByte);
        chip().setInitiateAnswerType(quint16(initiateType));
        chip().setConfirmAnswerType(quint16(confirmType));
        chip().setAnswer(answer);
        // The sign of a table entry chooses the payload size, 5 bytes for a negative one and 9
        // otherwise, and the seconds are its absolute value.
        for (int seconds : stateChanges)
            chip().addStateChange(quint32(qAbs(seconds)), seconds < 0 ? 5 : 9);
        if (drop)
            chip().spoilAnswers(SimChip::Fault::Drop, 1, drop);
        QVERIFY(load({{7, pattern(300, 7)}}));

        QCOMPARE(flash(), result);
        // Success or failure, the chip's interface is opened once and closed again, and its other
        // interface is left alone.
        QCOMPARE(chip().chipInterface()->opensTotal(), 1);
        QCOMPARE(chip().chipInterface()->openHandles(), 0);
        QCOMPARE(chip().otherInterface()->opensTotal(), 0);
        QCOMPARE(hidflash::state().extraDelay.load(), extraDelay);
        if (!message.isEmpty())
            QVERIFY2(output().contains(message), qPrintable(output()));
        // The genuine answer must not appear in the output in any row. A wrong answer is printed,
        // but as hex digits.
        QVERIFY(!output().contains(QString::fromLatin1(SimChip::genuineAnswer())));
        if (result == 1) {
            QVERIFY(chip().digestMatched());
            QCOMPARE(chip().images().value(0).flashed, pattern(300, 7));
        } else {
            // After a failed handshake no upgrade request may have reached the chip.
            QVERIFY(chip().requests().isEmpty());
        }
    }

    void pacingWaitsSleepAndNeverEndEarly()
    {
        // Without a test clock waitSeconds really waits. Forty waits of 5 ms take at least 200 ms,
        // long enough to set the CPU time of this thread against the wall time.
        hidflash::Clock::setForTesting(nullptr);
        timespec cpuStart{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 40; ++i) {
            const auto before = std::chrono::steady_clock::now();
            hidflash::waitSeconds(0.005);
            QVERIFY(std::chrono::steady_clock::now() - before >= std::chrono::milliseconds(5));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timespec cpuEnd{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        const double cpu = double(cpuEnd.tv_sec - cpuStart.tv_sec) + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
        // The test clock goes back in before the check below, because a failing QVERIFY2 returns
        // from the method at once.
        hidflash::Clock::setForTesting(&clock());
        // A busy wait would use the whole wall time; this one sleeps most of it.
        QVERIFY2(cpu < wall / 2, qPrintable(QStringLiteral("%1 s CPU in %2 s").arg(cpu).arg(wall)));
    }

    void writeWithinWaitsForTheNode()
    {
        int ends[2];
        // A pipe stands in for the device node: it can be read back, and it can be filled until it
        // takes no more. O_NONBLOCK lets the filling loop below end with an error instead of
        // hanging.
        QCOMPARE(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        std::wstring error;
        const unsigned char report[3] = {0, 1, 2};
        // Three bytes are given but 64 are written and returned, the rest being zeros. Byte 3
        // below is the first of that padding.
        QCOMPARE(hidflash::HidrawNode::writeWithin(ends[1], report, 3, 64, 100, &error), 64);
        std::vector<char> back(128);
        QCOMPARE(int(::read(ends[0], back.data(), back.size())), 64);
        QCOMPARE(back[2], char(2));
        QCOMPARE(back[3], char(0));

        // A full pipe takes nothing: the write times out.
        std::vector<char> fill(4096, 'x');
        while (::write(ends[1], fill.data(), fill.size()) > 0) {
        }
        QCOMPARE(hidflash::HidrawNode::writeWithin(ends[1], report, 3, 64, 30, &error), -1);
        QVERIFY(error.find(L"time-out") != std::wstring::npos);
        ::close(ends[0]);
        ::close(ends[1]);
    }

    void outputReportLengthComesFromTheDescriptor_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("length");
        // Vendor page, 63-byte output and input reports with ids 0xA0 and 0xA1.
        QTest::newRow("numbered reports") << QByteArray::fromHex("0688ff0901a1018 5a07508953f0901910285a17508953f"
                                                                 "0901810 2c0")
                                          << 64;
        // The byte for the report number is counted even when the descriptor defines no ids, so 32
        // data bytes give 33.
        QTest::newRow("unnumbered 32-byte output") << QByteArray::fromHex("0600ff0901a10175089520090191 02c0") << 33;
        // The descriptor differs from the one above in a single item, an input in place of the
        // output. Input fields do not count, and without an output the length is 0, not 1.
        QTest::newRow("no output report") << QByteArray::fromHex("0600ff0901a10175089520090181 02c0") << 0;
        // Two output fields of 8-bit items lie in the same report, 16 between push and pop and 4
        // after the pop. Together with the number byte that makes 21.
        QTest::newRow("push and pop") << QByteArray::fromHex("0600ff0901a1017508a495100901910 2b495040901910 2c0")
                                      << 21;
    }

    void outputReportLengthComesFromTheDescriptor()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, length);
        QCOMPARE(hidflash::HidrawNode::outputReportLength(reinterpret_cast<const uint8_t *>(descriptor.constData()),
                                                          size_t(descriptor.size())),
                 length);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below
// it.
NERBO_TEST_MAIN(TestHidflashTransport)
#include "tst_hidflash_transport.moc"
