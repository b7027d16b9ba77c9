/*
 * Simulates the chip's side of an image transfer over HID. The device's feature handler passes
 * each report to State::take(), which checks the frame, decrypts the body once a session key
 * exists and joins the pieces into a message. onMessage() hands that to the handshake or, with a
 * key set, to the request code, and send() frames the answer and queues it on the device as input
 * reports. Knobs set by the test bend the answers, and protocol errors are collected in faults.
 * Setters, getters and the handler share State under its lock.
 */
#include "support/hid/SimChip.h"

#include "support/hid/FakeHidBus.h"

#include <QMap>
#include <QtEndian>

#include <openssl/evp.h>
#include <zlib.h>

#include <mutex>

#ifndef HIDFLASH_CHIP_ANSWER
#error "HIDFLASH_CHIP_ANSWER (the chip's answer string, a build setting) is not defined"
#endif

namespace {

const QByteArray kVector = QByteArray::fromHex("6d2b9e4f1a7c3e8b5d0f2a6c9e1b4d7f");
// Report bytes after the id. HEAD, length, CRC and TAIL take 16 of them, so a packet from the host
// holds at most 47 body bytes, or 32 when encrypted in 16-byte blocks.
constexpr int kDataBytes = 63;

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

quint32 readLe32(const QByteArray &bytes, int at)
{
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

// Input must be a multiple of 16 bytes: take() checks this and send() pads to it. The output has
// the same size.
QByteArray aes(bool encrypting, const QByteArray &key, const QByteArray &in)
{
    QByteArray out(in.size(), '\0');
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                      reinterpret_cast<const unsigned char *>(kVector.constData()), encrypting ? 1 : 0);
    // With padding on, encryption would write one block more than out can hold, and decryption
    // would expect padding bytes that the packets do not have.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written,
                     reinterpret_cast<const unsigned char *>(in.constData()), in.size());
    EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char *>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    return out;
}

QByteArray sha256(const QByteArray &bytes)
{
    QByteArray digest(32, '\0');
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
               EVP_sha256(), nullptr);
    return digest;
}

QByteArray message(quint16 type, const QByteArray &payload)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(type, bytes.data());
    qToLittleEndian(quint16(payload.size()), bytes.data() + 2);
    return bytes + payload;
}

// Session requests have the command in byte 0 and the length in bytes 1 to 4; the others start
// with an image id, which could equal one of these commands, so the length must fit as well. 97
// 01000000 01 passes: 6 bytes, length 1.
bool isSessionCommand(const QByteArray &payload)
{
    if (payload.size() < 5)
        return false;
    const quint8 command = quint8(payload[0]);
    return (command == 0x99 || command == 0x97 || command == 0x8E || command == 0x90)
           && readLe32(payload, 1) == quint32(payload.size() - 5);
}

} // namespace

// None of these functions lock. The caller must hold lock, as the feature handler does, and code
// in here must not use SimChip's own getters, which would lock it again.
struct SimChip::State
{
    struct Spoil
    {
        Fault fault;
        int count;
        int command;
    };

    mutable std::mutex lock;
    std::weak_ptr<FakeHidDevice> device;

    // Knobs.
    QByteArray nonce = QByteArray::fromHex("5a17c3e9048bd26f71a0e45c98b3162df7a2");
    // Below 0 the length byte is the nonce's real size; another value is sent as given.
    int nonceLengthByte = -1;
    quint16 initiateAnswerType = 0x1002;
    quint16 confirmAnswerType = 0x1000;
    QByteArray answer = SimChip::genuineAnswer();
    QList<QByteArray> stateChanges;
    QList<Spoil> spoils;
    int headOffset = 0;
    QMap<quint8, quint8> statuses;
    int mismatches = 0;
    quint16 mtu = 449;

