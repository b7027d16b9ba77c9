#pragma once

#include "support/hid/FakeHidDevice.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>

// The dongle's audio chip on the fake HID bus, as the firmware flasher meets it: a
// vendor-defined interface (usage page 0xFF88) beside another one of the same ids. It
// takes 64-byte feature reports (id 0xA0) holding "HEAD" | length | body | CRC | "TAIL"
// packets, reassembles the host's messages, answers the handshake in plaintext and every
// upgrade command encrypted under the agreed key, with input reports (id 0xA1), on the
// sending thread. It records what the host sent and what was flashed, and can be told to
// misbehave. Every member may be called from any thread.
class SimChip
{
public:
    static constexpr unsigned short VendorId = 0xBE57;
    static constexpr unsigned short ProductId = 0x0201;
    static constexpr unsigned short UsagePage = 0xFF88;
    static constexpr int ReportSize = 64;

    // The answer string of a genuine chip (the build setting the flasher reads too).
    static QByteArray genuineAnswer();

    // An answer to a host command, changed on the way out.
    enum class Fault {
        Drop,       // not sent: the host's read times out
        BadCrc,     // the CRC does not match the body
        BadTail,    // "TAIL" misspelt
        Overlong,   // the length field says 641
        OddLength,  // an encrypted body of 20 bytes
    };
    static constexpr int AnyCommand = -1;
    // The handshake's answers count as commands 0x01 (to CONN_INITIATE) and 0x03.
    static constexpr int InitiateAnswer = 0x01;
    static constexpr int ConfirmAnswer = 0x03;

    struct Image
    {
        quint8 id = 0;
        quint32 length = 0;
        quint32 crc = 0;
        QByteArray flashed;   // the verified segments, in order
        bool checked = false; // the whole-image check found it complete
        int dataPackets = 0;
        int segmentChecks = 0;
    };

    SimChip();
    ~SimChip(); // takes the interfaces off the bus
    SimChip(const SimChip &) = delete;
    SimChip &operator=(const SimChip &) = delete;

    std::shared_ptr<FakeHidDevice> chipInterface() const;
    std::shared_ptr<FakeHidDevice> otherInterface() const;

    // Handshake.
    void setNonce(const QByteArray &nonce);    // default: 18 bytes of its own
    void setNonceLengthByte(int lengthByte);   // announce another length (-1: the true one)
    void setInitiateAnswerType(quint16 type);  // default 0x1002
    void setConfirmAnswerType(quint16 type);   // default 0x1000
    void setAnswer(const QByteArray &answer);  // default: genuineAnswer()
    // A state-change answer (0x7F, payload bytes 5-8 the seconds) before the answer string.
    void addStateChange(quint32 seconds, int payloadLength = 9);

    // Answers.
    void spoilAnswers(Fault fault, int count, int command = AnyCommand);
    // "HEAD" at this data offset of the first answer report (the packet runs on into
    // further reports as needed).
    void setHeadOffset(int offset);
    // The status byte of the answers to command (default: 1, or the check's outcome).
    void setStatus(quint8 command, quint8 status);
    // The next count segment checks are answered with a mismatch, the segment discarded.
    void setMismatches(int count);
    void setMtu(quint16 mtu);

    // What the host sent.
    QList<QByteArray> featureReports() const; // raw, report id first
    QByteArray challenge() const;            // CONN_INITIATE's 18 bytes
    QByteArray sessionKey() const;           // empty until the digest matched
    bool digestMatched() const;
    QList<QByteArray> requests() const;      // decrypted upgrade messages, header first
    QList<quint8> commands() const;          // each request's command byte, in order
    QList<Image> images() const;
    int confirmedId() const; // -1 before the confirm request
    quint32 configureTrailer() const;
    // Host packets or requests the chip found malformed; empty when all were sound.
    QStringList faults() const;

private:
    struct State;

    std::shared_ptr<State> d;
    std::shared_ptr<FakeHidDevice> m_other;
    std::shared_ptr<FakeHidDevice> m_chip;
};
