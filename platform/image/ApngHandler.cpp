/*
 * Hands out the frames of an animated PNG as whole pictures. The first call that needs the content
 * loads and checks it all, and the frames then come from memory. Reading and jumping both go
 * through advance, which moves forward one frame at a time because a picture builds on those
 * before it. A broken state is final.
 */
#include "platform/image/ApngHandler.h"

#include <QIODevice>
#include <QVariant>

ApngHandler::ApngHandler() = default;

bool ApngHandler::canRead(QIODevice *device)
{
    return device && device->peek(ApngFile::Signature.size()) == ApngFile::Signature;
}

bool ApngHandler::load() const
{
    if (m_state != State::Unread)
        return m_state == State::Ready;
    QIODevice *source = device();
    // One byte more than the limit is requested, so that parse sees an oversized file as too large
    // instead of as cut off. Without a device the bytes are empty and parse refuses them.
    const QByteArray bytes = source ? source->read(ApngFile::MaxFileBytes + 1) : QByteArray();
    m_state = m_file.parse(bytes) ? State::Ready : State::Broken;
    return m_state == State::Ready;
}

bool ApngHandler::canRead() const
{
    // Loading moves the device past the signature, so peeking works just before it; later the
    // answer comes from the state.
    if (m_state == State::Unread) {
        if (!canRead(device()))
            return false;
        setFormat("apng");
        return true;
    }
    return m_state == State::Ready && m_next < m_file.frameCount();
}

bool ApngHandler::advance(QImage *image)
{
    if (!load() || m_next >= m_file.frameCount())
        return false;
    // Also reached after a jump backwards, which therefore starts on an empty canvas.
    if (m_next == 0)
        m_canvas = ApngCanvas(m_file.canvasSize());
    const ApngFile::Frame &frame = m_file.frame(m_next);
    QImage part;
    if (!part.loadFromData(m_file.framePng(m_next), "png") || part.size() != frame.region.size()) {
        m_state = State::Broken;
        return false;
    }
    const QImage whole = m_canvas.compose(part, frame);
    if (image)
        *image = whole;
    m_lastDelay = frame.delayMs;
    ++m_next;
    return true;
}

bool ApngHandler::read(QImage *image)
{
    return advance(image);
}

bool ApngHandler::jumpToNextImage()
{
    return advance(nullptr);
}

bool ApngHandler::jumpToImage(int imageNumber)
{
    if (!load() || imageNumber < 0 || imageNumber >= m_file.frameCount())
        return false;
    // Going back replays from the start: with m_next at 5, a jump to 2 composes frames 0 and 1 and
    // leaves 2 for the next read.
    if (imageNumber < m_next) {
        m_next = 0;
        m_lastDelay = 0;
    }
    while (m_next < imageNumber) {
        if (!advance(nullptr))
            return false;
    }
    return true;
}

int ApngHandler::imageCount() const
{
    return load() ? m_file.frameCount() : 0;
}

int ApngHandler::loopCount() const
{
    if (!load())
        return 0;
    return m_file.plays() == 0 ? -1 : m_file.plays() - 1;
}

int ApngHandler::nextImageDelay() const
{
    return m_lastDelay;
}

int ApngHandler::currentImageNumber() const
{
    return m_next - 1;
}

QVariant ApngHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        return load() ? QVariant(m_file.canvasSize()) : QVariant();
    case ImageFormat:
        return QVariant(int(QImage::Format_ARGB32));
    case Animation:
        return true;
    default:
        return QVariant();
    }
}

bool ApngHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat || option == Animation;
}
