/*
 * Takes over the process-wide Qt message handler and appends each message to the newest capture.
 * Captures nest through m_outer and m_previous, so they must be destroyed in reverse order of
 * creation.
 */
#include "support/LogCapture.h"

#include <QMutexLocker>

#include <atomic>

namespace {
std::atomic<LogCapture *> g_current{nullptr};
}

LogCapture::LogCapture()
{
    // Set before the handler goes in, so the first message already finds its capture.
    m_outer = g_current.exchange(this);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_current.store(m_outer);
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy, so the caller can walk it while other threads log.
    return m_messages;
}

bool LogCapture::contains(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString &m : m_messages)
        if (m.contains(text))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *capture = g_current.load();
    if (!capture)
        return;
    {
        QMutexLocker lock(&capture->m_mutex);
        capture->m_messages.append(message);
    }
    if (type == QtFatalMsg && capture->m_previous)
        capture->m_previous(type, context, message);
}