    // Records.
    QList<QByteArray> featureReports;
    QByteArray challenge;
    // Empty means no session. This decides whether take() decrypts and whether a message goes to
    // the handshake or to the requests.
    QByteArray key;
    bool digestMatched = false;
    QList<QByteArray> requests;
    QList<quint8> commands;
    QList<Image> images;
    int confirmedId = -1;
    quint32 trailer = 0;
    QStringList faults;

    // Reassembly of the host's current message.
    QByteArray pending;
    // The segment being received, and the last one verified (for a repeated check).
    QByteArray segment;
    QByteArray lastVerified;
    bool lastVerifyDropped = false;

    int take(const QByteArray &report);
    void onMessage(const QByteArray &whole);
    void onHandshake(quint16 type, const QByteArray &payload);
    void onRequest(const QByteArray &payload);
    QByteArray answerTo(quint8 command, const QByteArray &payload);
    // A status set for a command changes the answer, not the records: with 0x82 set to 0, a
    // matching segment is still added to the image while the host is told it failed.
    quint8 status(quint8 command, quint8 outcome) const { return statuses.value(command, outcome); }
    void send(int command, QByteArray body, bool encrypted);
};

// Only a wrong size or id fails the send with -1. A bad packet inside a report of the right size
// and id is accepted, noted in faults and left unanswered.
int SimChip::State::take(const QByteArray &report)
{
    featureReports.append(report);
    if (report.size() != ReportSize || quint8(report[0]) != 0xA0) {
        faults.append(QStringLiteral("feature report of %1 bytes, id %2").arg(report.size()).arg(quint8(report[0])));
        return -1;
    }
    const QByteArray data = report.mid(1);
    const quint32 length = readLe32(data, 4);
    if (!data.startsWith("HEAD") || length > quint32(kDataBytes - 16)) {
        faults.append(QStringLiteral("packet without HEAD or of length %1").arg(length));
        return ReportSize;
    }
    const QByteArray body = data.mid(8, int(length));
    // For a 23-byte body the CRC is at 31, TAIL at 35, and zeros must fill the 24 bytes from 39
    // on. The CRC covers the body as sent, so it is checked before decryption.
    if (readLe32(data, 8 + int(length)) != crcOf(body) || data.mid(12 + int(length), 4) != "TAIL"
        || data.mid(16 + int(length)).count('\0') != kDataBytes - 16 - int(length)) {
        faults.append(QStringLiteral("packet with a bad CRC, TAIL or trailing bytes"));
        return ReportSize;
    }
    QByteArray piece = body;
    // An encrypted body is a multiple of 16 bytes, while this message has 4 + 19 = 23 and starts
    // with its type 0x1001 as 01 10, so it is recognised even with a key set. pending must be
    // empty, or the bytes could be the middle of a message.
    if (!key.isEmpty() && pending.isEmpty() && body.size() % 16 != 0 && body.startsWith("\x01\x10")) {
        // A plaintext CONN_INITIATE: the host starts a new session.
        key.clear();
        digestMatched = false;
    }
    if (!key.isEmpty()) {
        if (body.size() % 16 != 0) {
            faults.append(QStringLiteral("encrypted body of %1 bytes").arg(body.size()));
            return ReportSize;
        }
        piece = aes(false, key, body);
    }
    pending += piece;
    if (pending.size() >= 4) {
        // A message may span packets: with a payload size of 60 the total is 64, reached with the
        // second 32-byte body. Until then the pieces wait in pending.
        const int total = 4 + qFromLittleEndian<quint16>(pending.constData() + 2);
        if (pending.size() >= total) {
            // Cutting at total removes the zeros that fill the last encrypted block. Clearing
            // pending drops whatever else follows, so each message must start in a packet of its
            // own.
            const QByteArray whole = pending.left(total);
            pending.clear();
            onMessage(whole);
        }
    }
    return ReportSize;
}

void SimChip::State::onMessage(const QByteArray &whole)
{
    const quint16 type = qFromLittleEndian<quint16>(whole.constData());
    const QByteArray payload = whole.mid(4);
    if (key.isEmpty())
        onHandshake(type, payload);
    else if (type != 0x9000)
        faults.append(QStringLiteral("request of type %1").arg(type, 0, 16));
    else
        onRequest(payload);
}

