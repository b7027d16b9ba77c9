/*
 * Reduces a udev property set to a small value: subsystem and action are checked first, then the
 * HID id is cut out of the device path. Each failed check returns a fresh empty event, so a caller
 * never gets a half-filled one.
 */
#include "platform/udev/HidrawEvent.h"

#include <QRegularExpression>
#include <QStringList>

bool HidrawEvent::matches(quint16 vendor, quint16 product) const
{
    // Without the validity test an empty event would match the ids 0 and 0.
    return isValid() && vendorId == vendor && productId == product;
}

HidrawEvent HidrawEvent::fromProperties(const QMap<QString, QString> &properties)
{
    HidrawEvent event;
    if (properties.value(QStringLiteral("SUBSYSTEM")) != QLatin1String("hidraw"))
        return HidrawEvent();
    const QString action = properties.value(QStringLiteral("ACTION"));
    if (action == QLatin1String("add"))
        event.kind = Added;
    else if (action == QLatin1String("remove"))
        event.kind = Removed;
    else
        return HidrawEvent();
    if (!parseHidId(properties.value(QStringLiteral("DEVPATH")), &event))
        return HidrawEvent();
    return event;
}

bool HidrawEvent::parseHidId(const QString &devicePath, HidrawEvent *event)
{
    static const QRegularExpression shape(
        QStringLiteral("^([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})\\.([0-9A-Fa-f]+)$"));
    const QStringList parts = devicePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The nearest ancestor named like a HID device is the interface's own HID device.
    for (int i = parts.size() - 1; i >= 0; --i) {
        // For ".../0003:BE57:0201.0004/hidraw/hidraw3" this passes over hidraw3 and hidraw, then
        // gives bus 3, vendor 0xBE57 and product 0x0201.
        const QRegularExpressionMatch match = shape.match(parts.at(i));
        if (!match.hasMatch())
            continue;
        event->hidId = parts.at(i);
        // Four hexadecimal digits fit a quint16, so these conversions cannot overflow.
        event->bus = match.captured(1).toUShort(nullptr, 16);
        event->vendorId = match.captured(2).toUShort(nullptr, 16);
        event->productId = match.captured(3).toUShort(nullptr, 16);
        return true;
    }
    return false;
}

bool operator==(const HidrawEvent &a, const HidrawEvent &b)
{
    // hidId is compared as text: paths differing in letter case give unequal events, even where
    // matches agrees.
    return a.kind == b.kind && a.hidId == b.hidId && a.bus == b.bus && a.vendorId == b.vendorId
           && a.productId == b.productId;
}
