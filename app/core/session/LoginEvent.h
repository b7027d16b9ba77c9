#pragma once

#include <QEvent>

// Announces a completed sign-in; posted to the application object and the presenter manager.
// Receivers recognise it by its type, 1001.
class LoginEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 1);

    LoginEvent() : QEvent(EventType) {}
};
