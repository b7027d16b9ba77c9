#pragma once

#include <QByteArray>

class QImage;

namespace QrCodeReader {

// What zbarimg reads from a picture of a code: scaled up, inside a white border wider than
// four modules; null when the tool found nothing.
QByteArray read(const QImage &code);

} // namespace QrCodeReader