// Handles the two unencrypted messages: 0x1001 brings the challenge and gets the nonce back, and
// 0x1003 brings a digest over both and sets the key if it matches. After a mismatch the key stays
// empty, so the next message is a handshake message again.
void SimChip::State::onHandshake(quint16 type, const QByteArray &payload)
{
    if (type == 0x1001) {
        if (payload.size() != 19 || quint8(payload[0]) != 18) {
            faults.append(QStringLiteral("CONN_INITIATE of %1 bytes").arg(payload.size()));
            return;
        }
        challenge = payload.mid(1);
        for (char c : challenge) {
            if (quint8(c) == 255)
                faults.append(QStringLiteral("challenge byte 255"));
        }
        const int lengthByte = nonceLengthByte >= 0 ? nonceLengthByte : nonce.size();
        send(SimChip::InitiateAnswer, message(initiateAnswerType, char(lengthByte) + nonce), false);
        return;
    }
    if (type != 0x1003 || payload.size() != 33 || quint8(payload[0]) != 32) {
        faults.append(QStringLiteral("handshake message %1 of %2 bytes").arg(type, 0, 16).arg(payload.size()));
        return;
    }
    // The chip's own mix over the longer of challenge and nonce.
    const int length = qMax(challenge.size(), nonce.size());
    QByteArray mix(length, '\0');
    for (int i = 0; i < length; ++i) {
        const quint8 c = i < challenge.size() ? quint8(challenge[i]) : 0;
        const quint8 n = i < nonce.size() ? quint8(nonce[i]) : 0;
        // The position modulo 6 picks the operation, and the casts keep the low 8 bits: c 200 and
        // n 100 give 44 at position 0 (300 - 256) and 32 at position 1 (20000 mod 256).
        const quint8 values[6] = {quint8(c + n), quint8(c * n), quint8(c & n), quint8(c | n), quint8(c ^ n),
                                  quint8(c * c + n * n)};
        mix[i] = char(values[i % 6]);
    }
    const QByteArray digest = sha256(mix);
    digestMatched = payload.mid(1) == digest;
    // These go out ahead of the real answer with the same message type, so the host has to skip
    // them. The list is not used up: a new handshake sends them again.
    for (const QByteArray &change : stateChanges)
        send(SimChip::ConfirmAnswer, message(confirmAnswerType, change), false);
    send(SimChip::ConfirmAnswer, message(confirmAnswerType, digestMatched ? answer : QByteArray(15, 'x')), false);
    if (digestMatched) {
        key.clear();
        // Bytes 0, 2 and so on up to 30 of the digest make the 16 bytes AES-128 needs.
        for (int i = 0; i < 32; i += 2)
            key += digest[i];
    }
}

void SimChip::State::onRequest(const QByteArray &payload)
{
    requests.append(message(0x9000, payload));
    if (isSessionCommand(payload)) {
        const quint8 command = quint8(payload[0]);
        commands.append(command);
        // Each session request has one fixed form: protocol version, user, current version, side.
        static const QMap<quint8, QByteArray> kSessionForms{
            {0x99, QByteArray::fromHex("990400000000000001")},
            {0x97, QByteArray::fromHex("970100000001")},
            {0x8E, QByteArray::fromHex("8e04000000") + "BEST"},
            {0x90, QByteArray::fromHex("900100000011")},
        };
        if (payload != kSessionForms.value(command))
            faults.append(QStringLiteral("session request %1 malformed: %2")
                              .arg(command, 0, 16)
                              .arg(QString::fromLatin1(payload.toHex())));
        QByteArray answerPayload;
        switch (command) {
        case 0x99:
            answerPayload = QByteArray::fromHex("9a0400000000000000");
            answerPayload[8] = char(status(command, 1));
            break;
        case 0x8E:
            answerPayload = QByteArray(44, '\0');
            answerPayload[0] = char(status(command, 0x8F));
            answerPayload.replace(1, 8, "1.2.3.45");
            break;
        default:
            answerPayload = QByteArray(6, '\0');
            answerPayload[0] = char(command + 1);
            answerPayload[5] = char(status(command, 1));
            break;
        }
        send(command, message(0x9000, answerPayload), true);
        return;
    }
    // The layout is image id, command, 4-byte length, data: an 18-byte start request must say 12.
    // With a wrong length nothing is answered.
    if (payload.size() < 6 || readLe32(payload, 2) != quint32(payload.size() - 6)) {
        faults.append(QStringLiteral("request of %1 bytes with a wrong length field").arg(payload.size()));
        return;
    }
    const quint8 command = quint8(payload[1]);
    commands.append(command);
    const QByteArray reply = answerTo(command, payload);
    // Null, not merely empty, stands for no answer: data packets and unknown commands get none.
    if (!reply.isNull())
        send(command, message(0x9000, reply), true);
}

