#pragma once

#include <QMap>
#include <QString>

// One udev event of the hidraw subsystem as the arrival monitor needs it: whether an
// interface came or went, and the HID id of its parent HID device, read from the event's
// device path (".../0003:BE57:0201.0004/hidraw/hidraw3"). The path is used because a
// removed device can no longer be asked for its parent. An event of another subsystem or
// action, or a path without a HID id, is the empty event (kind None).
struct HidrawEvent
{
    enum Kind { None, Added, Removed };

    Kind kind = None;
    QString hidId;       // "0003:BE57:0201.0004", as spelled in the path
    quint16 bus = 0;
    quint16 vendorId = 0;
    quint16 productId = 0;

    bool isValid() const { return kind != None; }
    // True when the ids equal the given numbers, however the path spells them.
    bool matches(quint16 vendor, quint16 product) const;

    // From a property set as `udevadm monitor --property` prints it (ACTION, DEVPATH,
    // SUBSYSTEM, ...).
    static HidrawEvent fromProperties(const QMap<QString, QString> &properties);
    // The HID id in a device path: the last path element shaped bus:vendor:product.instance
    // (hexadecimal numbers); false when there is none.
    static bool parseHidId(const QString &devicePath, HidrawEvent *event);
};

bool operator==(const HidrawEvent &a, const HidrawEvent &b);
