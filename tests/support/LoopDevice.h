#pragma once

#include <QString>

// A loop device over an image file, for a test that mounts a filesystem image. Set up with
// autoclear: the kernel detaches it once it is neither mounted nor open, so a mount made
// while this object holds it keeps it, and nothing is left behind when the mount goes, also
// when the test process dies. Needs root. Made and used on one thread.
class LoopDevice
{
public:
    LoopDevice() = default;
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;
    ~LoopDevice(); // closes the device: detached unless mounted

    // Attaches the image to a free loop device. False when it cannot; error() then says why.
    bool attach(const QString &image);
    // "/dev/loopN" once attached, else empty.
    QString path() const { return m_path; }
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};