QByteArray SimChip::State::answerTo(quint8 command, const QByteArray &payload)
{
    const quint8 id = quint8(payload[0]);
    // Appending to images may move its elements, so this pointer must not be used after the append
    // in the start case.
    Image *image = images.isEmpty() ? nullptr : &images.last();
    QByteArray reply(6, '\0');
    reply[0] = char(command + 1);
    switch (command) {
    case 0x80: {
        if (payload.size() != 18 || payload.mid(6, 4) != "BEST")
            faults.append(QStringLiteral("start request of %1 bytes").arg(payload.size()));
        Image started;
        started.id = id;
        started.length = readLe32(payload, 10);
        started.crc = readLe32(payload, 14);
        images.append(started);
        segment.clear();
        lastVerified.clear();
        reply = QByteArray(15, '\0');
        reply[0] = char(status(command, 0x81));
        qToLittleEndian(mtu, reply.data() + 13);
        return reply;
    }
    case 0x86: {
        // 6 header bytes, an 88-byte block and its CRC at 94 make 98; the length field counts 92
        // of them. Byte 13 is the top byte of the number at 10, so that number must be below
        // 0x01000000.
        bool sound = payload.size() == 98 && readLe32(payload, 2) == 92 && readLe32(payload, 6) == 88
                     && readLe32(payload, 14) == 0 && payload.mid(18, 76).count('\0') == 76
                     && readLe32(payload, 94) == crcOf(payload.mid(6, 88)) && quint8(payload[13]) == 0;
        if (!sound)
            faults.append(QStringLiteral("configure request malformed"));
        trailer = readLe32(payload, 10);
        reply[5] = char(status(command, sound ? 1 : 0));
        return reply;
    }
    case 0x85:
        if (!image || image->id != id)
            faults.append(QStringLiteral("data packet for image %1").arg(id));
        else
            ++image->dataPackets;
        segment += payload.mid(6);
        return QByteArray();
    case 0x82: {
        if (payload.size() != 14 || payload.mid(6, 4) != "BEST")
            faults.append(QStringLiteral("segment check of %1 bytes").arg(payload.size()));
        if (!image) {
            faults.append(QStringLiteral("segment check before a start"));
            return reply;
        }
        ++image->segmentChecks;
        const quint32 crc = readLe32(payload, 10);
        // The cases are a forced mismatch, a repeated check without new data, a matching segment
        // and a failed one. The segment is empty afterwards, so after a failure the host has to
        // send all of it again. lastVerified is null after a start, so a first check with CRC 0
        // and no data fails.
        bool verified = false;
        if (mismatches > 0) {
            --mismatches;
            segment.clear();
        } else if (segment.isEmpty() && !lastVerified.isNull() && crcOf(lastVerified) == crc) {
            verified = true; // asked again: the answer was lost
        } else if (!segment.isEmpty() && crcOf(segment) == crc) {
            verified = true;
            // A resending after a lost answer brings the verified segment a second time.
            if (!(lastVerifyDropped && segment == lastVerified))
                image->flashed += segment;
            lastVerified = segment;
            segment.clear();
        } else {
            segment.clear();
        }
        reply[5] = char(status(command, verified ? 1 : 0));
        return reply;
    }
    case 0x88:
        if (image)
            image->checked = quint32(image->flashed.size()) == image->length && crcOf(image->flashed) == image->crc;
        reply[5] = char(status(command, image && image->checked ? 1 : 0));
        return reply;
    case 0x92:
        if (payload.size() != 10 || payload.mid(6, 4) != "BEST")
            faults.append(QStringLiteral("confirm request of %1 bytes").arg(payload.size()));
        confirmedId = id;
        reply[5] = char(status(command, 1));
        return reply;
    default:
        faults.append(QStringLiteral("unknown command %1").arg(command, 0, 16));
        return QByteArray();
    }
}

