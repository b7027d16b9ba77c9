#pragma once

#include "platform/image/ApngCanvas.h"
#include "platform/image/ApngFile.h"

#include <QImageIOHandler>

// Reads animated PNG files for QImageReader and QMovie: the file is checked as a whole on
// first use (ApngFile), then each frame is decoded by Qt's own PNG reader from a plain PNG
// stream of its data and composed on the canvas. A file that fails a check reads no frame.
class ApngHandler : public QImageIOHandler
{
public:
    ApngHandler();

    // Whether the device starts like a PNG file; nothing is read from it.
    static bool canRead(QIODevice *device);

    bool canRead() const override;
    bool read(QImage *image) override;
    bool jumpToNextImage() override;
    bool jumpToImage(int imageNumber) override;
    int imageCount() const override;
    // -1 for ever, else the times the animation repeats after its first play.
    int loopCount() const override;
    // The delay of the frame read last (0 before the first).
    int nextImageDelay() const override;
    // The frame read last, -1 before the first.
    int currentImageNumber() const override;
    QVariant option(ImageOption option) const override;
    bool supportsOption(ImageOption option) const override;

private:
    enum class State { Unread, Ready, Broken };

    // Reads and checks the whole device once; false when the file is broken.
    bool load() const;
    // Decodes and composes the next frame.
    bool advance(QImage *image);

    mutable State m_state = State::Unread;
    mutable ApngFile m_file;
    ApngCanvas m_canvas;
    int m_next = 0; // the frame the next read gives
    int m_lastDelay = 0;
};
