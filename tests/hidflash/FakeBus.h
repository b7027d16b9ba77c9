#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The fake HID bus for tests that see libhidflash's own hidapi declarations and so cannot
// include the fake's headers (which carry the system's).
namespace FakeBus {

struct Interface
{
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    unsigned short usagePage = 0;
    QString serialNumber;
    int outputReportLength = 64;
};

void reset();
// Adds a plugged interface; its path.
QByteArray add(const Interface &interface);
int opensTotal(const QByteArray &path);
QList<QByteArray> writes(const QByteArray &path);
void setWritesFail(const QByteArray &path, bool fail);
QStringList violations();
int openHandles();

} // namespace FakeBus
