#pragma once

#include <QImageIOPlugin>

// The plug-in of the "apng" image format (ApngHandler): read only, and only when a reader
// asks for the format by name, so that plain PNG files keep Qt's own reader.
class ApngPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "apng.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
