/*
 * Builds the earbuds' answers as 64-byte relayed reports. Each function starts a payload with the
 * status byte, appends its values as chunks and lets SimEarbuds::report add the header, the
 * command id and the lengths. The functions keep no state and send nothing, so a caller can return
 * their result from a responder or push it on the dongle.
 */
#include "support/hid/SimEarbudReports.h"

#include "support/hid/SimEarbuds.h"

namespace {

const quint16 kSimEarbudPairList = 0xDA11;
const quint16 kSimEarbudGameGet = 0xDA6B;
const quint16 kSimEarbudGameSet = 0xDA6A;
const quint16 kSimEarbudEqGet = 0xDA69;
const quint16 kSimEarbudEqSet = 0xDA68;
const quint16 kSimEarbudTouch = 0xDA92;
const quint16 kSimEarbudTriple = 0xDA84;
const quint16 kSimEarbudTaps = 0xD501;
const quint16 kSimEarbudSerials = 0xD50B;
const quint16 kSimEarbudVersions = 0xD500;
const int kSimEarbudListEnd = 0x0F;
const int kSimEarbudSerialLength = 14;
// A relayed report's payload after 02 61 len 55 len and the two id bytes.
const int kSimEarbudPayloadRoom = 64 - 7;

QByteArray simEarbudChunk(int type, const QByteArray &value)
{
    QByteArray out;
    // The type byte is counted as well, so a one-byte value has length 2.
    out.append(static_cast<char>(value.size() + 1));
    out.append(static_cast<char>(type));
    out.append(value);
    return out;
}

// The status byte that opens every payload: 0, success.
QByteArray simEarbudPayload()
{
    return QByteArray(1, '\0');
}

} // namespace

QByteArray SimEarbudReports::pairList(const QList<Pairing> &entries, bool last)
{
    QByteArray payload = simEarbudPayload();
    for (const Pairing &entry : entries) {
        QByteArray value = entry.rawMac.left(6);
        value.append(entry.connected ? '\x01' : '\x00');
        value.append(entry.name.toUtf8());
        payload.append(simEarbudChunk(1, value));
    }
    // The end entry holds the number of entries passed to this call, the closing chunk itself not
    // counted.
    if (last)
        payload.append(simEarbudChunk(kSimEarbudListEnd, QByteArray(1, char(entries.size()))));
    // An entry costs nine bytes plus its name, the end entry three and the status one, so a closed
    // list of one device has room for a 44-byte name. Anything larger ends the process here,
    // before an oversized report can be built.
    if (payload.size() > kSimEarbudPayloadRoom)
        qFatal("pairing list of %d bytes does not fit one report", int(payload.size()));
    return SimEarbuds::report(kSimEarbudPairList, payload);
}

QByteArray SimEarbudReports::gameMode(bool on, bool toChange)
{
    // Query and change are answered with the same payload, 00 02 03 01 for on; only the command id
    // tells them apart.
    return SimEarbuds::report(toChange ? kSimEarbudGameSet : kSimEarbudGameGet,
                              simEarbudPayload() + simEarbudChunk(3, QByteArray(1, on ? '\x01' : '\x00')));
}

QByteArray SimEarbudReports::eq(int code, bool toChange)
{
    QByteArray payload = simEarbudPayload();
    // These three bytes have the shape of a chunk: length 2, type 0xF0, then the preset code.
    payload.append('\x02');
    payload.append('\xF0');
    payload.append(static_cast<char>(code));
    return SimEarbuds::report(toChange ? kSimEarbudEqSet : kSimEarbudEqGet, payload);
}

QByteArray SimEarbudReports::touchSettings(const QMap<int, int> &functionByKey)
{
    QByteArray payload = simEarbudPayload();
    // QMap iterates by ascending key, so the chunks come out in key order however the map was
    // filled. An empty map leaves just the status byte.
    for (auto it = functionByKey.cbegin(); it != functionByKey.cend(); ++it)
        payload.append(simEarbudChunk(it.key(), QByteArray(1, char(it.value()))));
    return SimEarbuds::report(kSimEarbudTouch, payload);
}

QByteArray SimEarbudReports::tripleTap(bool switchesMicrophone)
{
    return SimEarbuds::report(kSimEarbudTriple,
                              simEarbudPayload() + simEarbudChunk(1, QByteArray(1, switchesMicrophone ? '\x01' : '\x00')));
}

QByteArray SimEarbudReports::taps(const QMap<int, int> &codeByType)
{
    QByteArray payload = simEarbudPayload();
    for (auto it = codeByType.cbegin(); it != codeByType.cend(); ++it)
        payload.append(simEarbudChunk(it.key(), QByteArray(1, char(it.value()))));
    return SimEarbuds::report(kSimEarbudTaps, payload);
}

QByteArray SimEarbudReports::serials(const QString &left, const QString &right, const QString &box)
{
    QByteArray payload = simEarbudPayload();
    const QString values[] = {left, right, box};
    const int types[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        // A skipped serial does not shift the others: the type goes with the position, so the
        // right one stays type 2 when the left is empty.
        if (values[i].isEmpty())
            continue;
        QByteArray value = values[i].toUtf8().left(kSimEarbudSerialLength);
        // Zeros fill the value to exactly 14 bytes, which makes each chunk 16; all three and the
        // status byte take 49 of the 57 payload bytes.
        value.append(QByteArray(kSimEarbudSerialLength - value.size(), '\0'));
        payload.append(simEarbudChunk(types[i], value));
    }
    return SimEarbuds::report(kSimEarbudSerials, payload);
}

QByteArray SimEarbudReports::versions(const QByteArray &left, const QByteArray &right, const QByteArray &box)
{
    QByteArray payload = simEarbudPayload();
    const QByteArray values[] = {left, right, box};
    // The case has type 4 here, but type 3 among the serial numbers.
    const int types[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        if (!values[i].isEmpty())
            payload.append(simEarbudChunk(types[i], values[i].left(4)));
    }
    return SimEarbuds::report(kSimEarbudVersions, payload);
}