void SimChip::State::send(int command, QByteArray body, bool encrypted)
{
    const auto target = device.lock();
    if (!target)
        return;
    Fault fault = Fault::Drop;
    bool spoiled = false;
    // The first matching entry wins and loses one count. erase() invalidates the iterator, so the
    // loop has to break right after.
    for (auto it = spoils.begin(); it != spoils.end(); ++it) {
        if (it->command == SimChip::AnyCommand || it->command == command) {
            fault = it->fault;
            spoiled = true;
            if (--it->count == 0)
                spoils.erase(it);
            break;
        }
    }
    // Remembered for the next check: if this answer was lost, the host may send the verified
    // segment again, and it must not be added twice.
    if (command == 0x82)
        lastVerifyDropped = spoiled && fault == Fault::Drop;
    if (spoiled && fault == Fault::Drop) {
        target->pushReadTimeout();
        return;
    }
    if (encrypted) {
        // 18 bytes get 14 zeros, and 32 bytes get none thanks to the outer modulo.
        body.append(QByteArray((16 - body.size() % 16) % 16, '\0'));
        body = aes(true, key, body);
        // Added after encryption, so the sent length is no multiple of 16. Plain answers are not
        // changed by this fault.
        if (spoiled && fault == Fault::OddLength)
            body.append("oddb");
    }
    // The CRC covers the body as sent, encrypted and with any odd bytes. Overlong changes only the
    // length field, not the body, and BadCrc flips the lowest bit.
    QByteArray packet = "HEAD" + le32(spoiled && fault == Fault::Overlong ? 641 : quint32(body.size())) + body
                        + le32(crcOf(body) ^ (spoiled && fault == Fault::BadCrc ? 1u : 0u))
                        + (spoiled && fault == Fault::BadTail ? QByteArray("TAIX") : QByteArray("TAIL"));
    QByteArray stream = QByteArray(headOffset, '\0') + packet;
    while (!stream.isEmpty()) {
        // Unlike the host's packets, an answer may span reports: the 44-byte reply to 0x8E becomes
        // 48 with its header and 64 framed, and goes out as 63 bytes and 1, the last report filled
        // up with zeros.
        QByteArray report = char(0xA1) + stream.left(kDataBytes);
        report.append(QByteArray(ReportSize - report.size(), '\0'));
        target->pushReport(report);
        stream.remove(0, kDataBytes);
    }
}

QByteArray SimChip::genuineAnswer()
{
    return QByteArrayLiteral(HIDFLASH_CHIP_ANSWER);
}

