/*
 * Decodes a picture of a code by saving an enlarged, bordered copy as a PNG and running zbarimg on
 * it.
 */
#include "support/ui/QrCodeReader.h"

#include "support/TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QProcess>

QByteArray QrCodeReader::read(const QImage &code)
{
    // Fast transformation repeats pixels without blending, so module edges stay sharp.
    const QImage big = code.scaled(code.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation);
    // A code 100 px wide becomes 300, its border 75, the frame 450.
    const int border = big.width() / 4;
    QImage framed(big.width() + 2 * border, big.height() + 2 * border, QImage::Format_RGB888);
    framed.fill(Qt::white);
    QPainter(&framed).drawImage(border, border, big);
    const QString path = TestEnvironment::freshFolder(QStringLiteral("qr")) + QStringLiteral("/code.png");
    if (!framed.save(path, "PNG"))
        return QByteArray();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), path});
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return QByteArray();
    QByteArray out = zbar.readAllStandardOutput();
    // One newline at most goes: data ending in two keeps one.
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}
