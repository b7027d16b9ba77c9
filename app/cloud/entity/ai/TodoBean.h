#pragma once

#include <QString>

// One event of the AI to-do stream.
class TodoBean final
{
public:
    TodoBean();
    TodoBean(const TodoBean &) = default;
    TodoBean &operator=(const TodoBean &) = default;

    // Fills the bean from one event; an unreadable event leaves every field as it was.
    virtual void parse(const QString &event);
    virtual QString toString() const;

    QString endCode;
    QString successCode;
    QString linePrefix;
    QString desc;
    QString error_code;
    QString text; // the event's piece of generated text
    QString status;
    bool successFlag = false; // the event carries a piece of text
    bool endFlag = false; // the stream ends here
};
