#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

// The process's Qt message handler: writes each message to standard error exactly as
// Qt's default handler does with its default pattern (the text of a message of the
// default category, then a line break), without formatting it through the pattern and
// converting it to the locale's encoding. A message it cannot write the same way (another
// category, a character outside ASCII or a NUL, a fatal message) goes to Qt's default
// handler. Any thread may log through it.
class LogMessageHandler
{
public:
    // Installs the handler when Qt's default one is in place and QT_MESSAGE_PATTERN is not
    // set; keeps a handler installed by someone else (a test's capture). Call once at
    // start-up, before other threads log.
    static void install();

    // Writes the message as Qt's default handler would; false, with nothing written, for a
    // message that handler must format itself.
    static bool writeAsQtDefault(QtMsgType type, const QMessageLogContext &context, const QString &message);

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
};
