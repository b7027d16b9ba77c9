/*
 * Builds complete 64-byte input reports about the dongle's settings and bound devices. Each
 * function packs its value into one attribute and passes it to SimDongle::dongleReport; nothing is
 * sent or remembered here.
 */
#include "support/hid/SimDongleReports.h"

#include "support/hid/SimDongle.h"
#include "support/hid/SimDongleReadOut.h"

namespace {

const quint8 kSimReportsList = 10;
const quint8 kSimReportsLight = 43;
const quint8 kSimReportsShortPress = 34;
const quint8 kSimReportsEarbuds = 6;
const int kSimReportsDeviceItem = 1;
const int kSimReportsListEnd = 15;
// A report's payload after its four header bytes; an item needs two bytes of it.
const int kSimReportsPayloadRoom = SimDongle::ReportSize - 4 - 2;

} // namespace

QByteArray SimDongleReports::boundDevice(const QByteArray &rawMac, bool connected, const QString &name)
{
    QByteArray value = rawMac.left(6);
    value.append(connected ? '\x01' : '\x00');
    value.append(name.toUtf8());
    // The cut keeps the report at 64 bytes: 4 header bytes, 2 for the attribute's length and type,
    // and 58 of value. Address and connected flag take 7 of those, so a name keeps at most 51
    // UTF-8 bytes.
    return SimDongle::dongleReport(kSimReportsList,
                                   SimDongleReadOut::attribute(kSimReportsDeviceItem, value.left(kSimReportsPayloadRoom)));
}

QByteArray SimDongleReports::boundDevicesEnd(int total)
{
    // The total travels in a single byte: three devices give the attribute 02 0F 03.
    return SimDongle::dongleReport(kSimReportsList,
                                   SimDongleReadOut::attribute(kSimReportsListEnd, QByteArray(1, char(total))));
}

QByteArray SimDongleReports::light(bool on)
{
    return SimDongle::dongleReport(kSimReportsLight, SimDongleReadOut::attribute(1, QByteArray(1, on ? '\x01' : '\x00')));
}

QByteArray SimDongleReports::shortPress(int type)
{
    return SimDongle::dongleReport(kSimReportsShortPress, SimDongleReadOut::attribute(1, QByteArray(1, char(type))));
}

QByteArray SimDongleReports::boundEarbuds(const QByteArray &rawMac)
{
    // No earbuds is the one-byte value 2.
    const QByteArray value = rawMac.isEmpty() ? QByteArray(1, '\x02') : rawMac.left(6);
    return SimDongle::dongleReport(kSimReportsEarbuds, SimDongleReadOut::attribute(1, value));
}
