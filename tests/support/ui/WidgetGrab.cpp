#include "support/ui/WidgetGrab.h"

#include "support/ui/LayoutCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>

#include <cstdlib>

namespace {

QString fileName(const QString &name)
{
    QStringList parts;
    parts << QString::fromLatin1(QTest::currentTestFunction() ? QTest::currentTestFunction() : "init");
    if (QTest::currentDataTag() && *QTest::currentDataTag())
        parts << QString::fromUtf8(QTest::currentDataTag());
    if (!name.isEmpty())
        parts << name;
    QString base = parts.join(QLatin1Char('-'));
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    return base + QStringLiteral(".png");
}

} // namespace

namespace WidgetGrab {

QImage grab(QWidget *widget, const QString &name)
{
    // What a user sees: the layouts a change asked for are applied before the picture.
    LayoutCheck::settle();
    LayoutCheck::verify(widget, name);
    // Taken after the check, which lays the screen out at other fonts and back: a widget that
    // fits itself to the room it had (a language strip) may stand a little differently.
    const QImage image = widget->grab().toImage();
    if (!name.isEmpty())
        save(image, name);
    return image;
}

QString save(const QImage &image, const QString &name)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // A run as another user than the build's owner names a folder of its own.
    const QString root = qEnvironmentVariable("NERBO_GRAB_DIR", QStringLiteral(NERBO_GRAB_DIR));
    const QDir folder(root + QLatin1Char('/') + program);
    if (!folder.mkpath(QStringLiteral(".")))
        return QString();
    const QString path = folder.filePath(fileName(name));
    return image.save(path, "PNG") ? path : QString();
}

QColor pixel(const QImage &image, const QPoint &logical)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(logical.x() * ratio), int(logical.y() * ratio));
}

int distance(const QColor &a, const QColor &b)
{
    return qMax(qMax(std::abs(a.red() - b.red()), std::abs(a.green() - b.green())),
                qMax(std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())));
}

bool near(const QImage &image, const QPoint &logical, const QColor &expected, int tolerance)
{
    const QColor actual = pixel(image, logical);
    const bool ok = distance(actual, expected) <= tolerance;
    if (!ok)
        qWarning("pixel (%d, %d) is %s, expected %s", logical.x(), logical.y(),
                 qPrintable(actual.name(QColor::HexArgb)), qPrintable(expected.name(QColor::HexArgb)));
    return ok;
}

bool hasContent(const QImage &image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace WidgetGrab