SimChip::SimChip()
    : d(std::make_shared<State>())
{
    FakeHidDevice::Identity identity;
    identity.vendorId = VendorId;
    identity.productId = ProductId;
    identity.manufacturer = QStringLiteral("Quillor");
    identity.product = QStringLiteral("Quillor Dongle");
    identity.serialNumber = QStringLiteral("QC0001");
    identity.usagePage = 0xFF00;
    identity.interfaceNumber = 0;
    m_other = FakeHidBus::instance().add(identity);
    identity.usagePage = UsagePage;
    identity.interfaceNumber = 3;
    m_chip = FakeHidBus::instance().add(identity);
    d->device = m_chip;
    // A send under way may have copied the handler before the destructor cleared it; with the weak
    // pointer it then fails with -1 instead of using a dead State.
    const std::weak_ptr<State> weak = d;
    m_chip->setFeatureHandler([weak](const QByteArray &report) {
        const auto state = weak.lock();
        if (!state)
            return -1;
        // Held for the whole of take(), including pushReport(), which locks the device's mutex.
        // The order is State first, then device, and the device keeps to it by running its handler
        // without its own lock.
        std::lock_guard<std::mutex> lock(state->lock);
        return state->take(report);
    });
}

SimChip::~SimChip()
{
    m_chip->setFeatureHandler(nullptr);
    FakeHidBus::instance().remove(m_chip);
    FakeHidBus::instance().remove(m_other);
}

std::shared_ptr<FakeHidDevice> SimChip::chipInterface() const
{
    return m_chip;
}

std::shared_ptr<FakeHidDevice> SimChip::otherInterface() const
{
    return m_other;
}

#define SIMCHIP_SET(body)                                                                                              \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(d->lock);                                                                     \
        body;                                                                                                          \
    }

void SimChip::setNonce(const QByteArray &nonce) SIMCHIP_SET(d->nonce = nonce)
void SimChip::setNonceLengthByte(int lengthByte) SIMCHIP_SET(d->nonceLengthByte = lengthByte)
void SimChip::setInitiateAnswerType(quint16 type) SIMCHIP_SET(d->initiateAnswerType = type)
void SimChip::setConfirmAnswerType(quint16 type) SIMCHIP_SET(d->confirmAnswerType = type)
void SimChip::setAnswer(const QByteArray &answer) SIMCHIP_SET(d->answer = answer)
void SimChip::setHeadOffset(int offset) SIMCHIP_SET(d->headOffset = offset)
void SimChip::setStatus(quint8 command, quint8 status) SIMCHIP_SET(d->statuses[command] = status)
void SimChip::setMismatches(int count) SIMCHIP_SET(d->mismatches = count)
void SimChip::setMtu(quint16 mtu) SIMCHIP_SET(d->mtu = mtu)

void SimChip::addStateChange(quint32 seconds, int payloadLength)
{
    // At least one byte, since byte 0 is written in any case. The seconds need bytes 5 to 8, so a
    // length below 9 leaves them out.
    QByteArray payload(qMax(payloadLength, 1), '\0');
    payload[0] = char(0x7F);
    if (payload.size() >= 9)
        qToLittleEndian(seconds, payload.data() + 5);
    SIMCHIP_SET(d->stateChanges.append(payload))
}

void SimChip::spoilAnswers(Fault fault, int count, int command)
{
    // send() removes an entry when its count falls to exactly 0, so one added with 0 or less would
    // go on spoiling answers.
    if (count > 0)
        SIMCHIP_SET(d->spoils.append({fault, count, command}))
}

#undef SIMCHIP_SET

// Returns a copy made under the lock, so a test can look at it while the chip goes on.
#define SIMCHIP_GET(type, name, member)                                                                                \
    type SimChip::name() const                                                                                         \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(d->lock);                                                                     \
        return d->member;                                                                                              \
    }

SIMCHIP_GET(QList<QByteArray>, featureReports, featureReports)
SIMCHIP_GET(QByteArray, challenge, challenge)
SIMCHIP_GET(QByteArray, sessionKey, key)
SIMCHIP_GET(bool, digestMatched, digestMatched)
SIMCHIP_GET(QList<QByteArray>, requests, requests)
SIMCHIP_GET(QList<quint8>, commands, commands)
SIMCHIP_GET(QList<SimChip::Image>, images, images)
SIMCHIP_GET(int, confirmedId, confirmedId)
SIMCHIP_GET(quint32, configureTrailer, trailer)
SIMCHIP_GET(QStringList, faults, faults)

#undef SIMCHIP_GET
