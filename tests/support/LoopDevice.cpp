/*
 * Binds an image file to a free kernel loop device and keeps the device open for as long as the
 * object lives. attach() opens the image, asks the loop control for a free number and configures
 * that device; m_fd, at -1 until this works, marks success. Failures leave their text in m_error.
 */
#include "support/LoopDevice.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QString loopErrorText(const QString &what, int error)
{
    return QStringLiteral("%1 failed: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

LoopDevice::~LoopDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LoopDevice::attach(const QString &image)
{
    if (m_fd >= 0) {
        m_error = QStringLiteral("already attached as ") + m_path;
        return false;
    }
    const int file = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    if (file < 0) {
        m_error = loopErrorText(QStringLiteral("opening ") + image, errno);
        return false;
    }
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        m_error = loopErrorText(QStringLiteral("opening /dev/loop-control"), errno);
        ::close(file);
        return false;
    }
    // Another process may take the free device first: then it asks for the next one.
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        // Only names a number and reserves nothing, so the configure call below can find the
        // device taken.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            m_error = loopErrorText(QStringLiteral("finding a free loop device"), errno);
            break;
        }
        const QString path = QStringLiteral("/dev/loop%1").arg(number);
        const int device = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (device < 0) {
            m_error = loopErrorText(QStringLiteral("opening ") + path, errno);
            break;
        }
        loop_config config {};
        config.fd = __u32(file);
        // LOOP_CONFIGURE sets the file and this flag in one step, so the device is never attached
        // without autoclear.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(device, LOOP_CONFIGURE, &config) == 0) {
            m_fd = device;
            m_path = path;
            m_error.clear();
            break;
        }
        // Saved at once, since close() may change errno.
        const int error = errno;
        ::close(device);
        m_error = loopErrorText(QStringLiteral("attaching %1 to %2").arg(image, path), error);
        // Only EBUSY means that the device was taken meanwhile; another error ends the search.
        if (error != EBUSY)
            break;
    }
    ::close(control);
    ::close(file); // the device holds the image now
    return m_fd >= 0;
}
