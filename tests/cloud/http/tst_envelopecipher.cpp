/*
 * Checks AES-128-ECB encryption with its padding, the Base64 form of the result and the making of
 * the 16-byte key from a time stamp. The encryption is held against a fixed outside result and
 * against CloudCipher, a second implementation in the test support, so a mistake made alike in
 * encrypting and decrypting still shows. Decryption takes more than encryption produces: odd
 * padding is kept or cut by its last byte alone, while wrong lengths are refused. The tests share
 * no state; Qt Test feeds each data-driven one from the function of the same name ending in _data.
 */
#include "cloud/http/EnvelopeCipher.h"
#include "cloud/http/EnvelopeKey.h"
#include "support/TestMain.h"
#include "support/cloud/CloudCipher.h"

class TestEnvelopeCipher : public QObject
{
    Q_OBJECT
private slots:
    void knownAnswer()
    {
        // Agrees with: printf '%s' '{"base":{},"param":{}}' | openssl enc -aes-128-ecb -K <hex of key> -base64 -A
        const auto base64 = EnvelopeCipher::encryptToBase64("ABCDEFGH01090503", R"({"base":{},"param":{}})");
        QVERIFY(base64);
        // The 22 bytes of plain text are padded to 32, two blocks, which make these 44 Base64
        // characters.
        QCOMPARE(*base64, QByteArray("9ViTh6oT7dgDVciCPKM77lwW6fKowG7d6F7j1w2M/XY="));
    }

    void paddingAddsOneToSixteenBytes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("cipherLength");
        QTest::newRow("empty") << 0 << 16;
        QTest::newRow("one byte") << 1 << 16;
        QTest::newRow("fifteen") << 15 << 16;
        // Without the extra block, the last byte of a 16-byte text could not be told from a
        // padding length.
        QTest::newRow("one block gains a whole block") << 16 << 32;
        QTest::newRow("seventeen") << 17 << 32;
        QTest::newRow("two blocks") << 32 << 48;
    }
    void paddingAddsOneToSixteenBytes()
    {
        QFETCH(int, length);
        QFETCH(int, cipherLength);
        const QByteArray key = "0123456789abcdef";
        const QByteArray plain(length, 'x');
        const auto cipher = EnvelopeCipher::encrypt(key, plain);
        QVERIFY(cipher);
        QCOMPARE(cipher->size(), cipherLength);
        // The cloud's strict decoder reads it back, and so does ours.
        QCOMPARE(CloudCipher::decrypt(key, *cipher).value_or("failed"), plain);
        QCOMPARE(EnvelopeCipher::decrypt(key, *cipher).value_or("failed"), plain);
    }

    void lenientPaddingRemoval_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray body = "0123456789abcde";
        QTest::newRow("last byte 1") << body + char(1) << body;
        // Cuts 16 - 3 = 13 bytes in front stay, although the dropped "de" are not padding bytes of
        // value 3.
        QTest::newRow("last byte 3, other pad bytes unchecked") << body + char(3) << body.left(13);
        QTest::newRow("last byte 16 drops the block") << QByteArray(15, 'z') + char(16) << QByteArray();
        QTest::newRow("last byte 0 keeps all") << body + char(0) << body + char(0);
        QTest::newRow("last byte above length keeps all") << body + char(17) << body + char(17);
        QTest::newRow("negative byte keeps all") << body + char(0x90) << body + char(0x90);
    }
    // Encrypting the 16 bytes of a row gives 32. Without the second block, which is padding only,
    // the row's own last byte is what decrypt takes for the padding length.
    void lenientPaddingRemoval()
    {
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, expected);
        const QByteArray key = "0123456789abcdef";
        // ECB works block by block: the first block of the padded cipher text is the raw block.
        const QByteArray raw = EnvelopeCipher::encrypt(key, block)->left(16);
        QCOMPARE(EnvelopeCipher::decrypt(key, raw).value_or("failed"), expected);
    }

    void refusesWhatItCannotDecrypt()
    {
        const QByteArray key = "0123456789abcdef";
        QVERIFY(!EnvelopeCipher::decrypt(key, QByteArray(15, 'a')));
        QVERIFY(!EnvelopeCipher::decrypt(key, QByteArray(17, 'a')));
        QVERIFY(!EnvelopeCipher::decrypt("short", QByteArray(16, 'a')));
        QVERIFY(!EnvelopeCipher::encrypt("seventeen bytes!!", "x"));
        // Empty input is a success with an empty result; value_or keeps it apart from a refusal.
        QCOMPARE(EnvelopeCipher::decrypt(key, QByteArray()).value_or("failed"), QByteArray());
    }

    void base64HasNoLineBreaks()
    {
        const auto base64 = EnvelopeCipher::encryptToBase64("0123456789abcdef", QByteArray(5000, 'q'));
        QVERIFY(base64);
        QVERIFY(!base64->contains('\n'));
        // 5000 bytes are padded to 5008, which is 1669 groups of three and one byte over, so 1670
        // groups of four characters: 6680.
        QCOMPARE(base64->size(), (5008 / 3 + 1) * 4);
    }

    void keySuffixFromTimeStamp_data()
    {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("day and time") << "20260201090503" << "01090503";
        QTest::newRow("eight digits") << "12345678" << "12345678";
        QTest::newRow("missing") << "" << "";
        QTest::newRow("too short") << "0109050" << "";
        // Long enough, but the last eight characters, "0109050x", are not all digits.
        QTest::newRow("not digits") << "2026020109050x" << "";
    }
    void keySuffixFromTimeStamp()
    {
        QFETCH(QString, t);
        QFETCH(QString, suffix);
        QCOMPARE(EnvelopeKey::suffixOfTimeStamp(t), suffix);
    }

    void keyIsPrefixAndSuffixCutToSixteen()
    {
        QCOMPARE(EnvelopeKey::forSuffix(QStringLiteral("01090503")), CloudCipher::keyPrefix() + "01090503");
        // A reply to a direct request: the suffix is the Unix time, of which 8 digits count.
        QCOMPARE(EnvelopeKey::forSuffix(QStringLiteral("1700000123")), CloudCipher::keyPrefix() + "17000001");
        // Seven characters give no key at all instead of a short one.
        QCOMPARE(EnvelopeKey::forSuffix(QStringLiteral("0109050")), QByteArray());
    }
};

NERBO_TEST_MAIN(TestEnvelopeCipher)
#include "tst_envelopecipher.moc"
