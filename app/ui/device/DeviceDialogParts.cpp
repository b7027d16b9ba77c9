/*
 * Makes ready-styled labels for the device dialogs; parent owns each one, and the caller still has
 * to place it in a layout.
 */
#include "ui/device/DeviceDialogParts.h"

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QVariant>

QLabel *deviceDialogText(QWidget *parent, const QString &text, const char *styleClass, const char *colour, int height)
{
    auto *label = new QLabel(parent);
    // Plain text keeps Qt from guessing the format, so a text with tags is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setProperty("class", QString::fromLatin1(styleClass));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(QString::fromLatin1(colour)));
    if (height > 0)
        label->setFixedHeight(height);
    return label;
}

QLabel *deviceDialogLine(QWidget *parent, int width)
{
    auto *line = new QLabel(parent);
    line->setFixedSize(width, 2);
    line->setScaledContents(true);
    line->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/split_Line.png")));
    return line;
}
