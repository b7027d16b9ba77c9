#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

// Closes a shown top-level widget the way the window system does (Alt+F4, the window
// manager's close button): a close event to its platform window, which hands it to the
// widget as a spontaneous close. Returns whether the window accepted it; false for a widget
// with no window.
inline bool closeAsTheWindowSystem(QWidget *widget)
{
    QWindow *window = widget ? widget->windowHandle() : nullptr;
    if (!window)
        return false;
    QCloseEvent event;
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}
