#pragma once

#include <QByteArray>
#include <QString>

// Base of the HID payload beans. An attribute is a length byte, a type byte and the
// value, where the length counts the type byte and the value bytes.
class AttrBean
{
public:
    AttrBean() = default;
    AttrBean(const AttrBean &) = default;
    AttrBean &operator=(const AttrBean &) = default;
    virtual ~AttrBean();

    // The attribute's bytes for an outgoing frame.
    virtual QByteArray encode() = 0;
    // Fills the bean from one received attribute (or, for earbud replies, one payload).
    virtual void decode(QByteArray attribute) = 0;
    // One-line description for log lines.
    virtual QString toString() = 0;

    int len = 0;
    int type = 1;
};
