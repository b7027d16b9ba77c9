/*
 * Tells Qt that the format can be read and creates its handler; an empty format name becomes
 * "apng" on creation but is offered no capabilities.
 */
#include "platform/image/ApngPlugin.h"

#include "platform/image/ApngHandler.h"

QImageIOPlugin::Capabilities ApngPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format != "apng")
        return {};
    if (device && device->isOpen() && !device->isReadable())
        return {};
    return CanRead;
}

QImageIOHandler *ApngPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new ApngHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("apng") : format);
    return handler;
}
