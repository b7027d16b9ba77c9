#include "core/log/LogLine.h"

namespace {

// Appends text the way the quoting debug stream does when every character is printable
// ASCII: in double quotes, with backslash and double quote escaped. False, with nothing
// appended, for any other character.
bool appendQuotedAscii(QString &out, const QString &text)
{
    const QChar *chars = text.constData();
    const int size = text.size();
    int escapes = 0;
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        if (c < 0x20 || c > 0x7e)
            return false;
        escapes += (c == '"' || c == '\\') ? 1 : 0;
    }
    out += QLatin1Char('"');
    if (escapes == 0) {
        out += text;
    } else {
        int start = 0;
        for (int i = 0; i < size; ++i) {
            const ushort c = chars[i].unicode();
            if (c == '"' || c == '\\') {
                out.append(chars + start, i - start);
                out += QLatin1Char('\\');
                start = i;
            }
        }
        out.append(chars + start, size - start);
    }
    out += QLatin1Char('"');
    return true;
}

} // namespace

void writeDebugMessage(const QString &base, int line, const char *function, const QString &message)
{
    const QString stamp = currentTimeString();
    // The common case built in one go; anything else goes through the debug stream,
    // which writes the same text.
    QString text;
    text.reserve(base.size() + message.size() + stamp.size() + int(qstrlen(function)) + 64);
    if (appendQuotedAscii(text, base)) {
        text += QLatin1Char(' ') + QString::number(line) + QLatin1Char(' ') + QString::fromUtf8(function)
                + QLatin1Char(' ');
        if (appendQuotedAscii(text, stamp)) {
            text += QLatin1Char(' ');
            if (appendQuotedAscii(text, message)) {
                // What the debug stream hands on when it ends, without building one.
                qt_message_output(QtDebugMsg, QMessageLogContext(), text);
                return;
            }
        }
    }
    QMessageLogger().debug() << base << line << function << stamp << message;
}
