/*
 * Computes the caption window's position and turns its stored look into usable numbers.
 */
#include "ui/suspend/SuspendLayout.h"

namespace SuspendLayout {

QPoint place(const QRect &available, const QSize &window, int toolbarHeight)
{
    // A 1920x1040 area at 0, 0, an 800x150 window and a toolbar of 40 give x = 560 and y = 845.
    return QPoint(available.x() + (available.width() - window.width()) / 2,
                  available.y() + available.height() - window.height() - toolbarHeight - 5);
}

int fontSize(const QString &stored)
{
    bool ok = false;
    const int size = stored.toInt(&ok);
    return ok && size > 0 ? size : DefaultFontSize;
}

int opacity(const QString &stored)
{
    bool ok = false;
    const int value = stored.toInt(&ok);
    return ok && value >= 0 && value <= 100 ? value : DefaultOpacity;
}

} // namespace SuspendLayout
