#pragma once

#include <QString>

// What a running AI stream has read so far.
struct StreamTaskEntity
{
    QString info; // the text of every text event, in arrival order
    QString err;  // the error_code of the last event read; empty when it was unreadable
    bool isEnd = false; // an end event has been read
};

// One event of a stream as a stream bean read it.
struct AiStreamPiece
{
    QString desc;
    QString code;
    QString text;
    bool isText = false;
    bool isEnd = false;
    QString description; // the bean's toString, for the log

    // The event read by a stream bean (SummaryBean, TodoBean).
    template <typename Bean>
    static AiStreamPiece read(const QString &event)
    {
        Bean bean;
        bean.parse(event);
        return {bean.desc, bean.error_code, bean.text, bean.successFlag, bean.endFlag, bean.toString()};
    }
};
