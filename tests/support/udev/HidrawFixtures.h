#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Property sets of hidraw events as `udevadm monitor --property` prints them: the
// dongle's two HID interfaces plugged in and out, the same ids spelled in lower case,
// and other HID devices. parse() turns one printed block into the property map that
// the udev monitor hands on.
namespace HidrawFixtures {

// One block: a header line, then KEY=VALUE lines.
inline QMap<QString, QString> parse(const QString &block)
{
    QMap<QString, QString> properties;
    for (const QString &line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1String("UDEV")))
            properties.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return properties;
}

// A hidraw event of the dongle's interface (instance "0004", hidraw node 3, ...).
inline QString dongleBlock(const QString &action, const QString &hidId, int node, int usbInterface)
{
    const QString path = QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.%1/%2/hidraw/hidraw%3")
                             .arg(usbInterface)
                             .arg(hidId)
                             .arg(node);
    return QStringLiteral("UDEV  [8121.402387] %1      %2 (hidraw)\n"
                          "ACTION=%1\n"
                          "DEVPATH=%2\n"
                          "SUBSYSTEM=hidraw\n"
                          "DEVNAME=/dev/hidraw%3\n"
                          "SEQNUM=5012\n"
                          "USEC_INITIALIZED=8121402215\n"
                          "MAJOR=241\n"
                          "MINOR=%3\n")
        .arg(action, path)
        .arg(node);
}

// The dongle's two HID interfaces, as one plug-in or unplug prints them.
inline QList<QMap<QString, QString>> dongleInterfaces(const QString &action)
{
    return {parse(dongleBlock(action, QStringLiteral("0003:BE57:0201.0004"), 3, 3)),
            parse(dongleBlock(action, QStringLiteral("0003:BE57:0201.0005"), 4, 4))};
}

} // namespace HidrawFixtures
