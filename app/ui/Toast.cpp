/*
 * Keeps one message box and one timer: show fills, sizes and places the box, and the timer event
 * later accepts it. The guarded pointer turns null when the box is destroyed, which tells adopt
 * and show to build another.
 */
#include "ui/Toast.h"

#include "ui/ToastDlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>

Toast *Toast::instance(QWidget *parent)
{
    static Toast toast;
    toast.adopt(parent);
    return &toast;
}

void Toast::adopt(QWidget *parent)
{
    if (!parent || (m_dialog && m_hasParent))
        return;
    delete m_dialog.data();
    m_dialog = new ToastDlg(parent);
    m_hasParent = true;
}

void Toast::show(int type, const QString &text)
{
    if (!m_dialog) {
        // The parent is gone or was never given: a window of its own until it hides.
        m_dialog = new ToastDlg(nullptr);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_hasParent = false;
    }
    m_dialog->setMessage(type, text);
    m_dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_dialog->adjustSize();
    m_dialog->show();

    QRect area;
    if (m_hasParent && m_dialog->parentWidget())
        area = m_dialog->parentWidget()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Needs the size from adjustSize. For a 1000 by 800 area at the origin and a 200 by 40 box:
    // (499, 399) - (99, 19) - (0, 313) = (400, 67).
    m_dialog->move(area.center() - m_dialog->rect().center() - QPoint(0, 313));

    // Restarted, so the newest message gets its full time.
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = startTimer(m_durationMs, Qt::CoarseTimer);
}

void Toast::toast(int type, const QString &text)
{
    show(type, text);
}

void Toast::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    killTimer(m_timerId);
    m_timerId = 0;
    if (m_dialog)
        m_dialog->accept();
}
